#pragma once
// The baseline of the USB write benchmark: what a plain libusb program pays to send a
// print job to the printer in 1000-byte bulk transfers, as the library's USB transport
// sends, with nothing around them (no logging, no JNI, no port table). It keeps a libusb
// context of its own, so the library's use of the default context is left alone.

#include <libusb.h>

#include <cstddef>

class PlainUsbClient
{
public:
    static constexpr size_t CHUNK_SIZE = 1000;  // the USB transport's largest transfer
    static constexpr unsigned int TIMEOUT_MS = 1000;

    PlainUsbClient() = default;
    ~PlainUsbClient() { Close(); }
    PlainUsbClient(const PlainUsbClient&) = delete;
    PlainUsbClient& operator=(const PlainUsbClient&) = delete;

    // Opens the first device whose serial-number string is strSerial, takes the bulk OUT
    // endpoint of its interface 0 and claims that interface.
    bool Open(const char* strSerial);
    // Sends all bytes in transfers of at most CHUNK_SIZE; false when a transfer fails.
    bool Send(const unsigned char* pBytes, size_t dwLength);
    void Close();

private:
    bool TryDevice(libusb_device* pDevice, const char* strSerial);

    libusb_context* m_pContext = nullptr;
    libusb_device_handle* m_pHandle = nullptr;
    unsigned char m_endpointOut = 0;
};
