// The scope's acquisition against the paced simulated drive, and wave files of a full window.
//
//   build/bench/scope_acq_bench --benchmark_counters_tabular=true
//
// Stream: frames back to back at 115200 baud (the line's pace, 11 bits a byte: 76.5 frames a
// second) for KESTRION_STREAM_SECONDS (default 180) seconds, each frame taken into the plot's
// traces as the page does, full windows of 60000 samples written as wave files. Reports the
// frames taken, those lost (lost counts and bad frames), the roll-overs and the worker thread's
// CPU time (its intake and file writes included).
//
// Four-channel stream: the same line, frames back to back, taken by the four-channel page itself
// (offscreen, shown): each frame handed to the page, which paints its plot and writes its full
// windows and, at the stop, its last window to the stream folder. Reports the frames the page took
// against the line's most and the frames it bridged (lost and bad).
//
// Single shot: start to "done" of a six-channel capture of 96 or 192 blocks and a four-channel
// one of 64 or 128 blocks, against the wire floor (WireFloor.h) of its block reads (8-byte
// request, 137-byte reply) and its two ring-position reads; wait_share is the part of the time
// that is the 2 ms pause the fetch takes before every block.

#include "CNewScopeView4.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "MappedDrive.h"
#include "QtBenchMain.h"
#include "ScopeAcquisition.h"
#include "ScopeCatalogue4.h"
#include "SampleDecoding4.h"
#include "ScopeIntake.h"
#include "WaveFile.h"
#include "WindowMessages.h"
#include "WireFloor.h"
#include "platform/NumberField.h"
#include "platform/ProgramDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr int kCom = 11;
constexpr double kBlockPauseMs = 2.0; // the fetch's pause before each block

ChannelCatalogue catalogue() {
    ChannelCatalogue c;
    int code = 127;
    for (const char* name : {"NULL", "Speed", "Torque", "Position", "Current"}) {
        CChannelInfo info;
        info.m_nCode = code == 127 ? 0 : code;
        info.m_bSigned = 1;
        info.m_fScale = 0.1f;
        info.m_strName = name;
        c.push_back(info);
        ++code;
    }
    return c;
}

struct AcqBench {
    AcqBench(int baud, int points, int channels = 6)
        : mapped(kCom, config(baud, points, channels)), drive(mapped.drive) {
        if (!mapped.openPort(sys))
            throw std::runtime_error("the port did not open");
        sys.m_bOnline = 1;
    }
    ~AcqBench() { sys.m_Port.Close(); }
    static drivesim::Config config(int baud, int points, int channels) {
        drivesim::Config c;
        c.baud = baud;
        c.capturePoints = points;
        c.capturePointsKind10 = points;
        c.captureRegions = channels == 4 ? drivesim::CaptureRegions::FourChannel : drivesim::CaptureRegions::SixChannel;
        return c;
    }
    CaptureSetup setup(int layoutItem, int points) const {
        CaptureSetup s;
        s.layoutItem = layoutItem;
        s.period = 20;
        s.points = points;
        s.sources = {"Speed", "Torque", "Position", "Current", "Speed", "Torque"};
        return s;
    }

    MappedDrive mapped;
    drivesim::DriveSim& drive;
    CSysParam sys;
};

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The page's side of a stream, run on the worker thread while it waits (the blocking send).
struct StreamPage : AcquisitionEvents {
    SampleSet samples;
    std::unique_ptr<ScopeTraces> traces = std::make_unique<ScopeTraces>();
    StreamIntake intake{0};
    SlotShows shows; // not "slots": Qt keeps that word as a macro
    std::string folder;
    long frames = 0, lost = 0, bad = 0, rollovers = 0, files = 0;
    std::atomic<double> workerCpu{0.0};

    void onBlockProgress(int) override {}
    void onCaptureDone() override {}
    void onFailure(const std::string&, unsigned long) override { ++bad; }
    void onStreamFrame(int good, int lostFrames) override {
        ++frames;
        if (!good)
            ++bad;
        else if (lostFrames > 0)
            lost += lostFrames;
        const bool rolled = intake.onFrame(*traces, samples, shows, good, lostFrames, [&] {
            WaveDocument doc = WaveDocumentOf(*traces, 6);
            doc.tickMs = 1000.0 / 16000;
            doc.samplePeriodMs = 20 * doc.tickMs;
            std::string error;
            const std::string path = UniqueFileName(StreamFileName(folder, std::time(nullptr)));
            files += SaveWaveFile(path, doc, error) ? 1 : 0;
            return true;
        });
        rollovers += rolled ? 1 : 0;
        workerCpu = threadCpuSeconds();
    }
};

