/*
 * Finds a USB device by its serial-number string in a libusb context of its own, claims its
 * interface 0 and writes to that interface's first bulk OUT endpoint in chunks of at most
 * CHUNK_SIZE. Open tears down any earlier state, then hands each listed device to TryDevice until
 * one matches. TryDevice stores the handle and endpoint that Send uses, and Close releases them
 * before exiting the context.
 */
#include "PlainUsbClient.h"

#include <algorithm>
#include <cstring>

namespace
{
// The first bulk OUT endpoint of interface 0, alternate setting 0; 0 when there is none.
unsigned char BulkOutEndpoint(libusb_device* pDevice)
{
    libusb_config_descriptor* pConfig = nullptr;
    if (libusb_get_active_config_descriptor(pDevice, &pConfig) != 0)
        return 0;
    unsigned char endpoint = 0;
    // A configuration without interfaces or settings yields 0, which TryDevice takes as no usable
    // endpoint.
    if (pConfig->bNumInterfaces > 0 && pConfig->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& setting = pConfig->interface[0].altsetting[0];
        for (int i = 0; i < setting.bNumEndpoints && endpoint == 0; ++i) {
            const libusb_endpoint_descriptor& e = setting.endpoint[i];
            // A clear direction bit marks an OUT endpoint; the loop stops at the first bulk one.
            if ((e.bEndpointAddress & LIBUSB_ENDPOINT_IN) == 0 &&
                (e.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK)
                endpoint = e.bEndpointAddress;
        }
    }
    libusb_free_config_descriptor(pConfig);
    return endpoint;
}
}  // namespace

bool PlainUsbClient::Open(const char* strSerial)
{
    // Closing first keeps a repeated Open from leaking the earlier context and handle.
    Close();
    if (libusb_init(&m_pContext) != 0) {
        m_pContext = nullptr;
        return false;
    }
    libusb_device** pList = nullptr;
    const ssize_t nDevices = libusb_get_device_list(m_pContext, &pList);
    for (ssize_t i = 0; i < nDevices; ++i)
        if (TryDevice(pList[i], strSerial))
            break;
    if (nDevices >= 0)
        libusb_free_device_list(pList, 1);
    // With no match there is no handle, so the context is exited here and Open returns false.
    if (m_pHandle == nullptr)
        Close();
    return m_pHandle != nullptr;
}

bool PlainUsbClient::TryDevice(libusb_device* pDevice, const char* strSerial)
{
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(pDevice, &descriptor) != 0 || descriptor.iSerialNumber == 0)
        return false;
    libusb_device_handle* pHandle = nullptr;
    if (libusb_open(pDevice, &pHandle) != 0)
        return false;
    unsigned char serial[256];
    const int len = libusb_get_string_descriptor_ascii(pHandle, descriptor.iSerialNumber, serial, sizeof serial - 1);
    const unsigned char endpoint = BulkOutEndpoint(pDevice);
    // Comparing lengths first rules out a serial that only begins with strSerial.
    if (len > 0 && static_cast<size_t>(len) == strlen(strSerial) &&
        memcmp(serial, strSerial, static_cast<size_t>(len)) == 0 && endpoint != 0 &&
        libusb_claim_interface(pHandle, 0) == 0) {
        m_pHandle = pHandle;
        m_endpointOut = endpoint;
        return true;
    }
    // A mismatch, a missing endpoint or a failed claim closes the handle, so only the chosen
    // device stays open.
    libusb_close(pHandle);
    return false;
}

bool PlainUsbClient::Send(const unsigned char* pBytes, size_t dwLength)
{
    for (size_t dwSent = 0; dwSent < dwLength;) {
        const int n = static_cast<int>(std::min(CHUNK_SIZE, dwLength - dwSent));
        int iMoved = 0;
        if (libusb_bulk_transfer(m_pHandle, m_endpointOut, const_cast<unsigned char*>(pBytes + dwSent), n, &iMoved,
                                 TIMEOUT_MS) != 0)
            return false;
        // A partial transfer moves on by iMoved bytes, so the next chunk starts where the device
        // stopped.
        dwSent += static_cast<size_t>(iMoved);
    }
    return true;
}

void PlainUsbClient::Close()
{
    if (m_pHandle != nullptr) {
        // The interface is released before its handle closes, and the context is exited last.
        libusb_release_interface(m_pHandle, 0);
        libusb_close(m_pHandle);
        m_pHandle = nullptr;
    }
    if (m_pContext != nullptr) {
        libusb_exit(m_pContext);
        m_pContext = nullptr;
    }
}
