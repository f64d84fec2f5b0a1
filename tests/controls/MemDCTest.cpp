/*
 * Checks that drawing on a CMemDC stays off the target until the object is destroyed, then lands
 * where direct drawing would. The inner blocks matter: they end the buffer while its painter is
 * still active, and the target is examined after that.
 */
#include "ControlsFixture.h"

#include "CMemDC.h"
#include "platform/ui/DeviceContext.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

QImage blank() {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(MemDC, NothingReachesTheTargetBeforeTheEnd) {
    QImage target = blank();
    const QImage before = target;
    QPainter p(&target);
    {
        CMemDC dc(&p);
        dc.fillRect(QRect(10, 10, 20, 10), Qt::red);
        EXPECT_EQ(target, before);
    }
    p.end();
    EXPECT_EQ(pixelAt(target, 15, 15), makeColorRef(255, 0, 0));
    EXPECT_EQ(pixelAt(target, 5, 5), makeColorRef(255, 255, 255));
}

TEST(MemDC, ASurfaceOnItReadsBackWhatItDrew) {
    QImage target = blank();
    QPainter p(&target);
    p.translate(7, 3);
    const QRect area(0, 0, 30, 20);
    {
        // The area is in the painter's own coordinates, which are already shifted by (7, 3).
        CMemDC memory(&p, &area);
        DeviceContext dc(memory);
        ASSERT_TRUE(dc.canReadPixels());
        dc.FillSolidRect(2, 1, 3, 2, makeColorRef(255, 0, 0));
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(dc.readPixels(QRect(1, 1, 4, 1), px));
        // Reads x = 1 to 4 of row 1. The fill starts at x = 2, so one white pixel comes before
        // three red ones, each as 0x00RRGGBB.
        EXPECT_EQ(px, (std::vector<std::uint32_t>{0x00FFFFFF, 0x00FF0000, 0x00FF0000, 0x00FF0000}));
        ASSERT_TRUE(dc.writePixels(QRect(1, 1, 1, 1), {0x000000FF}));
    }
    p.end();
    // The shift is added on the way out: (2, 1) lands at (9, 4), and the written blue pixel (1, 1)
    // at (8, 4).
    EXPECT_EQ(pixelAt(target, 9, 4), makeColorRef(255, 0, 0));
    EXPECT_EQ(pixelAt(target, 8, 4), makeColorRef(0, 0, 255));
}

TEST(MemDC, APaintThatDrawsNothingLeavesTheBackgroundInTheClipBox) {
    QImage target = blank();
    QPainter p(&target);
    p.setBackground(QColor(10, 20, 30));
    p.setClipRect(QRect(5, 5, 20, 10));
    { CMemDC dc(&p); }
    p.end();
    // The buffer's background fills exactly the clip box, and the pixels around it stay white.
    EXPECT_EQ(boundsOfColour(target, makeColorRef(10, 20, 30)), QRect(5, 5, 20, 10));
}

TEST(MemDC, AMovedOriginLandsWhereDirectDrawingWould) {
    const auto draw = [](QPainter& p) {
        p.fillRect(QRect(2, 3, 10, 6), Qt::blue);
        p.setPen(Qt::black);
        p.drawLine(0, 0, 15, 9);
    };
    const auto setUp = [](QPainter& p) {
        // Matches the blank image, because the buffer brings its background along and the two
        // pictures must be equal.
        p.setBackground(Qt::white);
        // Window and viewport have the same size, so this only shifts. With the translation below,
        // the corner (2, 3) of the fill lands at (12, 10).
        p.setViewport(7, 5, 60, 40); // the origin moved to (7, 5)
        p.setWindow(0, 0, 60, 40);
        p.translate(3, 2);
    };
    QImage direct = blank();
    {
        QPainter p(&direct);
        setUp(p);
        draw(p);
    }
    QImage buffered = blank();
    {
        QPainter p(&buffered);
        setUp(p);
        // Declared after p, so it is destroyed first and can still paint through p.
        CMemDC dc(&p, nullptr);
        draw(dc);
    }
    EXPECT_EQ(buffered, direct);
}

} // namespace
