#pragma once
// What each system's code must provide: the one list, for Linux, Windows and any system
// the printer library is built for next. Everything else in printerbridge/ (the natives,
// the port table, the transfer steps, the log line and log file rules, the text rendering)
// serves every system unchanged, and includes no system header: a system plugs in only
// through the entries below. The discovery library is built for Linux alone: its scanners
// (portscout/communicationPorts/) use Linux's headers directly, and it takes its log line
// clock and log file operations from the entries below. Where an entry is a declaration it
// stands here; where it must stay a member of its class, or is declared by the JVM's
// header, it is named here with what it is for.
//
// Where a system's code lives: printerbridge/CMakeLists.txt picks the system's folder by
// CMAKE_SYSTEM_NAME (ports/ for Linux, windows/ for Windows) and names its sources; that
// folder's CMakeLists.txt adds the rest and makes the library that ships. Linux's own files
// that both libraries take stand at the top of printerbridge/ (LogClock.cpp,
// LogFileSystem.cpp, GenericFunctionsSystem.cpp); a top-level file whose name also stands
// in windows/ is Linux's twin of that one.
//
// Members and natives each system defines, and where:
//
// - CComPort::TakeOsError() and CComPort::TakeOsError(int) (ComPort.h): the system's words
//   for an OS error, the calling thread's last one or a code in hand, kept as the port's
//   system error text. The transports call them right after the system call that failed;
//   the Linux write native logs the text ("Write error: %s"). Linux: ports/OsError.cpp
//   (strerror_r of errno); Windows: windows/OsError.cpp (FormatMessage of GetLastError).
// - GenericFunctions::GetTickCount (CGenericFunctions.h): the wrapping millisecond tick that
//   times the read loop. Linux: GenericFunctionsSystem.cpp; Windows:
//   windows/GenericFunctionsSystem.cpp.
// - GenericFunctions::DoReadlink (CGenericFunctions.h): a symbolic link's target, for the
//   sysfs walks; only a system that has them calls it. Linux: GenericFunctionsSystem.cpp.
// - CCLog, all of its operations (CLog.h): the printer library's logger, with its log
//   types, files and line format. Linux: CLog.cpp; Windows: windows/CLog.cpp.
// - The natives whose behaviour is the system's own, declared by the JVM's header
//   (com_kv_services_nat_nativef.h): SetLogType, the logger's set-up and banner (Linux:
//   SetLogTypeNative.cpp; Windows: windows/SetLogTypeNative.cpp); CloseDevice (Linux:
//   CloseDeviceNative.cpp; Windows: windows/CloseDeviceNative.cpp); GetComPortFromUSBSN,
//   the virtual-COM lookup (Linux: VComLookupNative.cpp over sysfs; Windows:
//   windows/VComLookupNative.cpp over the registry).
// - The library's entry: it empties the port table (PortTable::Clear) before Java can call
//   a native, and does nothing at unload. Linux: printerbridge.cpp, the loader's
//   constructor and destructor (LoadHooks.h); Windows: windows/printerbridge.cpp, DllMain.
// - The transports themselves: CComPortUsb, CComPortRs232 and CComPortEth, each a CComPort
//   (ComPort.h says what every port keeps to: the set-up slots of its system, the transfer
//   contract, the last-error text and the abort gate, whose waking is WakeTransfers).
//   Linux: ports/; Windows: windows/.
//
// Seams: what a system's transport takes from the machine where a test cannot have the
// machine's own (Windows: SerialPortSystem, UsbPrinterInterfaces, UsbPrinterDriver) is an
// interface of the system's folder whose System() is the machine's own. The transport takes
// it in its constructor, System() unless a test hands in another; System() stands in the
// system's seam library (windows_system_seams), which links after the library's objects, so
// that a test program that drives the natives, whose ports the factory makes, brings its
// own System() instead.

#include "LogFile.h"
#include "LogLine.h"

#include <cstddef>
#include <memory>

class CComPort;
struct TransferRules;

// Which transport an open native makes, and the open rules in which the systems differ.
// Linux: ports/PortFactory.cpp; Windows: windows/PortFactory.cpp.
namespace PortFactory
{
std::unique_ptr<CComPort> NewUsbPort();
std::unique_ptr<CComPort> NewSerialPort();
std::unique_ptr<CComPort> NewTcpPort();

// Whether the serial open natives upper-case the port name before they log and use it.
extern const bool UPPER_CASE_SERIAL_PORT_NAMES;
// Whether a USB port whose InitUSBSN failed is closed before it is destroyed.
extern const bool CLOSE_AFTER_FAILED_USB_INIT;
}  // namespace PortFactory

// The transfer natives' rules (TransferSteps.h): one of the tables there, or a table of the
// system's own. Defined beside the port factory.
extern const TransferRules& TRANSFER_RULES;

// The local time now, for a logger that writes LogLine's format (the Linux loggers of both
// libraries). Linux: LogClock.cpp; Windows' logger keeps its own clock.
namespace LogLine
{
LogTime Now();
}  // namespace LogLine

// The log files' operations, on which LogFile's rules (LogFile.h) are built, for both
// libraries' loggers. Linux: LogFileSystem.cpp; Windows: windows/LogFileSystem.cpp.
namespace LogFile
{
// The file's size, other writers' appends included (-1 when it cannot be told), and whether
// the file has been deleted since it was opened: another writer's size rule deleted it
// while this one waited for its turn, and a line written into it would go nowhere.
struct FileEnd
{
    long long llSize;
    bool bDeleted;
};
// Opens the path for appending at its end, creating the file when missing, and holds it
// against the other processes that log into it until it is closed: while one writer holds
// it, no other appends to it, cuts it or deletes it. The writers of this library take turns
// at it (a system that keeps the turn apart from the file takes it first, in rFile.hTurn), so
// that only another program's hold is waited for only so long (the system's own bound), and
// not at all while rFile.bHeldElsewhere says that the last wait ran out (see File). A batch
// of lines (Hold::LINES) always takes its turn for all its lines; a system may leave a single
// line out of it while no other writer logs into the file (Windows, see
// windows/LogFileTurn.h). A path whose open would block (a FIFO without a reader) cannot be
// opened. Sets rFile.hFile, NO_FILE when the open fails or the file cannot be had in time (the
// turn then given back), and returns what the file looks like once held.
FileEnd OpenForAppend(File& rFile, const char* strPath, Hold hold);
// Writes the bytes at the file's end; returns how many reached the file (fewer only when a
// write failed, on a full disk those that fitted).
size_t WriteAll(Handle hFile, const char* pBytes, size_t dwLength);
FileEnd EndOf(Handle hFile);
// Takes the last dwBytes written through the handle back out of the file, but only while
// the file still ends where they end: bytes that another writer appended after them (one
// that cannot be kept out, where the file system has no locks) are never cut. False when
// nothing was cut.
bool CutBack(Handle hFile, size_t dwBytes);
// Closes the file (setting rFile.hFile to NO_FILE) and gives back the turn.
void CloseFile(File& rFile);
// Deletes the file at once and closes it, as CloseFile does, with no other writer's line
// appended in between where the system allows it.
void CloseAndDelete(File& rFile, const char* strPath);
// Deletes the held file and opens a new, empty one at the path in its place, which this
// writer holds before any other writer can have it, still in its turn: what it appends next
// stands at the top of the new file. rFile.hFile is NO_FILE afterwards when no new file could
// be had (the turn then given back); the old one is deleted either way. Returns what the new
// file looks like, as OpenForAppend does.
FileEnd ReplaceWithNew(File& rFile, const char* strPath);
}  // namespace LogFile
