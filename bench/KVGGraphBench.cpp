// The graph control's paint at 800 × 600 with 4 curves of 1 k and of 100 k points and the
// readout on, set against a bare polyline of the same mapped points; and points appended by name
// from a worker while the window's thread paints at 60 Hz, with the worker's longest wait.
//
//   build-release/bench/kvggraph_bench --benchmark_counters_tabular=true

#include "CKVGGraph.h"
#include "QtBenchMain.h"

#include "platform/ui/DeviceContext.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

using namespace platform::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kCurves = 4;
const COLORREF kColours[kCurves] = {0x00C8FF, 0xFFC800, 0x00FF00, 0xFF00FF};

QString curveName(int c) {
    return QStringLiteral("c%1").arg(c);
}

// A graph of 4 curves of n points each over the 4 decades, with the readout at the middle.
void fill(CKVGGraph& g, int n) {
    g.resize(kWidth, kHeight);
    g.OnSize(kWidth, kHeight);
    g.SetReadout(true);
    for (int c = 0; c < kCurves; ++c) {
        g.AddCurve(curveName(c), "Hz", "dB", kColours[c], 0, 2, -40.0f, 5.0f, 0.0f, 1.0f);
        for (int i = 0; i < n; ++i) {
            const double f = std::pow(10.0, 4.0 * i / n);
            g.AddPoint(curveName(c), static_cast<float>(f), static_cast<float>(-10 * c - 15 * std::sin(i * 0.01)), 0);
        }
    }
    g.OnMouseMove(QPoint(kWidth / 2, kHeight / 2));
}

void paint(CKVGGraph& g, QImage& image) {
    QPainter painter(&image);
    DeviceContext dc(painter);
    g.Paint(dc);
}

void BM_GraphPaint(benchmark::State& state) {
    CKVGGraph g;
    fill(g, static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state)
        paint(g, image);
    state.counters["points"] = static_cast<double>(kCurves * state.range(0));
}
BENCHMARK(BM_GraphPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the same points, already mapped, as four plain polylines with a 1-pixel pen.
void BM_BarePolyline(benchmark::State& state) {
    CKVGGraph g;
    fill(g, static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    paint(g, image);
    std::vector<QPolygon> lines;
    for (int c = 0; c < kCurves; ++c) {
        QPolygon line;
        for (const KVGPoint& p : g.GetCurve(c)->Points())
            line << QPoint(p.screenX, p.screenY);
        lines.push_back(line);
    }
    for (auto _ : state) {
        QPainter painter(&image);
        for (int c = 0; c < kCurves; ++c) {
            painter.setPen(QPen(toQColor(kColours[c]), 1));
            painter.drawPolyline(lines[static_cast<std::size_t>(c)]);
        }
    }
    state.counters["points"] = static_cast<double>(kCurves * state.range(0));
}
BENCHMARK(BM_BarePolyline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One iteration: a worker appends 1 M points to one curve by name as fast as it can, while this
// thread paints the graph (4 curves of 1 k points to start with) every 1/60 s until the worker
// is done; argument 0 leaves the paints out, for the machine's own noise. The longest wait is the
// longest single AddPoint call the worker saw.
void BM_AddPointWhilePainting(benchmark::State& state) {
    constexpr int kBurst = 1000000;
    const bool painting = state.range(0) != 0;
    CKVGGraph g;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    Clock::duration longest{};
    int paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.RemoveAllCurves();
        fill(g, 1000);
        state.ResumeTiming();
        std::atomic<bool> done{false};
        Clock::duration worst{};
        std::thread worker([&] {
            for (int i = 0; i < kBurst; ++i) {
                const auto before = Clock::now();
                g.AddPoint(QStringLiteral("c0"), 1.0f + static_cast<float>(i % 9000), static_cast<float>(i % 40), 0);
                worst = std::max(worst, Clock::now() - before);
            }
            done = true;
        });
        auto next = Clock::now();
        while (!done.load()) {
            if (painting) {
                paint(g, image);
                ++paints;
            }
            next += std::chrono::microseconds(16667);
            while (!done.load() && Clock::now() < next)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        worker.join();
        longest = std::max(longest, worst);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBurst);
    state.counters["longest wait us"] = std::chrono::duration<double, std::micro>(longest).count();
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AddPointWhilePainting)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
