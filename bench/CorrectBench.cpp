// Writing and reading the compensation table: the whole button press, which holds the user
// interface for its length, against the simulated drive at 9600 and 115200 baud.
//
//   build/bench/correct_bench --benchmark_counters_tabular=true
//
// ratio: the press's time over the wire floor of its rows (WireFloor.h), one request and its
// reply per row (write: 8 + 8 bytes, read: 8 + 7 bytes); wait_share: the part of the press that
// is the link's fixed wait after each request.

#include "CDlgCorrect.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "MappedDrive.h"
#include "QtBenchMain.h"
#include "WireFloor.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCom = 9;

void BM_CorrectTable(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const bool write = state.range(2) != 0;
    drivesim::Config config;
    config.baud = baud;
    MappedDrive mapped(kCom, config);
    CSysParam& sys = theApp().m_SysParam;
    if (!mapped.openPort(sys))
        throw std::runtime_error("the port did not open");
    sys.m_bOnline = 1;
    {
        CDlgCorrect dlg(sys, nullptr);
        dlg.Create(nullptr);
        dlg.KillTimer(CDlgCorrect::kTimerId);
        if (rows == CDlgCorrect::kAllRows)
            dlg.OnShowAll();
        dlg.OnCheckAll(true);
        const double rowFloorMs = wire::floorMs(8, write ? 8 : 7, baud, config.turnaroundMs);
        double ratio = 0;
        double waitShare = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            if (write)
                dlg.OnWriteTable();
            else
                dlg.OnReadTable();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            ratio = ms / (rows * rowFloorMs);
            waitShare = rows * wire::linkWaitMs(baud) / ms;
            state.SetIterationTime(ms / 1000.0);
        }
        state.counters["ratio"] = ratio;
        state.counters["wait_share"] = waitShare;
    }
    sys.m_Port.Close();
    sys.m_bOnline = 0;
}
BENCHMARK(BM_CorrectTable)
    ->ArgNames({"baud", "rows", "write"})
    ->ArgsProduct({{9600, 115200}, {CDlgCorrect::kRows, CDlgCorrect::kAllRows}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
