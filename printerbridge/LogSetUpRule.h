#pragma once
// How both libraries' Linux loggers take a set-up: the type is stored, and type 0 (off)
// stops there, keeping the flag and the paths; any other type also stores the enable flag;
// only the file type takes a folder, each log file's path becoming the folder followed by
// the file's name. A folder that is missing, that cannot be made ready, or that is too long
// for a path is refused and turns logging off with the old paths kept: a cut path would put
// the logs somewhere the caller never named.

#include "LogLine.h"

#include <cstddef>

namespace LogSetUpRule
{
// One log file's path: the logger's buffer for it and the file's name.
struct LogPath
{
    char* pBuffer;
    size_t dwCapacity;
    const char* strFileName;
};

// Sets each path to the folder followed by its file's name, when the folder is given, every
// path fits and pfnFolderReady (nullptr: the folder is taken as it is) says the folder is
// there; otherwise changes none of them and returns false.
bool TakeFolder(const char* strFolder, bool (*pfnFolderReady)(const char*), const LogPath* pPaths, size_t nPaths);

// The whole rule. Returns true when the paths were set, which the logger records with its
// set-up line.
template <typename LogType, size_t N>
bool Apply(LogType& rType, bool& rEnabled, LogType dwType, bool bEnabled, const char* strFolder,
           bool (*pfnFolderReady)(const char*), const LogPath (&paths)[N])
{
    rType = dwType;
    if (dwType == LogLine::TYPE_OFF)
        return false;
    rEnabled = bEnabled;
    if (dwType != LogLine::TYPE_FILE)
        return false;
    if (!TakeFolder(strFolder, pfnFolderReady, paths, N)) {
        rType = LogLine::TYPE_OFF;
        return false;
    }
    return true;
}
}  // namespace LogSetUpRule
