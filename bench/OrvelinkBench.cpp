// Round trips and stream drain of the link library against the paced simulated drive.
//
//   build/bench/orvelink_bench
//
// A round trip is reported beside its wire floor (WireFloor.h) and, as wait_share, the part of it
// that is the link's fixed wait after sending: where that wait is longer than the wire time and
// the turnaround, it sets the pace.

#include "BenchMain.h"
#include "MappedDrive.h"
#include "Orvelink.h"
#include "WireFloor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCom = 9;
constexpr double kTurnaroundMs = 1.0;

// The simulated drive at a baud, reachable as COM9 through a temporary COM map, and an open port.
struct Bench {
    explicit Bench(int baud) : Bench(config(baud)) {}
    explicit Bench(const drivesim::Config& c) : mapped(kCom, c), drive(mapped.drive) {
        if (!port.Open(kCom, c.baud, 8, 0, 0))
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

// 125 registers, the most one request reads.
void BM_Read125Registers(benchmark::State& state) {
    roundTrip(state, 8, 255, [](Bench& b) {
        unsigned long v[125] = {};
        return b.rtu.ReadMultipleRegisters(b.port, 1, 0x2000, 125, v) == 1;
    });
}

// Reads of distinct registers from a drive that sends stray frames, each read tried up to ten
// times as the program does: the reads a second the link's guard against taking one for a reply
// leaves, and the reads that failed or gave another register's value. Each read is timed on its
// own, so what a stray fault costs is measured on the reads it met, not taken from the mean:
// struck_read_ms is the mean time of the reads during which the drive struck a fault (its log of
// stray events tells which: the reply it made late, lost or garbled, the retries included),
// after_struck_read_ms that of the read right after each (after a lost reply the link sends no
// other request until that reply can no longer come, so that wait falls there), and struck_reads
// how many reads met a fault; median_read_ms beside them.
void readAmongStrays(benchmark::State& state, const drivesim::Config& c) {
    Bench b(c);
    constexpr int kRegisters = 4096;
    const auto valueOf = [](unsigned reg) { return static_cast<std::uint16_t>((reg * 40503u) & 0xFFFF); };
    for (unsigned i = 0; i < kRegisters; ++i)
        b.drive.setReg(0x2000 + i, valueOf(0x2000 + i));
    long long reads = 0;
    long long failed = 0;
    long long wrong = 0;
    std::vector<double> readMs;
    std::vector<bool> struck; // whether the drive struck a fault during the read
    std::size_t faults = b.drive.strayEvents().size();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const unsigned reg = 0x2000 + static_cast<unsigned>(reads++ % kRegisters);
        unsigned long v = 0;
        bool read = false;
        const auto readStart = std::chrono::steady_clock::now();
        for (int attempt = 0; attempt < 10 && !read; ++attempt)
            read = b.rtu.ReadSingleRegister(b.port, 1, reg, &v) == 1;
        readMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count());
        failed += read ? 0 : 1;
        wrong += read && v != valueOf(reg) ? 1 : 0;
        const std::size_t faultsNow = b.drive.strayEvents().size();
        struck.push_back(faultsNow != faults);
        faults = faultsNow;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["reads_per_s"] = static_cast<double>(reads) / seconds;
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["wrong"] = static_cast<double>(wrong);
    std::vector<double> sorted = readMs;
    if (!sorted.empty()) {
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        state.counters["median_read_ms"] = sorted[sorted.size() / 2];
    }
    double struckMs = 0;
    double afterMs = 0;
    long long struckReads = 0;
    long long afterReads = 0;
    for (std::size_t i = 0; i < readMs.size(); ++i) {
        if (struck[i]) {
            struckMs += readMs[i];
            ++struckReads;
        } else if (i > 0 && struck[i - 1]) {
            afterMs += readMs[i];
            ++afterReads;
        }
    }
    state.counters["struck_reads"] = static_cast<double>(struckReads);
    if (struckReads > 0)
        state.counters["struck_read_ms"] = struckMs / static_cast<double>(struckReads);
    if (afterReads > 0)
        state.counters["after_struck_read_ms"] = afterMs / static_cast<double>(afterReads);
}

// A drive that answers 20 ms after a request and sends one reply in five 800 ms late, answering
// the next requests meanwhile.
void BM_ReadAmongLateReplies(benchmark::State& state) {
    drivesim::Config c = Bench::config(57600);
    c.turnaroundMs = 20;
    c.lateEvery = 5;
    c.lateMs = 800;
    readAmongStrays(state, c);
}

// A drive of the usual turnaround whose every hundredth reply is lost on the line, or garbled.
void BM_ReadAmongLostReplies(benchmark::State& state) {
    drivesim::Config c = Bench::config(57600);
    c.lostEvery = 100;
    readAmongStrays(state, c);
}

void BM_ReadAmongGarbledReplies(benchmark::State& state) {
    drivesim::Config c = Bench::config(57600);
    c.garbledEvery = 100;
    readAmongStrays(state, c);
}

// Shows the link a stray frame (one sent 30 ms after a reply, heard between requests), then waits
// until the line is off guard again: it has shown a stray, but none lately.
void showAStray(Bench& b) {
    unsigned long v = 0;
    b.drive.injectFault(drivesim::Fault::late(0).withStray({1, 0x03, 0x02, 0x12, 0x34}, 30));
    b.rtu.ReadSingleRegister(b.port, 1, 0x3D06, &v);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    b.rtu.ReadSingleRegister(b.port, 1, 0x3D06, &v);
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
}

// Reads by what the registers hold, in one sitting: one register read again and again, 50
// registers that all hold the same value read in turn, and 50 that each hold their own value read
// in turn. A read's reply carries the value but not the register, so the replies of the second
// kind are byte for byte the same; a link that takes an equal reply for a stray one pays for it
// there. Each iteration runs a block of reads of each kind, starting with another kind each time,
// so that all three see the same machine; each read is tried up to ten times as the program does.
// Counters: the time a read of each kind (one_ms, equal_ms, distinct_ms) beside the floor of one
// read, and the reads that failed or gave a value the register does not hold. afterAStray: the
// line showed a stray frame before the reads (and its guard is off again), so a reply equal to
// another register's is listened past by a frame's gap.
void readByContents(benchmark::State& state, bool afterAStray) {
    const int baud = static_cast<int>(state.range(0));
    Bench b(baud);
    if (afterAStray)
        showAStray(b);
    constexpr int kRegisters = 50;
    constexpr unsigned kOne = 0x3D06; // the drive type
    constexpr unsigned kEqual = 0x2000;
    constexpr unsigned kDistinct = 0x2100;
    constexpr std::uint16_t kEqualValue = 0; // as many parameters of a drive hold
    const auto distinctValue = [](int i) { return static_cast<std::uint16_t>(0x1000 + 37 * i); };
    struct Kind {
        unsigned first;
        std::vector<std::uint16_t> values; // register first + i holds values[i]
        double ms = 0;
        long long reads = 0;
    };
    Kind kinds[] = {{kOne, {b.drive.reg(kOne)}},
                    {kEqual, std::vector<std::uint16_t>(kRegisters, kEqualValue)},
                    {kDistinct, {}}};
    for (int i = 0; i < kRegisters; ++i)
        kinds[2].values.push_back(distinctValue(i));
    for (const Kind& kind : kinds)
        for (size_t i = 0; i < kind.values.size(); ++i)
            b.drive.setReg(kind.first + static_cast<unsigned>(i), kind.values[i]);
    long long failed = 0;
    long long wrong = 0;
    long long round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            Kind& kind = kinds[(round + k) % 3];
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRegisters; ++i) {
                const size_t index = static_cast<size_t>(i) % kind.values.size();
                unsigned long v = 0;
                bool read = false;
                for (int attempt = 0; attempt < 10 && !read; ++attempt)
                    read = b.rtu.ReadSingleRegister(b.port, 1, kind.first + static_cast<unsigned>(index),
                                                    &v) == 1;
                failed += read ? 0 : 1;
                wrong += read && v != kind.values[index] ? 1 : 0;
            }
            kind.ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            kind.reads += kRegisters;
        }
        ++round;
    }
    state.counters["one_ms"] = kinds[0].ms / static_cast<double>(kinds[0].reads);
    state.counters["equal_ms"] = kinds[1].ms / static_cast<double>(kinds[1].reads);
    state.counters["distinct_ms"] = kinds[2].ms / static_cast<double>(kinds[2].reads);
    state.counters["floor_ms"] = wire::floorMs(8, 7, baud, kTurnaroundMs);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["wrong"] = static_cast<double>(wrong);
}

