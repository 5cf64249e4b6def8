/*
 * Drives a USB printer through libusb. Init (vendor and product id plus index) or InitUSBSN
 * (serial number) takes a libusb context, lists the devices and walks them, keeping an open handle
 * and the bulk in and out endpoints of interface 0 for the first match. Open then claims interface
 * 0. Write re-runs the stored lookup and Open whenever the port is not open, then sends in passes
 * through UsbWrite; Read does one bulk transfer on an open port. Every transfer goes through
 * BulkTransfer, which records the transfer in flight in m_pActiveTransfer so that WakeTransfers
 * can cancel it from another thread. ClosePort releases the interface and handle, and Close also
 * gives back the context.
 */
#include "ComPortUsb.h"

#include "CGenericFunctions.h"
#include "CLog.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
// The one interface whose kernel driver is detached, whose endpoints are taken and which Open
// claims.
constexpr int kInterface = 0;
// Room for the serial number string descriptor read during each device walk.
constexpr size_t kSerialBufferSize = 256;

// The leading decimal digits of a text as a number (0 when there are none); grows no
// further once past INT_MAX, which no serial digit can equal.
int LeadingDecimal(const char* strText)
{
    long long value = 0;
    // Example: "12ab" gives 1, then 12, and stops at 'a'; "" gives 0.
    for (; *strText >= '0' && *strText <= '9'; ++strText)
        value = std::min<long long>(value * 10 + (*strText - '0'), INT_MAX);
    return static_cast<int>(value);
}

// libusb takes a transfer length as int and a time-out as unsigned milliseconds, 0 meaning
// no limit; a negative time-out thus waits for up to 4,294,967,295 ms.
int TransferLength(unsigned long dwLength) { return static_cast<int>(std::min<unsigned long>(dwLength, INT_MAX)); }
// Example: -1000 becomes 2^32 - 1000 = 4294966296 ms, while 0 stays 0 and so sets no limit.
unsigned int TransferTimeout(long lTimeout) { return static_cast<unsigned int>(static_cast<uint32_t>(lTimeout)); }

// Vendor and product id as the device walks log and compare them: four upper-case hex digits.
struct HexIds
{
    // idVendor and idProduct are 16-bit, so "%04x" writes exactly four digits; with the NUL that
    // is five of the eight chars.
    char strVendor[8];
    char strProduct[8];
};

// Upper-casing makes the ids comparable with VENDOR_ID and the stored product id. Example: 0x0a1f
// becomes "0A1F", so a product id stored as "0a1f" never matches.
HexIds LogHexIds(const char* strCaller, const libusb_device_descriptor& desc)
{
    HexIds ids;
    snprintf(ids.strVendor, sizeof ids.strVendor, "%04x", desc.idVendor);
    snprintf(ids.strProduct, sizeof ids.strProduct, "%04x", desc.idProduct);
    GenericFunctions::ToUpper(ids.strVendor);
    GenericFunctions::ToUpper(ids.strProduct);
    CCLog::WriteLogP(strCaller, "strVendorApp:%s", ids.strVendor);
    CCLog::WriteLogP(strCaller, "strProductApp:%s", ids.strProduct);
    return ids;
}
}  // namespace

// Nothing is found and no context is held until Init or InitUSBSN runs.
CComPortUsb::CComPortUsb()
    : CComPort(PORT_TYPE_USB),
      m_bOpened(false),
      m_strProductId{},
      m_strSerialNumber{},
      m_strIndex{},
      m_iEndpointIn(0),
      m_iEndpointOut(0),
      m_pDeviceList(nullptr),
      m_pDeviceHandle(nullptr),
      m_bHoldsContext(false),
      m_pActiveTransfer(nullptr)
{
}

// A port dropped without Close (the open native does so when Open fails) still gives its
// handle and its context use back; a closed port has nothing left to give.
CComPortUsb::~CComPortUsb()
{
    ClosePort();
    CComPortUsb::Close();
}

