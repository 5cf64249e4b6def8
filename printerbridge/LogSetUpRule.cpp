/*
 * Builds every log path before it changes any, so a folder too long for one path leaves all the
 * old paths as they were.
 */
#include "LogSetUpRule.h"

#include <cstring>
#include <string>
#include <vector>

namespace LogSetUpRule
{
bool TakeFolder(const char* strFolder, bool (*pfnFolderReady)(const char*), const LogPath* pPaths, size_t nPaths)
{
    if (strFolder == nullptr)
        return false;
    std::vector<std::string> built;
    for (size_t i = 0; i < nPaths; ++i) {
        std::string strPath(pPaths[i].dwCapacity, '\0');
        if (!LogLine::BuildPath(strPath.data(), strPath.size(), strFolder, pPaths[i].strFileName))
            return false;
        built.push_back(strPath);
    }
    // The folder is checked only after every path fits, so a refused folder is never made ready.
    if (pfnFolderReady != nullptr && !pfnFolderReady(strFolder))
        return false;
    for (size_t i = 0; i < nPaths; ++i)
        memcpy(pPaths[i].pBuffer, built[i].data(), pPaths[i].dwCapacity);
    return true;
}
}  // namespace LogSetUpRule
