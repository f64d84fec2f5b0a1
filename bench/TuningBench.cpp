// How long the adaptive tuning page's timer holds the user-interface thread while a tuning runs:
// the progress and tuning-flag reads, the live read of the seven listed parameters and the
// settling time, one tick after another, against the simulated drive.
//
//   build/bench/tuning_bench --benchmark_counters_tabular=true
//
// ratio: the tick's time over its 500 ms period. Above 1 the timer cannot keep its pace and the
// wizard's own timers and the window wait behind it. floor_ratio: the tick's time over the wire
// floor (WireFloor.h) of the requests the drive saw during the ticks.

#include "CAjustFourth.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "MappedDrive.h"
#include "QtBenchMain.h"
#include "WireFloor.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCom = 9;
constexpr unsigned kRegServo = 0x3D52;
constexpr unsigned long kServoOn = 0x8081;

void BM_AdaptiveTuningTick(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    CSysParam& sys = theApp().m_SysParam;
    sys.m_strDataDir = std::string(KESTRION_APPDIR) + "/data/";
    sys.m_strDbFile = "KX590B_Params.mdb";
    if (!sys.OpenAndLoadDatabase(false)) {
        state.SkipWithError("KX590B_Params.mdb did not load; build everything first");
        return;
    }
    drivesim::Config config;
    config.model = "KX590B";
    config.database = sys.m_strDataDir + sys.m_strDbFile;
    config.baud = baud;
    config.tuningStepMs = 1000000; // the tuning never ends while the ticks are measured
    MappedDrive mapped(kCom, config);
    if (!mapped.openPort(sys)) {
        state.SkipWithError("the port did not open");
        return;
    }
    sys.m_bOnline = 1;
    sys.m_nWordOrder = 1;
    sys.m_nRunState = 1;
    sys.writeRegister(kRegServo, kServoOn);
    sys.m_nRunState = 2;
    auto page = std::make_unique<CAjustFourth>(sys, nullptr);
    page->RefreshUnits();
    page->TuneButton()->click();
    page->KillTimer(CAjustFourth::kTuningTimer); // the benchmark ticks it
    if (page->TuneButton()->GetCheck() != 1) {
        state.SkipWithError("the tuning did not start");
        return;
    }
    mapped.drive.clearRequests();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        page->OnTimer(CAjustFourth::kTuningTimer);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double floorMs = wire::floorOfRequests(mapped.drive.requests(), baud, config.turnaroundMs) /
                           static_cast<double>(state.iterations());
    state.counters["tick_ms"] = ms;
    state.counters["ratio"] = ms / CAjustFourth::kTuningMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["floor_ratio"] = ms / floorMs;
    page.reset();
    sys.writeRegister(0x3D53, CAjustFourth::kRunStop);
    sys.writeRegister(kRegServo, 0);
    sys.ClosePort();
}
BENCHMARK(BM_AdaptiveTuningTick)
    ->Arg(115200)
    ->Arg(9600)
    ->Arg(2400)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
