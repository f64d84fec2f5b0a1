// A worker appends points by name while the window's thread paints and adds and removes curves:
// the sanitizer builds check that nothing races and nothing is used after it was freed.

#include "CKVGGraph.h"

#include "platform/ui/DeviceContext.h"

#include <QPainter>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(KVGGraphThreads, AWorkerAddsPointsByNameWhileCurvesComeAndGo) {
    CKVGGraph g;
    g.resize(400, 300);
    g.OnSize(400, 300);
    g.SetReadout(true);
    g.AddCurve("steady", "Hz", "dB", 0x00FF00, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f);
    std::atomic<bool> stop{false};
    std::atomic<long> added{0}, refused{0};
    std::thread worker([&] {
        for (int i = 0; !stop.load(); ++i) {
            const float x = 1.0f + static_cast<float>(i % 10000);
            added += g.AddPoint("steady", x, static_cast<float>(i % 10), i % 7 == 0);
            // The passing curve is there or not; either way the call is safe.
            refused += g.AddPoint("passing", x, 1.0f, 0) == 0 ? 1 : 0;
        }
    });
    QImage image(400, 300, QImage::Format_RGB32);
    for (int round = 0; round < 200; ++round) {
        g.AddCurve("passing", "Hz", "V", 0xFF00FF, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f);
        {
            QPainter painter(&image);
            platform::ui::DeviceContext dc(painter);
            g.OnMouseMove(QPoint(50 + round, 150));
            g.Paint(dc);
        }
        if (round % 2) {
            g.RemoveCurve("passing");
        } else {
            g.RemoveAllCurves();
            g.AddCurve("steady", "Hz", "dB", 0x00FF00, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f);
        }
    }
    stop = true;
    worker.join();
    EXPECT_GT(added.load(), 0);
    EXPECT_GT(refused.load(), 0);
}

} // namespace
