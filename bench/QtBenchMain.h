#pragma once

// The main of a benchmark of windows: offscreen, with the program's application object.

#include "BenchMain.h"
#include "CVeltraneApp.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int runOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    CVeltraneApp app;
    return runBenchmarks(argc, argv);
}
