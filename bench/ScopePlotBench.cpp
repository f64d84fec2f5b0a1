// One paint of the six-channel plot into a 1600 × 1000 image: six traces, six compare traces and
// 32 bit rows, over windows of 1000 to 60000 samples, normal and zoom mode; and the same of the
// four-channel plot (four traces, four references, 32 bit rows) with the pointer readout on. The
// 32 bit rows take 640 pixels; the 1000 leave the traces about 280 (at 700 they would have none,
// and nothing of them would be drawn). A frame at 60 Hz leaves 16 ms.
//
//   build/bench/scopeplot_bench

#include "BenchMain.h"
#include "CVScope4.h"
#include "ScopePlot.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

void fillPlot(ScopePlot& plot) {
    plot.SetClientSize(kWidth, kHeight);
    for (int c = 0; c < plot.ChannelCount(); ++c) {
        std::vector<double> samples(CChannel::kCapacity);
        for (int i = 0; i < CChannel::kCapacity; ++i)
            samples[static_cast<size_t>(i)] = 100 * std::sin(i / (50.0 + 13 * c)) + (i * 7919 % 97) / 10.0;
        for (CChannel* ch :
             {&plot.m_Channels[static_cast<size_t>(c)], &plot.m_CmpChannels[static_cast<size_t>(c)]}) {
            ch->AppendSamples(samples);
            ch->SetRange(-120, 120);
            ch->SetColor(0x00FF00u >> c);
            ch->SetName("Channel");
        }
    }
    std::vector<int> words(CDIDOChannel::kCapacity);
    for (int i = 0; i < CDIDOChannel::kCapacity; ++i)
        words[static_cast<size_t>(i)] = (i / 37) * 0x1235;
    std::vector<std::string> names(16, "bit");
    std::vector<std::uint32_t> colors(16, 0x00FFFF);
    for (CDIDOChannel* rec : {&plot.m_DI, &plot.m_DO}) {
        rec->AppendSamples(words);
        rec->SetBits(std::bitset<16>(0xFFFF), names, colors);
    }
    plot.m_bCompare = 1;
}

void paint(benchmark::State& state, ScopePlot& plot) {
    fillPlot(plot);
    plot.m_nStart = 0;
    plot.m_nEnd = static_cast<int>(state.range(0));
    plot.SetZoomMode(static_cast<int>(state.range(1)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        plot.Draw(painter);
    }
    state.SetLabel(state.range(1) ? "zoom" : "normal");
    // The report names the image from these, so that its text cannot drift from the paint.
    state.counters["width"] = kWidth;
    state.counters["height"] = kHeight;
}

void BM_PaintPlot(benchmark::State& state) {
    ScopePlot plot;
    paint(state, plot);
}
BENCHMARK(BM_PaintPlot)->ArgsProduct({{1000, 3999, 4000, 60000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The four-channel plot with its readout of every channel and reference at mid-plot.
void BM_PaintPlot4(benchmark::State& state) {
    ScopePlot plot(CVScope4::Cells());
    plot.m_bReadout = 1;
    plot.m_ptMouseX = 800;
    plot.m_ptMouseY = 300;
    paint(state, plot);
}
BENCHMARK(BM_PaintPlot4)->ArgsProduct({{1000, 3999, 4000, 60000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
