// The wave viewer's recording fetch against the paced simulated drive.
//
//   build/bench/wavecapture_bench --benchmark_counters_tabular=true
//
// From the set-up write to the end report: the set-up, the start, the 50 blocks of 1 or 3
// channels and the end write, at 115200 and 9600 baud; and once with the drive answering "not
// ready" once before every block, so that every block is asked again after the fetch's 60 ms
// pause. The floor (WireFloor.h) is the wire time of the requests the drive logged, retried
// blocks included, with the replies they get: the 15-byte set-up's echo, a block of 40 bytes per
// channel (the 8-byte drive error for a block not ready), a write's echo. link_wait_share is the
// part of the time that is the link's fixed wait after each block request (the request's delay
// time and 30 ms), whatever the reply's length.

#include "BenchMain.h"
#include "CSysParam.h"
#include "MappedDrive.h"
#include "WaveCapture.h"
#include "WireFloor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

namespace {

constexpr int kCom = 12;
constexpr double kBlockReplyPauseMs = 30.0; // the link's pause after a block request, before it looks

struct QuietEvents : WaveCaptureEvents {
    unsigned long code = 0;
    int blocks = 0;
    void onCaptureProgress(int done) override { blocks = done; }
    void onCaptureEnd(unsigned long end) override { code = end; }
};

CChannelInfo row(int code) {
    CChannelInfo r;
    r.m_nCode = code;
    r.m_bSigned = 1;
    r.m_fScale = 0.1f;
    r.m_strName = "code " + std::to_string(code);
    return r;
}

// The wire floor of the logged recording requests with the replies they get.
// Block requests past the 50 were answered "not ready".
double floorOf(const std::vector<std::vector<std::uint8_t>>& requests, int channels, int baud, double turnaroundMs) {
    constexpr int kDriveErrorBytes = 8;
    double ms = 0;
    int blocks = 0;
    for (const auto& r : requests)
        blocks += r.size() >= 4 && static_cast<unsigned>(r[2] << 8 | r[3]) == wave::kRegRecordBlock;
    int notReady = blocks - wave::kRecordBlocks;
    for (const auto& r : requests) {
        if (r.size() < 4)
            continue;
        const unsigned reg = static_cast<unsigned>(r[2] << 8 | r[3]);
        const int request = static_cast<int>(r.size());
        if (reg == wave::kRegRecordBlock)
            ms += wire::floorMs(request,
                                notReady-- > 0 ? kDriveErrorBytes : 6 + channels * wave::kRecordBlockBytesPerChannel,
                                baud, turnaroundMs);
        else if (reg >= wave::kRegRecordSetup && reg <= wave::kRegRecordDone)
            ms += wire::floorMs(request, request, baud, turnaroundMs); // the echo
    }
    return ms;
}

// args: recorded channels, baud, "not ready" replies before each block.
void BM_WaveRecordingFetch(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    const int notReady = static_cast<int>(state.range(2));
    drivesim::Config config;
    config.baud = baud;
    config.recordMs = 0; // the recording is ready at once: the fetch alone is timed
    MappedDrive mapped(kCom, config);
    CSysParam sys;
    if (!mapped.openPort(sys)) {
        state.SkipWithError("the port did not open");
        return;
    }
    sys.m_bOnline = 1;
    WaveCaptureJob job;
    job.rows = {row(130), row(channels == 3 ? 131 : 0), row(channels == 3 ? 132 : 0)};
    const WaveCaptureSetup setup = BuildWaveCaptureSetup(1, job, WaveTriggerBlock{});
    QuietEvents events;
    WaveCapture capture(sys, events);
    double ms = 0;
    double floorMs = 0;
    std::size_t blockRequests = 0;
    for (auto _ : state) {
        mapped.drive.clearRequests();
        for (int b = 0; notReady > 0 && b < wave::kRecordBlocks; ++b)
            mapped.drive.injectFault(drivesim::Fault::driveError(static_cast<int>(wave::kRecordNotReady))
                                         .onRegister(wave::kRegRecordBlock),
                                     (notReady + 1) * b, notReady);
        const auto start = std::chrono::steady_clock::now();
        if (WriteWaveCaptureStart(sys, setup).step != WaveStartResult::Started) {
            state.SkipWithError("the recording did not start");
            break;
        }
        events = {};
        capture.start(job);
        capture.wait({});
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (events.code != 0 || events.blocks != wave::kRecordBlocks) {
            state.SkipWithError("the fetch failed");
            break;
        }
        const auto requests = mapped.drive.requests();
        floorMs += floorOf(requests, channels, baud, mapped.drive.config().turnaroundMs);
        for (const auto& r : requests)
            blockRequests += r.size() >= 4 && static_cast<unsigned>(r[2] << 8 | r[3]) == wave::kRegRecordBlock;
    }
    sys.m_Port.Close();
    const double n = static_cast<double>(state.iterations());
    const double linkWait = static_cast<double>(blockRequests) / n *
                            (CSeriesPort().CalcDelayTime(baud, 8) + kBlockReplyPauseMs);
    state.counters["ms"] = ms / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio"] = ms / floorMs;
    state.counters["block_requests"] = static_cast<double>(blockRequests) / n;
    state.counters["link_wait_share"] = linkWait / (ms / n);
}

} // namespace

BENCHMARK(BM_WaveRecordingFetch)
    ->Args({1, 115200, 0})
    ->Args({3, 115200, 0})
    ->Args({1, 9600, 0})
    ->Args({3, 9600, 0})
    ->Args({3, 115200, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
