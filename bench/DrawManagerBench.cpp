// The drawing manager's per-pixel work, each set against the plain drawing it stands beside:
// a 128 × 128 bitmap with a soft shadow blurred 31 against 7 pixels (the running sums make the
// blur's cost independent of its size, so the floor of that ratio is 1), alpha blending of a
// 512 × 512 area against a plain copy of it, and a 400 × 300 fill in every style against a solid
// fill.
//
//   build-release/bench/drawmanager_bench --benchmark_counters_tabular=true

#include "CDrawManager.h"
#include "QtBenchMain.h"

#include "platform/Numeric.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace platform::ui;

namespace {

Bitmap picture(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 255));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 220));
    p.drawEllipse(side / 8, side / 8, side * 3 / 4, side * 3 / 4);
    p.end();
    return Bitmap::fromImage(img);
}

void BM_SoftShadow(benchmark::State& state) {
    const int blur = static_cast<int>(state.range(0));
    const Bitmap bitmap = picture(128);
    QImage canvas(160, 160, QImage::Format_RGB32);
    canvas.fill(qRgb(236, 236, 236));
    QPainter painter(&canvas);
    DeviceContext dc(painter);
    CDrawManager dm;
    for (auto _ : state)
        dm.DrawBitmap(dc, 8, 8, 128, 128, &bitmap, true, makeColorRef(255, 0, 255), CDrawManager::EffectSoftShadow,
                      true, 8, 8, blur, blur, makeColorRef(60, 60, 60));
    state.counters["pixels"] = 128 * 128;
}
BENCHMARK(BM_SoftShadow)->Arg(7)->Arg(31)->Unit(benchmark::kMicrosecond);

// Alpha blending against a plain copy of the same area.
void BM_Blit512(benchmark::State& state) {
    const bool alpha = state.range(0) != 0;
    Bitmap source = Bitmap::createDibSection(512, 512, 32);
    std::vector<std::uint32_t> bits(512 * 512);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0x80000000u;
    source.setBits(bits);
    DeviceContext sourceDc(source);
    QImage canvas(512, 512, QImage::Format_RGB32);
    canvas.fill(qRgb(236, 236, 236));
    QPainter painter(&canvas);
    DeviceContext dc(painter);
    CDrawManager dm;
    for (auto _ : state) {
        if (alpha)
            dm.AlphaBlt(dc, 0, 0, 512, 512, sourceDc, 0, 0);
        else
            dc.BitBlt(0, 0, 512, 512, sourceDc, 0, 0);
    }
    state.SetLabel(alpha ? "AlphaBlt" : "BitBlt copy");
}
BENCHMARK(BM_Blit512)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Style 0 is the solid fill the others are set against.
void BM_FillBackground(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    QImage canvas(400, 300, QImage::Format_RGB32);
    QPainter painter(&canvas);
    DeviceContext dc(painter);
    CDrawManager dm;
    platform::seedRand15(1);
    for (auto _ : state)
        dm.FillBackground(dc, style, QRect(0, 0, 400, 300), makeColorRef(40, 90, 200), makeColorRef(240, 240, 250),
                          makeColorRef(200, 40, 60), 12, 10);
}
BENCHMARK(BM_FillBackground)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
