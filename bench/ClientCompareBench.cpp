// The link library beside an independent Modbus client (libmodbus), each reading from its own
// simulated drive of the same settings: one register and a block of 125 registers (the most one
// read may ask for), at 57600 and 115200 baud, in one run.
//
//   build/bench/client_compare_bench --benchmark_counters_tabular=true
//
// Every iteration makes one read with each client, timed apart, so that a busy machine slows
// both alike. Counters: link_ms and libmodbus_ms per read, the wire floor of the read (WireFloor.h)
// and each one's ratio to it, link_vs_libmodbus (the link's time over libmodbus's), and
// wait_share, the part of the link's read that is its fixed wait after sending.

#include "BenchMain.h"
#include "MappedDrive.h"
#include "Orvelink.h"
#include "WireFloor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <modbus.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kCom = 9;
constexpr double kTurnaroundMs = 1.0;
constexpr int kStation = 1;
constexpr unsigned kSingleRegister = 0x3D06; // the drive type
constexpr unsigned kBlockStart = 0x0100;

drivesim::Config config(int baud) {
    drivesim::Config c;
    c.baud = baud;
    c.turnaroundMs = kTurnaroundMs;
    return c;
}

// A drive whose registers kBlockStart onwards hold count known values.
void fillBlock(drivesim::DriveSim& drive, int count) {
    for (int i = 0; i < count; ++i)
        drive.setReg(kBlockStart + static_cast<unsigned>(i), static_cast<std::uint16_t>(0x1000 + i));
}

struct Libmodbus {
    Libmodbus(const std::string& device, int baud) : ctx(modbus_new_rtu(device.c_str(), baud, 'N', 8, 1)) {
        if (!ctx || modbus_set_slave(ctx, kStation) != 0 || modbus_connect(ctx) != 0)
            throw std::runtime_error("libmodbus did not open the simulated drive");
    }
    ~Libmodbus() {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    Libmodbus(const Libmodbus&) = delete;
    Libmodbus& operator=(const Libmodbus&) = delete;
    modbus_t* ctx;
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// args: baud, registers.
void BM_LinkAndLibmodbus(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const unsigned first = count == 1 ? kSingleRegister : kBlockStart;

    MappedDrive ours(kCom, config(baud));
    drivesim::DriveSim theirsDrive(config(baud));
    if (!theirsDrive.start()) {
        state.SkipWithError("no second simulated drive");
        return;
    }
    fillBlock(ours.drive, count);
    fillBlock(theirsDrive, count);
    CSeriesPort port;
    CModbusRTU rtu;
    if (!port.Open(kCom, baud, 8, 0, 0)) {
        state.SkipWithError("the port did not open");
        return;
    }
    Libmodbus theirs(theirsDrive.slavePath(), baud);

    std::vector<unsigned long> values(static_cast<size_t>(count));
    std::vector<std::uint16_t> theirValues(static_cast<size_t>(count));
    double linkMs = 0;
    double libmodbusMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int ok = count == 1 ? rtu.ReadSingleRegister(port, kStation, first, values.data())
                                  : rtu.ReadMultipleRegisters(port, kStation, first, static_cast<unsigned>(count),
                                                              values.data());
        linkMs += msSince(start);
        start = Clock::now();
        const int read = modbus_read_registers(theirs.ctx, static_cast<int>(first), count, theirValues.data());
        libmodbusMs += msSince(start);
        if (!ok || read != count || values.back() != theirValues.back()) {
            state.SkipWithError("a read failed or the two clients disagree");
            break;
        }
    }
    port.Close();
    theirsDrive.stop();
    if (state.error_occurred() || state.iterations() == 0)
        return;
    const double n = static_cast<double>(state.iterations());
    const double floorMs = wire::floorMs(8, wire::blockReplyBytes(count), baud, kTurnaroundMs);
    state.counters["link_ms"] = linkMs / n;
    state.counters["libmodbus_ms"] = libmodbusMs / n;
    state.counters["floor_ms"] = floorMs;
    state.counters["link_ratio"] = linkMs / n / floorMs;
    state.counters["libmodbus_ratio"] = libmodbusMs / n / floorMs;
    state.counters["link_vs_libmodbus"] = linkMs / libmodbusMs;
    state.counters["wait_share"] = wire::linkWaitMs(baud) / (linkMs / n);
}

} // namespace

BENCHMARK(BM_LinkAndLibmodbus)
    ->Args({57600, 1})
    ->Args({115200, 1})
    ->Args({57600, 125})
    ->Args({115200, 125})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
