/*
 * Tests what CDrawManager paints by drawing onto small in-memory images and comparing single
 * pixels. A Canvas bundles image, painter and device context, and bitmapOf builds source bitmaps
 * from literal pixels. The cases run from gradients and textures through bitmaps, icons and strips
 * to shadows, tiling, blending and lines. Integer division shapes many expected values, so they
 * are exact and not rounded.
 */
#include "CDrawManager.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A destination picture that can be read back, one colour to start with.
struct Canvas {
    // The painter keeps the address of image and dc refers to the painter, so a Canvas must stay
    // where it was built. Members are destroyed in reverse order: dc, painter, image. Reordering
    // them would leave a painter on a dead image.
    Canvas(int w, int h, QRgb fill = qRgb(255, 255, 255)) : image(w, h, QImage::Format_RGB32) {
        image.fill(fill);
        painter = std::make_unique<QPainter>(&image);
        dc = std::make_unique<DeviceContext>(*painter);
    }
    int red(int x, int y) const { return qRed(image.pixel(x, y)); }
    QRgb at(int x, int y) const { return image.pixel(x, y); }
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<DeviceContext> dc;
};

// A 32-bit bitmap from rows of pixels 0xAARRGGBB, top row first.
Bitmap bitmapOf(int w, int h, const std::vector<std::uint32_t>& topDown) {
    // topDown needs at least w * h entries; the pixel at (x, y) is entry y * w + x.
    Bitmap b = Bitmap::createDibSection(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, topDown[static_cast<size_t>(y * w + x)]);
    return b;
}

TEST(DrawManagerFill, BlackToRedIn64BandsAndEmptyEvenBandsOver32Pixels) {
    CDrawManager dm;
    Canvas wide(64, 2);
    dm.FillGradient(*wide.dc, QRect(0, 0, 64, 2), 0, makeColorRef(255, 0, 0), true);
    // 64 bands on 64 pixels give one pixel each, and band i has red 255 * i / 64. The last band is
    // 255 * 63 / 64 = 251, so a plain gradient never quite reaches the end colour.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(wide.red(i, 1), 255 * i / 64) << i;
    EXPECT_EQ(wide.red(1, 0), 3);
    EXPECT_EQ(wide.red(2, 0), 7);
    EXPECT_EQ(wide.red(63, 0), 251);

    Canvas narrow(32, 1);
    dm.FillGradient(*narrow.dc, QRect(0, 0, 32, 1), 0, makeColorRef(255, 0, 0), true);
    // Two bands fall on each pixel: pixel 0 shows band 1 with red 3, and pixel 31 shows band 63
    // with red 251.
    for (int x = 0; x < 32; ++x)
        ASSERT_EQ(narrow.red(x, 0), 255 * (2 * x + 1) / 64) << "only odd bands show, pixel " << x;

    Canvas tall(1, 64);
    dm.FillGradient(*tall.dc, QRect(0, 0, 1, 64), 0, makeColorRef(255, 0, 0), false);
    EXPECT_EQ(tall.red(0, 63), 251);
}

TEST(DrawManagerFill, CentredGradientGivesTheOddPixelToTheRightHalf) {
    CDrawManager dm;
    Canvas c(129, 1);
    // 129 pixels split into 64 on the left and 65 on the right. The right half runs backwards from
    // the end colour, so pixel 64 has the full 255 and pixel 128 is down at 255 / 64 = 3.
    dm.FillBackground(*c.dc, CDrawManager::FillHCGradient, QRect(0, 0, 129, 1), 0, 0, makeColorRef(255, 0, 0));
    EXPECT_EQ(c.red(0, 0), 0);
    EXPECT_EQ(c.red(63, 0), 251) << "left half: 64 pixels toward the end colour";
    EXPECT_EQ(c.red(64, 0), 255) << "right half starts at the end colour";
    EXPECT_EQ(c.red(128, 0), 3);
}

