// The HTML text drawer's tables: the grid with spans and nested tables, shared widths and
// heights, stretching and alignment, borders (on pixels), fills, and tables that do not end.

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>

using namespace platform::ui;

namespace {

using Call = HtmlRecordingCanvas::Call;

HtmlRecordingCanvas draw(CHtmlDrawer& drawer, const std::string& markup, QRect rect, QSize* measured = nullptr) {
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, markup, size);
    if (measured)
        *measured = size;
    drawer.DrawPrepared(canvas, rect.isNull() ? QRect(QPoint(0, 0), size) : rect);
    return canvas;
}

TEST(HtmlTable, GridCountsSpansAndLeavesNestedRowsOut) {
    CHtmlDrawer drawer;
    const std::string table = "<table><tr><td colspan=2>a</td><td>b</td></tr>"
                              "<tr><td><table><tr><td>x</td></tr><tr><td>y</td><td>z</td></tr></table></td></tr>"
                              "<tr><td rowspan=2>c</td></tr></table>";
    EXPECT_EQ(drawer.CountTableGrid(table), std::make_pair(3, 3));
    EXPECT_EQ(drawer.CountTableGrid("<table></table>"), std::make_pair(0, 0));
    const std::string wide = "<table><tr><td colspan=0x7fffffff>a</td></tr></table>";
    EXPECT_LE(drawer.CountTableGrid(wide).first, 256);
}

TEST(HtmlTable, SpanningCellsShareTheirShortfall) {
    CHtmlDrawer drawer;
    HtmlRecordingCanvas canvas;
    QSize size;
    // Cells are their width or height plus 2 x the inset of 2.
    drawer.MeasureMarkup(canvas,
                         "<table><tr><td width=6></td><td width=6></td></tr>"
                         "<tr><td colspan=2 width=21></td></tr></table>"
                         "<table><tr><td rowspan=2 height=21></td><td height=6></td></tr>"
                         "<tr><td height=6></td></tr></table>",
                         size);
    const auto& tables = drawer.TableLayouts();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].columnWidths, (std::vector<int>{12, 13})); // the remainder to the last column
    EXPECT_EQ(tables[1].rowHeights, (std::vector<int>{13, 12}));   // the remainder to the first row
    EXPECT_EQ(tables[1].cells[1][0].colSpan, -1);                  // covered by the row span
}

TEST(HtmlTable, LooseColumnsStretchAndFixedTablesAlign) {
    CHtmlDrawer drawer;
    QSize measured;
    draw(drawer, "<table><tr><td>x</td></tr></table>", QRect(0, 0, 100, 50), &measured);
    EXPECT_EQ(measured, QSize(13, 18)); // 8 + 2 x 2, 13 + 2 x 2, plus one
    EXPECT_EQ(drawer.TableLayouts()[0].columnWidths[0], 100);

    for (const auto& [align, x] : {std::pair{"center", 48}, std::pair{"right", 96}, std::pair{"left", 0}}) {
        const std::string markup = std::string("<table align=") + align + "><tr><td width=100 align=left>x</td></tr></table>";
        const auto texts = draw(drawer, markup, QRect(0, 0, 200, 50)).of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].x, x + 2) << align;
        EXPECT_EQ(drawer.TableLayouts()[0].columnWidths[0], 104) << align;
    }
}

TEST(HtmlTable, DoubleBordersTakeThreePixelsEachSide) {
    CHtmlDrawer drawer;
    QSize measured;
    const auto canvas = draw(drawer, "<table borderstyle=double><tr><td width=8>x</td></tr></table>", QRect(), &measured);
    // The cell: 8 + 2 x (inset 2 + its own 1-pixel border); the table adds 6.
    EXPECT_EQ(measured, QSize(14 + 6 + 1, 13 + 6 + 6 + 1));
    const auto texts = canvas.of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 3 + 1 + 2);
    const auto frames = canvas.of("frame");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].style, CDrawManager::LineDouble);
    EXPECT_EQ(frames[0].penWidth, 1);
    EXPECT_EQ(QRect(frames[1].x, frames[1].y, frames[1].width, frames[1].height), QRect(3, 3, 14, 19));
}

