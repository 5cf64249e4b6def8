#include "InUseMark.h"

#include "CLog.h"

#include <cstdio>

namespace
{
constexpr size_t NAME_SIZE = 512;

// How the log names the transport, and the function its lines stand under.
struct MarkTexts
{
    const char* strTransport;
    const char* strFunction;
};

MarkTexts TextsOf(InUseMarkKind kind)
{
    switch (kind) {
    case InUseMarkKind::Usb:
        return {"USB", "CComPortUsb::OpenPort"};
    case InUseMarkKind::Serial:
        return {"COM", "CComPortRs232::OpenPort"};
    case InUseMarkKind::Tcp:
        break;
    }
    return {"ETH", "CComPortEth::OpenPort"};
}

// The device texts are outside text (serial numbers, port names, host names): they fill
// the name as arguments, never as part of the format. The transports hold them in fields of
// 255 characters, so every name fits; a longer one would be cut.
void FormatName(char (&strName)[NAME_SIZE], InUseMarkKind kind, const char* strDevice, int iTcpPort)
{
    switch (kind) {
    case InUseMarkKind::Usb:
        snprintf(strName, sizeof strName, "Global\\COMM_PU_%s", strDevice);
        break;
    case InUseMarkKind::Serial:
        snprintf(strName, sizeof strName, "Global\\COMM_PC_%s", strDevice);
        break;
    case InUseMarkKind::Tcp:
        snprintf(strName, sizeof strName, "Global\\COMM_PE_%s_%d", strDevice, iTcpPort);
        break;
    }
}

void Release(HANDLE& rhMutex)
{
    ReleaseMutex(rhMutex);  // never owned, so this changes nothing
    CloseHandle(rhMutex);
    rhMutex = nullptr;
}
}  // namespace

bool TakeInUseMark(HANDLE& rhMutex, InUseMarkKind kind, const char* strDevice, int iTcpPort)
{
    if (rhMutex != nullptr)
        return true;
    const MarkTexts texts = TextsOf(kind);
    char strName[NAME_SIZE] = {};
    FormatName(strName, kind, strDevice, iTcpPort);

    rhMutex = CreateMutexA(nullptr, FALSE, strName);
    if (rhMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CCLog::WriteLogP(texts.strFunction, "%s Mutex %s already exists", texts.strTransport, strName);
        Release(rhMutex);
        CCLog::WriteLog(texts.strFunction, "Mutex Deleted");
        return false;
    }
    CCLog::WriteLogP(texts.strFunction, "%s Mutex Creation OK (%s)", texts.strTransport, strName);
    return true;
}

void DropInUseMark(HANDLE& rhMutex, const char* strFunction)
{
    if (rhMutex == nullptr)
        return;
    Release(rhMutex);
    CCLog::WriteLog(strFunction, "Mutex Deleted");
}
