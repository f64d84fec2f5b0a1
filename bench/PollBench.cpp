// Duration of one status poll of the shared state, and of the main frame's whole one-second
// tick (poll, fault watch, run state), against the paced simulated drive.
//
//   build/bench/poll_bench
//
// Reported beside the wire floor of its requests (WireFloor.h) and, as wait_share, the part of
// the time that is the link's fixed wait after sending each request. A silent register or drive
// is set against the 100 ms reply windows the link must wait out before it gives up (plus the
// floor of the requests that are answered).

#include "BenchMain.h"
#include "CSysParam.h"
#include "MappedDrive.h"
#include "StatusTick.h"
#include "WireFloor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCom = 9;
constexpr int kBaud = 57600;
constexpr double kTurnaroundMs = 1.0;
constexpr double kReplyWindowMs = 100.0;

struct PollBench {
    explicit PollBench(const std::string& model) : mapped(kCom, config(model)), drive(mapped.drive) {
        if (!mapped.openPort(sys))
            throw std::runtime_error("the port did not open");
    }
    ~PollBench() { sys.m_Port.Close(); }
    static drivesim::Config config(const std::string& model) {
        drivesim::Config c;
        c.model = model;
        c.axes = 4;
        c.baud = kBaud;
        c.turnaroundMs = kTurnaroundMs;
        return c;
    }
    // The floor of one request of requestBytes answered by replyBytes.
    static double floorMs(int requestBytes, int replyBytes) {
        return wire::floorMs(requestBytes, replyBytes, kBaud, kTurnaroundMs);
    }

    MappedDrive mapped;
    drivesim::DriveSim& drive;
    CSysParam sys;
};

// requests: how many requests an iteration sends, each followed by the link's fixed wait.
void report(benchmark::State& state, std::chrono::steady_clock::time_point start, double floorMs, int requests) {
    if (state.error_occurred() || state.iterations() == 0)
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
    state.counters["wait_share"] = requests * wire::linkWaitMs(kBaud) / ms;
}

// Polls a healthy drive of the model whose poll makes readRequests reads (8-byte requests,
// 7-byte replies) besides the stop-sampling write (answered by its 8-byte echo).
void pollHealthyDrive(benchmark::State& state, const char* model, int readRequests) {
    PollBench b(model);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!b.sys.PollDriveState()) {
            state.SkipWithError("poll failed");
            break;
        }
    report(state, start, readRequests * b.floorMs(8, 7) + b.floorMs(8, 8), readRequests + 1);
}

// Type, linear flag, version, FPGA, number.
void BM_PollSingleAxis(benchmark::State& state) {
    pollHealthyDrive(state, "KX520B", 5);
}

// Type, variant, axis (0x73), version, FPGA, number.
void BM_PollMultiAxis(benchmark::State& state) {
    pollHealthyDrive(state, "KX620B", 6);
}

void BM_PollSilentDrive(benchmark::State& state) {
    PollBench b("KX520B");
    b.drive.injectFault(drivesim::Fault::silence(), 0, drivesim::DriveSim::kForever);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (b.sys.PollDriveState()) {
            state.SkipWithError("a silent drive answered");
            break;
        }
    // Three type reads, each waiting out its 100 ms reply window.
    report(state, start, 3 * kReplyWindowMs, 3);
}

// The tick of the main frame without its windows.
struct NoWindows : StatusTickHost {
    void SetPaneText(int, const std::string&) override {}
    void RefreshParaPage() override {}
    void ShowLinkState(bool) override {}
    void ShowFault(const std::string&, bool) override {}
};

// One tick on a healthy drive: the poll's requests, then the fault read (single-axis) or the
// fault summary (multi-axis, no fault), then the run state: pollReads + 2 reads and one write.
void tickHealthyDrive(benchmark::State& state, const char* model, int pollReads) {
    PollBench b(model);
    NoWindows host;
    StatusTick tick(b.sys, host);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tick.Tick();
        if (!b.sys.m_bOnline) {
            state.SkipWithError("the drive went offline");
            break;
        }
    }
    report(state, start, (pollReads + 2) * b.floorMs(8, 7) + b.floorMs(8, 8), pollReads + 3);
}

void BM_TickSingleAxis(benchmark::State& state) {
    tickHealthyDrive(state, "KX520B", 5);
}

void BM_TickMultiAxis(benchmark::State& state) {
    tickHealthyDrive(state, "KX620B", 6);
}

// A half-dead drive: everything answers but one fault register, whose attempts each wait out
// the link's fixed wait and the 100 ms reply window on the user-interface thread. Reported beside
// those windows plus the floor of the healthy rest of the tick.
void tickSilentFaultRegister(benchmark::State& state, const char* model, int pollReads, unsigned reg,
                             int attempts) {
    PollBench b(model);
    b.drive.injectFault(drivesim::Fault::silence().onRegister(reg), 0, drivesim::DriveSim::kForever);
    NoWindows host;
    StatusTick tick(b.sys, host);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        tick.Tick();
    report(state, start, attempts * kReplyWindowMs + (pollReads + 1) * b.floorMs(8, 7) + b.floorMs(8, 8),
           attempts + pollReads + 2);
}

void BM_TickSilentFaultCode(benchmark::State& state) {
    tickSilentFaultRegister(state, "KX520B", 5, 0x3782, 10);
}

void BM_TickSilentFaultSummary(benchmark::State& state) {
    tickSilentFaultRegister(state, "KX620B", 6, 0x2F80, 20);
}

// A slow drive, as `kx-drivesim --reply-delay 150:N` gives: every N-th reply 150 ms late. A tick
// runs on the user-interface thread, so its time is what a menu click waits at most. Counters: the
// median and the longest tick, and the requests a tick sent (a healthy tick sends 8).
void tickSlowDrive(benchmark::State& state) {
    const int every = static_cast<int>(state.range(0));
    PollBench b("KX520B");
    b.drive.injectFault(drivesim::Fault::late(150).every(every), 0, drivesim::DriveSim::kForever);
    NoWindows host;
    StatusTick tick(b.sys, host);
    tick.Tick(); // the link learns the drive's reply times
    std::vector<double> ms;
    const std::size_t before = b.drive.requestLog().size();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tick.Tick();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["requests_per_tick"] =
        static_cast<double>(b.drive.requestLog().size() - before) / static_cast<double>(ms.size());
}

void BM_TickSlowDrive(benchmark::State& state) {
    tickSlowDrive(state);
}

BENCHMARK(BM_PollSingleAxis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollMultiAxis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollSilentDrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TickSingleAxis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TickMultiAxis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TickSilentFaultCode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TickSilentFaultSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TickSlowDrive)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
