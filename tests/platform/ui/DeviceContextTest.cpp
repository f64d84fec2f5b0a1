/*
 * Checks the drawing layer pixel by pixel: a DeviceContext is opened on a bitmap or on a QPainter,
 * draws, and the result is read back and compared. Many tests draw on a Canvas, whose grey ground
 * shows which pixels were touched. Where pens, brushes or fonts are selected through guards, these
 * are declared after the context, so they put the old objects back while it still exists. Other
 * tests cover pixel blocks, fonts and text, origins, system colours and icons.
 */
#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

constexpr COLORREF kGrey = makeColorRef(128, 128, 128);
constexpr COLORREF kRed = makeColorRef(255, 0, 0);
constexpr COLORREF kBlue = makeColorRef(0, 0, 255);
constexpr COLORREF kWhite = makeColorRef(255, 255, 255);

// A 32-bit section filled grey, with a surface on it.
struct Canvas {
    explicit Canvas(int w = 40, int h = 20) : bitmap(Bitmap::createDibSection(w, h)) {
        DeviceContext dc(bitmap);
        dc.FillSolidRect(0, 0, w, h, kGrey);
    }
    COLORREF at(int x, int y) {
        DeviceContext dc(bitmap);
        return dc.GetPixel(x, y);
    }
    // The pixels of a row that are not grey, as a string of '#' and '.'.
    std::string row(int y) {
        // Something drawn in the grey of the ground would count as untouched, so tests that use
        // this draw in other colours.
        std::string s;
        for (int x = 0; x < bitmap.width(); ++x)
            s += at(x, y) == kGrey ? '.' : '#';
        return s;
    }
    Bitmap bitmap;
};

TEST(DeviceContext, ShapesAndFillsLeaveOutTheirRightAndBottomEdge) {
    Canvas c;
    {
        DeviceContext dc(c.bitmap);
        SelectPen pen(dc, Pen{PS_SOLID, 1, 0});
        SelectBrush brush(dc, Brush::solid(kWhite));
        // Covers x 2..7 and y 2..5: the pen runs along the border of that area, the white brush
        // fills what is inside, and column 8 and row 6 stay grey.
        dc.Rectangle(2, 2, 8, 6);
        dc.FillRect(QRect(10, 2, 4, 3), Brush::solid(kRed)); // x 10..13, y 2..4
    }
    EXPECT_EQ(c.at(2, 2), 0u);
    EXPECT_EQ(c.at(7, 5), 0u);
    EXPECT_EQ(c.at(4, 3), kWhite);
    EXPECT_EQ(c.at(8, 3), kGrey);
    EXPECT_EQ(c.at(4, 6), kGrey);
    EXPECT_EQ(c.at(13, 4), kRed);
    EXPECT_EQ(c.at(14, 4), kGrey);
    EXPECT_EQ(c.at(13, 5), kGrey);
}

TEST(DeviceContext, LineToLeavesOutItsEndPixel) {
    Canvas c;
    {
        DeviceContext dc(c.bitmap);
        dc.MoveTo(1, 1);
        dc.LineTo(6, 1);
        dc.MoveTo(1, 3);
        dc.LineTo(5, 7);
        // The position moves to the full end point although that pixel is not painted; a next line
        // from here paints it, so joined lines draw no pixel twice.
        EXPECT_EQ(dc.GetCurrentPosition(), QPoint(5, 7));
    }
    EXPECT_EQ(c.row(1).substr(0, 7), ".#####.");
    EXPECT_EQ(c.at(1, 3), 0u);
    EXPECT_EQ(c.at(4, 6), 0u);
    EXPECT_EQ(c.at(5, 7), kGrey);
}

