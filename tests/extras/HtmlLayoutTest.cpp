// The HTML text drawer's run layout on the fake surface (8 pixels a character, cells 13 high):
// sizes, breaking and cutting, alignment and justification, tabs, breaks, rules, images, strings
// and link numbering.

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"

#include <QImage>
#include <algorithm>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

using Call = HtmlRecordingCanvas::Call;

// The canvas is thrown away, but the drawer keeps the prepared text, so a test can inspect or draw
// it afterwards.
QSize measure(CHtmlDrawer& drawer, const std::string& markup) {
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, markup, size);
    return size;
}

// Measures, then draws the prepared text into the rectangle (the measured size at (0, 0) when
// none is given).
HtmlRecordingCanvas draw(CHtmlDrawer& drawer, const std::string& markup, QRect rect = QRect()) {
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, markup, size);
    // A null rectangle is one whose width and height are both 0, so even a rectangle 1 pixel wide
    // is used as given.
    drawer.DrawPrepared(canvas, rect.isNull() ? QRect(QPoint(0, 0), size) : rect);
    return canvas;
}

// A strip of 4 cells of 16 by 16 (magenta frames), the drawer's handle 1.
Bitmap strip64x16() {
    QImage image(64, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    return Bitmap::fromImage(image);
}

TEST(HtmlLayout, SizesAreOnePixelLargerThanTheContent) {
    CHtmlDrawer drawer;
    EXPECT_EQ(measure(drawer, ""), QSize(0, 0));
    // Two characters of 8 pixels plus 1 give 17, and one line of 13 plus 1 gives 14.
    EXPECT_EQ(measure(drawer, "ab"), QSize(17, 14));
    // Tags without content measure 1 by 1, unlike empty markup, and leave nothing prepared to
    // draw.
    EXPECT_EQ(measure(drawer, "<b></b><i>"), QSize(1, 1));
    EXPECT_TRUE(drawer.PreparedText().empty());
    HtmlRecordingCanvas canvas;
    drawer.DrawPrepared(canvas, QRect(0, 0, 100, 100));
    EXPECT_TRUE(canvas.calls.empty());
    // Newlines act as breaks here: two lines of 13 plus 1 make 27, and the final line end adds no
    // third line.
    EXPECT_EQ(measure(drawer, "ab\ncd\r\n"), QSize(17, 27));
    drawer.SetNewlineMarkup(false);
    // With newline markup off the line ends take no room at all: four characters on one line, 4 *
    // 8 + 1 = 33.
    EXPECT_EQ(measure(drawer, "ab\ncd\r\n"), QSize(33, 14));
}

TEST(HtmlLayout, LinesBreakAfterBreakCharactersAndDropTrailingSpaces) {
    struct Case {
        const char* markup;
        // 0 means no limit.
        int maxWidth;
        const char* lines; // the drawn pieces, "|" between them
    } cases[] = {
        {"aaaa bbbb cccc", 80, "aaaa bbbb|cccc"},
        {"aaaa bbbb cccc", 0, "aaaa bbbb cccc"},
        {"ab  <br>cd", 0, "ab|cd"},                 // the line's trailing spaces are not drawn
        {"one-two,three", 64, "one-two,|three"},
        {"abcdefghijkl", 40, "abcde|fghij|kl"},     // a word too long is cut between characters
        {"ab abcdefghijkl", 40, "ab|abcde|fghij|kl"}, // after a break point, the word starts a new line
        {"abc", 4, "a|b|c"},                          // at least one character on every line
        {"你好世界和平", 20, "你好|世界|和平"},       // characters, not bytes
        {"你好世界", 5, "你|好|世|界"},
    };
    // The limit divided by 8 gives the characters per line. In 80 pixels "aaaa bbbb " uses all
    // ten, so "cccc" wraps; in 64 "one-two," fits exactly; in 20 there is room for two characters.
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        drawer.SetMaxWidth(c.maxWidth);
        const HtmlRecordingCanvas canvas = draw(drawer, c.markup);
        EXPECT_EQ(canvas.texts(), c.lines) << c.markup << " in " << c.maxWidth;
        // The joined texts cannot tell two pieces on one line from two lines, so each piece must
        // also lie lower than the one before. Starting at -1 lets the first piece sit at y 0.
        int y = -1;
        for (const Call& t : canvas.of("text")) {
            EXPECT_GT(t.y, y) << c.markup;
            y = t.y;
        }
    }
}

