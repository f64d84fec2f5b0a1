// The transfer workers (ParamReadThreadProc, ParamWriteThreadProc) against the paced simulated
// drive at 57600 baud: the time per record beside its wire floor, a write-all of the six-axis
// model's database with its pauses counted apart, and the time from a stop request to the
// worker's end.
//
//   build/bench/paramtransfer_bench --benchmark_counters_tabular=true
//
// The floor of one record is the wire floor of its request and reply (WireFloor.h); wait_share
// is the part of a record's time that is the link's fixed wait after sending. The records'
// registers hold 0 on the simulated drive (but 0x010B, the sampling frequency, in one 32-bit
// record), so the replies to their reads are the same bytes, as on a drive whose parameters are
// mostly 0: a link that doubts a reply equal to another register's is slower here than on the
// wire alone (orvelink_bench's BM_ReadByRegisterContents shows it apart).

#include "BenchMain.h"
#include "CVeltraneApp.h"
#include "MappedDrive.h"
#include "ParamTransfer.h"
#include "WireFloor.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fmt/format.h>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kCom = 9;
constexpr int kBaud = 57600;
constexpr double kTurnaroundMs = 1.0;
constexpr int kRecords = 50;

using Clock = std::chrono::steady_clock;

drivesim::Config driveConfig(const std::string& database = {}) {
    drivesim::Config c;
    c.model = database.empty() ? "KX520B" : "KX670B";
    c.axes = 6;
    c.baud = kBaud;
    c.turnaroundMs = kTurnaroundMs;
    c.database = database;
    return c;
}

CSysParam& connect(const MappedDrive& mapped) {
    CSysParam& sys = theApp().m_SysParam;
    if (!mapped.openPort(sys))
        throw std::runtime_error("the port did not open");
    sys.m_nWordOrder = 1;
    return sys;
}

std::vector<CDBPARAMETER> records(int width) {
    std::vector<CDBPARAMETER> out;
    for (int i = 0; i < kRecords; ++i) {
        CDBPARAMETER r;
        r.NUM = fmt::format("F01{:02d}", i);
        r.GroupNO = "F01";
        r.Name = r.NUM;
        r.Address = 0x100 + i * 2;
        r.Width = width;
        r.Max = -1;
        r.ValueText = std::to_string(i);
        out.push_back(r);
    }
    return out;
}

// 0x03 / 0x06 / 0x10 frames: 8-byte requests but the 13-byte 32-bit write; replies 5 + 2 per
// register, or the 8-byte echo.
double recordFloorMs(bool write, int width) {
    if (write)
        return width == 16 ? wire::floorMs(8, 8, kBaud, kTurnaroundMs) : wire::floorMs(13, 8, kBaud, kTurnaroundMs);
    return wire::floorMs(8, wire::blockReplyBytes(width / 16), kBaud, kTurnaroundMs);
}

// One run of kRecords records per iteration; arg 0 the width.
void transfer(benchmark::State& state, bool write) {
    MappedDrive mapped(kCom, driveConfig());
    CSysParam& sys = connect(mapped);
    const int width = int(state.range(0));
    const std::vector<CDBPARAMETER> list = records(width);
    TransferStop stop;
    const auto start = Clock::now();
    for (auto _ : state) {
        const TransferOutcome out =
            write ? ParamWriteThreadProc(sys, list, {}, stop) : ParamReadThreadProc(sys, list, {}, stop);
        if (out.failures) {
            state.SkipWithError("a record failed");
            break;
        }
    }
    sys.ClosePort();
    if (state.error_occurred() || state.iterations() == 0)
        return;
    const double perRecord = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                             double(state.iterations()) / kRecords;
    const double floor = recordFloorMs(write, width);
    state.counters["ms_per_record"] = perRecord;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = perRecord / floor;
    state.counters["wait_share"] = wire::linkWaitMs(kBaud, write && width == 32 ? 13 : 8) / perRecord;
}

void BM_Read(benchmark::State& state) {
    transfer(state, false);
}
BENCHMARK(BM_Read)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    transfer(state, true);
}
BENCHMARK(BM_Write)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The write-all command's records of KX670B6_Params.mdb, each set to its default.
void BM_WriteAllModel(benchmark::State& state) {
    const std::string data = std::string(KESTRION_APPDIR) + "/data/";
    MappedDrive mapped(kCom, driveConfig(data + "KX670B6_Params.mdb"));
    CSysParam& sys = connect(mapped);
    sys.m_strDataDir = data;
    sys.m_strDbFile = "KX670B6_Params.mdb";
    sys.m_bMultiAxis = 1;
    sys.m_bAdminLogin = 1;
    if (!sys.OpenAndLoadDatabase(false)) {
        state.SkipWithError("KX670B6_Params.mdb did not load; build everything first");
        return;
    }
    std::vector<CDBPARAMETER> list;
    for (CDBPARAMETER r : sys.m_ParamList) {
        if (excludedFromWriteAll(r.GroupNO, true))
            continue;
        r.ValueText = std::to_string(r.DefaultValue);
        list.push_back(r);
    }
    int pauses = 0;
    TransferSink sink;
    sink.pausing = [&](int) { ++pauses; };
    TransferStop stop;
    int failures = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        failures = ParamWriteThreadProc(sys, list, sink, stop).failures;
    const double total =
        std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    const double paused = pauses * WritePacing{}.pause.count() / 1000.0 / double(state.iterations());
    state.counters["records"] = double(list.size());
    state.counters["failures"] = failures;
    state.counters["total_s"] = total;
    state.counters["pauses_s"] = paused;
    state.counters["wire_s"] = total - paused;
    double floorMs = 0;
    for (const CDBPARAMETER& r : list)
        floorMs += recordFloorMs(true, r.Width == 32 ? 32 : 16);
    state.counters["floor_s"] = floorMs / 1000.0;
    state.counters["wire_ratio"] = (total - paused) / (floorMs / 1000.0);
    sys.ClosePort();
}
BENCHMARK(BM_WriteAllModel)->Iterations(1)->Unit(benchmark::kSecond);

// A stop asked for while the worker waits for a drive that does not answer: the time until the
// worker has ended (at most the attempt under way).
void BM_StopToFinished(benchmark::State& state) {
    MappedDrive mapped(kCom, driveConfig());
    CSysParam& sys = connect(mapped);
    mapped.drive.injectFault(drivesim::Fault::silence(), 0, drivesim::DriveSim::kForever);
    const std::vector<CDBPARAMETER> list = records(16);
    for (auto _ : state) {
        TransferStop stop;
        std::thread worker([&] { ParamReadThreadProc(sys, list, {}, stop); });
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(130)); // somewhere inside an attempt
        state.ResumeTiming();
        stop.request();
        worker.join();
    }
    sys.ClosePort();
}
BENCHMARK(BM_StopToFinished)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    CVeltraneApp app;
    return runBenchmarks(argc, argv);
}