TEST(DrawManagerFill, TexturePaletteRunsThroughTheMiddleColourToTheColour) {
    CDrawManager dm;
    const COLORREF colour = makeColorRef(200, 0, 100), middle = makeColorRef(0, 128, 40), end = makeColorRef(9, 9, 9);
    dm.MakeTexture(QRect(0, 0, 8, 4), CDrawManager::FillNoise, 0, 0, colour, middle, end);
    const DibQuad* palette = dm.Texture().GetPalette();
    ASSERT_NE(palette, nullptr);
    // Entry 128 is one step of 128 away from the middle colour: red 200 / 128 = 1, green 127, blue
    // (100 + 5080) / 128 = 40. Entry 255 is the full colour and entry 0 the end colour.
    EXPECT_EQ(palette[128].red, (200 + 127 * 0) / 128);
    EXPECT_EQ(palette[128].green, 127 * 128 / 128);
    EXPECT_EQ(palette[128].blue, (100 + 127 * 40) / 128);
    EXPECT_EQ(palette[255].red, 200);
    EXPECT_EQ(palette[255].blue, 100);
    EXPECT_EQ(palette[0].green, 9);

    // Noise at granularity 0 is the middle entry nearly everywhere.
    Canvas c(40, 30, qRgb(1, 2, 3));
    // Copied before FillBackground runs, since palette points into the manager's own texture,
    // which that call may rebuild.
    const QRgb mid = qRgb(palette[128].red, palette[128].green, palette[128].blue);
    dm.FillBackground(*c.dc, CDrawManager::FillNoise, QRect(5, 5, 30, 20), colour, middle, end, 0, 0);
    int same = 0;
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x)
            same += c.at(x, y) == mid;
    // The area has 30 * 20 = 600 pixels, so at most 9 may differ from the middle entry.
    EXPECT_GT(same, 590);
    // This point and the next touch the area diagonally at its two corners and must keep the
    // canvas colour.
    EXPECT_EQ(c.at(4, 4), qRgb(1, 2, 3));
    EXPECT_EQ(c.at(35, 25), qRgb(1, 2, 3));
}

// A hard bump needs two rows: a one-row texture keeps its zeroed indices, the end colour.
TEST(DrawManagerFill, AOneRowHardBumpShowsTheEndColour) {
    CDrawManager dm;
    Canvas c(20, 3, qRgb(1, 2, 3));
    dm.FillBackground(*c.dc, CDrawManager::FillHardBump, QRect(0, 1, 20, 1), makeColorRef(200, 0, 0),
                      makeColorRef(0, 200, 0), makeColorRef(0, 0, 200), 8, 0);
    for (int x = 0; x < 20; ++x)
        ASSERT_EQ(c.at(x, 1), qRgb(0, 0, 200)) << x;
    EXPECT_EQ(c.at(0, 0), qRgb(1, 2, 3));
}

TEST(DrawManagerImage, APixelWithATopByteIsBlendedNeverMadeTransparent) {
    CDrawManager dm;
    Canvas c(2, 1);
    // Both pixels carry the transparent colour's channels; the first also a top byte.
    const Bitmap b = bitmapOf(2, 1, {0x80FF0000, 0x00FF0000});
    dm.DrawBitmap(*c.dc, 0, 0, 2, 1, &b, true, makeColorRef(255, 0, 0));
    // The top byte 0x80 is an alpha of 128 of 255. Over white, green and blue keep 255 * 127 / 255
    // = 127, while red stays 255.
    EXPECT_EQ(c.at(0, 0), qRgb(255, 127, 127)) << "half way to red";
    EXPECT_EQ(c.at(1, 0), qRgb(255, 255, 255)) << "no top byte: nothing of it on the alpha path";
}