TEST(DeviceContext, PenStylesDrawTheirPatterns) {
    struct Case {
        int style;
        int width;
        const char* start; // the first 24 pixels of a horizontal line from x = 0
    };
    // The patterns repeat after 24 pixels or a divisor of 24, so the compared stretch holds a
    // whole period: a dash is 18 on and 6 off, a dot 3 and 3, dash-dot 9, 6, 3 and 6.
    const Case cases[] = {
        {PS_SOLID, 1, "########################"},
        {PS_DASH, 1, "##################......"},
        {PS_DOT, 1, "###...###...###...###..."},
        {PS_DASHDOT, 1, "#########......###......"},
        {PS_DASHDOTDOT, 1, "#########...###...###..."},
        {PS_NULL, 1, "........................"},
        {PS_DOT, 3, "########################"}, // styled and wide: solid
    };
    for (const Case& k : cases) {
        Canvas c(40, 10);
        {
            DeviceContext dc(c.bitmap);
            // A new context is opaque and would paint the gaps in the background colour, and row()
            // would then report them as drawn.
            dc.SetBkMode(TRANSPARENT);
            SelectPen pen(dc, Pen{k.style, k.width, 0});
            dc.MoveTo(0, 4);
            dc.LineTo(40, 4);
        }
        EXPECT_EQ(c.row(4).substr(0, 24), k.start) << "style " << k.style << " width " << k.width;
    }
}

TEST(DeviceContext, OpaqueModeFillsTheGapsOfStyledLines) {
    Canvas c;
    {
        DeviceContext dc(c.bitmap);
        dc.SetBkColor(kBlue);
        SelectPen pen(dc, Pen{PS_DOT, 1, kRed});
        dc.MoveTo(0, 4);
        // Twelve pixels are two periods of the dotted pen: 0..2 red, 3..5 blue, then the same
        // again; 12 is the end point and stays grey.
        dc.LineTo(12, 4);
    }
    EXPECT_EQ(c.at(0, 4), kRed);
    EXPECT_EQ(c.at(3, 4), kBlue);
    EXPECT_EQ(c.at(12, 4), kGrey);
}

TEST(DeviceContext, AndThenPaintPutsAMaskedImageOverTheBackground) {
    // Mask: white keeps the background, black clears it; the image is black where the mask is
    // white.
    Bitmap dst = Bitmap::createDibSection(2, 1);
    Bitmap mask = Bitmap::createDibSection(2, 1);
    Bitmap image = Bitmap::createDibSection(2, 1);
    dst.setBits({0x00336699, 0x00336699});
    mask.setBits({0x00FFFFFF, 0x00000000});
    image.setBits({0x00000000, 0x00CC0011});
    DeviceContext d(dst), m(mask), i(image);
    // The order matters. For the right pixel the mask first clears 336699 to 0 and the image then
    // puts CC0011 in; the other way round the mask would wipe out the image. The left pixel passes
    // the white mask unchanged and is combined with 0.
    ASSERT_TRUE(d.BitBlt(0, 0, 2, 1, m, 0, 0, SRCAND));
    ASSERT_TRUE(d.BitBlt(0, 0, 2, 1, i, 0, 0, SRCPAINT));
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(d.readPixels(QRect(0, 0, 2, 1), px));
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0x00336699, 0x00CC0011}));
}

