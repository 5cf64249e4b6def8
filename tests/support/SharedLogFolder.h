#pragma once
// What the tests of several processes logging into one folder share (WriterProcesses.h
// runs the writers): a small disk whose space comes back a page at a time while they write,
// a log file filled to just under its size limit whose content stays readable after the
// size rule deleted it, and the accounting of each writer's lines against what the files
// hold. A writer's lines are told apart by a key that the test puts into their text (the
// writer's number and a sequence number).

#include "WriterProcesses.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Writers on a disk that fills and frees: nWriters processes log item after item
// (pfnLogItem with the writer's number and the item's) while the small disk's space comes
// back a page (4 KiB) at a time. The filler file, which holds the rest of the disk, shrinks
// by a page each time the disk is full again, until it is gone; then the writers stop. The
// disk is full again when no page is free and either a log file (logs) ends at a page's
// end, as it does while a line cut short is still in it, or a writer has reported a lost
// line since the last page. Returns, for each writer, how many items it logged and how
// many lines it reported lost; empty (after a failure) when a writer did not end its run.
struct FillingDiskWriter
{
    int nItems;
    size_t nReportedLost;
};
std::vector<FillingDiskWriter> LogOnAFillingDisk(int nWriters, void (*pfnLogItem)(int nWriter, int nItem),
                                                 const std::string& strFiller, const std::vector<std::string>& logs);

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

// What a logger's console says for each line it lost (a line cut short, or a file that
// cannot be opened): how many lines the console reports lost.
size_t LossesReported(const std::string& strConsole);

// Rounds of writers meeting the size limit (llLimit) together. In each, the log at strPath is
// filled to dwHeadroom below the limit by a third writer, the logger's other files (filesToEmpty) are
// removed so that they never reach it, and nWriters processes each log nItems items
// (pfnLogItem) at once. No writer may report a loss, and every line of each (written) must
// be in the new file or have gone with the deleted one at or before the line that took it
// past the limit: a lost line is named with where it is, in the deleted file after that line
// or nowhere (a new file deleted with it). keysOf reads the keys of a text's lines, each of
// which it checks is whole; expectBatchesWhole, the batches. The rounds stop at the first
// that fails.
struct RoundsAtTheLimit
{
    std::string strPath;
    std::vector<std::string> filesToEmpty;
    long long llLimit;
    int nRounds;
    int nWriters;
    int nItems;
    size_t dwHeadroom;
    void (*pfnLogItem)(int nWriter, int nItem);
    std::function<WrittenLines(int nWriter)> written;
    std::function<std::set<std::string>(const std::string& strText)> keysOf;
    // Checks that each batch of lines (a byte dump) stands whole in what the deleted file held
    // followed by the new file: a batch that the deletion cut goes on at the top of the new
    // file. nullptr: nothing to check.
    std::function<void(const std::string& strText)> expectBatchesWhole;
};
void ExpectNoneLostAcrossTheDeletions(const RoundsAtTheLimit& rounds);
