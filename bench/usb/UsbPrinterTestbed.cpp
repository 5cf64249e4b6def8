// Runs a command (the JVM with the USB benchmark) beside an emulated USB printer, so that
// the benchmark prints to it and never to a printer of the machine's own.
//
//   umockdev-wrapper bench_usb_printer -- <command> <args>...
//
// The printer's serial number is "BENCH-USB-1"; it takes every bulk OUT transfer at once
// and keeps nothing, so what is timed is libusb, the emulation's round trip and the code
// around them. The testbed lives in this process: its ioctl handler answers the child's
// usbfs requests.

#include "ChildCommand.h"
#include "UsbTestbed.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 3 || strcmp(argv[1], "--") != 0) {
        fprintf(stderr, "usage: bench_usb_printer -- command [args...]\n");
        return 2;
    }
    try {
        usbtest::UsbTestbed bus;
        usbtest::DeviceModel printer;
        printer.serial = "BENCH-USB-1";
        bus.AddDevice(printer).ForgetWrites(true);
        return RunChildCommand("bench_usb_printer", argv + 2);
    } catch (const std::exception& e) {
        fprintf(stderr, "bench_usb_printer: %s\n", e.what());
        return 2;
    }
}