TEST(HtmlLayout, JustifiedLinesStretchOnlyWhenTheyWrap) {
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(70);
    const HtmlRecordingCanvas canvas = draw(drawer, "<justify>aa bb cc dd ee<br>ff gg</justify>", QRect(0, 0, 70, 100));
    const auto texts = canvas.of("text");
    // The stretched line is drawn word by word so that each word can be shifted; the lines that
    // are not stretched stay in one piece.
    ASSERT_EQ(canvas.texts(), "aa |bb |cc|dd ee|ff gg");
    // 6 spare pixels over the wrapped line's two spaces: the last word ends at the right edge.
    EXPECT_EQ(texts[0].x, 0);
    // Three characters make 24, plus 3 of the spare pixels.
    EXPECT_EQ(texts[1].x, 27);
    // Six characters make 48, plus all 6 spare pixels.
    EXPECT_EQ(texts[2].x, 54);
    EXPECT_EQ(texts[2].x + texts[2].width, 70);
    EXPECT_EQ(texts[3].x, 0); // ended by the break
    EXPECT_EQ(texts[4].x, 0); // the last line
}

TEST(HtmlLayout, CentredAndRightLinesAreOffsetInTheRectangle) {
    CHtmlDrawer drawer;
    auto canvas = draw(drawer, "<center>ab</center><br><right>abcd</right>", QRect(0, 0, 100, 40));
    const auto texts = canvas.of("text");
    ASSERT_EQ(texts.size(), 2u);
    // Half of the 100 - 16 pixels left over.
    EXPECT_EQ(texts[0].x, 42);
    // All of the 100 - 32 pixels left over.
    EXPECT_EQ(texts[1].x, 68);
}

TEST(HtmlLayout, LongAlignedWordsAndNarrowRectanglesEndAndStayInside) {
    const std::string word(50, 'x');
    for (const char* align : {"center", "right", "justify"}) {
        CHtmlDrawer drawer;
        drawer.SetMaxWidth(80);
        const std::string markup = std::string("<") + align + ">" + word + " " + word + "</" + align + ">";
        // Lines are broken for 80 pixels when measured, then drawn into the full measured width of
        // 81, into a narrower 30 and into a single pixel. The left edge at 5 shows up a line
        // pushed out to the left.
        for (const QRect rect : {QRect(5, 0, 81, 300), QRect(5, 0, 30, 300), QRect(5, 0, 1, 300)}) {
            const HtmlRecordingCanvas canvas = draw(drawer, markup, rect);
            std::size_t drawn = 0;
            for (const Call& t : canvas.of("text")) {
                // Two words of 50 make 100 in total, so a character lost or drawn twice at a cut
                // changes the count.
                drawn += static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), 'x'));
                EXPECT_GE(t.x, rect.left()) << align;
                // One character is 8 pixels wide, so in the 1 pixel rectangle it cannot end inside
                // and only its left edge is checked.
                if (rect.width() >= 8) {
                    EXPECT_LE(t.x + t.width, rect.left() + rect.width()) << align;
                }
            }
            EXPECT_EQ(drawn, 100u) << align << " in " << rect.width();
        }
    }
}

// Stops are 32 pixels apart by default and are counted from the line's start, not from the current
// position: after "a" at 8 pixels a tab goes to 32, not 40. A count of 0 still advances one stop.
TEST(HtmlLayout, TabsAdvanceToTheNextStops) {
    struct Case {
        const char* markup;
        int x; // of the "x"
    } cases[] = {
        {"<t=2>x", 64},
        {"<t>x", 32},
        {"<t=0>x", 32},
        {"<hr width=10><t=2>x", 64}, // from 10 pixels: to 32, then 64
        {"a<t>x", 32},
        {"<t 2>x", 32}, // a count after a space is not read
    };
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        const auto canvas = draw(drawer, c.markup);
        ASSERT_FALSE(canvas.of("text").empty());
        EXPECT_EQ(canvas.of("text").back().x, c.x) << c.markup;
    }
    CHtmlDrawer drawer;
    drawer.SetTabWidth(10);
    // Three stops of 10 pixels each.
    EXPECT_EQ(draw(drawer, "<t=3>x").of("text").back().x, 30);
}

TEST(HtmlLayout, BreakCountsFollowAnEqualsSign) {
    struct Case {
        const char* markup;
        // Each break moves down one 13 pixel line, so a count of 3 gives 39. The count is held to
        // 1000, which is why 99999 gives 13000. The closing form counts as one break.
        int y;
    } cases[] = {{"a<br=3>b", 39}, {"a<br 3>b", 13}, {"a<br>b", 13}, {"a</br>b", 13}, {"a<br=99999>b", 13000}};
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        EXPECT_EQ(draw(drawer, c.markup).of("text").back().y, c.y) << c.markup;
    }
}