TEST(DeviceContext, PixelBlocksAreBottomRowFirstAndKeepTheTopByte) {
    Bitmap b = Bitmap::createDibSection(2, 2);
    DeviceContext dc(b);
    // The first two words go to row y = 1 and the last two to y = 0, so the pixel at (0, 0) is the
    // third word.
    ASSERT_TRUE(dc.writePixels(QRect(0, 0, 2, 2), {0x80000001, 0x00000002, 0x00000003, 0x00000004}));
    EXPECT_EQ(b.pixel(0, 1), 0x80000001u); // first in the block: bottom row
    EXPECT_EQ(b.pixel(0, 0), 0x00000003u);
    // Drawing leaves the top byte zero.
    dc.FillSolidRect(0, 0, 1, 1, kRed);
    // Pixel words hold red in bits 16 to 23, so the red fill reads as FF0000, and the fill has
    // replaced the whole word, top byte included.
    EXPECT_EQ(b.pixel(0, 0), 0x00FF0000u);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(dc.readPixels(QRect(0, 0, 2, 2), px));
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0x80000001, 0x00000002, 0x00FF0000, 0x00000004}));
    // Parts outside the device read as 0 and are not written.
    ASSERT_TRUE(dc.readPixels(QRect(-1, 1, 3, 1), px));
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0, 0x80000001, 0x00000002}));
    // The block covers x 1..2 and y -1..0, bottom row first, so only 0x11 falls on the bitmap, at
    // (1, 0). The other three words are dropped and the call still succeeds.
    ASSERT_TRUE(dc.writePixels(QRect(1, -1, 2, 2), {0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(b.pixel(1, 0), 0x11u);
    EXPECT_EQ(b.pixel(0, 0), 0x00FF0000u);
}

TEST(DeviceContext, FloodFillStopsAtTheBorderColour) {
    Canvas c(20, 20);
    {
        DeviceContext dc(c.bitmap);
        SelectPen pen(dc, Pen{PS_SOLID, 1, kRed});
        // The rectangle must be an outline only, so that the flood fill and not the rectangle
        // colours its inside.
        SelectBrush hollow(dc, Brush::hollow());
        dc.Rectangle(2, 2, 12, 12);
        SelectBrush fill(dc, Brush::solid(kBlue));
        // The fill spreads over whatever is not the border colour, here from (6, 6) to the red
        // outline at 2 and 11. A start on the border itself has nothing to fill and reports
        // failure.
        EXPECT_TRUE(dc.FloodFill(6, 6, kRed));
        EXPECT_FALSE(dc.FloodFill(2, 2, kRed)); // on the border
    }
    EXPECT_EQ(c.at(3, 3), kBlue);
    EXPECT_EQ(c.at(10, 10), kBlue);
    EXPECT_EQ(c.at(2, 5), kRed);
    EXPECT_EQ(c.at(11, 5), kRed);
    EXPECT_EQ(c.at(1, 1), kGrey);
    EXPECT_EQ(c.at(15, 15), kGrey);
}

TEST(DeviceContext, FontHeightsAreCellOrEmHeights) {
    // A positive height is that of the whole cell, ascent plus descent, while a negative one is
    // the em size, which becomes the pixel size of the font.
    const Font cell(logFont(13));
    EXPECT_EQ(cell.metrics().height, 13);
    EXPECT_EQ(cell.metrics().ascent + cell.metrics().descent, 13);
    const Font em(logFont(-12));
    EXPECT_EQ(em.qfont().pixelSize(), 12);
    EXPECT_EQ(em.metrics().ascent + em.metrics().descent, em.metrics().height);
    EXPECT_EQ(Font(logFont(13, FW_BOLD)).qfont().weight(), QFont::Bold);
    for (int h : {7, 16, 40}) {
        // The face chosen fits its glyphs into the cell, one size more would not.
        const Font f(logFont(h));
        const QFontMetrics fm(f.qfont());
        EXPECT_LE(fm.ascent() + fm.descent(), h);
        // One pixel size more must overflow the cell, which shows that the font is the largest
        // that fits and not merely a small one.
        QFont larger = f.qfont();
        larger.setPixelSize(larger.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).ascent() + QFontMetrics(larger).descent(), h);
    }
    // Heights from markup are held to the largest bitmap side.
    EXPECT_EQ(Font(logFont(2000000000)).metrics().height, kMaxBitmapSide);
    // INT_MIN has no positive counterpart in int, so simply negating it would overflow.
    EXPECT_EQ(Font(logFont(INT_MIN)).qfont().pixelSize(), kMaxBitmapSide);
}

TEST(DeviceContext, PrefixWidthsAddUp) {
    Canvas c;
    DeviceContext dc(c.bitmap);
    dc.SelectObject(Font(logFont(16)));
    // Pairs such as AV and To are often kerned and fi is often joined into one glyph; either would
    // make the whole text narrower than the sum of its letters.
    const QString text = QStringLiteral("AVAWToyo, fi");
    int sum = 0;
    for (QChar ch : text)
        sum += dc.GetTextExtent(QString(ch)).width();
    EXPECT_EQ(dc.GetTextExtent(text).width(), sum);
}

TEST(DeviceContext, JustificationSpreadsPixelsOverSpacesRemainderFirst) {
    Canvas c(200, 30);
    DeviceContext dc(c.bitmap);
    dc.SelectObject(Font(logFont(13)));
    const int a = dc.GetTextExtent(QStringLiteral("a ")).width();
    const int b = dc.GetTextExtent(QStringLiteral("b ")).width();
    const int all = dc.GetTextExtent(QStringLiteral("a b c d")).width();
    dc.SetTextJustification(7, 3);
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("a b c d")).width(), all + 7);
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("a ")).width(), a + 3); // measuring uses nothing up
    // Drawn piece by piece, the spaces get 3, 2 and 2: the opaque cells show the widths.
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kWhite);
    // Drawing uses up the shares in order: this space takes 3 of the 7 extra pixels and the next
    // call's space takes 2, although that call starts at a new position.
    dc.TextOut(0, 0, QStringLiteral("a "));
    dc.TextOut(100, 0, QStringLiteral("b "));
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("c ")).width(), dc.GetTextExtent(QStringLiteral("c")).width() +
                                                                  dc.GetTextExtent(QStringLiteral(" ")).width());
    // The checks come in pairs: the last column of the widened cell is blue and the column after
    // it is still grey, so the width is exact to the pixel. Row 12 is the last of the 13 rows.
    EXPECT_EQ(dc.GetPixel(a + 3 - 1, 12), kBlue);
    EXPECT_EQ(dc.GetPixel(a + 3, 12), kGrey);
    EXPECT_EQ(dc.GetPixel(100 + b + 2 - 1, 12), kBlue);
    EXPECT_EQ(dc.GetPixel(100 + b + 2, 12), kGrey);
    dc.SetTextJustification(0, 0);
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("a b c d")).width(), all);
}

