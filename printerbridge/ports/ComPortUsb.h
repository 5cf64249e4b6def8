#pragma once
// The USB transport: finds a printer by its serial-number string through libusb-1.0,
// detaches any kernel driver from interface 0, claims it and moves bytes with bulk
// transfers over the first two endpoints of that interface.
//
// Owns at most one open device handle and at most one use of libusb's default context,
// which every USB port of the process shares: the use is taken by InitUSBSN or Init and
// given back exactly once, by the first Close after it (or by Init's own failure), so
// closing one port twice never takes the context away from another port still open.
//
// Failures: set-up operations return false, transfers return 0 with *dwErr set to 1; the
// reason is left in the last-error text. A failed UsbWrite closes the port and the next
// Write finds, opens and claims the device again with the stored serial number. A failed
// Read resets the device and clears both halts but keeps the interface claimed. Read and
// Open on a port without a device handle fail at once.
//
// Not thread-safe: one port must not be used by two calls at once. Different ports may be
// used at the same time. AbortTransfers may come from any thread: it cancels the bulk
// transfer in flight, which libusb then ends at once, and no transfer or reconnect starts
// after it.

#include "ComPort.h"
#include "WriteInPasses.h"

#include <cstddef>
#include <string>

struct libusb_device;
struct libusb_device_descriptor;
struct libusb_device_handle;
struct libusb_transfer;

class CComPortUsb : public CComPort, private WriteInPasses::Passes
{
public:
    // Size of the stored texts and of the device-path buffer of FindDevFromVComSN.
    static constexpr size_t TEXT_SIZE = 1024;
    static constexpr const char* VENDOR_ID = "7A5C";

    CComPortUsb();
    ~CComPortUsb() override;
    CComPortUsb(const CComPortUsb&) = delete;
    CComPortUsb& operator=(const CComPortUsb&) = delete;

    using CComPort::Init;
    bool InitUSBSN(const char* strSerialNumber) override;
    bool Init(const char* strProductId, const char* strIndex) override;
    bool Open() override;
    bool Close() override;
    unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr) override;
    unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr) override;
    void CleanTX() override;
    void CleanRX() override;
    void SetTimeoutTX(int iMilliseconds) override;
    void SetTimeoutRX(int iMilliseconds) override;
    unsigned long GetTimeoutRX() override;

    // Releases interface 0 and closes the handle of a claimed port; leaves the context use.
    bool ClosePort();
    // One bulk OUT transfer; a failure closes the port.
    unsigned long UsbWrite(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr);
    // Walks the device list for the first device whose serial string, upper-cased, equals
    // the text; with bClear the device is reset and its halts cleared.
    bool FindDeviceSN(const char* strSerialNumber, bool bClear);
    // Walks the device list for a device of the vendor and product whose serial ends in
    // the index digit (an empty serial matches every index).
    bool FindDevice(const char* strVendorId, const char* strProductId, int iIndex);
    // Resets the device and clears the halts of both endpoints; results are only logged.
    bool ClearCommunicationChannel();

    // Finds the tty that the kernel driver strVComModuleName created for the USB device
    // whose serial number is strUsbDevSN, by walking /sys/bus/usb/devices. On success
    // writes "/dev/<tty>" into strDevPath (cut to fit) and returns true; otherwise leaves
    // strDevPath alone. Keeps no state; may run at any time.
    static bool FindDevFromVComSN(const char* strVComModuleName, const char* strUsbDevSN,
                                  char (&strDevPath)[TEXT_SIZE]);

private:
    // Cancels the bulk transfer in flight, which libusb then ends at once.
    void WakeTransfers() override;
    // Takes a use of the default libusb context and lists its devices; failures are logged
    // under strCaller and set as the last error.
    bool ListDevices(const char* strCaller);
    // The device's descriptor; a failure is logged under strCaller and set as the last error.
    bool ReadDescriptor(libusb_device* pDevice, libusb_device_descriptor& desc, const char* strCaller);
    // Opens the device into the port's handle and reads its serial string. A device that
    // will not open is logged with strOpenFailure; one whose serial cannot be read is
    // closed again.
    bool OpenAndReadSerial(libusb_device* pDevice, const libusb_device_descriptor& desc, const char* strCaller,
                           const char* strOpenFailure, std::string& strSerial);
    // Takes the port's use of the default context unless it holds one; libusb's result.
    int TakeContext();
    void GiveBackContext();
    void FreeDeviceList();
    // Lets go of the device a new search replaces: a claimed one is closed like ClosePort.
    void ReleaseDevice();
    void CloseHandle();
    bool TakeEndpoints(libusb_device* pDevice, const char* strCaller);
    bool DetachKernelDriver(const char* strCaller);
    bool StoreText(char (&strField)[TEXT_SIZE], const char* strText, const char* strCaller, const char* strWhat);
    // libusb's text for its result code, taken as the system error text.
    const char* TakeLibusbError(int iResult);
    void NoteNoMatch();
    // One bulk transfer, as libusb_bulk_transfer makes it, but one that AbortTransfers can
    // cancel. Returns 0 or a libusb error code (also for a transfer AbortTransfers ended or
    // kept from starting: the callers tell that case by the abort gate).
    int BulkTransfer(int iEndpoint, unsigned char* pData, int iLength, int* piMoved, unsigned int dwTimeoutMs);

    // Write's passes: each a UsbWrite.
    unsigned long WritePass(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr) override;
    bool OnEmptyPass(unsigned long dwMoved, unsigned long dwErr, int iInRow) override;

    bool m_bOpened;
    char m_strProductId[TEXT_SIZE];
    char m_strSerialNumber[TEXT_SIZE];
    char m_strIndex[TEXT_SIZE];
    int m_iEndpointIn;
    int m_iEndpointOut;
    libusb_device** m_pDeviceList;
    libusb_device_handle* m_pDeviceHandle;
    bool m_bHoldsContext;
    // The transfer in flight, which an abort cancels; changed under the abort gate.
    libusb_transfer* m_pActiveTransfer;
};
