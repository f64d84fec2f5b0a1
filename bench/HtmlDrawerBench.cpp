// The HTML text drawer: one measuring pass and one drawing pass of (a) a 2 KB tip with about 50
// tags, (b) 20 KB with a tag on every word, (c) CJK text under a 300-pixel maximum width, 5 KB and
// 10 KB, (d) a 20 × 20 table with spans, nested three deep, and (e) tables nested 1000 to 8000
// deep. Layout alone runs on the fixed-advance surface of the tests; rendering runs on a device
// context over a picture. The floor is the same text without markup drawn with one TextOut per
// line, as the drawer broke it.
//
//   build-release/bench/htmldrawer_bench --benchmark_counters_tabular=true

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"
#include "QtBenchMain.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <map>

using namespace platform::ui;

namespace {

std::string tip2k() {
    std::string s;
    const char* pieces[] = {"<b>Gain</b> ", "<i>speed loop</i> ", "<font color=#0060c0>F0102</font> ",
                            "<a href=\"https://example.com\">manual</a> ", "<u>note</u> "};
    for (int i = 0; s.size() < 2048; ++i)
        s += std::string(pieces[i % 5]) + "raise it slowly while watching the following error " +
             (i % 10 == 9 ? "<br>" : "");
    return s;
}

std::string taggedWords20k() {
    std::string s;
    for (int i = 0; s.size() < 20 * 1024; ++i)
        s += i % 2 ? "<b>word</b> " : "<i>text</i> ";
    return s;
}

std::string cjk(std::size_t bytes) {
    const std::string sentence = "伺服驱动器的参数已经保存，请重新上电后再读取。";
    std::string s;
    while (s.size() < bytes)
        s += sentence;
    return s;
}

std::string cells(int depth) {
    std::string s = "<table border=1 cellpadding=1>";
    for (int r = 0; r < 20; ++r) {
        s += "<tr>";
        for (int c = 0; c < 20; ++c) {
            if (r % 5 == 0 && c % 4 == 0) {
                s += "<td colspan=2>span</td>";
                ++c;
            } else if (depth > 1 && r == 10 && c == 10) {
                s += "<td>" + cells(depth - 1) + "</td>";
            } else {
                s += "<td>" + std::to_string(r * 20 + c) + "</td>";
            }
        }
        s += "</tr>";
    }
    return s + "</table>";
}

struct Case {
    const char* name;
    std::string markup;
    int maxWidth;
};

const Case& caseOf(int index) {
    static const std::vector<Case> cases = {
        {"tip 2 KB", tip2k(), 400},  {"tagged words 20 KB", taggedWords20k(), 600}, {"CJK 5 KB", cjk(5 * 1024), 300},
        {"CJK 10 KB", cjk(10 * 1024), 300}, {"table 20x20 nested 3", cells(3), 0},
    };
    return cases[static_cast<std::size_t>(index)];
}

void BM_Layout(benchmark::State& state) {
    const Case& c = caseOf(static_cast<int>(state.range(0)));
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(c.maxWidth);
    HtmlRecordingCanvas canvas;
    canvas.record = false;
    for (auto _ : state) {
        QSize size;
        drawer.MeasureMarkup(canvas, c.markup, size);
        drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size));
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_Layout)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Render(benchmark::State& state) {
    const Case& c = caseOf(static_cast<int>(state.range(0)));
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(c.maxWidth);
    QImage image(2000, 4000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DeviceContext dc(painter);
    for (auto _ : state) {
        QSize size;
        drawer.MeasureMarkup(dc, c.markup, size);
        drawer.DrawPrepared(dc, QRect(QPoint(0, 0), size));
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_Render)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The floor: the drawn text of each line, without markup, one TextOut per line.
void BM_Floor(benchmark::State& state) {
    const Case& c = caseOf(static_cast<int>(state.range(0)));
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(c.maxWidth);
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, c.markup, size);
    drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size));
    std::map<std::pair<int, int>, QString> lines; // (y, x of the line's first piece) -> text
    std::map<int, int> firstX;
    for (const auto& t : canvas.of("text")) {
        const int x = firstX.try_emplace(t.y, t.x).first->second;
        lines[{t.y, x}] += QString::fromStdString(t.text);
    }
    QImage image(2000, 4000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DeviceContext dc(painter);
    LogFont lf;
    lf.height = 13;
    lf.face = QStringLiteral("Verdana");
    dc.SelectObject(Font(lf));
    dc.SetBkMode(TRANSPARENT);
    for (auto _ : state)
        for (const auto& [at, text] : lines)
            dc.TextOut(at.second, at.first, text);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetLabel(c.name);
}
BENCHMARK(BM_Floor)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Tables nested depth levels deep without closing tags ("<table><tr><td>" a level, 15 bytes),
// one measuring and one drawing pass on the fixed-advance surface: the time should follow the
// markup's length.
void BM_NestedTables(benchmark::State& state) {
    std::string markup;
    for (int i = 0; i < state.range(0); ++i)
        markup += "<table><tr><td>";
    markup += "x";
    CHtmlDrawer drawer;
    HtmlRecordingCanvas canvas;
    canvas.record = false;
    for (auto _ : state) {
        QSize size;
        drawer.MeasureMarkup(canvas, markup, size);
        drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size));
    }
    state.counters["bytes"] = static_cast<double>(markup.size());
}
BENCHMARK(BM_NestedTables)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