// strnlen stops at TEXT_SIZE, so a length of TEXT_SIZE means no NUL in reach. A text of TEXT_SIZE
// - 1 characters plus its NUL still fills the field exactly.
bool CComPortUsb::StoreText(char (&strField)[TEXT_SIZE], const char* strText, const char* strCaller,
                            const char* strWhat)
{
    const size_t len = strnlen(strText, TEXT_SIZE);
    if (len >= TEXT_SIZE) {
        SetLastError("%s longer than %zu characters", strWhat, TEXT_SIZE - 1);
        return Fail(strCaller, m_strLastError);
    }
    // Write's reconnect hands the stored text back in, so source and field may be one.
    memmove(strField, strText, len + 1);
    return true;
}

// On success the matched handle stays open for Open and the context stays held. The device list is
// freed on both outcomes.
bool CComPortUsb::InitUSBSN(const char* strSerialNumber)
{
    static const char* const kName = "InitUSBSN";
    ClearLastError();
    if (!StoreText(m_strSerialNumber, strSerialNumber, kName, "Serial number"))
        return false;

    if (!ListDevices(kName))
        return false;

    // The first walk also resets the matched device and clears its endpoint halts. If it gives no
    // usable device, a second walk tries once more without the reset.
    if (!FindDeviceSN(m_strSerialNumber, true)) {
        // The serial number comes from outside: the texts go to the log as data.
        SetLastError("First attempt to find device with SN=%s failed: %s", m_strSerialNumber, GetSystemError());
        // Only logs: the search goes on, and the second failure's text replaces this one.
        Fail(kName, m_strLastError);
        if (!FindDeviceSN(m_strSerialNumber, false)) {
            SetLastError("Couldn't find the device with SN=%s: %s", m_strSerialNumber, GetSystemError());
            Fail(kName, m_strLastError);
            FreeDeviceList();
            return false;
        }
    }
    FreeDeviceList();
    return true;
}

// On any failure after listing, the list is freed and the context given back, so a failed Init
// holds nothing.
bool CComPortUsb::Init(const char* strProductId, const char* strIndex)
{
    static const char* const kName = "Init";
    ClearLastError();
    if (!StoreText(m_strProductId, strProductId, kName, "Product id") ||
        !StoreText(m_strIndex, strIndex, kName, "Index"))
        return false;

    if (!ListDevices(kName)) {
        GiveBackContext();
        return false;
    }
    // The index takes effect only through its leading digits. FindDevice compares that number with
    // the last character of a device's serial.
    if (!FindDevice(VENDOR_ID, m_strProductId, LeadingDecimal(m_strIndex))) {
        FailLogging(kName, "Error while trying to find device", nullptr, "Error while trying to find device: %s",
                    GetSystemError());
        FreeDeviceList();
        GiveBackContext();
        return false;
    }
    FreeDeviceList();
    return true;
}

// Walks the listed devices for an exact match on the upper-cased serial, so letters in
// strSerialNumber must be upper case to match. A failed descriptor read ends the walk with false.
// A device that cannot be opened or read, or whose serial differs, is passed over with its handle
// closed.
bool CComPortUsb::FindDeviceSN(const char* strSerialNumber, bool bClear)
{
    static const char* const kName = "FindDeviceSN";
    ClearLastError();
    ReleaseDevice();
    NoteNoMatch();
    // The walk stops at the null entry ending libusb's list; a null list, left by a failed
    // listing, walks nothing.
    for (size_t i = 0; m_pDeviceList != nullptr && m_pDeviceList[i] != nullptr; ++i) {
        libusb_device* pDevice = m_pDeviceList[i];
        libusb_device_descriptor desc;
        if (!ReadDescriptor(pDevice, desc, kName))
            return false;
        LogHexIds(kName, desc);
        std::string strSerial;
        if (!OpenAndReadSerial(pDevice, desc, kName, "Couldn't open devic", strSerial))
            continue;
        GenericFunctions::ToUpper(strSerial.data());
        CCLog::WriteLogP(kName, "strSerialNumberApp:%s", strSerial.c_str());
        CCLog::WriteLogP(kName, "strSerialNumber:%s", strSerialNumber);
        // Short-circuit: endpoints are only taken for the device whose serial matched.
        if (strSerial != strSerialNumber || !TakeEndpoints(pDevice, kName)) {
            CloseHandle();
            continue;
        }
        if (bClear)
            ClearCommunicationChannel();
        // On failure DetachKernelDriver has closed the handle already, so false leaves none open.
        return DetachKernelDriver(kName);
    }
    return false;
}

