// Runs a command (a JVM with the USB tests) beside emulated USB devices, so that the
// natives called from Java print to an emulated printer and never to the machine's own.
//
//   umockdev-wrapper usb_jvm_testbed -- <command> <args>...
//
// The testbed lives in this process: its ioctl handlers answer the child's usbfs requests.
// The child inherits the preload library and UMOCKDEV_DIR. What the JVM tests find:
// - "JVM-ECHO-1": a printer bound to usblp that answers every write with the same bytes;
// - "jvm-vcom-1": a device bound to the virtual-COM driver with its tty "ttyKV0".

#include "ChildCommand.h"
#include "UsbTestbed.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 3 || strcmp(argv[1], "--") != 0) {
        fprintf(stderr, "usage: usb_jvm_testbed -- command [args...]\n");
        return 2;
    }
    try {
        usbtest::UsbTestbed bus;
        usbtest::DeviceModel echo;
        echo.serial = "JVM-ECHO-1";
        echo.interfaces[0].driver = "usblp";
        bus.AddDevice(echo).EchoWrites(true);

        usbtest::DeviceModel vcom;
        vcom.serial = "jvm-vcom-1";
        vcom.interfaces[0].driver = "kestavvcom";
        vcom.interfaces[0].ttys.push_back({"ttyKV0", ""});
        bus.AddSysfsDevice(vcom);

        return RunChildCommand("usb_jvm_testbed", argv + 2);
    } catch (const std::exception& e) {
        fprintf(stderr, "usb_jvm_testbed: %s\n", e.what());
        return 2;
    }
}
