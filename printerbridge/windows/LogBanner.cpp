/*
 * Gathers the log banner's texts. It finds the module that holds this code by the address of one
 * of its functions, reads that module's path and the process program's path, and takes the version
 * from the module's version resource, falling back to the path. Each line is cut to the logger's
 * buffer.
 */
#include "LogBanner.h"

#include "LogLineFormat.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr size_t PATH_SIZE = 260;

// The module this code is linked into: the DLL, or a test program that links the objects.
HMODULE ThisModule()
{
    HMODULE hModule = nullptr;
    // The unchanged reference count means the handle needs no FreeLibrary.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LogBannerTexts), &hModule);
    return hModule;
}

void ModulePath(HMODULE hModule, char (&strPath)[PATH_SIZE])
{
    const DWORD len = GetModuleFileNameA(hModule, strPath, PATH_SIZE);
    // A cut path makes the call return PATH_SIZE, so the terminator then overwrites the last
    // character (index 259); a failure returns 0, leaving an empty path.
    strPath[len < PATH_SIZE ? len : PATH_SIZE - 1] = '\0';
}
}  // namespace

bool ModuleVersionText(const char* strPath, char* strVersion, size_t dwSize)
{
    DWORD dwHandle = 0;
    const DWORD dwInfoSize = GetFileVersionInfoSizeA(strPath, &dwHandle);
    if (dwInfoSize == 0)
        return false;
    std::vector<unsigned char> info(dwInfoSize);
    if (!GetFileVersionInfoA(strPath, 0, dwInfoSize, info.data()))
        return false;
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT len = 0;
    // The block must hold a whole VS_FIXEDFILEINFO before its fields are read.
    if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&pFixed), &len) || pFixed == nullptr ||
        len < sizeof *pFixed)
        return false;
    // For file version 0,1,3,5: LOWORD(MS)=1, HIWORD(LS)=3, LOWORD(LS)=5, giving "1.35".
    snprintf(strVersion, dwSize, "%d.%d%d", LOWORD(pFixed->dwFileVersionMS) % 256,
             HIWORD(pFixed->dwFileVersionLS) % 256, LOWORD(pFixed->dwFileVersionLS) % 256);
    return true;
}

std::vector<std::string> LogBannerTexts()
{
    static const char* const kStars = "*****************************************";
    char strDllPath[PATH_SIZE];
    char strApplicationPath[PATH_SIZE];
    ModulePath(ThisModule(), strDllPath);
    ModulePath(nullptr, strApplicationPath);
    char strVersion[PATH_SIZE];
    if (!ModuleVersionText(strDllPath, strVersion, sizeof strVersion))
        snprintf(strVersion, sizeof strVersion, "%s", strDllPath);

    // Each text cut as the logger cuts a formatted one.
    const auto text = [](const char* strLabel, const char* strValue) {
        char strText[LogLineFormat::BUFFER_SIZE];
        snprintf(strText, sizeof strText, "%s%s", strLabel, strValue);
        return std::string(strText);
    };
    return {kStars, text("DLL Path: ", strDllPath), text("DLL Version: ", strVersion),
            text("Application Path: ", strApplicationPath), kStars};
}
