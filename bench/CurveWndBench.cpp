// The curve window's paint of two curves of 100 000 samples each with the readout on (grid,
// labels, both curves, the readout box with its flood fill, through the off-screen picture), set
// against the bare polylines of the same mapped points drawn with the same 1-pixel pens.
//
//   build-release/bench/curvewnd_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include "CCurveWnd.h"
#include "CFormula.h"
#include "QtBenchMain.h"
#include "QuinticProfile.h"

#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform::ui;

namespace {

constexpr int kSamples = 100000;
constexpr QSize kWindow(800, 500);

// A move of 250 over 4 s from rest to rest.
void profile(CurveSamples& position, CurveSamples& velocity) {
    sampleMove(CFormula(0, 250, 0, 0, 0, 0), 4, kSamples, position, velocity);
}

void BM_CurvePaint(benchmark::State& state) {
    CurveSamples position, velocity;
    profile(position, velocity);
    CCurveWnd curve;
    curve.resize(kWindow);
    curve.SetData(position, velocity, 60);
    curve.m_bShowReadout = 1;
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 200), QPointF(400, 200), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&curve, &move);
    QImage canvas(kWindow, QImage::Format_RGB32);
    for (auto _ : state)
        curve.render(&canvas);
    state.counters["samples"] = 2.0 * kSamples;
}
BENCHMARK(BM_CurvePaint)->Unit(benchmark::kMillisecond);

// The same points the paint maps, drawn as two polylines and nothing else.
void BM_BarePolylines(benchmark::State& state) {
    CurveSamples position, velocity;
    profile(position, velocity);
    CCurveWnd curve;
    curve.resize(kWindow);
    const QRect plot = curve.PlotRect();
    std::vector<QPoint> lines[2];
    const CurveSamples* curves[2] = {&position, &velocity};
    for (int c = 0; c < 2; ++c) {
        double low = 0, high = 0;
        valueRange(*curves[c], low, high);
        niceRange(low, high);
        const CurveMapping map{plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height(),
                               position.front().first, position.back().first, low, high};
        for (const auto& s : *curves[c])
            lines[c].emplace_back(map.screenX(s.first), map.screenY(s.second));
    }
    QImage canvas(kWindow, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    DeviceContext dc(painter);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            SelectPen pen(dc, Pen{PS_SOLID, 1, c == 0 ? 0x0000FFu : 0x50AF50u});
            dc.MoveTo(lines[c].front().x(), lines[c].front().y());
            for (const QPoint& p : lines[c])
                dc.LineTo(p.x(), p.y());
        }
    }
    state.counters["samples"] = 2.0 * kSamples;
}
BENCHMARK(BM_BarePolylines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
