// What a byte dump costs the Windows DLL's natives, under wine64: WriteToDevice of a 512 KiB
// print job to a TCP printer with logging off, with the log's lines but no dumps, and with
// dumps on; and how long a native of another thread that logs (CharAvailable) waits for the
// logger while such a write runs. The rows run one after the other in one program, so that
// their ratios hold on a noisy machine.
//
// The printer is bench_tcp_sink on the Linux side, which the wine launcher starts in its
// private network (run-under-wine.sh --linux-printers): PB_LINUX_PRINTERS names its port.
// The port's reachability probe needs raw sockets, which that network gives a root run;
// where the port cannot connect the program says why and exits with 77 (skipped).
//
// A process alone at its log file leaves single lines out of the writers' turn (a named mutex,
// printerbridge/windows/LogFileTurn.h); one more row writes with dumps while another writer of
// the library has the turn open too, so that every line takes the turn.
//
// One row needs no printer: a receipt's dump while another program reads data.log without
// sharing its writing, as a log viewer may, so that every line of the dump is lost.
//
// The logger is set up through CCLog::SetLogEnable, as SetLogType(2, true, folder) and
// SetLogType(0, ...) do: the native itself takes only the first set-up that writes a line.

#include "CLog.h"
#include "FakeJni.h"
#include "LinuxPrinter.h"
#include "LogFileTurn.h"
#include "PrintJob.h"
#include "TempDir.h"
#include "com_kv_services_nat_nativef.h"

#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kJobSize = 512 * 1024;

struct Printer
{
    FakeJni jni;
    jint jPortId = -1;
    jbyteArray jJob = nullptr;
    TempDir logFolder;
};
Printer* g_printer = nullptr;

// The argument "log": 0 off; 1 log type 2 (data.log in a folder of its own) without byte
// dumps, 2 with them.
void SetUpLog(const benchmark::State& state)
{
    if (state.range(0) != 0)
        CCLog::SetLogEnable(2, state.range(0) == 2, g_printer->logFolder.path().string().c_str());
    else
        CCLog::SetLogEnable(0, false, nullptr);
}

bool Write()
{
    return Java_com_kv_services_nat_nativef_WriteToDevice(g_printer->jni.env(), nullptr, g_printer->jPortId,
                                                          g_printer->jJob) == static_cast<jint>(kJobSize);
}

void BM_Write(benchmark::State& state)
{
    SetUpLog(state);
    for (auto _ : state) {
        if (!Write()) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    CCLog::SetLogEnable(0, false, nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kJobSize));
}
BENCHMARK(BM_Write)->Name("windows/write_512k")->ArgName("log")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// As windows/write_512k/log:2, logging into a folder of its own whose turn another writer has
// opened first: this process is then not alone at the file.
void BM_WriteBesideAnotherWriter(benchmark::State& state)
{
    TempDir folder;
    const HANDLE hOtherWriters =
        CreateMutexA(nullptr, FALSE, LogFileTurn::NameOf((folder / "data.log").c_str()).c_str());
    CCLog::SetLogEnable(2, true, folder.path().string().c_str());
    for (auto _ : state) {
        if (!Write()) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    CCLog::SetLogEnable(0, false, nullptr);
    CloseHandle(hOtherWriters);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kJobSize));
}
BENCHMARK(BM_WriteBesideAnotherWriter)
    ->Name("windows/write_512k_beside_another_writer")
    ->ArgName("log")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The time of each iteration is the longest that one CharAvailable call took on this thread
// while another thread's WriteToDevice ran.
void BM_WaitDuringWrite(benchmark::State& state)
{
    SetUpLog(state);
    FakeJni jni;
    for (auto _ : state) {
        std::atomic<bool> bWriting{true};
        bool bWritten = false;
        std::thread writer([&] {
            bWritten = Write();
            bWriting = false;
        });
        std::chrono::steady_clock::duration longest{};
        while (bWriting) {
            const auto start = std::chrono::steady_clock::now();
            Java_com_kv_services_nat_nativef_CharAvailable(jni.env(), nullptr, 'A', 1256, 13, 24);
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
        }
        writer.join();
        if (!bWritten) {
            state.SkipWithError("the write failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(longest).count());
    }
    CCLog::SetLogEnable(0, false, nullptr);
}
BENCHMARK(BM_WaitDuringWrite)
    ->Name("windows/charavailable_wait_during_write_512k")
    ->ArgName("log")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The average cost of the dump to its caller while the file is held: the first dump waits for
// the file once (100 ms) and is dropped whole; from then on each dump tries the file once and
// is dropped, until an open has the file again.
void BM_DumpWhileTheFileIsHeld(benchmark::State& state)
{
    TempDir folder;
    CCLog::SetLogEnable(2, true, folder.path().string().c_str());
    CCLog::WriteLog("bench", "the file exists from here on");
    const std::string strLog = folder / "data.log";
    const HANDLE hReader = CreateFileA(strLog.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hReader == INVALID_HANDLE_VALUE)
        state.SkipWithError("data.log cannot be held");
    const std::vector<unsigned char> receipt = PrintJob(1000);
    for (auto _ : state)
        CCLog::WriteLogData("bench", "Buffer to Write:", receipt.data(), receipt.size(), LOG_DATA_SENT);
    CloseHandle(hReader);
    CCLog::SetLogEnable(0, false, nullptr);
}
BENCHMARK(BM_DumpWhileTheFileIsHeld)->Name("windows/dump_1000_while_file_held")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string strWhyNot = LinuxPrinter::WhyPortsCannotConnect();
    if (!strWhyNot.empty()) {
        fprintf(stderr, "SKIPPED: the TCP port %s\n", strWhyNot.c_str());
        return 77;
    }
    const char* strSinkPort = getenv("PB_LINUX_PRINTERS");
    Printer printer;
    g_printer = &printer;
    printer.jPortId = Java_com_kv_services_nat_nativef_OpenETHERNETDevice(
        printer.jni.env(), nullptr, printer.jni.NewString("127.0.0.1"), atoi(strSinkPort));
    if (printer.jni.HasPendingException()) {
        fprintf(stderr, "the printer cannot be opened: %s\n", printer.jni.TakeException().c_str());
        return 1;
    }
    const std::vector<unsigned char> job = PrintJob(kJobSize);
    printer.jJob = printer.jni.NewByteArray(std::string(job.begin(), job.end()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Java_com_kv_services_nat_nativef_CloseDevice(printer.jni.env(), nullptr, printer.jPortId);
    return 0;
}
