#pragma once
// Where the Windows USB transport finds its printers: the present devices of the USB
// printer device interface class, each with the device path its driver's pipes hang from
// and the instance identifiers that name the device. The system's source asks SetupAPI and
// the configuration manager; a test hands in recorded identifiers instead, since no USB
// printer interface exists where the tests run.

#include <functional>
#include <string>

struct UsbPrinterInterface
{
    std::string strDevicePath;
    // Such as "USB\VID_7A5C&PID_0101\SN0001"; an interface of a composite device has one of
    // its own ("...&MI_00\...") and its parent device the one that carries the serial number.
    std::string strInstanceId;
    std::string strParentInstanceId;
};

class UsbPrinterInterfaces
{
public:
    // Returns true to end the visit.
    using Visitor = std::function<bool(const UsbPrinterInterface&)>;

    virtual ~UsbPrinterInterfaces() = default;
    // Hands the interfaces to fnVisit in the system's order, until fnVisit ends the visit or
    // an interface cannot be read (then the later ones are not visited either).
    virtual void Visit(const Visitor& fnVisit) const = 0;

    // The present USB printer interfaces of this machine.
    static const UsbPrinterInterfaces& System();
};