TEST(HtmlLayout, RulesTakeAShareOfTheRectangle) {
    CHtmlDrawer drawer;
    const auto canvas = draw(drawer, "<hr width=50% size=3 color=red>", QRect(10, 0, 200, 20));
    const auto lines = canvas.of("line");
    ASSERT_EQ(lines.size(), 1u);
    // The percentage is taken from the rectangle's 200 pixels, and the rule starts at the
    // rectangle's left edge, not at 0.
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].width, 100);
    EXPECT_EQ(lines[0].y, 5); // the middle of a line 3 + 8 high
    EXPECT_EQ(lines[0].penWidth, 3);
    EXPECT_EQ(lines[0].colour, makeColorRef(255, 0, 0));
    const auto fixed = draw(drawer, "<hr width=30>").of("line");
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0].width, 30);
    // 30 + 1 wide; the content is 9 high, which fits the 8 added above for a rule 1 pixel thick.
    EXPECT_EQ(measure(drawer, "<hr width=30>"), QSize(31, 10));
}

TEST(HtmlLayout, ImagesTakeTheirSizeAndTheirShadowOffset) {
    CHtmlDrawer drawer;
    const Bitmap strip = strip64x16();
    // The handle is the number the markup uses, so the cases below rely on it being 1.
    ASSERT_EQ(drawer.RegisterBitmapHandle(&strip), 1);
    struct Case {
        const char* markup;
        const char* call;
        QSize drawn;   // empty: nothing drawn
        // The drawn size plus 1, and 4 more each way when a style names a shadow: 64 + 4 + 1 = 69.
        // The hot style reserves that room as well, so hovering does not change the layout.
        QSize measured;
        int index;
    } cases[] = {
        {"<bmp handle=1>", "bitmap", QSize(64, 16), QSize(65, 17), 0},
        {"<bmp handle=1 style=s>", "bitmap", QSize(64, 16), QSize(69, 21), 0},
        {"<bmp handle=1 hotstyle=s>", "bitmap", QSize(64, 16), QSize(69, 21), 0},
        {"<bmp handle=1 width=50% height=20>", "bitmap", QSize(32, 20), QSize(33, 21), 0},
        {"<bmp handle=0x1 width=\"10\">", "bitmap", QSize(10, 16), QSize(11, 17), 0},
        {"<bmp handle=2>", "bitmap", QSize(), QSize(1, 1), 0},
        {"<ilst handle=1 index=3>", "cell", QSize(16, 16), QSize(17, 17), 3},
        {"<ilst handle=1 index=4>", "cell", QSize(), QSize(1, 1), 0},
        {"<ilst handle=1 cy=8 index=15>", "cell", QSize(8, 8), QSize(9, 9), 15}, // one size serves both
        {"<ilst handle=1 cx=32>", "cell", QSize(), QSize(1, 1), 0},              // no whole row of cells
        {"<ilst handle=1 cx=8 cy=16 index=7 width=200%>", "cell", QSize(16, 16), QSize(17, 17), 7},
        {"<bmp handle=1 width=100000%>", "bitmap", QSize(), QSize(1, 1), 0}, // beyond a bitmap's size
    };
    // Cells default to squares of the strip's height, so 64 by 16 holds indexes 0 to 3 and 4 draws
    // nothing. With cy=8 there are two rows of eight, making 15 the last index. With cx=8 and
    // cy=16 there are eight cells, and 200% doubles the drawn width of number 7 to 16.
    for (const Case& c : cases) {
        const auto canvas = draw(drawer, c.markup);
        const auto calls = canvas.of(c.call);
        EXPECT_EQ(measure(drawer, c.markup), c.measured) << c.markup;
        // A default QSize is -1 by -1 and counts as empty, which marks the cases that draw
        // nothing.
        if (c.drawn.isEmpty()) {
            EXPECT_TRUE(calls.empty()) << c.markup;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.markup;
        EXPECT_EQ(QSize(calls[0].width, calls[0].height), c.drawn) << c.markup;
        EXPECT_EQ(calls[0].index, c.index) << c.markup;
    }
}

TEST(HtmlLayout, ShadowsAndTheDisabledColourReachTheImages) {
    CHtmlDrawer drawer;
    const Bitmap strip = strip64x16();
    drawer.RegisterBitmapHandle(&strip);
    const COLORREF grey = makeColorRef(100, 100, 100);
    drawer.SetDisabledColor(grey);
    // Not hot: the shadow is only in the hot effects, so the image is shifted by the offset.
    auto bitmaps = draw(drawer, "<bmp handle=1 hotstyle=s>").of("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].effect.effects, 0u);
    EXPECT_TRUE(bitmaps[0].effect.offset);
    EXPECT_EQ(bitmaps[0].effect.colour, drawer.ShadowColor());
    drawer.SetEnabled(false);
    // When disabled, the one-colour effect takes the place of the gray one that "g" asks for, the
    // shadow stays, and the colour passed on is the disabled colour instead of the shadow's.
    bitmaps = draw(drawer, "<bmp handle=1 style=gs>").of("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].effect.effects, CDrawManager::EffectSoftShadow | CDrawManager::EffectOneColor);
    EXPECT_EQ(bitmaps[0].effect.colour, grey);
}

TEST(HtmlLayout, IconsAreLoadedAtTheAskedSizeAndDrawnAtTheirOwn) {
    CHtmlDrawer drawer;
    const int half = GetSystemMetrics(SM_CXICON) / 2;
    const auto icons = draw(drawer, "<icon idres=191 width=50% height=50%>").of("icon");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].width, half);
    EXPECT_EQ(icons[0].height, half);
    // An icon number that cannot be loaded draws nothing and raises no error.
    EXPECT_TRUE(draw(drawer, "<icon idres=1>").of("icon").empty());
}

TEST(HtmlLayout, ProgramResourcesGiveStripsAndStrings) {
    CHtmlDrawer drawer;
    // The test program carries bitmap 5 (a 64 by 16 strip) and string 7.
    auto cells = draw(drawer, "<ilst idres=5 index=2 mask=#ff00ff>").of("cell");
    ASSERT_EQ(cells.size(), 1u);
    // No cell size is given, so it comes from the strip's height of 16.
    EXPECT_EQ(cells[0].width, 16);
    const auto texts = draw(drawer, "<a href=x><string idres=7></a>").of("text");
    ASSERT_EQ(texts.size(), 1u);
    // The resource's newline stays inside a single drawn piece, and the link around it is still
    // one area.
    EXPECT_EQ(texts[0].text, "Kestrion servo tools\nsecond line");
    EXPECT_EQ(drawer.LinkAreas().size(), 1u);
    // Lines are counted from 0, and asking past the last one gives an empty string.
    EXPECT_EQ(CHtmlDrawer::GetResourceStringLine(7, 1), "second line");
    EXPECT_EQ(CHtmlDrawer::GetResourceStringLine(7, 2), "");
    EXPECT_EQ(measure(drawer, "<string idres=8>"), QSize(1, 1));
}

// The areas follow from the text: "x" takes 0 to 8, so "ab" spans 8 to 24. Kind 1 is an href and
// kind 2 a msg; an anchor with neither is still numbered, as kind 2 with an empty target.
TEST(HtmlLayout, LinksAreNumberedInDocumentOrder) {
    CHtmlDrawer drawer;
    draw(drawer, "x<a href=\"http://a\">ab</a> <a msg=m>c</a><a>d</a>");
    const auto& links = drawer.LinkAreas();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].number, 0);
    EXPECT_EQ(links[0].kind, 1);
    EXPECT_EQ(links[0].target, "http://a");
    EXPECT_EQ(links[0].left, 8);
    EXPECT_EQ(links[0].right, 24);
    EXPECT_EQ(links[1].number, 1);
    EXPECT_EQ(links[1].kind, 2);
    EXPECT_EQ(links[1].target, "m");
    EXPECT_EQ(links[2].number, 2);
    EXPECT_EQ(links[2].kind, 2);
    EXPECT_EQ(links[2].target, "");
}

TEST(HtmlLayout, VerticalAlignmentPlacesSmallTextOnTheLine) {
    CHtmlDrawer tall;
    const Bitmap strip = strip64x16();
    tall.RegisterBitmapHandle(&strip);
    // The image is stretched to 40 pixels so that the line is much taller than the 13 pixel text;
    // on a line of text alone the alignments could not be told apart this clearly.
    const auto placed = draw(tall, "<bmp handle=1 height=40>a<top>b</top><bottom>c</bottom><middle>d</middle>").of("text");
    ASSERT_EQ(placed.size(), 4u);
    // The line is 40 + 3 high (the image, the texts' descent below it).
    EXPECT_EQ(placed[0].y, 30); // baseline: 43 - 10 - 3
    EXPECT_EQ(placed[1].y, 0);
    EXPECT_EQ(placed[2].y, 33); // bottom: 43 - 10
    EXPECT_EQ(placed[3].y, 15); // middle: (43 - 13) / 2
}

} // namespace
