// The real-time data window's one-second tick and the opening of a large recipe, offscreen.
//
//   build/bench/paramtools_bench --benchmark_counters_tabular=true
//
// The tick reads its six slots once each on the user-interface thread against the paced simulated
// drive at 57600 baud: set against the wire floor of those reads (WireFloor.h: the 8-byte request
// and the (5 + 2n)-byte reply of each), with wait_share the part of the tick that is the link's
// fixed wait after each request; and, with a silent drive, against the six 100 ms reply windows it
// waits out, which is how long the window stalls.
//
// Opening a recipe that ticks every code of the six-axis model's database (read, parse, match,
// range check, merge, re-tick and the whole table refilled offline) is set against a full load of
// the same file.

#include "CDlgParamRealData.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CVeltraneApp.h"
#include "MappedDrive.h"
#include "QtBenchMain.h"
#include "WireFloor.h"

#include "platform/UserInterface.h"

#include <QLabel>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCom = 9;
constexpr int kBaud = 57600;
constexpr double kTurnaroundMs = 1.0;
constexpr double kReplyWindowMs = 100.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool loadModel(CSysParam& sys, const char* file, bool multiAxis) {
    sys.m_strDataDir = std::string(KESTRION_APPDIR) + "/data/";
    sys.m_strDbFile = file;
    sys.m_bMultiAxis = multiAxis ? 1 : 0;
    sys.m_bAdminLogin = 1;
    return sys.OpenAndLoadDatabase(true) == 1;
}

void realDataTick(benchmark::State& state, bool silent) {
    drivesim::Config config;
    config.model = "KX520B";
    config.baud = kBaud;
    config.turnaroundMs = kTurnaroundMs;
    MappedDrive mapped(kCom, config);
    CSysParam& sys = theApp().m_SysParam;
    if (!loadModel(sys, "KX520B_Params.mdb", false)) {
        state.SkipWithError("KX520B_Params.mdb did not load; build everything first");
        return;
    }
    if (!mapped.openPort(sys)) {
        state.SkipWithError("the port did not open");
        return;
    }
    sys.m_nWordOrder = 1;
    auto dialog = std::make_unique<CDlgParamRealData>();
    dialog->Create(nullptr);
    double floorMs = 0;
    for (const CDBPARAMETER& r : dialog->m_Monitors)
        floorMs += silent ? kReplyWindowMs : wire::floorMs(8, wire::blockReplyBytes(r.Width / 16), kBaud, kTurnaroundMs);
    if (silent)
        mapped.drive.injectFault(drivesim::Fault::silence(), 0, 1 << 30);
    const auto start = Clock::now();
    for (auto _ : state)
        dialog->ReadMonitors();
    const double ms = msSince(start) / static_cast<double>(state.iterations());
    state.counters["reads"] = double(dialog->m_Monitors.size());
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
    state.counters["wait_share"] = double(dialog->m_Monitors.size()) * wire::linkWaitMs(kBaud) / ms;
    sys.ClosePort();
}

void BM_RealDataTick(benchmark::State& state) {
    realDataTick(state, false);
}
BENCHMARK(BM_RealDataTick)->Unit(benchmark::kMillisecond);

void BM_RealDataTickSilentDrive(benchmark::State& state) {
    realDataTick(state, true);
}
BENCHMARK(BM_RealDataTickSilentDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

// Chooses the same recipe every time and answers every box with OK.
class RecipeUser final : public platform::UserInterface {
public:
    explicit RecipeUser(std::string path) : m_path(std::move(path)) {}
    platform::MsgAnswer messageBox(const platform::MessageBoxRequest&) override {
        return platform::MsgAnswer::Ok;
    }
    std::string openFile(const platform::FileDialogRequest&) override { return m_path; }
    std::string saveFile(const platform::FileDialogRequest&) override { return {}; }
    bool shellOpen(const std::string&) override { return false; }

private:
    std::string m_path;
};

void BM_OpenRecipeOfEveryCode(benchmark::State& state) {
    CSysParam& sys = theApp().m_SysParam;
    constexpr const char* kFile = "KX670B6_Params.mdb";
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        if (!loadModel(sys, kFile, true)) {
            state.SkipWithError("KX670B6_Params.mdb did not load; build everything first");
            return;
        }
        loads.push_back(msSince(start));
    }
    std::sort(loads.begin(), loads.end());
    const double fullLoadMs = loads[loads.size() / 2];

    const std::string path = "/tmp/kestrion-bench-recipe.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << kFile << "\r\n";
        for (const CDBPARAMETER& r : sys.m_ParamList)
            out << r.NUM << "," << r.DefaultValue << "\r\n";
    }
    const auto previous = platform::setUserInterface(std::make_shared<RecipeUser>(path));
    sys.m_bOnline = 0;
    auto frame = std::make_unique<CParaFrame>();
    CParaView* view = frame->View();
    const auto start = Clock::now();
    for (auto _ : state)
        view->OnOpenRecipe();
    const double ms = msSince(start) / static_cast<double>(state.iterations());
    state.counters["codes"] = double(sys.m_RecipeParams.size());
    state.counters["full_load_ms"] = fullLoadMs;
    state.counters["ratio"] = ms / fullLoadMs;
    platform::setUserInterface(previous);
    std::remove(path.c_str());
}
BENCHMARK(BM_OpenRecipeOfEveryCode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