void BM_ReadByRegisterContents(benchmark::State& state) {
    readByContents(state, false);
}

void BM_ReadByRegisterContentsAfterAStray(benchmark::State& state) {
    readByContents(state, true);
}

// A register written and read back in turn, beside one register read again and again and one
// written again and again, in one sitting (blocks of each, starting with another each time). The
// registers hold 0; the register toggled is written 1, then 0, and read back after each write.
// Counters: the time a read (one_ms), a write (write_ms) and a write with its read back
// (toggle_ms), and toggle_ratio, toggle_ms over one_ms + write_ms: what a read back costs beyond
// a read; failed or wrong reads and writes.
void writeAndReadBack(benchmark::State& state, const drivesim::Config& c) {
    Bench b(c);
    constexpr int kBlock = 50;
    constexpr unsigned kRead = 0x2000;
    constexpr unsigned kWritten = 0x2001;
    constexpr unsigned kToggled = 0x2002;
    for (unsigned r = kRead; r <= kToggled; ++r)
        b.drive.setReg(r, 0);
    double ms[3] = {};
    long long counts[3] = {};
    long long failed = 0;
    long long wrong = 0;
    long long round = 0;
    const auto tryTen = [](auto request) {
        for (int attempt = 0; attempt < 10; ++attempt)
            if (request())
                return true;
        return false;
    };
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int kind = static_cast<int>((round + k) % 3);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBlock; ++i) {
                unsigned long v = 1;
                bool ok = false;
                if (kind == 0) {
                    ok = tryTen([&] { return b.rtu.ReadSingleRegister(b.port, 1, kRead, &v) == 1; });
                    wrong += ok && v != 0 ? 1 : 0;
                } else if (kind == 1) {
                    ok = tryTen([&] { return b.rtu.WriteSingleRegister(b.port, 1, kWritten, 0) == 1; });
                } else {
                    const unsigned long value = static_cast<unsigned long>(i % 2 == 0 ? 1 : 0);
                    ok = tryTen([&] { return b.rtu.WriteSingleRegister(b.port, 1, kToggled, value) == 1; }) &&
                         tryTen([&] { return b.rtu.ReadSingleRegister(b.port, 1, kToggled, &v) == 1; });
                    wrong += ok && v != value ? 1 : 0;
                }
                failed += ok ? 0 : 1;
            }
            ms[kind] +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            counts[kind] += kBlock;
        }
        ++round;
    }
    const double one = ms[0] / static_cast<double>(counts[0]);
    const double write = ms[1] / static_cast<double>(counts[1]);
    const double toggle = ms[2] / static_cast<double>(counts[2]);
    state.counters["one_ms"] = one;
    state.counters["write_ms"] = write;
    state.counters["toggle_ms"] = toggle;
    state.counters["toggle_ratio"] = toggle / (one + write);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["wrong"] = static_cast<double>(wrong);
}

