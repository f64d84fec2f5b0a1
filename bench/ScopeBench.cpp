// Decoding of sampled data: a received stream cut into frames and decoded, and whole single-shot
// buffers, against what a 115200 baud line can bring.
//
//   build/bench/scope_bench --benchmark_counters_tabular=true
//
// frames/s counts 137-byte stream frames, or the 128-byte blocks a buffer is uploaded in;
// x_line is that rate over the line's: 115200 / (137 × 11) = 76.4 frames/s (11 bits a byte, as
// every link figure counts: start, 8 data, parity or a second stop bit, stop).

#include "BenchMain.h"
#include "SamplingProtocol.h"
#include "drivesim/Sampling.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr double kLineFramesPerSecond = 115200.0 / (137 * 11);
constexpr int kStreamFrames = 1024;

CChannelInfo slot(int code) {
    CChannelInfo info;
    info.m_nCode = code;
    info.m_bSigned = 1;
    info.m_fScale = 0.1f;
    return info;
}

SamplingThreadParam paramFor(int kind) {
    SamplingThreadParam p;
    p.kind = kind;
    p.slotInfo = {slot(128),     slot(kind == 5 || kind == 0 || kind == 10 ? 129 : 0),
                  slot(kCodeDI), slot(kCodeDO),
                  slot(133),     slot(134)};
    return p;
}

drivesim::SamplingCodes codesOf(const SamplingThreadParam& p) {
    drivesim::SamplingCodes codes{};
    for (size_t s = 0; s < codes.size(); ++s)
        codes[s] = static_cast<std::uint8_t>(p.slotInfo[s].m_nCode);
    return codes;
}

// Frames a second, and that over the line's: both plain numbers, from the loop's own time.
void setRates(benchmark::State& state, double framesPerIteration,
              std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = framesPerIteration * static_cast<double>(state.iterations()) / seconds;
    state.counters["frames/s"] = benchmark::Counter(perSecond);
    state.counters["x_line"] = benchmark::Counter(perSecond / kLineFramesPerSecond);
}

// A stream of the kind read 4110 bytes at a time, as the worker drains the port.
void BM_StreamExtractAndDecode(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const SamplingThreadParam p = paramFor(kind);
    std::vector<std::uint8_t> bytes;
    for (long f = 0; f < kStreamFrames; ++f) {
        const auto payload = drivesim::streamPayload(kind, codesOf(p), f);
        const auto frame = drivesim::samplingFrame(1, static_cast<std::uint8_t>(f), payload.data());
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    SampleSet samples;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        StreamFrameExtractor extractor(1);
        StreamDecoderState decoder;
        int found = 0;
        for (size_t at = 0; at < bytes.size(); at += StreamFrameExtractor::kReadSize) {
            extractor.push(bytes.data() + at, std::min(StreamFrameExtractor::kReadSize, bytes.size() - at));
            while (const std::uint8_t* frame = extractor.nextFrame()) {
                int lost = 0;
                found += DecodeStreamFrame(frame, p, lost, samples, decoder);
            }
        }
        benchmark::DoNotOptimize(found);
    }
    setRates(state, kStreamFrames, start);
}
BENCHMARK(BM_StreamExtractAndDecode)->Arg(5)->Arg(8)->Arg(9)->ArgName("stream kind");

// A whole uploaded buffer: kind 0 of 6144 points (12288 bytes), kind 10 of 12288 (24576 bytes).
void BM_DecodeSingleShot(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int points = kind == 10 ? 12288 : 6144;
    const SamplingThreadParam p = paramFor(kind);
    const auto buffer = drivesim::captureBuffer(kind, codesOf(p), points, 100, 612);
    SampleSet samples;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        samples.clear();
        DecodeSingleShot(p, buffer.data(), buffer.size(), 612, 100, samples);
        benchmark::DoNotOptimize(samples.channels[0].data());
    }
    setRates(state, static_cast<double>(buffer.size()) / kSampleBlockBytes, start);
}
BENCHMARK(BM_DecodeSingleShot)->Arg(0)->Arg(10)->ArgName("kind");

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
