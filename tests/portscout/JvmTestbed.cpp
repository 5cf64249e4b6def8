// Runs a command (a JVM with the discovery tests) on a umockdev testbed built here, so
// that the natives called from Java scan emulated devices and never the machine's own.
//
//   umockdev-wrapper portscout_jvm_testbed <scenario> [--not-root] -- <command> <args>...
//
// The testbed lives in this process: its ioctl handler answers the child's usbfs and tty
// requests. The child inherits the preload library and UMOCKDEV_DIR, starts in a fresh
// empty working directory (where the discovery log goes) and, with --not-root, runs with
// the real user id 65534 when this process is root.

#include "ChildCommand.h"
#include "SysfsDevices.h"
#include "Testbed.h"

#include <linux/serial.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr uint16_t MAKER = 0x7A5C;
constexpr uint8_t PRINTER = 7;
constexpr uint8_t HID = 3;
const char* const VCOM_HUB = "/devices/virtual/hub2";

// What the "devices" scenario holds; the JVM tests know these by heart:
// - USB: the maker's printers with product ids 0x0001, 0x8000 and 0xFFFF and serials
//   "ZR-" followed by the id, and one printer of another vendor;
// - virtual-COM devices "2-1" to "2-3" with serials "VC-" followed by the name, and "2-4"
//   whose serial is "BAD", the byte C3 and "(" (not UTF-8);
// - ttys: a USB adapter "ttyUSB0", serial8250 ports "ttyS90" (no UART) and "ttyS91"
//   (16550A), and the console "tty0" without a device.
void AddScenarioDevices(Testbed& bed)
{
    bed.AddUsbDevice({MAKER, 0x0001, {PRINTER}, "ZR-0001"});
    bed.AddUsbDevice({0x04B8, 0x0202, {PRINTER}, "EP-0202"});
    bed.AddUsbDevice({MAKER, 0x8000, {PRINTER}, "ZR-8000"});
    bed.AddUsbDevice({MAKER, 0xFFFF, {HID, PRINTER}, "ZR-FFFF"});

    for (const char* strName : {"2-1", "2-2", "2-3"})
        bed.Add(Describe({strName, "7a5c", "0100", std::string("VC-") + strName, {VCOM_DRIVER}, VCOM_HUB}));
    bed.Add(Describe({"2-4", "7a5c", "0100", "placeholder", {VCOM_DRIVER}, VCOM_HUB}));
    FILE* serial = fopen((bed.Root() + "/sys" + VCOM_HUB + "/2-4/serial").c_str(), "wb");
    if (serial != nullptr) {
        fputs("BAD\xC3(\n", serial);
        fclose(serial);
    }

    AddUsbSerialTty(bed, "ttyUSB0", "ftdi_sio");
    bed.AddSerial8250Port("ttyS90", PORT_UNKNOWN);
    bed.AddSerial8250Port("ttyS91", PORT_16550A);
    AddVirtualTty(bed, "tty0");
}

// More than a result array holds: 130 printers and 130 virtual-COM devices.
void AddManyDevices(Testbed& bed)
{
    for (int i = 0; i < 130; ++i) {
        char strSerial[16];
        snprintf(strSerial, sizeof strSerial, "%03d", i);
        bed.AddUsbDevice({MAKER, static_cast<uint16_t>(i + 1), {PRINTER}, std::string("ZR-") + strSerial});
        bed.Add(Describe(
            {"3-" + std::to_string(i + 1), "7a5c", "0100", std::string("VC-") + strSerial, {VCOM_DRIVER}, VCOM_HUB}));
    }
}

int Usage()
{
    fprintf(stderr, "usage: portscout_jvm_testbed empty|devices|many [--not-root] -- command [args...]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    int iCommand = 1;
    while (iCommand < argc && strcmp(argv[iCommand], "--") != 0)
        ++iCommand;
    if (iCommand < 2 || iCommand + 1 >= argc)
        return Usage();
    const std::string strScenario = argv[1];
    const bool bNotRoot = iCommand > 2 && strcmp(argv[2], "--not-root") == 0;

    Testbed bed;
    if (!umockdev_in_mock_environment()) {
        fprintf(stderr, "portscout_jvm_testbed: run me under umockdev-wrapper\n");
        return 2;
    }
    if (strScenario == "devices")
        AddScenarioDevices(bed);
    else if (strScenario == "many")
        AddManyDevices(bed);
    else if (strScenario != "empty")
        return Usage();

    char strWorkDir[] = "/tmp/portscout-jvm-XXXXXX";
    if (mkdtemp(strWorkDir) == nullptr) {
        perror("portscout_jvm_testbed: working directory");
        return 2;
    }

    // The child inherits the folder and the environment: both are set here, before the fork
    // (see RunChildCommand on what a child may do).
    if (chdir(strWorkDir) != 0) {
        perror("portscout_jvm_testbed: working directory");
        return 2;
    }
    // A program started with a real id other than its effective one runs in secure-
    // execution mode, where the dynamic loader refuses umockdev's preload library (and says
    // so on stderr). The not-root scenario only asks the library for its banner and scans
    // nothing, so it goes without the preload; this process has it loaded already.
    if (bNotRoot)
        unsetenv("LD_PRELOAD");
    const int iStatus = RunChildCommand("portscout_jvm_testbed", argv + iCommand + 1, [&] {
        // Only the real user id changes: the library asks for that one, and the effective
        // root rights still reach the build tree wherever it lies.
        return !(bNotRoot && getuid() == 0 && setresuid(65534, 0, 0) != 0);
    });
    std::error_code ec;
    std::filesystem::remove_all(strWorkDir, ec);
    return iStatus;
}