// Unlike FindDeviceSN, a failed descriptor read, open, serial read or detach ends the whole walk
// with false. Only devices whose ids differ, or whose endpoints are unusable, are skipped.
bool CComPortUsb::FindDevice(const char* strVendorId, const char* strProductId, int iIndex)
{
    static const char* const kName = "FindDevice";
    CCLog::WriteLog(kName, "FindDevice begin");
    ClearLastError();
    ReleaseDevice();
    NoteNoMatch();
    bool bFound = false;
    for (size_t i = 0; m_pDeviceList != nullptr && m_pDeviceList[i] != nullptr; ++i) {
        libusb_device* pDevice = m_pDeviceList[i];
        libusb_device_descriptor desc;
        if (!ReadDescriptor(pDevice, desc, kName))
            break;
        const HexIds ids = LogHexIds(kName, desc);
        if (strcmp(ids.strVendor, strVendorId) != 0 || strcmp(ids.strProduct, strProductId) != 0)
            continue;
        std::string strSerial;
        if (!OpenAndReadSerial(pDevice, desc, kName, "Couldn't open device", strSerial))
            break;
        CCLog::WriteLogP(kName, "strSerialNumber:%s", strSerial.c_str());
        // Example: index 3 matches a serial ending in '3'. A device with an empty serial matches
        // any index.
        if ((!strSerial.empty() && strSerial.back() - '0' != iIndex) || !TakeEndpoints(pDevice, kName)) {
            CloseHandle();
            continue;
        }
        if (!DetachKernelDriver(kName))
            break;
        // The results are ignored: the device counts as found whatever the halt clearing gives.
        libusb_clear_halt(m_pDeviceHandle, static_cast<unsigned char>(m_iEndpointIn));
        libusb_clear_halt(m_pDeviceHandle, static_cast<unsigned char>(m_iEndpointOut));
        bFound = true;
        break;
    }
    CCLog::WriteLog(kName, "FindDevice end");
    return bFound;
}

// A walk that ends without a match reports libusb's own "not found" unless a device on
// the way failed with a reason of its own.
void CComPortUsb::NoteNoMatch() { TakeLibusbError(LIBUSB_ERROR_NOT_FOUND); }

// Returns whatever TakeSystemError returns for libusb's text, so the call can sit inline as a
// format argument.
const char* CComPortUsb::TakeLibusbError(int iResult) { return TakeSystemError(libusb_strerror(iResult)); }

// TakeContext inits only once per port, so a reconnect that lists again does not take a second
// context.
bool CComPortUsb::ListDevices(const char* strCaller)
{
    const int iInit = TakeContext();
    if (iInit < 0)
        return FailLogging(strCaller, "libusb_init error", nullptr, "libusb_init error: %s", TakeLibusbError(iInit));
    const ssize_t iCount = libusb_get_device_list(nullptr, &m_pDeviceList);
    if (iCount < 0) {
        // A failed listing leaves the pointer null, so the walks see no devices and FreeDeviceList
        // has nothing to free.
        m_pDeviceList = nullptr;
        return FailLogging(strCaller, "libusb_get_device_list error", nullptr, "libusb_get_device_list error: %s",
                           TakeLibusbError(static_cast<int>(iCount)));
    }
    return true;
}

bool CComPortUsb::ReadDescriptor(libusb_device* pDevice, libusb_device_descriptor& desc, const char* strCaller)
{
    const int iResult = libusb_get_device_descriptor(pDevice, &desc);
    if (iResult < 0)
        return FailLogging(strCaller, "failed to get device descriptor", nullptr, "Failed to get device descriptor: %s",
                           TakeLibusbError(iResult));
    return true;
}

