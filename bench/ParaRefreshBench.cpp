// One live refresh of the parameter page's shown group (CParaView::ReadGroupValues: the block
// reads through the link routine and the changed cells of the list) against the paced simulated
// drive at 57600 baud, offscreen.
//
//   build/bench/pararefresh_bench --benchmark_counters_tabular=true
//
// Reported beside the wire floor of its block reads (WireFloor.h: the 8-byte request and the
// (5 + 2n)-byte reply of each) and, as wait_share, the part of the time that is the link's fixed
// wait after each request. Every iteration changes every value, so that every cell of the group
// is rewritten.
//
// A read that fails (a drive that stops answering, a machine too busy to take the reply in time)
// ends that benchmark with an error and the run goes on. KESTRION_BENCH_SILENT_AFTER=n makes the
// drive stop answering after n requests, to try that path.

#include "CParaFrame.h"
#include "CParaView.h"
#include "CVeltraneApp.h"
#include "MappedDrive.h"
#include "QtBenchMain.h"
#include "WireFloor.h"
#include "platform/NumberField.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCom = 9;
constexpr int kBaud = 57600;
constexpr double kTurnaroundMs = 1.0;

drivesim::Config driveConfig() {
    drivesim::Config c;
    c.model = "KX620B";
    c.axes = 6;
    c.baud = kBaud;
    c.turnaroundMs = kTurnaroundMs;
    return c;
}

CDBPARAMETER row(const std::string& code, int address) {
    CDBPARAMETER r;
    r.NUM = code;
    r.GroupNO = code.substr(0, 3);
    r.Address = address;
    r.Width = 16;
    r.Max = 65535;
    return r;
}

// Codes F0100.. at consecutive registers; the last one's register is pushed out to span a run of
// `registers` registers.
std::vector<CDBPARAMETER> group(int codes, int registers) {
    std::vector<CDBPARAMETER> rows;
    for (int i = 0; i < codes; ++i)
        rows.push_back(row(fmt::format("F01{:02d}", i), 0x100 + i));
    rows.back().Address = 0x100 + registers - 1;
    return rows;
}

// The largest group of the six-axis model's database: the codes of axis A's monitor group at
// their registers in that database.
std::vector<CDBPARAMETER> largestModelGroup() {
    CSysParam& sys = theApp().m_SysParam;
    sys.m_strDataDir = std::string(KESTRION_APPDIR) + "/data/";
    sys.m_strDbFile = "KX670B6_Params.mdb";
    sys.m_bMultiAxis = 1;
    sys.m_bAdminLogin = 1;
    if (!sys.OpenAndLoadDatabase(false))
        throw std::runtime_error("KX670B6_Params.mdb did not load; build everything first");
    std::map<std::string, std::vector<CDBPARAMETER>> groups;
    for (const CDBPARAMETER& p : sys.m_ParamList)
        groups[p.GroupNO].push_back(p);
    std::vector<CDBPARAMETER> largest;
    for (auto& [number, rows] : groups)
        if (rows.size() > largest.size())
            largest = rows;
    return largest;
}

void refreshGroup(benchmark::State& state, std::vector<CDBPARAMETER> rows) {
    MappedDrive mapped(kCom, driveConfig());
    if (const char* after = std::getenv("KESTRION_BENCH_SILENT_AFTER")) {
        int requests = 0;
        if (platform::parseNumber(after, requests) != platform::NumberError::None || requests < 0) {
            state.SkipWithError("KESTRION_BENCH_SILENT_AFTER is not a request count");
            return;
        }
        mapped.drive.injectFault(drivesim::Fault::silence(), requests, drivesim::DriveSim::kForever);
    }
    CSysParam& sys = theApp().m_SysParam;
    if (!mapped.openPort(sys)) {
        state.SkipWithError("the port did not open");
        return;
    }
    sys.m_bOnline = 0; // the page's own fill reads nothing
    sys.m_bMultiAxis = 0;
    sys.m_bRefreshStopped = 0; // a failure of an earlier benchmark stopped the refresh
    auto frame = std::make_unique<CParaFrame>();
    CParaView* view = frame->View();
    view->m_List->SetParams(rows);
    view->FillParamList(rows.front().GroupNO);

    const std::vector<BlockRead> reads = planBlockReads(rows, {RefreshView::Group, rows.front().GroupNO});
    double floorMs = 0;
    for (const BlockRead& read : reads)
        floorMs += wire::floorMs(8, wire::blockReplyBytes(read.count), kBaud, kTurnaroundMs);

    std::uint16_t value = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        ++value;
        for (const CDBPARAMETER& r : rows)
            mapped.drive.setReg(unsigned(r.Address), value);
        state.ResumeTiming();
        view->ReadGroupValues(rows.front().GroupNO, false, true, false);
        if (sys.m_bRefreshStopped) {
            // The timer is stopped by the error; a paused or resumed timer after it would abort.
            state.SkipWithError("a block read failed");
            break;
        }
    }
    sys.ClosePort();
    if (state.error_occurred() || state.iterations() == 0)
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["codes"] = double(rows.size());
    state.counters["reads"] = double(reads.size());
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
    state.counters["wait_share"] = double(reads.size()) * wire::linkWaitMs(kBaud) / ms;
}

void BM_RefreshGroup(benchmark::State& state) {
    refreshGroup(state, group(int(state.range(0)), int(state.range(0))));
}
BENCHMARK(BM_RefreshGroup)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RefreshLargestModelGroup(benchmark::State& state) {
    refreshGroup(state, largestModelGroup());
}
BENCHMARK(BM_RefreshLargestModelGroup)->Unit(benchmark::kMillisecond);

// One run of the longest a single read may ask for.
void BM_Refresh125RegisterRun(benchmark::State& state) {
    refreshGroup(state, group(100, kMaxBlockRegisters));
}
BENCHMARK(BM_Refresh125RegisterRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
