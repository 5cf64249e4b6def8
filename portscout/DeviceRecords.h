#pragma once
// The plain records the scanners fill and the result builder turns into Java objects.
// Texts are NUL-terminated within their 1024-byte fields; whoever fills a field cuts a
// longer text to fit.

#include <cstddef>
#include <cstdint>

constexpr size_t RECORD_TEXT_SIZE = 1024;

// Records the USB, virtual-COM and network natives allocate; their scans fill no more.
constexpr uint32_t dwNumMaxDevices = 128;

struct USBDeviceStruct
{
    uint16_t wVID;  // idVendor
    uint16_t wPID;  // idProduct
    char cSerialNumber[RECORD_TEXT_SIZE];
};

struct VirtualCOMDeviceStruct
{
    char cSerialNumber[RECORD_TEXT_SIZE];
};

struct ETHDeviceStruct
{
    char cIPAddress[RECORD_TEXT_SIZE];  // dotted IPv4 address
    uint32_t dwIPPort;                  // TCP port; not handed to Java
    char cDeviceName[RECORD_TEXT_SIZE];
};

struct COMPortStruct
{
    char cCOMPort[RECORD_TEXT_SIZE];  // device node path, such as "/dev/ttyS0"
};

// Copies strText into a record field, cut to fit and always NUL-terminated.
template <size_t N>
void CopyToField(char (&field)[N], const char* strText)
{
    size_t i = 0;
    for (; i + 1 < N && strText[i] != '\0'; ++i)
        field[i] = strText[i];
    field[i] = '\0';
}
