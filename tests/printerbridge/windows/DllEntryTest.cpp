// The DLL's entry point and its log banner, on the objects the DLL is made of. (The banner
// of the DLL itself, with its version resource, is in DllNativesTest.cpp.)

#include "ComPort.h"
#include "LogBanner.h"
#include "PortTable.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID);

namespace
{
class IdlePort : public CComPort
{
public:
    IdlePort() : CComPort(PORT_TYPE_TCP) {}
};

std::string ProgramPath()
{
    char strPath[MAX_PATH];
    GetModuleFileNameA(nullptr, strPath, sizeof strPath);
    return strPath;
}

std::string DllPath()
{
    std::string strPath = ProgramPath();
    return strPath.substr(0, strPath.find_last_of('\\') + 1) + PB_DLL_FILE;
}
}  // namespace

TEST(DllMain, OnlyAttachingToAProcessEmptiesThePortTable)
{
    std::unique_ptr<CComPort> pOwned = std::make_unique<IdlePort>();
    const CComPort* pPort = pOwned.get();
    PortTable::Clear();
    ASSERT_EQ(PortTable::Register(pOwned), 0);
    for (DWORD dwReason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        EXPECT_EQ(DllMain(nullptr, dwReason, nullptr), TRUE) << dwReason;
        EXPECT_EQ(PortTable::Lookup(0).get(), pPort) << dwReason;
    }
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
    for (int iPortId = 0; iPortId < PortTable::SLOT_COUNT; ++iPortId)
        EXPECT_EQ(PortTable::Lookup(iPortId), nullptr) << iPortId;
}

TEST(LogBanner, ShowsTheSecondToFourthPartOfTheFileVersion)
{
    char strVersion[64];
    ASSERT_TRUE(ModuleVersionText(DllPath().c_str(), strVersion, sizeof strVersion)) << DllPath();
    EXPECT_STREQ(strVersion, "1.35");
}

TEST(LogBanner, AModuleWithoutAVersionResourceShowsItsPathInstead)
{
    char strVersion[64];
    EXPECT_FALSE(ModuleVersionText(ProgramPath().c_str(), strVersion, sizeof strVersion));
    EXPECT_FALSE(ModuleVersionText("C:\\no\\such\\file.dll", strVersion, sizeof strVersion));

    // Linked into this program, which has no version resource, the banner names the program
    // in both lines.
    const std::string strStars(41, '*');
    const std::vector<std::string> expected = {
        strStars, "DLL Path: " + ProgramPath(), "DLL Version: " + ProgramPath(), "Application Path: " + ProgramPath(),
        strStars,
    };
    EXPECT_EQ(LogBannerTexts(), expected);
}
