// Round trips and stream drain of the link library against the paced simulated drive.
//
//   build/bench/orvelink_bench
//
// A round trip is reported beside its wire floor (WireFloor.h) and, as wait_share, the part of it
// that is the link's fixed wait after sending: where that wait is longer than the wire time and
// the turnaround, it sets the pace.

#include "MappedDrive.h"
#include "Orvelink.h"
#include "WireFloor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int kCom = 9;
constexpr double kTurnaroundMs = 1.0;

// The simulated drive at a baud, reachable as COM9 through a temporary COM map, and an open port.
struct Bench {
    explicit Bench(int baud) : mapped(kCom, config(baud)), drive(mapped.drive) {
        if (!port.Open(kCom, baud, 8, 0, 0))
            throw std::runtime_error("the port did not open");
    }
    ~Bench() { port.Close(); }
    static drivesim::Config config(int baud) {
        drivesim::Config c;
        c.baud = baud;
        c.turnaroundMs = kTurnaroundMs;
        return c;
    }

    MappedDrive mapped;
    drivesim::DriveSim& drive;
    CSeriesPort port;
    CModbusRTU rtu;
};

template <typename Request>
void roundTrip(benchmark::State& state, int requestBytes, int replyBytes, Request request) {
    const int baud = static_cast<int>(state.range(0));
    Bench b(baud);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!request(b)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double floorMs = wire::floorMs(requestBytes, replyBytes, baud, kTurnaroundMs);
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
    state.counters["wait_share"] = wire::linkWaitMs(baud, requestBytes) / ms;
}

void BM_ReadSingleRegister(benchmark::State& state) {
    roundTrip(state, 8, 7, [](Bench& b) {
        unsigned long v = 0;
        return b.rtu.ReadSingleRegister(b.port, 1, 0x3D06, &v) == 1;
    });
}

// A refused read: the drive answers with a 5-byte exception reply (illegal address).
void BM_ReadRefusedByException(benchmark::State& state) {
    roundTrip(state, 8, 5, [](Bench& b) {
        b.drive.injectFault(drivesim::Fault::exception(2));
        unsigned long v = 0;
        return b.rtu.ReadSingleRegister(b.port, 1, 0x3D06, &v) == 0 && b.rtu.GetLastErrorCode() == 2;
    });
}

void BM_WriteSingleRegister(benchmark::State& state) {
    roundTrip(state, 8, 8,
              [](Bench& b) { return b.rtu.WriteSingleRegister(b.port, 1, 0x2000, 0x1234) == 1; });
}

// A scope worker's loop: wait for stream bytes, drain what is queued.
void BM_StreamDrain(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Bench b(baud);
    b.drive.startStream();
    unsigned char buf[4110];
    long long bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pollfd p{b.port.m_hComm, POLLIN, 0};
        poll(&p, 1, 50);
        bytes += static_cast<long long>(b.rtu.ContinuousSampling(b.port, 1, buf, sizeof buf));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double line = baud / 11.0; // what the line carries, 11 bits a byte
    state.counters["drained_bytes_per_s"] = static_cast<double>(bytes) / seconds;
    state.counters["line_bytes_per_s"] = line;
    state.counters["ratio"] = static_cast<double>(bytes) / seconds / line;
}

} // namespace

BENCHMARK(BM_ReadSingleRegister)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRefusedByException)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSingleRegister)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamDrain)
    ->Arg(57600)
    ->Arg(115200)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
