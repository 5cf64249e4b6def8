#pragma once
// The small file system (16 KiB unless the test's launcher asks for more) that
// tests/support/run-on-small-disk.sh gives the tests of a full disk, and a file that fills
// it. The folder arrives in PB_SMALL_DISK as the Linux side names it (a program under wine
// reaches it through drive Z:).

#include <cstdio>
#include <cstdlib>
#include <string>

// Why a test of a full disk skips when the program runs without a small file system.
constexpr char kNoSmallDisk[] =
    "needs a small file system of its own: runs as root through tests/support/run-on-small-disk.sh";

// The small file system's folder as the Linux side names it; "" when there is none.
inline std::string SmallDiskFolder()
{
    const char* strFolder = getenv("PB_SMALL_DISK");
    return strFolder != nullptr ? strFolder : "";
}

// The same folder as a program under wine names it, through drive Z: (the Linux side's
// root); "" when there is none.
inline std::string SmallDiskFolderUnderWine()
{
    std::string strFolder = SmallDiskFolder();
    if (strFolder.empty())
        return strFolder;
    for (char& c : strFolder)
        c = c == '/' ? '\\' : c;
    return "Z:" + strFolder;
}

// Fills the file system with one file until not one byte more fits; Free() deletes it.
class DiskFiller
{
public:
    explicit DiskFiller(const std::string& strPath) : m_strPath(strPath)
    {
        FILE* pFile = fopen(strPath.c_str(), "wb");
        if (pFile == nullptr)
            return;
        setvbuf(pFile, nullptr, _IONBF, 0);  // each fwrite is a write: it fails as soon as the disk is full
        static const char kBlock[512] = {};
        while (fwrite(kBlock, 1, sizeof kBlock, pFile) == sizeof kBlock) {
        }
        while (fwrite(kBlock, 1, 1, pFile) == 1) {
        }
        fclose(pFile);
    }
    ~DiskFiller() { Free(); }
    DiskFiller(const DiskFiller&) = delete;
    DiskFiller& operator=(const DiskFiller&) = delete;

    void Free() { remove(m_strPath.c_str()); }

private:
    std::string m_strPath;
};