void BM_WriteAndReadBack(benchmark::State& state) {
    writeAndReadBack(state, Bench::config(static_cast<int>(state.range(0))));
}

// The same at 57600 on the lines of users' devices and adapters: 0, a device that answers at once
// (a drive's own USB port, a virtual serial pair, a gateway: the reply whole in 0.2 ms); 1, a
// drive deaf for 50-200 ms after each write's echo while it stores the value; 2, an adapter that
// puts one byte of noise before 1 reply in 10.
void BM_WriteAndReadBackOnLine(benchmark::State& state) {
    drivesim::Config c = Bench::config(57600);
    switch (state.range(0)) {
    case 0:
        c.atOnce = true;
        c.turnaroundMs = 0.2;
        break;
    case 1:
        c.turnaroundMs = 5;
        c.straySeed = 91;
        c.deafAfterWriteMs = 50;
        c.deafAfterWriteMaxMs = 200;
        break;
    default:
        c.straySeed = 92;
        c.noiseByteEvery = 10;
        break;
    }
    writeAndReadBack(state, c);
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
BENCHMARK(BM_Read125Registers)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByRegisterContents)
    ->Arg(57600)
    ->Arg(115200)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByRegisterContentsAfterAStray)
    ->Arg(57600)
    ->Arg(115200)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndReadBack)
    ->Arg(57600)
    ->Arg(115200)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndReadBackOnLine)
    ->DenseRange(0, 2)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmongLateReplies)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmongLostReplies)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmongGarbledReplies)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRefusedByException)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSingleRegister)->Arg(57600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamDrain)
    ->Arg(57600)
    ->Arg(115200)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
