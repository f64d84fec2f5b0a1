/*
 * Checks region shapes and region painting by turning them into rows of characters, so a failure
 * shows the picture that differs. Shapes are sampled point by point, while painting goes through a
 * device context onto a small image whose pixels are then read back.
 */
#include "platform/ui/DeviceContext.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The pixels of a region as rows of '#' and '.', over a w by h area.
std::string picture(const Region& r, int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            s += r.contains(QPoint(x, y)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(Region, ShapesLeaveOutTheirRightAndBottomEdges) {
    // The arguments are edges, not sizes: 1 to 4 gives a width of 3, and 1 to 3 a height of 2.
    EXPECT_EQ(Region::rect(1, 1, 4, 3).boundingRect(), QRect(1, 1, 3, 2));
    // The left edge 4 lies beyond the right edge 1, which gives an empty region and not a mirrored
    // one.
    EXPECT_TRUE(Region::rect(4, 1, 1, 3).isEmpty());
    EXPECT_EQ(picture(Region::roundRect(0, 0, 8, 6, 4, 4), 8, 6),
              ".######.\n"
              "########\n"
              "########\n"
              "########\n"
              "########\n"
              ".######.\n");
    EXPECT_EQ(Region::roundRect(0, 0, 8, 6, 0, 0).qregion(), Region::rect(0, 0, 8, 6).qregion());
    // A self-crossing outline: the doubly covered middle is outside by the odd-even rule.
    const Region star = Region::polygon({{0, 0}, {10, 0}, {10, 10}, {3, 10}, {3, 3}, {7, 3}, {7, 7}, {0, 7}, {0, 0}});
    EXPECT_TRUE(star.contains(QPoint(1, 1)));
    EXPECT_FALSE(star.contains(QPoint(5, 5)));
    EXPECT_TRUE(star.contains(QPoint(8, 8)));
    EXPECT_TRUE(Region::rect(0, 0, 2, 2).united(Region::rect(5, 0, 7, 2)).contains(QPoint(6, 1)));
}

TEST(Region, FillsAndFramesOnlyInsideTheRegion) {
    QImage image(12, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    const Region region = Region::rect(1, 1, 11, 9);
    {
        QPainter painter(&image);
        DeviceContext dc(painter);
        // The colour has red in its lowest byte, so 0x0000FF reads back as 0xFF0000 in the image.
        EXPECT_TRUE(FillRgn(dc, region, Brush::solid(0x0000FF)));
        // The frame is 3 pixels wide at the sides and 2 high at top and bottom. It covers columns
        // 1 to 3 and 8 to 10, and leaves red in columns 4 to 7 of rows 3 to 6.
        EXPECT_TRUE(FrameRgn(dc, region, Brush::solid(0x00FF00), 3, 2));
    }
    std::string rows;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The mask drops the alpha byte, so that the comparisons see the colour alone.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            rows += p == 0xFFFFFF ? '.' : p == 0x00FF00 ? 'g' : p == 0xFF0000 ? 'r' : '?';
        }
        rows += '\n';
    }
    EXPECT_EQ(rows, "............\n"
                    ".gggggggggg.\n"
                    ".gggggggggg.\n"
                    ".gggrrrrggg.\n"
                    ".gggrrrrggg.\n"
                    ".gggrrrrggg.\n"
                    ".gggrrrrggg.\n"
                    ".gggggggggg.\n"
                    ".gggggggggg.\n"
                    "............\n");
}

} // namespace
