// What the parameter list costs with thousands of rows: filling it as the parameter page does,
// and bringing the shown rows up to date after a refresh changed many values.

#include "BenchMain.h"
#include "CMyListCtrl.h"

#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 3000;
constexpr int kChanges = 200;

// Shows the list and waits until the platform lets it paint: until then repaint() draws nothing.
void showExposed(CMyListCtrl& list) {
    list.show();
    for (int i = 0; i < 100 && !(list.windowHandle() && list.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
}

void addColumns(CMyListCtrl& list) {
    list.InsertColumn(0, "No.", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "Code", LVCFMT_LEFT, 80);
    list.InsertColumn(2, "Name", LVCFMT_LEFT, 200);
    list.InsertColumn(3, "Value", LVCFMT_RIGHT, 120);
    list.InsertColumn(4, "Default", LVCFMT_RIGHT, 100);
    list.InsertColumn(5, "Unit", LVCFMT_LEFT, 60);
}

void fillRows(CMyListCtrl& list) {
    list.SetRedraw(false);
    for (int i = 0; i < kRows; ++i) {
        const int row = list.InsertItem(i, std::to_string(i + 1));
        char code[16];
        std::snprintf(code, sizeof code, "F%04d", i);
        list.SetItemText(row, 1, code);
        list.SetItemText(row, 2, "Parameter " + std::to_string(i));
        list.SetItemText(row, 3, "[---]");
        list.SetItemText(row, 4, std::to_string(i % 100));
        list.SetItemText(row, 5, "rpm");
    }
    list.SetRedraw(true);
}

// Fills 3000 rows of six columns into a shown list, painting it once at the end.
void BM_Fill3000Rows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CMyListCtrl list;
        list.resize(800, 600);
        addColumns(list);
        showExposed(list);
        state.ResumeTiming();
        fillRows(list);
        list.viewport()->repaint();
        state.PauseTiming();
        list.DeleteAllItems();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Fill3000Rows)->Unit(benchmark::kMillisecond);

// Changes 200 values spread over all 3000 rows (as a live refresh does), then repaints what
// the list shows.
void BM_RepaintAfter200Changes(benchmark::State& state) {
    CMyListCtrl list;
    list.resize(800, 600);
    addColumns(list);
    fillRows(list);
    showExposed(list);
    list.viewport()->repaint();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kChanges; ++i)
            list.SetItemText(i * (kRows / kChanges), 3, std::to_string(round * 1000 + i));
        list.viewport()->repaint();
    }
    state.counters["changes"] = kChanges;
}
BENCHMARK(BM_RepaintAfter200Changes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