TEST(DeviceContext, OpaqueTextFillsItsCellTransparentTextDoesNot) {
    Canvas c(100, 30);
    DeviceContext dc(c.bitmap);
    dc.SelectObject(Font(logFont(13)));
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kWhite);
    const int w = dc.GetTextExtent(QStringLiteral("Hi")).width();
    dc.TextOut(5, 4, QStringLiteral("Hi"));
    // The cell spans x 5 to 5 + w - 1 and y 4 to 16, whatever the glyphs cover; the points checked
    // are its corners and their neighbours outside.
    EXPECT_EQ(dc.GetPixel(5, 4), kBlue);
    EXPECT_EQ(dc.GetPixel(5 + w - 1, 4 + 12), kBlue);
    EXPECT_EQ(dc.GetPixel(5 + w, 4), kGrey);
    EXPECT_EQ(dc.GetPixel(5, 4 + 13), kGrey);
    EXPECT_EQ(dc.GetPixel(4, 4), kGrey);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(50, 4, QStringLiteral("Hi"));
    EXPECT_EQ(dc.GetPixel(50, 4), kGrey);
}

TEST(DeviceContext, DrawTextAlignsAndMeasuresLines) {
    Canvas c(120, 60);
    DeviceContext dc(c.bitmap);
    dc.SelectObject(Font(logFont(13)));
    dc.SetBkColor(kBlue);
    const QString text = QStringLiteral("one\r\nthree");
    QRect calc(10, 10, 0, 0);
    // The empty rectangle sets no limit and is filled in by the call. CR LF is a single break, so
    // there are two lines of 13, and the width is that of the longer line.
    EXPECT_EQ(dc.DrawText(text, &calc, DT_CALCRECT), 26);
    EXPECT_EQ(calc.height(), 26);
    EXPECT_EQ(calc.width(), dc.GetTextExtent(QStringLiteral("three")).width());

    const int w = dc.GetTextExtent(QStringLiteral("ab")).width();
    QRect box(0, 0, 100, 40);
    // The cell ends at the right and bottom edge of the box, so it covers x 100 - w to 99 and y 27
    // to 39, and row 26 stays grey.
    dc.DrawText(QStringLiteral("ab"), &box, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
    EXPECT_EQ(dc.GetPixel(100 - w, 40 - 13), kBlue);
    EXPECT_EQ(dc.GetPixel(99, 39), kBlue);
    EXPECT_EQ(dc.GetPixel(100 - w - 1, 39), kGrey);
    EXPECT_EQ(dc.GetPixel(99, 40 - 14), kGrey);
    QRect centre(0, 40, 100, 20);
    // Without a flag for the vertical place the line starts at the top of the rectangle, y = 40.
    // The left edge is (100 - w) / 2 in whole numbers, so an odd rest goes to the right.
    dc.DrawText(QStringLiteral("ab"), &centre, DT_CENTER);
    EXPECT_EQ(dc.GetPixel((100 - w) / 2, 40), kBlue);
    EXPECT_EQ(dc.GetPixel((100 - w) / 2 - 1, 40), kGrey);
}

TEST(DeviceContext, SelectedObjectsComeBack) {
    Canvas c;
    DeviceContext dc(c.bitmap);
    const Pen pen0 = dc.currentPen();
    const Brush brush0 = dc.currentBrush();
    const int height0 = dc.GetTextMetrics().height;
    {
        SelectPen pen(dc, Pen{PS_DASH, 1, kRed});
        SelectBrush brush(dc, Brush::hollow());
        SelectFont font(dc, Font(logFont(30)));
        // Declared last, this guard ends first: colour, mode and origin go back before the font,
        // the brush and the pen are restored by theirs.
        SaveDC saved(dc);
        dc.SetTextColor(kRed);
        dc.SetBkMode(TRANSPARENT);
        dc.SetWindowOrg(5, 5);
        EXPECT_EQ(dc.currentPen(), (Pen{PS_DASH, 1, kRed}));
        EXPECT_EQ(dc.GetTextMetrics().height, 30);
    }
    EXPECT_EQ(dc.currentPen(), pen0);
    EXPECT_EQ(dc.currentBrush(), brush0);
    EXPECT_EQ(dc.GetTextMetrics().height, height0);
    EXPECT_EQ(dc.GetTextColor(), 0u);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetWindowOrg(), QPoint(0, 0));
}

