// What support logging (type 2: "data.log" and "hexdata.log") costs, in the pieces the
// TCP write path is made of: one time-stamped line, and the byte dump of a print job.
// The logs go to a temporary folder that is removed at the end.

#include "CLog.h"
#include "PrintJob.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string g_strLogFolder;

void LogToFiles() { CCLog::SetLogEnable(2, true, g_strLogFolder.c_str()); }

void BM_LogLine(benchmark::State& state)
{
    LogToFiles();
    for (auto _ : state)
        CCLog::WriteLogP("EthWrite", "send iResult = %d", 1000);
    CCLog::SetLogEnable(0, false, nullptr);
}
BENCHMARK(BM_LogLine)->Name("log/line")->Unit(benchmark::kMicrosecond);

void BM_LogLineOff(benchmark::State& state)
{
    CCLog::SetLogEnable(0, false, nullptr);
    for (auto _ : state)
        CCLog::WriteLogP("EthWrite", "send iResult = %d", 1000);
}
BENCHMARK(BM_LogLineOff)->Name("log/line_off");

void BM_LogDump(benchmark::State& state)
{
    const std::vector<unsigned char> job = PrintJob(static_cast<size_t>(state.range(0)));
    LogToFiles();
    for (auto _ : state)
        CCLog::WriteLogData("Java_com_kv_services_nat_nativef_WriteToDevice", "Buffer to Write:", job.data(),
                            job.size(), 1);
    CCLog::SetLogEnable(0, false, nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
}
BENCHMARK(BM_LogDump)->Name("log/dump")->Arg(64 << 10)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char strTemplate[] = "/tmp/printerbridge-bench-log.XXXXXX";
    if (mkdtemp(strTemplate) == nullptr)
        return 1;
    g_strLogFolder = strTemplate;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_strLogFolder);
    return 0;
}