TEST(HtmlTable, BackgroundColourFillsSolidUnlessDisabled) {
    CHtmlDrawer drawer;
    const std::string markup = "<table bgcolor=#00ff00><tr><td bgcolor=red bgeffect=vgradient>x</td></tr></table>";
    auto fills = draw(drawer, markup, QRect()).of("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].style, 0);
    EXPECT_EQ(fills[0].colour, makeColorRef(0, 255, 0));
    EXPECT_EQ(fills[1].style, 2);
    EXPECT_EQ(fills[1].colour, makeColorRef(255, 0, 0));
    drawer.SetEnabled(false);
    EXPECT_TRUE(draw(drawer, markup, QRect()).of("fill").empty());
}

TEST(HtmlTable, BackgroundImagesTileTheTableWhileEnabled) {
    CHtmlDrawer drawer;
    const std::string markup = "<table background=\"idres:5\"><tr><td>x</td></tr></table>"
                               "<table background=\"idres:9\"><tr><td>x</td></tr></table>";
    auto tiles = draw(drawer, markup, QRect(0, 0, 40, 60)).of("tile");
    ASSERT_EQ(tiles.size(), 1u); // bitmap 9 does not exist
    EXPECT_EQ(QRect(tiles[0].x, tiles[0].y, tiles[0].width, tiles[0].height), QRect(0, 0, 40, 17));
    drawer.SetEnabled(false);
    EXPECT_TRUE(draw(drawer, markup, QRect(0, 0, 40, 60)).of("tile").empty());
}

TEST(HtmlTable, TablesWithoutEndsAndHugeSpansFinish) {
    const char* cases[] = {
        "abc<table>",
        "<table>",
        "x<table><tr><td>a",
        "<table><tr><td>a<table><tr><td>b</td></tr>",
        "<table><tr><td colspan=0x7fffffff rowspan=0x7fffffff>x</td><td>y</td></tr><tr><td>z</td></tr></table>",
        "<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan=9>d</td><td>e</td><td>f</td></tr></table>",
        "<table><tr><td><b>a</td></tr></table>b",
        "<table cellspacing=0x7fffffff border=0x7fffffff><tr><td width=0x7fffffff>x</td></tr></table>",
    };
    for (const char* markup : cases) {
        CHtmlDrawer drawer;
        drawer.SetMaxWidth(200);
        QSize measured;
        const auto canvas = draw(drawer, markup, QRect(0, 0, 150, 400), &measured);
        EXPECT_GE(measured.width(), 0) << markup;
    }
    CHtmlDrawer drawer;
    const auto texts = draw(drawer, "abc<table>", QRect()).of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "abc");
}

// Tables nested far deeper than the bound, with and without their closing tags: the levels
// within it are tables (a frame each and one for its cell, every level's text below the one
// before), the deeper ones are laid out as text on one line, and no level's text is lost.
TEST(HtmlTable, TablesNestedPastTheBoundAreDrawnAsText) {
    constexpr int kDepth = 3000;
    constexpr int kBound = CHtmlDrawer::kMaxTableDepth;
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "unclosed");
        std::string markup;
        for (int i = 0; i < kDepth; ++i)
            markup += "<table border=1><tr><td>L" + std::to_string(i) + " ";
        for (int i = 0; closed && i < kDepth; ++i)
            markup += "</td></tr></table>";
        CHtmlDrawer drawer;
        QSize measured;
        const HtmlRecordingCanvas canvas = draw(drawer, markup, QRect(), &measured);
        EXPECT_EQ(drawer.TableLayouts().size(), static_cast<std::size_t>(kBound));
        EXPECT_EQ(canvas.of("frame").size(), static_cast<std::size_t>(2 * kBound));

        std::map<std::string, int> yOf;
        for (const Call& t : canvas.of("text")) {
            std::string text = t.text;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            yOf[text] = t.y;
        }
        ASSERT_EQ(yOf.size(), static_cast<std::size_t>(kDepth));
        for (int i = 1; i < kDepth; ++i) {
            const std::string level = "L" + std::to_string(i), above = "L" + std::to_string(i - 1);
            ASSERT_TRUE(yOf.count(level)) << level;
            if (i <= kBound)
                EXPECT_GT(yOf[level], yOf[above]) << level;
            else
                EXPECT_EQ(yOf[level], yOf[above]) << level;
        }
        EXPECT_GT(measured.height(), kBound * HtmlRecordingCanvas::kAscent);
    }
}

TEST(HtmlTable, AnUnclosedTagInACellStaysInForceAfterTheTable) {
    CHtmlDrawer drawer;
    const auto texts = draw(drawer, "<table><tr><td><b>a</td></tr></table>b", QRect()).of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].font.weight, 800);
}

// On pixels: a 2-pixel table frame light at the top and left, dark at the bottom and right, and
// 1-pixel cell frames with the two colours exchanged.
TEST(HtmlTable, BordersDrawLightAndDarkEdges) {
    CHtmlDrawer drawer;
    const std::string markup =
        "<table border=2 bordercolorlight=#ff0000 bordercolordark=#0000ff><tr><td width=20 height=10></td></tr></table>";
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QSize size;
    {
        QPainter painter(&image);
        DeviceContext dc(painter);
        drawer.MeasureMarkup(dc, markup, size);
        drawer.DrawPrepared(dc, QRect(QPoint(0, 0), size - QSize(1, 1)));
    }
    ASSERT_EQ(size, QSize(20 + 6 + 4 + 1, 10 + 6 + 4 + 1));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const int w = size.width() - 1, h = size.height() - 1; // the table is 30 by 20
    EXPECT_EQ(image.pixel(0, 0), red);
    EXPECT_EQ(image.pixel(1, 10), red);
    EXPECT_EQ(image.pixel(10, 1), red);
    EXPECT_EQ(image.pixel(w - 1, 10), blue);
    EXPECT_EQ(image.pixel(10, h - 1), blue);
    EXPECT_EQ(image.pixel(w - 1, h - 1), blue);
    // The cell's frame inside, its right and bottom lines on the pixel after the cell as every
    // frame draws them: dark at the top and left, light at the bottom and right.
    EXPECT_EQ(image.pixel(2, 5), blue);
    EXPECT_EQ(image.pixel(10, 2), blue);
    EXPECT_EQ(image.pixel(w - 2, 10), red);
    EXPECT_EQ(image.pixel(10, h - 2), red);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

} // namespace