TEST(DrawManagerImage, TheTransparentColourLeavesTheDestinationAndEffectsApply) {
    CDrawManager dm;
    Canvas c(4, 1, qRgb(10, 20, 30));
    // No pixel has a top byte here, so the transparent colour is honoured, unlike in the test
    // above.
    const Bitmap b = bitmapOf(2, 1, {0x00FF00FF, 0x00FF0000});
    dm.DrawBitmap(*c.dc, 0, 0, 4, 1, &b, true, makeColorRef(255, 0, 255), CDrawManager::EffectGray | CDrawManager::EffectDarken);
    EXPECT_EQ(c.at(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(c.at(1, 0), qRgb(10, 20, 30)) << "stretched to twice its width";
    // Red turns to gray 76, and darkening to 75 percent gives 57.
    EXPECT_EQ(c.at(2, 0), qRgb(57, 57, 57));
    EXPECT_EQ(c.at(3, 0), qRgb(57, 57, 57));
    EXPECT_EQ(c.dc->GetTextColor(), 0u);
}

TEST(DrawManagerImage, AnIconKeepsItsBackgroundAndTakesOneColour) {
    CDrawManager dm;
    Bitmap mask = Bitmap::createDibSection(4, 4, 1);
    mask.setPixel(0, 0, 1); // background, black in the colour bitmap
    std::vector<std::uint32_t> colour(16, 0x00FF0000);
    // Where the mask is set, the colour bitmap must be black for the background to come through
    // unchanged.
    colour[0] = 0;
    const Icon icon = Icon::fromBitmaps(bitmapOf(4, 4, colour), mask);
    Canvas c(8, 4, qRgb(0, 0, 255));
    dm.DrawIcon(*c.dc, 0, 0, 4, 4, &icon);
    EXPECT_EQ(c.at(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(c.at(1, 0), qRgb(255, 0, 0));
    // The one colour replaces the icon's own pixels but not its background, so (4, 0) stays blue.
    dm.DrawIcon(*c.dc, 4, 0, 4, 4, &icon, CDrawManager::EffectOneColor, false, 0, 0, 0, 0, makeColorRef(0, 255, 0));
    EXPECT_EQ(c.at(4, 0), qRgb(0, 0, 255));
    EXPECT_EQ(c.at(7, 3), qRgb(0, 255, 0));
    EXPECT_EQ(c.dc->GetTextColor(), 0u);
    Canvas big(8, 8, qRgb(0, 0, 255));
    // A colour other than the default, so that a call which forgot to restore it would be noticed.
    big.dc->SetTextColor(makeColorRef(1, 2, 3));
    dm.DrawIcon(*big.dc, 0, 0, 8, 8, &icon);
    EXPECT_EQ(big.dc->GetTextColor(), makeColorRef(1, 2, 3)) << "the text colour comes back";
    // Drawn at twice its size, the single background pixel covers columns and rows 0 and 1, and
    // the red begins at 2.
    EXPECT_EQ(big.at(1, 1), qRgb(0, 0, 255)) << "stretched: the background is two pixels wide";
    EXPECT_EQ(big.at(2, 2), qRgb(255, 0, 0));
}

TEST(DrawManagerImage, AStripCellBeyondTheStripDrawsNothing) {
    CDrawManager dm;
    std::vector<std::uint32_t> pixels(80 * 16);
    // Five cells 16 pixels wide, each in its own red: cell 0 has 0x10 and cell 4 has 0x50, so the
    // pixel drawn tells which cell was taken.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x)
            pixels[y * 80 + x] = 0x00100000u * static_cast<unsigned>(x / 16 + 1);
    const Bitmap strip = bitmapOf(80, 16, pixels);
    Canvas c(16, 16);
    // 80 / 16 = 5 cells, so the valid indices are 0 to 4 and 5 is the first one past the end.
    dm.DrawImageListCell(*c.dc, 0, 0, 16, 16, &strip, 5, 16, 16, false, 0);
    EXPECT_EQ(c.at(8, 8), qRgb(255, 255, 255));
    for (int bad : {-1, 5}) {
        dm.DrawImageListCell(*c.dc, 0, 0, 16, 16, &strip, bad, 16, 16, false, 0);
        // A cell of no width, and below it a cell 17 high in a strip of 16, are refused even
        // though index 0 is valid.
        dm.DrawImageListCell(*c.dc, 0, 0, 16, 16, &strip, 0, 0, 16, false, 0);
        dm.DrawImageListCell(*c.dc, 0, 0, 16, 16, &strip, 0, 16, 17, false, 0);
    }
    EXPECT_EQ(c.at(8, 8), qRgb(255, 255, 255));
    dm.DrawImageListCell(*c.dc, 0, 0, 16, 16, &strip, 4, 16, 16, false, 0);
    EXPECT_EQ(c.at(8, 8), qRgb(0x50, 0, 0));
}

TEST(DrawManagerShadow, SoftShadowRoundsEvenBlurUpAndLeavesWhiteAlone) {
    CDrawManager dm;
    // In the mask black means full shadow and white means none.
    std::vector<std::uint32_t> black(20 * 20, 0);
    const Bitmap mask = bitmapOf(20, 20, black);
    // Draws the same shadow on a fresh gray canvas, so two results differ only by the blur size
    // and can be compared as whole images.
    const auto shadowed = [&](int bx) {
        Canvas c(30, 30, qRgb(200, 200, 200));
        dm.DrawShadow(*c.dc, 5, 5, 20, 20, mask, true, bx, bx);
        return c.image;
    };
    const QImage four = shadowed(4), five = shadowed(5);
    EXPECT_EQ(four, five);
    EXPECT_EQ(five.pixel(15, 15), qRgb(0, 0, 0)) << "the middle is fully dark";
    EXPECT_EQ(five.pixel(4, 4), qRgb(200, 200, 200)) << "outside the area";
    EXPECT_GT(qRed(five.pixel(5, 5)), qRed(five.pixel(6, 6))) << "the white margin lightens the edge";
    // Still inside the area but near its edge, this pixel must lie strictly between full shadow
    // and the untouched 200.
    EXPECT_GT(qRed(five.pixel(7, 15)), 0);
    EXPECT_LT(qRed(five.pixel(7, 15)), 200);
}

TEST(DrawManagerShadow, ABitmapsSoftShadowFallsBesideIt) {
    CDrawManager dm;
    Canvas c(30, 30);
    std::vector<std::uint32_t> pixels(10 * 10, 0x000000FF);
    const Bitmap b = bitmapOf(10, 10, pixels);
    dm.DrawBitmap(*c.dc, 5, 5, 10, 10, &b, false, 0, CDrawManager::EffectSoftShadow, true, 4, 4, 3, 3, 0);
    EXPECT_EQ(c.at(8, 8), qRgb(0, 0, 255)) << "the image stays in place";
    // The image covers 5 to 14 in both directions, so (17, 17) can only have been darkened by the
    // shadow.
    EXPECT_LT(qRed(c.at(17, 17)), 255) << "shadow below and right";
    EXPECT_EQ(c.at(3, 3), qRgb(255, 255, 255));
}

TEST(DrawManagerBlit, TilesClipAtTheAreaAndATileUnderOnePixelDrawsNothing) {
    CDrawManager dm;
    Bitmap tile = bitmapOf(3, 2, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00000000, 0x00FFFFFF, 0x00808080});
    DeviceContext source(tile);
    Canvas c(10, 8, qRgb(1, 1, 1));
    // A width of 0 and, in the next call, a height of -1 must leave the canvas untouched.
    dm.TileBlt(*c.dc, 1, 1, 7, 5, source, 0, 0, 0, 2);
    dm.TileBlt(*c.dc, 1, 1, 7, 5, source, 0, 0, 3, -1);
    EXPECT_EQ(c.at(1, 1), qRgb(1, 1, 1));
    dm.TileBlt(*c.dc, 1, 1, 7, 5, source, 0, 0, 3, 2);
    // Tiles of 3 x 2 from (1, 1) start at columns 1, 4 and 7 and at rows 1, 3 and 5. The area ends
    // before x = 8 and y = 6, which leaves one pixel of the last column and one of the last row.
    EXPECT_EQ(c.at(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(c.at(4, 3), qRgb(255, 0, 0)) << "second column, second row";
    EXPECT_EQ(c.at(7, 5), qRgb(255, 0, 0)) << "last column, clipped to one pixel";
    EXPECT_EQ(c.at(8, 5), qRgb(1, 1, 1));
    EXPECT_EQ(c.at(2, 4), qRgb(255, 255, 255));
    EXPECT_EQ(c.at(2, 5), qRgb(0, 255, 0)) << "last row of tiles, clipped to one pixel";
    EXPECT_EQ(c.at(2, 6), qRgb(1, 1, 1));
}

TEST(DrawManagerBlit, BlendHalfWayAndFullCopy) {
    CDrawManager dm;
    Bitmap red = bitmapOf(2, 1, {0x00FF0000, 0x00FF0000});
    DeviceContext source(red);
    Canvas c(2, 1, qRgb(0, 0, 255));
    EXPECT_NE(dm.BlendBlt(*c.dc, 0, 0, 1, 1, source, 0, 0, 50), 0);
    // A percentage above 100 acts as 100, a plain copy; at 50 each channel is cut down to 127.
    EXPECT_NE(dm.BlendBlt(*c.dc, 1, 0, 1, 1, source, 0, 0, 150), 0);
    EXPECT_EQ(c.at(0, 0), qRgb(127, 0, 127));
    EXPECT_EQ(c.at(1, 0), qRgb(255, 0, 0));
}

TEST(DrawManagerLines, DoubleLinesAndTwoColourFramesKeepTheSelectedPen) {
    CDrawManager dm;
    Canvas c(20, 20);
    // Kept to show at the end that none of the drawing calls leaves its own pen selected.
    const Pen before = c.dc->currentPen();
    dm.DrawLine(*c.dc, 2, 2, 12, 2, makeColorRef(255, 0, 0), CDrawManager::LineDouble, 1);
    EXPECT_EQ(c.at(5, 2), qRgb(255, 0, 0));
    EXPECT_EQ(c.at(5, 4), qRgb(255, 0, 0)) << "second line two widths lower";
    EXPECT_EQ(c.at(5, 3), qRgb(255, 255, 255));
    // Neither a line of style none nor a solid line of width 0 may mark row 8.
    dm.DrawLine(*c.dc, 2, 8, 12, 8, 0, CDrawManager::LineNone, 1);
    dm.DrawLine(*c.dc, 2, 8, 12, 8, 0, CDrawManager::LineSolid, 0);
    EXPECT_EQ(c.at(5, 8), qRgb(255, 255, 255));

    dm.DrawFrame(*c.dc, QRect(6, 6, 10, 10), makeColorRef(0, 255, 0), makeColorRef(0, 0, 255), CDrawManager::LineSolid, 1);
    EXPECT_EQ(c.at(6, 10), qRgb(0, 255, 0)) << "left";
    EXPECT_EQ(c.at(10, 6), qRgb(0, 255, 0)) << "top";
    // The right and bottom sides are drawn at 6 + 10 = 16, one past QRect::right() and bottom().
    EXPECT_EQ(c.at(16, 10), qRgb(0, 0, 255)) << "right";
    EXPECT_EQ(c.at(10, 16), qRgb(0, 0, 255)) << "bottom";
    EXPECT_EQ(c.dc->currentPen(), before);
}

TEST(DrawManagerSizes, BitmapAndIconSizes) {
    EXPECT_EQ(CDrawManager::GetBitmapSize(nullptr), QSize(0, 0));
    const Bitmap b = Bitmap::createDibSection(7, 3);
    EXPECT_EQ(CDrawManager::GetBitmapSize(&b), QSize(7, 3));
    EXPECT_EQ(CDrawManager::GetIconSize(nullptr), QSize(0, 0));
    const Icon icon = Icon::fromBitmaps(Bitmap::createDibSection(9, 6), Bitmap());
    // An icon made 9 wide is reported as 8 wide, while its height of 6 is unchanged; code that
    // lays out by this size must expect the difference.
    EXPECT_EQ(CDrawManager::GetIconSize(&icon), QSize(8, 6));
    const Icon big = CDrawManager::StretchIcon(icon, 32, 20);
    EXPECT_EQ(big.size(), QSize(32, 20));
    EXPECT_TRUE(CDrawManager::StretchIcon(Icon(), 4, 4).isNull());
}

} // namespace
