// The machine's USB printer interfaces through SetupAPI and the configuration manager.

#include "UsbPrinterInterfaces.h"

#include <windows.h>
// After windows.h:
#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// GUID_DEVINTERFACE_USBPRINT
const GUID kUsbPrinterClass = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

// An instance identifier holds at most MAX_DEVICE_ID_LEN (200) characters; "" when the
// system cannot give it.
std::string DeviceId(DEVINST devInst)
{
    char strId[MAX_DEVICE_ID_LEN + 2] = {};
    if (CM_Get_Device_IDA(devInst, strId, MAX_DEVICE_ID_LEN + 1, 0) != CR_SUCCESS)
        return std::string();
    return strId;
}

std::string ParentDeviceId(DEVINST devInst)
{
    DEVINST parent = 0;
    return CM_Get_Parent(&parent, devInst, 0) == CR_SUCCESS ? DeviceId(parent) : std::string();
}

struct FreeDeleter
{
    void operator()(void* p) const { free(p); }
};

class SystemUsbPrinterInterfaces : public UsbPrinterInterfaces
{
public:
    void Visit(const Visitor& fnVisit) const override
    {
        HDEVINFO hSet =
            SetupDiGetClassDevsA(&kUsbPrinterClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (hSet == INVALID_HANDLE_VALUE)
            return;
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(hSet, nullptr, &kUsbPrinterClass, i, &interfaceData); ++i) {
            DWORD dwSize = 0;
            SetupDiGetDeviceInterfaceDetailA(hSet, &interfaceData, nullptr, 0, &dwSize, nullptr);
            // Room for the record's own fields at least, whatever size the system reported.
            dwSize = std::max<DWORD>(dwSize, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
            std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_A, FreeDeleter> pDetail(
                static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(calloc(1, dwSize)));
            if (!pDetail)
                continue;
            pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            SP_DEVINFO_DATA device{};
            device.cbSize = sizeof device;
            if (!SetupDiGetDeviceInterfaceDetailA(hSet, &interfaceData, pDetail.get(), dwSize, nullptr, &device))
                break;
            UsbPrinterInterface printer;
            // The path ends within the block the system filled, which calloc zeroed beyond it.
            printer.strDevicePath.assign(
                pDetail->DevicePath,
                strnlen(pDetail->DevicePath, dwSize - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)));
            printer.strInstanceId = DeviceId(device.DevInst);
            printer.strParentInstanceId = ParentDeviceId(device.DevInst);
            if (fnVisit(printer))
                break;
        }
        SetupDiDestroyDeviceInfoList(hSet);
    }
};
}  // namespace

const UsbPrinterInterfaces& UsbPrinterInterfaces::System()
{
    static const SystemUsbPrinterInterfaces interfaces;
    return interfaces;
}