// On success the handle stays in m_pDeviceHandle for the caller to keep or close. On any failure
// no handle is left. strOpenFailure only changes the detailed log line.
bool CComPortUsb::OpenAndReadSerial(libusb_device* pDevice, const libusb_device_descriptor& desc, const char* strCaller,
                                    const char* strOpenFailure, std::string& strSerial)
{
    const int iOpen = libusb_open(pDevice, &m_pDeviceHandle);
    if (iOpen != 0) {
        m_pDeviceHandle = nullptr;
        return FailLogging(strCaller, "Couldn't open device", nullptr, "%s: %s", strOpenFailure,
                           TakeLibusbError(iOpen));
    }
    unsigned char strSerialApp[kSerialBufferSize];
    const int iSerial =
        libusb_get_string_descriptor_ascii(m_pDeviceHandle, desc.iSerialNumber, strSerialApp, sizeof strSerialApp);
    if (iSerial < 0) {
        FailLogging(strCaller, "Coudn't get serial string", nullptr, "Coudn't get serial string: %s",
                    TakeLibusbError(iSerial));
        CloseHandle();
        return false;
    }
    strSerial = reinterpret_cast<const char*>(strSerialApp);
    return true;
}

// A device whose configuration cannot be read or whose interface 0 lacks two endpoints
// cannot carry a print job: the walk passes it over like a device of another serial.
bool CComPortUsb::TakeEndpoints(libusb_device* pDevice, const char* strCaller)
{
    libusb_config_descriptor* pConfig = nullptr;
    // The configuration is freed on every path past this point, including the unusable one.
    const int iResult = libusb_get_active_config_descriptor(pDevice, &pConfig);
    if (iResult != 0) {
        SetLastError("Couldn't read the device configuration: %s", TakeLibusbError(iResult));
        return Fail(strCaller, m_strLastError);
    }
    const libusb_interface_descriptor* pSetting = nullptr;
    // The outer loop also ends as soon as alternate setting 0 of interface 0 is found.
    for (int i = 0; i < pConfig->bNumInterfaces && pSetting == nullptr; ++i) {
        const libusb_interface& itf = pConfig->interface[i];
        for (int k = 0; k < itf.num_altsetting; ++k) {
            if (itf.altsetting[k].bInterfaceNumber == kInterface && itf.altsetting[k].bAlternateSetting == 0) {
                pSetting = &itf.altsetting[k];
                break;
            }
        }
    }
    const bool bUsable = pSetting != nullptr && pSetting->bNumEndpoints >= 2;
    if (bUsable) {
        // Example: with addresses 0x81 and 0x02 the first has the IN bit, so in = 0x81 and out =
        // 0x02. Listed as 0x02 and 0x81, in = 0x81 likewise, from b.
        const int a = pSetting->endpoint[0].bEndpointAddress;
        const int b = pSetting->endpoint[1].bEndpointAddress;
        const bool bFirstIsIn = (a & LIBUSB_ENDPOINT_IN) != 0;
        m_iEndpointIn = bFirstIsIn ? a : b;
        m_iEndpointOut = bFirstIsIn ? b : a;
    } else {
        Fail(strCaller, "Interface 0 of the device has fewer than two endpoints");
    }
    libusb_free_config_descriptor(pConfig);
    return bUsable;
}

// The kernel driver stays detached, also after the port closes.
bool CComPortUsb::DetachKernelDriver(const char* strCaller)
{
    // Only a result of 1 means a kernel driver is attached. 0 and error codes both go on without
    // detaching.
    if (libusb_kernel_driver_active(m_pDeviceHandle, kInterface) != 1)
        return true;
    const int iResult = libusb_detach_kernel_driver(m_pDeviceHandle, kInterface);
    if (iResult != 0) {
        FailLogging(strCaller, "libusb_detach_kernel_driver error", nullptr, "libusb_detach_kernel_driver error: %s",
                    TakeLibusbError(iResult));
        CloseHandle();
        return false;
    }
    return true;
}

