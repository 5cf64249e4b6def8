#pragma once
// What the tests of several processes logging into one folder share (WriterProcesses.h
// runs the writers): a small disk whose space comes back a page at a time while they write,
// a log file filled to just under its size limit whose content stays readable after the
// size rule deleted it, and the accounting of each writer's lines against what the files
// hold. A writer's lines are told apart by a key that the test puts into their text (the
// writer's number and a sequence number).

#include "WriterProcesses.h"

#include <set>
#include <string>
#include <vector>

// Gives the small disk's space back a page (4 KiB) at a time: the filler file, which holds
// the rest of the disk, shrinks by a page each time the disk is full again, until it is
// gone or the writers have ended. So the writers keep meeting a full disk that frees while
// they write. The disk is full again when no page is free and either a log file (logs)
// ends at a page's end, as it does while a line cut short is still in it, or a writer has
// reported a lost line since the last page. Returns how many pages were given back.
size_t GiveSpaceBackAsItFills(const std::string& strFiller, const std::vector<std::string>& logs,
                              WriterProcesses& writers);

// A writer on a disk that fills and frees: logs item after item (pfnLogItem with the
// writer's number and the item's) until the parent asks it to stop, then says on its
// console how many it logged, which ItemsLogged reads back (-1 when it never got there).
void LogUntilStopped(int nWriter, const std::atomic<bool>& bStop, void (*pfnLogItem)(int nWriter, int nItem));
int ItemsLogged(const std::string& strConsole);

// Lines of a third writer that fill a log file to just under the size limit: copies of
// strLine ("\r\n" included), as many as leave at least dwHeadroom bytes below llLimit.
std::string LinesBelowTheLimit(const std::string& strLine, long long llLimit, size_t dwHeadroom);

// A log file that a third writer has filled to just under the size limit before the
// writers under test start, held open for reading: after the size rule deleted it, what it
// held is still read through that descriptor (which adds no link, so the file is deleted
// as it would be otherwise).
class PrefilledLog
{
public:
    // Replaces the file at strPath with strPrefill (LinesBelowTheLimit).
    PrefilledLog(const std::string& strPath, const std::string& strPrefill, long long llLimit);
    ~PrefilledLog();
    PrefilledLog(const PrefilledLog&) = delete;
    PrefilledLog& operator=(const PrefilledLog&) = delete;

    // Whether the file is gone from its folder.
    bool Deleted() const;

    // What was appended after the prefill, cut after the line that took the file past the
    // limit: what went with the file by the size rule, and what came after it.
    struct Appended
    {
        std::string strUntilTheLimit;
        std::string strAfterTheLimit;
    };
    Appended Read() const;

private:
    int m_iFile = -1;
    long long m_llLimit;
    long long m_llPrefill = 0;
};

// What one writer wrote: the keys of its lines, and how many lines it wrote whose text
// carries no key (the hex log's time stamps).
struct WrittenLines
{
    std::set<std::string> keys;
    size_t nWithoutKey = 0;
};

// On a disk that filled and freed: every line of a writer that the files do not hold
// (keysKept; nWithoutKeyKept lines without a key) was reported lost by that writer
// (reported: how many lines each writer's console reported lost), and the run did meet
// the case: lines were lost, and lines of a writer were kept after one of its losses.
void ExpectEveryLossReported(const std::vector<WrittenLines>& written, const std::set<std::string>& keysKept,
                             size_t nWithoutKeyKept, const std::vector<size_t>& reported);

// At a deletion by the size rule: every line of a writer is in the current file (keysNow)
// or went with the deleted file at or before the line that took it past the limit
// (keysUntilTheLimit). A lost line is named with where it is: in the deleted file after
// that line (keysAfterTheLimit), or nowhere (a new file deleted with it).
void ExpectNoneLostAtTheDeletion(const std::vector<WrittenLines>& written, const std::set<std::string>& keysNow,
                                 const std::set<std::string>& keysUntilTheLimit,
                                 const std::set<std::string>& keysAfterTheLimit);
