#pragma once
// The two USB scans of the discovery library. Both fill the caller's array of
// dwNumMaxDevices records from the first one on, return how many they filled and keep
// nothing between calls.
//
// EnumUSBDevicesPrinters lists, through libusb on a context of its own, the maker's
// devices (vendor 7A5C) that have a printer-class interface and a readable serial-number
// string. EnumUSBDevicesVCom lists, through sysfs, the serial numbers of USB devices one
// of whose interfaces is bound to the named virtual-COM kernel driver.
//
// Neither reports a failure: what cannot be read (libusb that does not start, a device
// that cannot be opened, a directory that cannot be listed, a file or entry that vanishes
// mid-walk) is treated as absent. Both may run on any thread, also at the same time.

#include "DeviceRecords.h"

#include <cstdint>

class PortUsb
{
public:
    static uint32_t EnumUSBDevicesPrinters(USBDeviceStruct* pUSBDevicesArray);
    static uint32_t EnumUSBDevicesVCom(VirtualCOMDeviceStruct* pUSBDevicesArray, const char* strVComModuleName);
};
