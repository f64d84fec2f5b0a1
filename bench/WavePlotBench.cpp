// The wave viewer's plot at 1920 × 1080: the largest recording (three channels of 1000 points)
// with a compare recording of the same size, one whole paint; and one mouse move over the plot
// with the readout on, which moves the readout and paints again. A frame at 60 Hz leaves 16.7 ms.
//
//   build/bench/waveplot_bench

#include "BenchMain.h"
#include "CVirtualScope.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 1000;

void fillRecording(CVirtualScope& plot) {
    plot.resize(kWidth, kHeight);
    plot.SetPlotRect(0, 0, kWidth, kHeight);
    for (int k = 0; k < 3; ++k)
        for (int pair : {k, k + CVirtualScope::kChannels}) {
            std::vector<double> samples(kPoints);
            for (int i = 0; i < kPoints; ++i)
                samples[static_cast<size_t>(i)] = 800 * std::sin(i / (40.0 + 9 * pair)) + (i * 7919 % 97);
            CChannel& c = plot.Trace(pair);
            c.AppendSamples(samples);
            c.SetRange(-1000, 1000);
            c.SetColor(0x00FF00u >> k);
            c.SetName("Channel");
        }
    plot.m_bCompare = 1;
    plot.SetSamplesPerDiv(kPoints / 10, 1);
}

void BM_WavePaint(benchmark::State& state) {
    CVirtualScope plot;
    fillRecording(plot);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        plot.DrawScope(painter);
    }
}
BENCHMARK(BM_WavePaint)->Unit(benchmark::kMillisecond);

void BM_WaveMouseMoveReadout(benchmark::State& state) {
    CVirtualScope plot;
    fillRecording(plot);
    plot.m_bShowReadout = 1;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    int x = 200;
    for (auto _ : state) {
        plot.MouseMove(x, 500);
        QPainter painter(&image);
        plot.DrawScope(painter);
        x = x >= kWidth - 200 ? 200 : x + 7;
    }
}
BENCHMARK(BM_WaveMouseMoveReadout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
