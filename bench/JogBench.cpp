// How quickly a released jog reaches the drive, and how evenly the JOG page's timer keeps talking
// to the drive while a jog is held (a drive-side watchdog must never see a long silence).
//
//   build/bench/jog_bench --benchmark_counters_tabular=true
//
// release_ratio: from the release to the last byte of the stop on the wire, over the stop's own
// wire time (8 bytes, 11 bits a byte). gap_ratio: the largest time between two requests during a
// held jog, over the page's 500 ms timer period.
//
// The wizard's jog page: press_ratio, from the press to the last byte of its jog command on the
// wire, over the floor of that time: the two requests before it with their replies and the
// drive's turnaround, and the command itself; release_ratio as above.
//
// Each ratio is taken at every press (an iteration) and reported as the median and the largest
// of the run's presses (<ratio>_median, <ratio>_max): one slow press shows, and so does a run
// that is slow throughout.
//
// The simulated drive logs a request when its last byte reaches the port, which the host writes
// at once; on a line the request still takes its wire time from there (the drive answers after
// it), so the time on the wire is the logged moment plus that time.

#include "BenchMain.h"
#include "CAjustThird.h"
#include "CSysParam.h"
#include "JogLogic.h"
#include "MappedDrive.h"
#include "WireFloor.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCom = 9;
constexpr int kTicksHeld = 4;
constexpr int kPresses = 5;

// The wire time of a request alone.
double wireMs(const drivesim::LoggedRequest& request, int baud) {
    return static_cast<double>(request.frame.size()) * wire::byteMs(baud);
}

// The last byte of a logged request on the wire, in ms after start.
double onWireMs(const drivesim::LoggedRequest& request, Clock::time_point start, int baud) {
    return std::chrono::duration<double, std::milli>(request.arrived - start).count() + wireMs(request, baud);
}

// Ratios taken once a press, reported as <name>_median and <name>_max.
class PressRatios {
public:
    void add(const std::string& name, double ratio) { m_ratios[name].push_back(ratio); }
    void report(benchmark::State& state) {
        for (auto& [name, values] : m_ratios) {
            std::sort(values.begin(), values.end());
            const size_t middle = values.size() / 2;
            state.counters[name + "_median"] =
                values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
            state.counters[name + "_max"] = values.back();
        }
    }

private:
    std::map<std::string, std::vector<double>> m_ratios;
};

// The page without its window: plain values in its edits.
class BenchFace : public JogFace {
public:
    std::string text(int) const override { return "100"; }
    std::string fieldName(int) const override { return "Speed"; }
    void setText(int, const std::string&) override {}
    bool takeInteger(int, long long, long long, long long& out) override {
        out = 100;
        return true;
    }
    void reportBadValue(int, long long, long long) override {}
    void showServo(bool) override {}
    bool servoShownOn() const override { return true; }
    void setAxisItems(const std::vector<std::string>&, int, bool) override {}
    std::string axisText() const override { return {}; }
    void endHeldJog() override {}
    void* owner() override { return nullptr; }
};

// The link to the mapped drive at that baud, online, ready and with the servo on.
void connectServoOn(CSysParam& sys, const MappedDrive& mapped) {
    if (!mapped.openPort(sys))
        throw std::runtime_error("the port did not open");
    sys.m_bOnline = 1;
    sys.m_nRunState = 1;
    sys.writeRegister(JogLogic::kRegServo, JogLogic::kServoOn);
}

void BM_JogReleaseAndHold(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    drivesim::Config config;
    config.baud = baud;
    MappedDrive mapped(kCom, config);
    CSysParam sys;
    connectServoOn(sys, mapped);
    BenchFace face;
    JogLogic logic(sys, JogLogic::Speed, face);
    PressRatios ratios;
    for (auto _ : state) {
        logic.OnJog(JogLogic::IDC_JOG_FORWARD, true);
        mapped.drive.clearRequests();
        auto tick = Clock::now();
        for (int i = 0; i < kTicksHeld; ++i) {
            tick += std::chrono::milliseconds(JogLogic::kTimerMs);
            std::this_thread::sleep_until(tick);
            logic.OnTimer();
        }
        const auto log = mapped.drive.requestLog();
        double gapRatio = 0;
        for (size_t i = 1; i < log.size(); ++i)
            gapRatio = std::max(
                gapRatio,
                std::chrono::duration<double, std::milli>(log[i].arrived - log[i - 1].arrived).count() /
                    JogLogic::kTimerMs);
        ratios.add("gap_ratio", gapRatio);
        mapped.drive.clearRequests();
        const auto released = Clock::now();
        logic.OnJog(JogLogic::IDC_JOG_FORWARD, false);
        const auto stop = mapped.drive.requestLog();
        if (stop.empty()) {
            state.SkipWithError("no stop on the wire");
            break;
        }
        ratios.add("release_ratio", onWireMs(stop.front(), released, baud) / wireMs(stop.front(), baud));
    }
    ratios.report(state);
    sys.writeRegister(JogLogic::kRegServo, 0);
    sys.m_Port.Close();
}
BENCHMARK(BM_JogReleaseAndHold)->Arg(9600)->Arg(115200)->Iterations(kPresses)->Unit(benchmark::kMillisecond);

void BM_WizardJogPressAndRelease(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "jog_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    const int baud = static_cast<int>(state.range(0));
    drivesim::Config config;
    config.baud = baud;
    MappedDrive mapped(kCom, config);
    CSysParam sys;
    connectServoOn(sys, mapped);
    CAjustThird page(sys, nullptr);
    PressRatios ratios;
    for (auto _ : state) {
        mapped.drive.clearRequests();
        const auto pressed = Clock::now();
        page.OnJog(CAjustThird::IDC_JOG_FORWARD, true);
        const auto press = mapped.drive.requestLog();
        mapped.drive.clearRequests();
        const auto released = Clock::now();
        page.OnJog(CAjustThird::IDC_JOG_FORWARD, false);
        const auto release = mapped.drive.requestLog();
        if (press.size() < 3 || release.empty()) {
            state.SkipWithError("no jog on the wire");
            break;
        }
        const double pressFloorMs =
            wire::floorOfRequests({press[0].frame, press[1].frame}, baud, config.turnaroundMs) +
            wireMs(press[2], baud);
        ratios.add("press_ratio", onWireMs(press[2], pressed, baud) / pressFloorMs);
        ratios.add("release_ratio",
                   onWireMs(release.front(), released, baud) / wireMs(release.front(), baud));
    }
    ratios.report(state);
    sys.writeRegister(JogLogic::kRegServo, 0);
    sys.m_Port.Close();
}
BENCHMARK(BM_WizardJogPressAndRelease)
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(kPresses)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
