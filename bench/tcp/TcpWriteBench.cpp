// The TCP write path without Java: the plain client against the library's transport
// (CComPortEth::Write with logging off) on the same loopback sink. What is left between
// this transport figure and WriteToDevice from Java is the JNI glue's share.
//
//   bench_tcp_write --sink_port=PORT [Google Benchmark flags]

#include "CLog.h"
#include "PlainClient.h"
#include "PrintJob.h"
#include "ports/ComPortEth.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int g_iSinkPort = 0;

void BM_PlainClientWrite(benchmark::State& state)
{
    const std::vector<unsigned char> job = PrintJob(static_cast<size_t>(state.range(0)));
    const int iSocket = PlainClient::Connect(g_iSinkPort);
    if (iSocket < 0) {
        state.SkipWithError("cannot connect to the sink (--sink_port)");
        return;
    }
    for (auto _ : state) {
        if (!PlainClient::SendAll(iSocket, job.data(), job.size())) {
            state.SkipWithError(strerror(errno));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
    close(iSocket);
}

// The transport connected once for the whole program: every Close waits 2 seconds, and
// the process's end closes the socket anyway.
CComPortEth* ConnectedPort()
{
    static CComPortEth* pPort = [] {
        auto* p = new CComPortEth;
        p->Init("127.0.0.1", g_iSinkPort);
        return p->Open() ? p : nullptr;
    }();
    return pPort;
}

void BM_PortWrite(benchmark::State& state)
{
    const std::vector<unsigned char> job = PrintJob(static_cast<size_t>(state.range(0)));
    CComPortEth* pPort = ConnectedPort();
    if (pPort == nullptr) {
        state.SkipWithError("cannot connect to the sink (--sink_port)");
        return;
    }
    CCLog::SetLogEnable(0, false, nullptr);
    for (auto _ : state) {
        unsigned long dwErr = 0;
        if (pPort->Write(job.data(), job.size(), &dwErr) != job.size() || dwErr != 0) {
            state.SkipWithError(pPort->GetLastError());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
}

void JobSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlainClientWrite)->Name("tcp_write/plain")->Apply(JobSizes);
BENCHMARK(BM_PortWrite)->Name("tcp_write/port_log0")->Apply(JobSizes);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg.rfind("--sink_port=", 0) == 0) {
            g_iSinkPort = atoi(strArg.c_str() + strlen("--sink_port="));
        } else {
            fprintf(stderr, "usage: %s --sink_port=PORT [benchmark flags]\n", argv[0]);
            return 2;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