// Needs the handle a successful Init or InitUSBSN left. A failed claim closes that handle, so the
// next Write must look the device up again.
bool CComPortUsb::Open()
{
    static const char* const kName = "Open";
    ClearLastError();
    if (m_pDeviceHandle == nullptr)
        return Fail(kName, "Open error: no device found to open");
    const int iResult = libusb_claim_interface(m_pDeviceHandle, kInterface);
    if (iResult < 0) {
        FailLogging(kName, "libusb_claim_interface error", nullptr, "libusb_claim_interface error: %s",
                    TakeLibusbError(iResult));
        CloseHandle();
        return false;
    }
    m_bOpened = true;
    return true;
}

// The handle is closed only when the interface was claimed. An unclaimed handle stays for Close or
// the next walk's ReleaseDevice.
bool CComPortUsb::ClosePort()
{
    static const char* const kName = "ClosePort";
    CCLog::WriteLog(kName, "begin");
    if (m_bOpened) {
        const int iResult = libusb_release_interface(m_pDeviceHandle, kInterface);
        CCLog::WriteLogP(kName, "libusb_release_interface result: %s", libusb_strerror(iResult));
        m_bOpened = false;
        CloseHandle();
    }
    CCLog::WriteLog(kName, "end");
    return true;
}

// Order matters: the interface and handle go first, and the context last, because the handle
// belongs to it.
bool CComPortUsb::Close()
{
    static const char* const kName = "Close";
    CCLog::WriteLog(kName, "begin");
    ClosePort();
    // A handle found but never claimed must not outlive the context it belongs to.
    CloseHandle();
    GiveBackContext();
    CCLog::WriteLog(kName, "end");
    return true;
}

// When both a serial and a product id with index are stored, both lookups run. The second one
// releases the first's handle and keeps its own. With neither stored, Open fails for lack of a
// handle.
unsigned long CComPortUsb::Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    static const char* const kName = "Write";
    ClearLastError();
    if (TransferAborted(kName, dwErr))
        return 0;
    if (!m_bOpened) {
        bool bFound = true;
        // The stored serial is passed back in as its own source, which StoreText's memmove allows.
        if (m_strSerialNumber[0] != '\0')
            bFound = InitUSBSN(m_strSerialNumber);
        if (bFound && m_strProductId[0] != '\0' && m_strIndex[0] != '\0')
            bFound = Init(m_strProductId, m_strIndex);
        // The lines show the flag as it is raised: 1.
        if (!bFound)
            return FailLogging(kName, "Write Error---> error to reinit device", dwErr,
                               "Write Error---> error to reinit device: %s (dwErr = %d)", GetSystemError(), 1);
        if (!Open())
            return FailLogging(kName, "Write Error---> error to open device", dwErr,
                               "Write Error---> error to open device: %s (dwErr = %d)", GetSystemError(), 1);
    }

    // A failed transfer has closed the port already; bytes sent before it are not reported.
    const unsigned long dwSent =
        WriteInPasses::Write(*this, pBuffer, dwLength, static_cast<unsigned long>(m_lMaxPacketSize), dwErr,
                             WriteInPasses::ShortBuffer::OneCall);
    // Any error drops the count to 0, even when earlier passes moved bytes.
    return *dwErr != 0 ? 0 : dwSent;
}

unsigned long CComPortUsb::WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)
{
    return UsbWrite(pBytes, dwCount, dwErr);
}

// A printer that takes nothing would keep the write going for ever, and a failed transfer
// has closed the port: either ends the write at once, the caller seeing the short count.
bool CComPortUsb::OnEmptyPass(unsigned long, unsigned long, int) { return false; }