TEST(DeviceContext, APainterComesBackAsItWas) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::green, 3));
    p.setBrush(Qt::yellow);
    p.translate(2, 3);
    const QFont font = p.font();
    {
        DeviceContext dc(p);
        // No guard is used for the pen, so it is the end of the context itself that must give the
        // painter its own pen, brush, font and transform back.
        dc.SelectObject(Pen{PS_DOT, 1, kRed});
        // Adds to the painter's own shift of (2, 3) and does not replace it: logical (0, 0) is
        // pixel (6, 7) of the image, which is checked at the end.
        dc.SetViewportOrg(4, 4);
        dc.TextOut(0, 0, QStringLiteral("x"));
        dc.Rectangle(0, 0, 5, 5);
        EXPECT_EQ(dc.GetPixel(0, 0), kRed); // device (6, 7)
    }
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(p.pen().width(), 3);
    EXPECT_EQ(p.brush().color(), QColor(Qt::yellow));
    EXPECT_EQ(p.transform(), QTransform::fromTranslate(2, 3));
    EXPECT_EQ(p.font(), font);
    p.end();
    EXPECT_EQ(image.pixelColor(6, 7), QColor(Qt::red));
}

TEST(DeviceContext, OriginsAndClipBoxAreLogical) {
    Canvas c(40, 20);
    DeviceContext dc(c.bitmap);
    // A device point is the logical point minus the window origin plus the viewport origin.
    // Logical x = 10 is therefore column 0 here, and with the viewport at (5, 5) below, device (0,
    // 0) is logical (-5, -5).
    dc.SetWindowOrg(10, 0);
    EXPECT_EQ(dc.GetClipBox(), QRect(10, 0, 40, 20));
    dc.FillSolidRect(10, 0, 1, 1, kRed);
    dc.SetWindowOrg(0, 0);
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    dc.SetViewportOrg(5, 5);
    EXPECT_EQ(dc.GetClipBox(), QRect(-5, -5, 40, 20));
}

TEST(DeviceContext, StretchBltTakesTheNearestPixel) {
    Bitmap src = Bitmap::createDibSection(2, 1);
    src.setBits({0x00000011, 0x00000022});
    Bitmap dst = Bitmap::createDibSection(5, 1);
    DeviceContext s(src), d(dst);
    // The source column is x * 2 / 5 cut to a whole number: 0, 0, 0, 1, 1 for x from 0 to 4. No
    // colours are mixed.
    ASSERT_TRUE(d.StretchBlt(0, 0, 5, 1, s, 0, 0, 2, 1));
    EXPECT_EQ(dst.bits(), (std::vector<std::uint32_t>{0x11, 0x11, 0x11, 0x22, 0x22}));
}

TEST(DeviceContext, SectionsBeyondTheLimitsAreNotMade) {
    EXPECT_FALSE(Bitmap::createDibSection(16384, 1).isNull());
    EXPECT_TRUE(Bitmap::createDibSection(16385, 1).isNull());
    EXPECT_TRUE(Bitmap::createDibSection(1, 16385).isNull());
    EXPECT_TRUE(Bitmap::createDibSection(0, 5).isNull());
    // 16384 x 4096 is exactly 67,108,864 pixels, so both sides are within their limit here and the
    // one row more makes the area too large.
    EXPECT_TRUE(Bitmap::createDibSection(16384, 4097).isNull()); // over 64 M pixels
    EXPECT_TRUE(Bitmap::createDibSection(4, 4, 24).isNull());
    // Nothing is drawn through a null bitmap.
    Bitmap none;
    // A context on a null bitmap can be made; it reports itself invalid and its calls return
    // false, so callers need not test the bitmap first.
    DeviceContext dc(none);
    EXPECT_FALSE(dc.isValid());
    EXPECT_FALSE(dc.Rectangle(0, 0, 4, 4));
}

