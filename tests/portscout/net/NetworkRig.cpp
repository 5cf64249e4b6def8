// Runs a command (a JVM with the network discovery tests, or the demo) in a private network
// namespace made here, linked to emulated printers, so that the query it broadcasts
// reaches them and nothing else.
//
//   portscout_network_rig printers|forged -- <command> <args>...
//
// The child starts in a fresh empty working directory (where the discovery log goes) with
// PORTSCOUT_PRIVATE_NET set to the namespace's name, which the Java side checks before it
// searches. When no namespace can be made the command is not run and the exit code is 77.
//
// The "printers" the JVM tests and the demo know by heart, on 10.77.0.0/16:
//   10.77.1.1 "PRN1", 10.77.1.2 "Kitchen", and 10.77.1.3 whose name is the bytes
//   50 FF 52 C3 A9 F0 9F 98 80 C0 80 ("P", a stray byte, "R", e acute in UTF-8, a 4-byte
//   UTF-8 sequence and an overlong NUL: not valid modified UTF-8).
// The "forged" printer, 10.77.2.1, answers with a name that holds CR LF and then a made-up
// log line: "P" CR LF "[1999/12/31 23:59:59.999][Java_com_kv_config_nat_getETHDevices]Found 0 devices".

#include "ChildCommand.h"
#include "PrinterLan.h"
#include "PrivateNetwork.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
const std::string TAG = "<ZR><STSMOA><NAME>";

std::vector<EmulatedPrinter> Printers(const std::string& strSet)
{
    if (strSet == "forged")
        return {{"10.77.2.1",
                 {TAG + "[P\r\n[1999/12/31 23:59:59.999][Java_com_kv_config_nat_getETHDevices]Found 0 devices]"}}};
    return {
        {"10.77.1.1", {TAG + "[PRN1]"}},
        {"10.77.1.2", {TAG + "(Kitchen)"}},
        {"10.77.1.3", {TAG + "[P\xFFR\xC3\xA9\xF0\x9F\x98\x80\xC0\x80]"}},
    };
}

int Usage()
{
    fprintf(stderr, "usage: portscout_network_rig printers|forged -- command [args...]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (strcmp(argv[1], "printers") != 0 && strcmp(argv[1], "forged") != 0) || strcmp(argv[2], "--") != 0)
        return Usage();

    std::string strWhy;
    if (!EnterPrivateNetwork(strWhy)) {
        fprintf(stderr, "SKIPPED: the network search runs only in a private network namespace: %s\n", strWhy.c_str());
        return 77;
    }
    PrinterLan lan(Printers(argv[1]));
    if (!lan.Ready()) {
        fprintf(stderr, "portscout_network_rig: the printers' link could not be set up\n");
        return 2;
    }

    char strWorkDir[] = "/tmp/portscout-net-XXXXXX";
    if (mkdtemp(strWorkDir) == nullptr) {
        perror("portscout_network_rig: working directory");
        return 2;
    }
    // The child inherits the folder and the environment: both are set here, before the fork
    // (see RunChildCommand on what a child may do).
    if (chdir(strWorkDir) != 0 || setenv("PORTSCOUT_PRIVATE_NET", PrivateNetworkName().c_str(), 1) != 0) {
        perror("portscout_network_rig: working directory or environment");
        return 2;
    }
    const int iStatus = RunChildCommand("portscout_network_rig", argv + 3);
    std::error_code ec;
    std::filesystem::remove_all(strWorkDir, ec);
    return iStatus;
}