// A missing handle is treated as a transfer that ended with LIBUSB_ERROR_NO_DEVICE. A complete
// transfer that moved fewer bytes is not an error: example, 60 of 100 bytes returns 60 with a
// last-error text and *dwErr untouched.
unsigned long CComPortUsb::UsbWrite(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr)
{
    static const char* const kName = "UsbWrite";
    ClearLastError();
    int iMoved = 0;
    int iResult = LIBUSB_ERROR_NO_DEVICE;
    if (m_pDeviceHandle != nullptr) {
        iResult = BulkTransfer(m_iEndpointOut, const_cast<unsigned char*>(pBuffer), TransferLength(dwLength), &iMoved,
                               TransferTimeout(m_lTimeoutTX));
    }
    if (iResult == 0) {
        if (static_cast<unsigned long>(iMoved) < dwLength)
            SetLastError("Write Error---> the printer took %d of %lu bytes", iMoved, dwLength);
        return static_cast<unsigned long>(iMoved);
    }
    // An abort releases the port but keeps the context; any other failure also runs Close, so the
    // next Write redoes the full lookup.
    if (TransferAborted(kName, dwErr)) {
        ClosePort();
        return 0;
    }
    FailLogging(kName, "Write Error", dwErr, "Write Error: %s (iError = %s)", TakeLibusbError(iResult),
                libusb_strerror(iResult));
    ClosePort();
    Close();
    return 0;
}

// Unlike Write, Read does no reconnect. Any failed transfer, a time-out included, resets the
// device and clears its halts before returning 0.
unsigned long CComPortUsb::Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr)
{
    static const char* const kName = "Read";
    ClearLastError();
    if (TransferAborted(kName, dwErr))
        return 0;
    if (!m_bOpened)
        return Fail(kName, "Read Error---> the device is not open", dwErr);
    int iCount = 0;
    const int iResult =
        BulkTransfer(m_iEndpointIn, pBuffer, TransferLength(dwMaxCount), &iCount, TransferTimeout(m_lTimeoutRX));
    if (iResult == 0) {
        CCLog::WriteLog(kName, "end");
        return static_cast<unsigned long>(iCount);
    }
    // CloseDevice is closing the port: no reset of a device that is about to be let go.
    if (TransferAborted(kName, dwErr))
        return 0;
    FailLogging(kName, "Read timeout! No data read", dwErr, "Read timeout! No data read: %s (iError = %s)",
                TakeLibusbError(iResult), libusb_strerror(iResult));
    CCLog::WriteLog(kName, "Trying clearing communication channel...");
    ClearCommunicationChannel();
    CCLog::WriteLog(kName, "end");
    return 0;
}

// The reset and halt results are only logged; the method reports true in every case.
bool CComPortUsb::ClearCommunicationChannel()
{
    static const char* const kName = "ClearCommunicationChannel";
    CCLog::WriteLog(kName, "begin");
    if (m_pDeviceHandle != nullptr) {
        CCLog::WriteLogP(kName, "libusb_reset_device: %s", libusb_strerror(libusb_reset_device(m_pDeviceHandle)));
        const int iReadResult = libusb_clear_halt(m_pDeviceHandle, static_cast<unsigned char>(m_iEndpointIn));
        const int iWriteResult = libusb_clear_halt(m_pDeviceHandle, static_cast<unsigned char>(m_iEndpointOut));
        CCLog::WriteLogP(kName, "libusb_clear_halt read result: %s", libusb_strerror(iReadResult));
        CCLog::WriteLogP(kName, "libusb_clear_halt write result: %s", libusb_strerror(iWriteResult));
    }
    CCLog::WriteLog(kName, "end");
    return true;
}

// Neither direction keeps a queue here that could be flushed, so both do nothing.
void CComPortUsb::CleanTX() {}
void CComPortUsb::CleanRX() {}

void CComPortUsb::SetTimeoutTX(int iMilliseconds)
{
    CCLog::WriteLogP("SetTimeoutTX", "SetTimeoutTX: %d", iMilliseconds);
    m_lTimeoutTX = iMilliseconds;
}

void CComPortUsb::SetTimeoutRX(int iMilliseconds)
{
    CCLog::WriteLogP("SetTimeoutRX", "SetTimeoutRX: %d", iMilliseconds);
    m_lTimeoutRX = iMilliseconds;
}

unsigned long CComPortUsb::GetTimeoutRX() { return static_cast<unsigned long>(m_lTimeoutRX); }

// With no transfer in flight nothing is cancelled; Write and Read check TransferAborted before
// they start one.
void CComPortUsb::WakeTransfers()
{
    if (m_pActiveTransfer != nullptr)
        libusb_cancel_transfer(m_pActiveTransfer);
}