TEST(DeviceContext, PaletteImagesReadThroughTheirPalette) {
    Bitmap b = Bitmap::createDibSection(3, 2, 8);
    ASSERT_EQ(b.bitCount(), 8);
    // Rows bottom-up, each padded to 4 bytes.
    const std::uint8_t rows[] = {1, 2, 0, 0, 2, 1, 1, 0};
    ASSERT_TRUE(b.setDibBits(rows, sizeof rows, {0x000000, 0x112233, 0x445566}));
    EXPECT_EQ(b.bits(), (std::vector<std::uint32_t>{0x112233, 0x445566, 0x000000, 0x445566, 0x112233, 0x112233}));
    Bitmap dst = Bitmap::createDibSection(3, 2);
    DeviceContext s(b), d(dst);
    ASSERT_TRUE(d.BitBlt(0, 0, 3, 2, s, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.pixel(0, 0), 0x445566u); // top row
}

TEST(DeviceContext, RoundRectAndEllipseStayInsideTheirEdges) {
    // Even shapes are round rectangles and odd ones ellipses; 0 and 1 have a pen, 2 and 3 have
    // none. The same extent is expected from all four, so leaving out the pen must not shrink the
    // shape.
    for (int shape = 0; shape < 4; ++shape) {
        Canvas c(30, 30);
        {
            DeviceContext dc(c.bitmap);
            SelectPen pen(dc, Pen{shape < 2 ? PS_SOLID : PS_NULL, 1, 0});
            SelectBrush brush(dc, Brush::solid(kBlue));
            if (shape % 2 == 0)
                dc.RoundRect(2, 3, 22, 13, 8, 8);
            else
                dc.Ellipse(2, 3, 22, 13);
        }
        // The start values lie outside the canvas, so the first coloured pixel sets all four; if
        // nothing were drawn, the comparison below would fail.
        int left = 99, right = -1, top = 99, bottom = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (c.at(x, y) != kGrey) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The corners (2, 3) and (22, 13) give x 2..21 and y 3..12, which as a QRect is 20 wide
        // and 10 high.
        EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(2, 3, 20, 10)) << shape;
        EXPECT_EQ(c.at(2, 3), kGrey) << shape; // the corners are round
    }
}

TEST(DeviceContext, EdgesUseTheDesktopsButtonColours) {
    Canvas c(20, 20);
    {
        DeviceContext dc(c.bitmap);
        // An etched edge is two frames, one inside the other, with their colours swapped: outside
        // shadow at the top left and light at the bottom right, inside the reverse.
        dc.DrawEdge(QRect(0, 0, 10, 10), Edge::Etched);
        // The last two arguments before the colours are a width and a height. The first colour
        // takes the top and left, but the corners at the top right and bottom left go to the
        // second.
        dc.Draw3dRect(12, 12, 4, 4, kRed, kBlue);
    }
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(c.at(0, 0), shadow);
    EXPECT_EQ(c.at(9, 9), light);
    EXPECT_EQ(c.at(1, 1), light);
    EXPECT_EQ(c.at(8, 8), shadow);
    EXPECT_EQ(c.at(12, 12), kRed);
    EXPECT_EQ(c.at(15, 12), kBlue);
    EXPECT_EQ(c.at(12, 15), kBlue);
    EXPECT_EQ(c.at(13, 13), kGrey);
}