int streamSeconds() {
    // A run length that is not a whole number of seconds is not taken: the full run is.
    const char* env = std::getenv("KESTRION_STREAM_SECONDS");
    int seconds = 0;
    if (env && platform::parseNumber(env, seconds) == platform::NumberError::None && seconds >= 1)
        return seconds;
    return 180;
}

void BM_StreamBackToBack(benchmark::State& state) {
    const int seconds = streamSeconds();
    AcqBench b(115200, 6144);
    StreamPage page;
    page.folder = b.mapped.folder;
    page.shows[0].text = "Speed";
    page.shows[0].code = 128;
    page.shows[1].text = "Torque";
    page.shows[1].code = 129;
    for (auto _ : state) {
        const PreparedCapture p = PrepareStream(b.sys, b.setup(0, 6144), catalogue(), {});
        if (p.check != StartCheck::Ready) {
            state.SkipWithError("the stream was refused");
            return;
        }
        b.drive.injectStreamFault({drivesim::StreamFault::Burst, 0, 1 << 30});
        SampleSet& samples = page.samples;
        StreamDecoderState decoder;
        std::atomic<int> run{0};
        StreamEngine engine(b.sys, page, samples, decoder, run);
        if (!engine.start(p)) {
            state.SkipWithError("the stream did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        engine.stop();
        engine.sendStop();
    }
    const double frameSeconds = 137 * 11.0 / 115200;
    state.counters["frames"] = static_cast<double>(page.frames);
    state.counters["line_frames"] = seconds / frameSeconds;
    state.counters["lost"] = static_cast<double>(page.lost + page.bad);
    state.counters["rollovers"] = static_cast<double>(page.rollovers);
    state.counters["files"] = static_cast<double>(page.files);
    state.counters["worker_cpu_s"] = page.workerCpu.load();
    state.counters["cpu_pct"] = 100.0 * page.workerCpu.load() / seconds;
    for (const auto& f : std::filesystem::directory_iterator(b.mapped.folder))
        if (f.path().extension() == ".csv")
            std::filesystem::remove(f.path());
}

// The four-channel page, counting the frames its worker hands over as they reach the page.
class CountingPage4 : public CNewScopeView4 {
public:
    using CNewScopeView4::CNewScopeView4;
    long frames = 0, bridged = 0;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override {
        if (msg == WM_SCOPE_STREAM_FRAME) {
            frames += wParam == 1 ? 1 : 0;
            bridged += wParam == 1 ? static_cast<long>(lParam) : 1;
        }
        return CNewScopeView4::OnMessage(msg, wParam, lParam);
    }
};

// A program folder of its own beside the drive's: the delivered configuration and languages.
std::string programFolder(const std::string& base) {
    namespace fs = std::filesystem;
    const std::string dir = base + "/program/";
    fs::create_directories(dir + "streams");
    for (const char* sub : {"config", "Language"})
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/" + sub, dir + sub, fs::copy_options::recursive);
    return dir;
}

void BM_FourChannelStreamBackToBack(benchmark::State& state) {
    const int seconds = streamSeconds();
    MappedDrive mapped(kCom, AcqBench::config(115200, 4096, 4));
    const std::string program = programFolder(mapped.folder);
    platform::setProgramDirForTesting(program);
    theApp().InitAppDir();
    theApp().SelectLanguage("EnglishUS");
    CSysParam& sys = theApp().m_SysParam;
    if (!mapped.openPort(sys)) {
        state.SkipWithError("the port did not open");
        return;
    }
    sys.m_bOnline = 1;
    mapped.drive.injectStreamFault({drivesim::StreamFault::Burst, 0, 1 << 30});
    long files = 0;
    double pageCpu = 0;
    auto page = std::make_unique<CountingPage4>(sys);
    {
        page->resize(1366, 648);
        page->show();
        page->OnInitialUpdate();
        page->m_strStreamFolder = program + "streams";
        scope4::ScopeCatalogue4 objects;
        objects.LoadChannelCatalogue(sys);
        for (int k = 0; k < 4; ++k) {
            auto* box = page->Control<QComboBox>(CNewScopeView4::Slots()[size_t(k)].source);
            box->setCurrentIndex(box->findText(QString::fromStdString(objects.GetCatalogueName(128 + k))));
        }
        page->SetDlgItemText(CNewScopeView4::kPeriodEditId, "17");
    }
    for (auto _ : state) {
        const double cpuBefore = threadCpuSeconds();
        page->OnContinuousSampling();
        if (page->GetDlgItemText(kCmdScopeStream) != LoadLangString("IDS_NewScopeView_63")) {
            state.SkipWithError("the stream did not start");
            return;
        }
        // The page's thread: frames, paints and files, as the event loop serves them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        page->OnContinuousSampling();
        pageCpu = threadCpuSeconds() - cpuBefore;
    }
    for (const auto& f : std::filesystem::directory_iterator(program + "streams"))
        files += f.path().extension() == ".csv" ? 1 : 0;
    const double lineFrames = seconds / (137 * 11.0 / 115200);
    state.counters["frames"] = static_cast<double>(page->frames);
    state.counters["taken_share"] = static_cast<double>(page->frames) / lineFrames;
    state.counters["bridged"] = static_cast<double>(page->bridged);
    state.counters["files"] = static_cast<double>(files);
    state.counters["page_cpu_pct"] = 100.0 * pageCpu / seconds;
    page->ClosePage();
    page.reset();
    sys.m_Port.Close();
    std::filesystem::remove_all(program);
}

struct CaptureEvents : AcquisitionEvents {
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    void onBlockProgress(int) override {}
    void onCaptureDone() override { done = 1; }
    void onStreamFrame(int, int) override {}
    void onFailure(const std::string&, unsigned long) override { failed = 1; }
};

// args: blocks, baud, channels (6: the six-channel scope, 4: the four-channel scope). The
// largest capture of each scope is its last layout.
void BM_SingleShotFetch(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    const bool four = state.range(2) == 4;
    const int points = blocks * 64;
    const AcquisitionFace& face = four ? scope4::FourChannelAcquisition() : SixChannelAcquisition();
    AcqBench b(baud, points, face.slotCount);
    const int lastLayout = points == face.settings.defaultCount2 ? kLayoutCount - 1 : 0;
    const PreparedCapture p = PrepareSingleShot(b.sys, b.setup(lastLayout, points), catalogue(), {},
                                                face.settings.defaultCount, face);
    SampleSet samples;
    CaptureEvents events;
    std::atomic<int> run{0};
    SingleShotEngine engine(b.sys, events, samples, run, face);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        events.done = 0;
        if (!engine.start(p)) {
            state.SkipWithError("the capture did not start");
            return;
        }
        engine.wait();
        if (!events.done || events.failed) {
            state.SkipWithError("the capture failed");
            return;
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double turnaroundMs = b.drive.config().turnaroundMs;
    const double floorMs = blocks * wire::floorMs(8, 137, baud, turnaroundMs) + 2 * wire::floorMs(8, 7, baud, turnaroundMs);
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
    state.counters["wait_share"] = blocks * kBlockPauseMs / ms;
}

WaveDocument fullWindow() {
    WaveDocument doc;
    doc.words = {0, 20, 0x8081, 0x0102, 0, 0, 0, 0, 0, 0};
    doc.samplePeriodMs = 1.25;
    doc.tickMs = 0.0625;
    doc.captureTime = std::time(nullptr);
    doc.names = {"Speed", "Torque", "Position", "Current", "Speed", "Torque"};
    doc.channels.assign(6, {});
    for (int i = 0; i < 60000; ++i) {
        for (size_t c = 0; c < doc.channels.size(); ++c)
            doc.channels[c].push_back((i % 2000) * 0.1 * static_cast<double>(c + 1) - 100.0);
        doc.di.push_back(static_cast<std::uint32_t>(i & 0xFF));
        doc.dout.push_back(static_cast<std::uint32_t>(i >> 8 & 0xFF));
    }
    doc.rows = 60000;
    return doc;
}

void BM_WaveFileWrite(benchmark::State& state) {
    const WaveDocument doc = fullWindow();
    const std::string path = std::filesystem::temp_directory_path() / "kestrion-bench-wave.csv";
    std::string error;
    for (auto _ : state)
        if (!SaveWaveFile(path, doc, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    state.counters["rows/s"] = benchmark::Counter(60000.0, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

void BM_WaveFileRead(benchmark::State& state) {
    const std::string path = std::filesystem::temp_directory_path() / "kestrion-bench-wave-read.csv";
    std::string error;
    SaveWaveFile(path, fullWindow(), error);
    for (auto _ : state) {
        WaveDocument doc;
        if (!ReadWaveFile(path, 6, WaveFileUse::Open, doc).ok() || doc.rows != 60000) {
            state.SkipWithError("the file did not read back");
            break;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(60000.0, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_StreamBackToBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FourChannelStreamBackToBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SingleShotFetch)
    ->ArgNames({"blocks", "baud", "channels"})
    ->Args({96, 115200, 6})
    ->Args({192, 115200, 6})
    ->Args({96, 57600, 6})
    ->Args({192, 57600, 6})
    ->Args({64, 115200, 4})
    ->Args({128, 115200, 4})
    ->Args({64, 57600, 4})
    ->Args({128, 57600, 4})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WaveFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveFileRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
