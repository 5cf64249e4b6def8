/*
 * Builds a DCB in two separate steps. GetDefaultDcb takes the device's default configuration, or
 * else parses the profile's ports entry. ApplyLineSettings overwrites the framing and flow-control
 * members of whatever DCB it is given. For flow control it uses one of three fixed FlowSettings
 * rows, picked by the flow-control code, and it leaves every other member as it was.
 */
#include "SerialDcb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr size_t DEVICE_NAME_SIZE = 260;
constexpr DWORD PROFILE_ENTRY_SIZE = 21;  // "115200,n,8,1,x" and more fit in 20 characters

// What each flow control sets in the DCB.
struct FlowSettings
{
    BOOL bOutxCtsFlow;
    DWORD dwDtrControl;
    BOOL bOutX;
    BOOL bInX;
    DWORD dwRtsControl;
    char cXon;
    char cXoff;
};
constexpr FlowSettings kNoFlowControl{FALSE, DTR_CONTROL_DISABLE, FALSE, FALSE, RTS_CONTROL_DISABLE, 0, 0};
// 0x11 and 0x13 are the ASCII DC1 and DC3 characters used as XON and XOFF.
constexpr FlowSettings kXonXoff{FALSE, DTR_CONTROL_ENABLE, TRUE, TRUE, RTS_CONTROL_ENABLE, 0x11, 0x13};
constexpr FlowSettings kRtsCts{TRUE, DTR_CONTROL_HANDSHAKE, FALSE, FALSE, RTS_CONTROL_HANDSHAKE, 0, 0};

// 0 gives no flow control and 2 gives XON/XOFF. Every other value gives RTS/CTS, including 1 and
// negative values.
const FlowSettings& FlowSettingsOf(int iFlowControl)
{
    switch (iFlowControl) {
    case 0:
        return kNoFlowControl;
    case 2:
        return kXonXoff;
    default:
        return kRtsCts;
    }
}

struct FreeDeleter
{
    void operator()(void* p) const { free(p); }
};

// Reads in two calls. The first call, into a COMMCONFIG on the stack, only learns the size the
// provider wants, and its result is ignored. The block is then allocated at that size, never
// smaller than a COMMCONFIG, and zeroed before the real read.
bool ReadDefaultCommConfig(const char* strName, DCB& dcb)
{
    COMMCONFIG probe{};
    probe.dwProviderSubType = PST_RS232;
    DWORD dwSize = sizeof probe;
    GetDefaultCommConfigA(strName, &probe, &dwSize);
    dwSize = std::max<DWORD>(dwSize, sizeof(COMMCONFIG));
    std::unique_ptr<COMMCONFIG, FreeDeleter> pConfig(static_cast<COMMCONFIG*>(calloc(1, dwSize)));
    if (!pConfig)
        return false;
    pConfig->dwProviderSubType = PST_RS232;
    if (!GetDefaultCommConfigA(strName, pConfig.get(), &dwSize))
        return false;
    // Only the DCB is kept; the rest of the block is freed on return.
    dcb = pConfig->dcb;
    return true;
}
}  // namespace

namespace SerialDcb
{
void GetDefaultDcb(const char* strDeviceName, DCB& dcb)
{
    char strName[DEVICE_NAME_SIZE];
    // snprintf copies at most 259 characters and always terminates, so a longer name is cut rather
    // than overflowing.
    snprintf(strName, sizeof strName, "%s", strDeviceName);
    const size_t len = strlen(strName);
    // For example "COM3:" becomes "COM3"; an empty name is left as it is.
    if (len > 0 && strName[len - 1] == ':')
        strName[len - 1] = '\0';
    if (ReadDefaultCommConfig(strName, dcb))
        return;
    char strEntry[PROFILE_ENTRY_SIZE] = {};
    GetProfileStringA("ports", strDeviceName, "", strEntry, sizeof strEntry);
    BuildCommDCBA(strEntry, &dcb);
}

void ApplyLineSettings(DCB& dcb, int iBaudrate, int iFlowControl)
{
    dcb.BaudRate = static_cast<DWORD>(iBaudrate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    const FlowSettings& flow = FlowSettingsOf(iFlowControl);
    dcb.fOutxCtsFlow = flow.bOutxCtsFlow;
    // DSR flow is off under all three flow controls.
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = flow.dwDtrControl;
    dcb.fOutX = flow.bOutX;
    dcb.fInX = flow.bInX;
    dcb.fRtsControl = flow.dwRtsControl;
    dcb.XonChar = flow.cXon;
    dcb.XoffChar = flow.cXoff;
}
}  // namespace SerialDcb