TEST(DeviceContext, SystemColoursFollowThePaletteOrTheClassicDesktop) {
    // The palette belongs to the whole application, so it has to be put back or later tests would
    // see these colours. The checks in between are EXPECTs, which do not leave the test before
    // that happens.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    struct Role {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    const Role roles[] = {
        {COLOR_WINDOW, QPalette::Active, QPalette::Base},
        {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
        {COLOR_MENU, QPalette::Active, QPalette::Window},
        {COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText},
        {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
        {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
        {COLOR_BTNFACE, QPalette::Active, QPalette::Button},
        {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
        {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
        {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
        {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
        {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
        {COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
        {COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText},
        {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
    };
    // A distinct colour per role shows each index reads its own.
    int n = 1;
    for (const Role& r : roles) {
        // For n from 1 to 15 this runs from (11, 248, 3) to (165, 150, 45), so each part stays
        // within 0..255 and no two roles share a colour. The second loop has to count in the same
        // order.
        palette.setColor(r.group, r.role, QColor(n * 11, 255 - n * 7, n * 3));
        ++n;
    }
    QApplication::setPalette(palette);
    n = 1;
    for (const Role& r : roles) {
        EXPECT_EQ(GetSysColor(r.index), makeColorRef(n * 11, 255 - n * 7, n * 3)) << r.index;
        ++n;
    }
    QApplication::setPalette(saved);
    // These indices are not in the table above: their colours are fixed values, and an unknown
    // index gives 0.
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), makeColorRef(10, 36, 106));
    EXPECT_EQ(GetSysColor(COLOR_CAPTIONTEXT), makeColorRef(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), 0u);
    EXPECT_EQ(GetSysColor(COLOR_SCROLLBAR), makeColorRef(212, 208, 200));
    EXPECT_EQ(GetSysColor(99), 0u);
}

// A 4x4 icon: the left half red, the right half background.
Icon halfIcon() {
    Bitmap color = Bitmap::createDibSection(4, 4);
    Bitmap mask = Bitmap::createDibSection(4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Mask 0 shows the colour and mask 1 keeps the background; the colour is 0 there, so
            // that combining the two adds nothing to the background.
            color.setPixel(x, y, x < 2 ? 0x00FF0000u : 0u);
            mask.setPixel(x, y, x < 2 ? 0u : 1u);
        }
    return Icon::fromBitmaps(color, mask);
}

TEST(DeviceContext, IconsDrawTheirColourWhereTheMaskIsClear) {
    const Icon icon = halfIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.hotSpot(), QPoint(2, 2));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    Canvas c(20, 10);
    {
        DeviceContext dc(c.bitmap);
        // Draws at the icon's own size of 4 x 4, not at the system size of 32, so red covers x
        // 1..2. The stretched one below is 8 wide and red over x 10..13.
        EXPECT_TRUE(dc.DrawIcon(1, 1, icon));
        EXPECT_TRUE(dc.DrawIconEx(10, 1, icon, 8, 8));
    }
    EXPECT_EQ(c.row(2).substr(0, 18), ".##.......####....");
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(3, 1), kGrey);
    // Over a surface that cannot be read the same pixels appear.
    QImage screen(20, 10, QImage::Format_RGB16);
    screen.fill(QColor(128, 128, 128));
    // The 16-bit format has 5 or 6 bits per colour, so 128 may come back slightly changed; the
    // ground is compared with what the image really holds.
    const QColor grey = screen.pixelColor(0, 0);
    {
        QPainter p(&screen);
        DeviceContext dc(p);
        EXPECT_FALSE(dc.canReadPixels());
        dc.DrawIconEx(10, 1, icon, 8, 8);
    }
    EXPECT_EQ(screen.pixelColor(13, 2), QColor(255, 0, 0));
    EXPECT_EQ(screen.pixelColor(14, 2), grey);
}

TEST(DeviceContext, IconFilesLoadAtTheRequestedSize) {
    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixelColor(x, y, Qt::blue);
    const QString path = dir.filePath(QStringLiteral("half.ico"));
    ASSERT_TRUE(picture.save(path, "ICO"));
    const Icon own = Icon::fromFile(path);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own.size(), QSize(16, 16));
    // Twice the size of the file's picture, so the border between blue and transparent moves from
    // column 8 to 16, and the hot spot is the new centre.
    const Icon big = Icon::fromFile(path, QSize(32, 32));
    ASSERT_EQ(big.size(), QSize(32, 32));
    EXPECT_EQ(big.hotSpot(), QPoint(16, 16));
    EXPECT_EQ(big.color().pixel(15, 3), 0x000000FFu);
    // The top byte is masked off, as just the colour part tells black, where the icon shows, from
    // white, where the background stays.
    EXPECT_EQ(big.mask().pixel(15, 3) & 0xFFFFFFu, 0u);
    EXPECT_EQ(big.mask().pixel(16, 3) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_TRUE(Icon::fromFile(dir.filePath(QStringLiteral("none.ico"))).isNull());
}

} // namespace