namespace
{
// user_data points at iCompleted in BulkTransfer's frame, which its event loop watches.
void LIBUSB_CALL OnTransferDone(libusb_transfer* pTransfer) { *static_cast<int*>(pTransfer->user_data) = 1; }

// The codes libusb_bulk_transfer gives for the ways a transfer ends.
int ResultOf(const libusb_transfer& transfer)
{
    // Example: a cancelled transfer, like a failed one, reports LIBUSB_ERROR_IO, while a time-out
    // reports LIBUSB_ERROR_TIMEOUT.
    switch (transfer.status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return 0;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL:
        return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW:
        return LIBUSB_ERROR_OVERFLOW;
    case LIBUSB_TRANSFER_ERROR:
    case LIBUSB_TRANSFER_CANCELLED:
        break;
    }
    return LIBUSB_ERROR_IO;
}
}  // namespace

int CComPortUsb::BulkTransfer(int iEndpoint, unsigned char* pData, int iLength, int* piMoved, unsigned int dwTimeoutMs)
{
    *piMoved = 0;
    libusb_transfer* pTransfer = libusb_alloc_transfer(0);
    if (pTransfer == nullptr)
        return LIBUSB_ERROR_NO_MEM;
    int iCompleted = 0;
    libusb_fill_bulk_transfer(pTransfer, m_pDeviceHandle, static_cast<unsigned char>(iEndpoint), pData, iLength,
                              OnTransferDone, &iCompleted, dwTimeoutMs);
    // If the lambda does not run, the transfer is refused with this code and freed unsubmitted.
    int iSubmitted = LIBUSB_ERROR_INTERRUPTED;
    StartGuarded([&] {
        iSubmitted = libusb_submit_transfer(pTransfer);
        if (iSubmitted >= 0)
            m_pActiveTransfer = pTransfer;
    });
    if (iSubmitted < 0) {
        libusb_free_transfer(pTransfer);
        return iSubmitted;
    }
    // libusb ends the transfer by its time-out, by AbortTransfers' cancel or by its end;
    // like libusb's own synchronous transfer, this waits for that end whatever happens,
    // since the transfer points at this frame.
    while (iCompleted == 0) {
        // A failed event pass cancels the transfer, and the loop goes on until the callback
        // reports the cancel.
        const int iResult = libusb_handle_events_completed(nullptr, &iCompleted);
        if (iResult < 0 && iResult != LIBUSB_ERROR_INTERRUPTED)
            libusb_cancel_transfer(pTransfer);
    }
    // Cleared before the free, so WakeTransfers cannot cancel a transfer that is gone.
    ExchangeGuarded(m_pActiveTransfer, static_cast<libusb_transfer*>(nullptr));
    *piMoved = pTransfer->actual_length;
    const int iResult = ResultOf(*pTransfer);
    libusb_free_transfer(pTransfer);
    return iResult;
}

// The flag pairs each libusb_init with exactly one libusb_exit in GiveBackContext, however often
// listing runs.
int CComPortUsb::TakeContext()
{
    if (m_bHoldsContext)
        return LIBUSB_SUCCESS;
    const int iResult = libusb_init(nullptr);
    m_bHoldsContext = iResult >= 0;
    return iResult;
}

void CComPortUsb::GiveBackContext()
{
    if (m_bHoldsContext) {
        libusb_exit(nullptr);
        m_bHoldsContext = false;
    }
}

void CComPortUsb::FreeDeviceList()
{
    if (m_pDeviceList != nullptr) {
        // The 1 unreferences the listed devices; a handle opened by libusb_open keeps its own
        // reference.
        libusb_free_device_list(m_pDeviceList, 1);
        m_pDeviceList = nullptr;
    }
}

// Runs before each walk so that a claimed interface is released and the old handle closed before a
// new handle replaces it.
void CComPortUsb::ReleaseDevice()
{
    if (m_bOpened)
        ClosePort();
    CloseHandle();
}

void CComPortUsb::CloseHandle()
{
    if (m_pDeviceHandle != nullptr) {
        libusb_close(m_pDeviceHandle);
        m_pDeviceHandle = nullptr;
    }
}
