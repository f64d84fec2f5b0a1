/*
 * Checks the four-channel plot without a mouse, through the numbers it computes and the pixels it
 * paints. Tests fill the channel and bit records directly, set the window of samples, and then
 * read the layout rectangles, the grid with its labels, or the image that Render returns. Pixels
 * are judged by pure test colours, so one trace can be told from another by counting. The layout
 * comes first in this chain: positions in the image are worked out from the plot and digital
 * rectangles, which depend on the widget's size and on the number of bits shown.
 */
#include "CVScope4.h"

#include "ScopeCursorTable.h"
#include "ScopeError.h"
#include "TempProgramDir.h"

#include "platform/ui/PlotPaint.h"

#include <QFontMetrics>
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Each component is either 0 or full, which looksLike needs: it asks for every component to be
// clearly on or clearly off.
constexpr std::uint32_t kRed = 0x0000FF; // 0x00BBGGRR
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kYellow = 0x00FFFF;

// Gives a level trace, so its height in the picture can be computed from one value. The reset must
// come before the append, or a second call on the same channel would lengthen the old data.
void fill(CChannel& c, int count, double value, std::uint32_t color = kRed, double lo = -10, double hi = 10,
          const std::string& name = "ch") {
    c.ResetSamples();
    c.AppendSamples(std::vector<double>(static_cast<std::size_t>(count), value));
    c.SetRange(lo, hi);
    c.SetColor(color);
    c.SetName(name);
    c.SetVisible(1);
}

// Puts the same word in every sample and shows the lowest bits of it. For three bits the mask is
// (1 << 3) - 1 = 7, bits 0 to 2.
void traceBits(CDIDOChannel& rec, int count, int word, int bits, std::uint32_t color) {
    rec.ResetSamples();
    rec.AppendSamples(std::vector<int>(static_cast<std::size_t>(count), word));
    rec.SetBits(std::bitset<16>((1u << bits) - 1),
                std::vector<std::string>(static_cast<std::size_t>(bits), "bit"),
                std::vector<std::uint32_t>(static_cast<std::size_t>(bits), color));
}

// Whether a painted pixel is (antialiased) text or line of one of the pure test colours on black.
bool looksLike(QRgb pixel, std::uint32_t color) {
    // Values from 64 to 128 are neither on nor off. The grey 128, 128, 128 of a reference trace
    // therefore matches none of the test colours.
    auto on = [](int v) { return v > 128; };
    auto off = [](int v) { return v < 64; };
    // The test colours keep red in the lowest byte, while a QRgb keeps blue there, so the
    // components are compared one by one.
    const bool r = color & 0xFF, g = color & 0xFF00, b = color & 0xFF0000;
    const int pr = qRed(pixel), pg = qGreen(pixel), pb = qBlue(pixel);
    return (r ? on(pr) : off(pr)) && (g ? on(pg) : off(pg)) && (b ? on(pb) : off(pb));
}

// The right and bottom limits are not included, and the rectangle is cut to the image, so a caller
// may pass one that reaches past an edge.
int countLike(const QImage& img, std::uint32_t color, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
            n += looksLike(img.pixel(x, y), color);
    return n;
}

class Plot4 : public ::testing::Test {
protected:
    Plot4() {
        // The widget is never shown, and Qt holds back the resize event of a hidden widget, so the
        // layout is brought up to date by hand.
        plot.resize(800, 600);
        plot.UpdateLayout();
    }
    CVScope4 plot;
};

TEST_F(Plot4, DigitalAreaOfThreeDiAndTwoDoBits) {
    // The three heights leave remainders 0, 5 and 9, and all give a plot from 30 to 450: the
    // height is cut down to a multiple of ten.
    for (int height : {600, 605, 609}) {
        plot.resize(800, height);
        traceBits(plot.m_DI, 100, 0, 3, kGreen);
        traceBits(plot.m_DO, 100, 0xFFFF, 2, kBlue);
        plot.UpdateLayout();
        const PlotRect& r = plot.m_rcPlot;
        const PlotRect& d = plot.m_rcDigital;
        // Five rows of 20 pixels and 5 more below them. Row n, counted from the bottom, has its
        // baseline at bottom - 20 n - 5; the inputs take rows 0 to 2 and the outputs follow from
        // row 3.
        EXPECT_EQ(d.bottom - d.top, 105) << height;
        EXPECT_EQ((r.bottom - r.top) % 10, 0) << height;
        EXPECT_EQ(r, (PlotRect{160, 30, 640, height - 150 - (height - 180) % 10})) << height;
        // DO bit 0 (set in every word) on row 3: ten pixels over that row's baseline.
        plot.m_nViewEnd = 100;
        const QImage img = plot.Render();
        // The column 403 lies a little to the right of the grid line at 400, so the pixel belongs
        // to the trace and not to the grid.
        EXPECT_TRUE(looksLike(img.pixel(403, d.bottom - 20 * 3 - 5 - 10), kBlue)) << height;
        const int lowOnRow2 = d.bottom - 20 * 2 - 5;
        // The input word is 0, so bit 2 runs along its baseline; the strip counted is one pixel
        // row high.
        EXPECT_GT(countLike(img, kGreen, d.left, lowOnRow2, d.right, lowOnRow2 + 1), 100)
            << "DI bit 2, " << height;
    }
}

TEST_F(Plot4, WindowFunctions) {
    // The window fields are set to start and end, then act runs, and the last two numbers are the
    // window wanted after it.
    struct Case {
        const char* what;
        int samples, start, end;
        std::function<void(CVScope4&)> act;
        int wantStart, wantEnd;
    } cases[] = {
        {"view past the data", 1200, 0, 100, [](CVScope4& p) { p.SetViewRange(500, 1500); }, 200, 1200},
        {"view cut to tens", 1000, 0, 100, [](CVScope4& p) { p.SetViewRange(0, 1234); }, -230, 1000},
        {"time base from the start", 300, 0, 100, [](CVScope4& p) { p.SetTimeDiv(50, 1); }, -200, 300},
        {"time base about the centre", 300, 100, 300, [](CVScope4& p) { p.SetTimeDiv(50, 0); }, -50, 450},
        {"scroll left", 300, 100, 300, [](CVScope4& p) { p.ScrollLeft(30); }, 70, 270},
        {"start kept length", 300, 100, 300, [](CVScope4& p) { p.SetViewStart(-20); }, -20, 180},
        // A span under ten samples would leave the grid a step of 0.
        {"view under ten samples", 1000, 0, 100, [](CVScope4& p) { p.SetViewRange(7, 9); }, 7, 17},
        {"view under ten past the data", 5, 0, 100, [](CVScope4& p) { p.SetViewRange(0, 8); }, 5, 15},
        {"time base of no samples", 1000, 0, 100, [](CVScope4& p) { p.SetTimeDiv(0, 1); }, 0, 10},
    };
    // A range past the data slides back with its length kept: 500..1500 of 1200 samples becomes
    // 200..1200. Lengths are cut to tens first, so 0..1234 becomes 1230 samples ending at 1000. A
    // time base of 50 spans ten divisions, 500 samples; about the centre 200 it gives -50..450,
    // which is not slid back.
    for (const Case& c : cases) {
        fill(plot.m_Channel[0], c.samples, 0);
        // The fields are written directly, so each case begins from exactly this window, whatever
        // rules SetViewRange would apply to it.
        plot.m_nViewStart = c.start;
        plot.m_nViewEnd = c.end;
        c.act(plot);
        EXPECT_EQ(plot.m_nViewStart, c.wantStart) << c.what;
        EXPECT_EQ(plot.m_nViewEnd, c.wantEnd) << c.what;
        // Eleven lines fit when the window starts on a multiple of the grid step, and ten when it
        // does not.
        EXPECT_GE(plot.ComputeGrid().columns.size(), 10u) << c.what;
        EXPECT_LE(plot.ComputeGrid().columns.size(), 11u) << c.what;
        EXPECT_FALSE(plot.Render().isNull()) << c.what;
    }
}

TEST_F(Plot4, AxisShiftAndScale) {
    fill(plot.m_Channel[3], 10, 0, kRed, 0, 10);
    plot.ShiftAxisUp(3);
    // One step is a tenth of the range: 0..10 moves up by 1. Three steps down then give -2..8. A
    // scale of 2 per division makes a span of 20 about the unchanged centre 3, so -7..13.
    EXPECT_EQ(plot.m_Channel[3].GetRange(), std::make_pair(1.0, 11.0));
    plot.ShiftAxisDownBy(3, 3);
    EXPECT_EQ(plot.m_Channel[3].GetRange(), std::make_pair(-2.0, 8.0));
    plot.SetAxisScale(3, 2);
    EXPECT_EQ(plot.m_Channel[3].GetRange(), std::make_pair(-7.0, 13.0));
    // Channels are numbered from 0, so 4 is the first index refused.
    EXPECT_THROW(plot.ShiftAxisUp(4), ScopeArgumentError);
}

// Every step-th sample is drawn: samples between them that stand out leave no pixel.
TEST_F(Plot4, DecimationFollowsTheSpan) {
    struct Case {
        int span;
        int spikeUnless; // samples whose index is not a multiple of this stand out
        bool spikesDrawn;
    } cases[] = {{3999, 2, true}, {4000, 2, false}, {10000, 5, false}, {10000, 2, true}};
    // The rows fit one step for each 2000 samples of span: 1 below 4000, 2 at 4000 and 5 at 10000.
    // In the last row the spikes sit on odd samples, and a step of 5 does land on some of those,
    // such as 5 and 15, so they show.
    for (const Case& c : cases) {
        CChannel& ch = plot.m_Channel[0];
        fill(ch, c.span + 1, 0, kRed);
        for (int i = 0; i <= c.span; ++i)
            ch.m_Data[static_cast<std::size_t>(i)] = i % c.spikeUnless ? 9 : 0;
        // There is one sample more than the span, so the window is not slid back. The 3999 is cut
        // to 3990, which still lies below the limit of 4000.
        plot.SetViewRange(0, c.span);
        const QImage img = plot.Render();
        const PlotRect& r = plot.m_rcPlot;
        // The spikes are 9 in a range of -10 to 10, which is 19/20 of the height above the bottom.
        // One row on either side is counted too, to allow for the width of the line.
        const int ySpike = r.bottom - static_cast<int>(19.0 * (r.bottom - r.top) / 20 + 0.5);
        EXPECT_EQ(countLike(img, kRed, r.left + 1, ySpike - 1, r.right - 1, ySpike + 2) > 0, c.spikesDrawn)
            << c.span << " samples, spikes off multiples of " << c.spikeUnless;
    }
}

TEST_F(Plot4, TimeGridStartsAtTheFirstMultipleOfItsStep) {
    // Value labels carry the colour of their channel, so white alone picks out the time labels as
    // long as no test channel is white.
    auto timeLabels = [](const PlotGrid& g) {
        std::vector<std::string> out;
        for (const PlotLabel& l : g.labels)
            if (l.color == 0xFFFFFF) // white on the black background
                out.push_back(l.text);
        return out;
    };
    fill(plot.m_Channel[0], 1000, 0);
    plot.m_nViewStart = 35;
    plot.m_nViewEnd = 135;
    PlotGrid g = plot.ComputeGrid();
    // The step for 100 samples is 10, and the first multiple of it from 35 on is 40. Only the
    // horizontal result is used, so the value range 0..1 passed here does not matter.
    EXPECT_EQ(g.columns.front(), plot.DataToPixel(35, 135, 0, 1, 40, 0).first);
    // Every second line is labelled: samples 40, 60, 80, 100 and 120. Sample 40 reads 5.0, so a
    // sample stands for 0.125.
    EXPECT_EQ(timeLabels(g), (std::vector<std::string>{"5.0", "7.5", "10.0", "12.5", "15.0"}));
    plot.m_nViewStart = 0;
    plot.m_nViewEnd = 100;
    g = plot.ComputeGrid();
    EXPECT_EQ(timeLabels(g).front(), "0.0");
    EXPECT_EQ(g.columns.size(), 11u);
    // A window shorter than twenty samples has a step of one sample: still eleven lines at most.
    for (int end : {19, 14}) {
        plot.m_nViewEnd = end;
        g = plot.ComputeGrid();
        // With a step of one sample, 0..19 would need twenty lines and 0..14 fifteen; the count
        // stops at eleven.
        EXPECT_EQ(g.columns.size(), 11u) << "window 0.." << end;
    }
}

// The cells of the value labels, by channel, as the page's four columns.
TEST_F(Plot4, ValueLabelColumns) {
    // Nothing is painted in this test, so the colours only serve as tags that tell whose label is
    // whose.
    const std::uint32_t colors[4] = {0x10, 0x11, 0x12, 0x13};
    for (int c = 0; c < 4; ++c)
        fill(plot.m_Channel[c], 100, 0, colors[c], -9999999, 12345678);
    plot.UpdateLayout();
    const int L = plot.m_rcPlot.left, R = plot.m_rcPlot.right;
    // Channels 1 and 3 go to the left and 2 and 4 to the right, the first of each pair next to the
    // plot. A cell is 75 pixels wide and reaches 6 pixels above and below the plot's top edge at
    // 30.
    const PlotRect want[4] = {{L - 80, 24, L - 5, 36},
                              {R + 5, 24, R + 80, 36},
                              {L - 160, 24, L - 85, 36},
                              {R + 85, 24, R + 160, 36}};
    for (bool fixed : {false, true}) {
        plot.m_bFixedGrid = fixed;
        const PlotGrid g = fixed ? plot.ComputeFixedGrid() : plot.ComputeGrid();
        std::vector<PlotLabel> top, bottom;
        // Only the labels at the top edge go into the first list; the second takes the labels of
        // all lower lines. Both keep the grid's order, which is why top[c] is channel c.
        for (const PlotLabel& l : g.labels)
            if (l.color != 0xFFFFFF)
                (l.rect.top == 24 ? top : bottom).push_back(l);
        ASSERT_EQ(top.size(), 4u);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(top[c].rect, want[c]) << "channel " << c + 1;
            // Text is aligned towards the plot: to the right in the left columns and to the left
            // in the right ones.
            EXPECT_EQ(top[c].align & Qt::AlignHorizontal_Mask, int(c % 2 ? Qt::AlignLeft : Qt::AlignRight));
            // "1.23457e+07" and "-9999999.000" run over their 75 pixels into the next column:
            // the column takes two decimals fewer.
            EXPECT_EQ(top[c].text, "1.235e+07");
        }
        EXPECT_EQ(bottom.back().text, "-9999999.0"); // so is "-9999999.000"
        const QFontMetrics metrics(platform::ui::plotFont());
        for (const PlotLabel& l : g.labels)
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(l.text)), l.rect.right - l.rect.left) << l.text;
    }
}

TEST_F(Plot4, ZoomGridLabelsChannelFourInTheInnerColumnWhenItLeads) {
    struct Case {
        std::vector<int> shown;
        int left4, right4;
    } cases[] = {{{3}, 5, 80}, {{0, 3}, 85, 160}};
    for (const Case& c : cases) {
        // Both cases share one plot, so channels of the case before must be emptied or they would
        // still lead the grid.
        for (int k = 0; k < 4; ++k)
            plot.m_Channel[k].ResetSamples();
        for (int k : c.shown)
            fill(plot.m_Channel[k], 100, 0, 0x10 + k);
        plot.SetZoomMode(1);
        const PlotGrid g = plot.ComputeZoomGrid();
        // Eleven rows give eleven labels for channel 4, counted in seen further down.
        ASSERT_EQ(g.rows.size(), 11u);
        int seen = 0;
        for (const PlotLabel& l : g.labels) {
            if (l.color == 0x13) {
                ++seen;
                EXPECT_EQ(l.rect.left, plot.m_rcPlot.right + c.left4);
                EXPECT_EQ(l.rect.right, plot.m_rcPlot.right + c.right4);
            } else if (l.color == 0x10) {
                EXPECT_EQ(l.rect.left, 80);
                EXPECT_EQ(l.rect.right, 155);
            }
        }
        EXPECT_EQ(seen, 11);
        // Turning zoom mode on while it is on changes nothing, so it is left here and the next
        // case enters it afresh.
        plot.SetZoomMode(0);
    }
}

// A display or zoom range of no span maps every value to an infinite height: such a channel is
// neither drawn nor labelled, and the zoom grid follows the next channel.
TEST_F(Plot4, ChannelOfAnEmptyRangeIsLeftOut) {
    // The range is 3 to 3 and the samples lie exactly on it, so the channel would be in view if it
    // were drawn.
    fill(plot.m_Channel[0], 100, 3, kRed, 3, 3);
    fill(plot.m_Channel[1], 100, 0, kGreen);
    plot.SetViewRange(0, 100);
    for (const PlotLabel& l : plot.ComputeGrid().labels)
        EXPECT_NE(l.color, kRed) << l.text;
    QImage img = plot.Render();
    const PlotRect& r = plot.m_rcPlot;
    // The counted area is one pixel smaller on each side, which leaves out the border of the plot.
    EXPECT_EQ(countLike(img, kRed, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), 0);
    EXPECT_GT(countLike(img, kGreen, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), 100);

    plot.SetZoomMode(1);
    // The zoom succeeds although the first channel has no range that could be zoomed.
    ASSERT_TRUE(plot.ZoomToRect({200, 100, 400, 400}));
    const PlotGrid g = plot.ComputeZoomGrid();
    EXPECT_FALSE(g.rows.empty());
    for (const PlotLabel& l : g.labels)
        EXPECT_NE(l.color, kRed) << l.text;
    img = plot.Render();
    EXPECT_EQ(countLike(img, kRed, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), 0);
    EXPECT_GT(countLike(img, kGreen, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), 100);
}

// Channels 5 and 6 of the shared records are no part of the four-channel plot.
TEST_F(Plot4, RecordsPastFourAreNeitherCountedDrawnNorRead) {
    fill(plot.m_Channel[0], 1000, 1, kRed);
    fill(plot.m_Channels[4], 5000, 5, kYellow, -10, 10, "fifth");
    EXPECT_EQ(plot.GetSampleCount(), 1000);
    // With 1000 samples the window slides back to -1000..1000. Had the fifth record's 5000 samples
    // counted, it would have stayed at 0..2000.
    plot.SetViewRange(0, 2000);
    EXPECT_EQ(plot.m_nViewStart, -1000);
    const QImage img = plot.Render();
    EXPECT_EQ(countLike(img, kYellow, 0, 0, img.width(), img.height()), 0);
    plot.m_bPointerReadout = 1;
    const PlotReadout ro = plot.ComputeReadout(500, 300);
    ASSERT_TRUE(ro.shown);
    // One line for the position and one for the single channel with data.
    EXPECT_EQ(ro.labels.size(), 2u);
    plot.SetCursorType(2);
    EXPECT_EQ(ValueCursorRows(plot).size(), 1u);
    EXPECT_THROW(plot.GetCursorValues(4), ScopeArgumentError);
}

TEST_F(Plot4, PaintedTraceMarginsBitRowAndLabelColumns) {
    plot.m_bShowRef = 1;
    fill(plot.m_Channel[0], 200, 5, kRed, -10, 10, "");
    // Its own range is 0 to 1, which would put -5 far outside the plot; the pixel test below finds
    // it only on the range of channel 1.
    fill(plot.m_RefChannel[0], 200, -5, 0x808080, 0, 1, ""); // drawn on channel 1's range
    // A ramp through the whole height and beyond: what passes the plot's edges is masked.
    fill(plot.m_Channel[1], 200, 0, kGreen, -10, 10, "");
    // The ramp goes from -40 at sample 0 to 40 at sample 100, and crosses the range -10 to 10
    // between about samples 38 and 62.
    for (int i = 0; i < 200; ++i)
        plot.m_Channel[1].m_Data[static_cast<std::size_t>(i)] = -40 + 0.8 * i;
    fill(plot.m_Channel[2], 200, 0, kBlue, -10, 10, "");
    fill(plot.m_Channel[3], 200, 0, kYellow, -10, 10, "");
    traceBits(plot.m_DI, 200, 1, 1, 0xFF00FF);
    plot.SetViewRange(0, 100);
    const QImage img = plot.Render();
    const PlotRect& r = plot.m_rcPlot;
    // One bit takes an area of 25 pixels, and 45 more stay free, so the plot ends at 600 - 45 - 25
    // = 530.
    ASSERT_EQ(r, (PlotRect{160, 30, 640, 530}));
    // The same mapping as the plot's own, rounded to the nearest pixel: 5 lies 375 pixels above
    // 530, at 155, and -5 lies at 405.
    auto yOf = [&](double v) {
        return r.bottom - static_cast<int>((v + 10) * (r.bottom - r.top) / 20 + 0.5);
    };
    EXPECT_TRUE(looksLike(img.pixel(403, yOf(5)), kRed));
    // Compared exactly, because looksLike cannot recognise a grey of 128.
    EXPECT_EQ(img.pixel(403, yOf(-5)), qRgb(128, 128, 128));
    EXPECT_EQ(countLike(img, kGreen, r.left, 0, r.right, r.top), 0);
    EXPECT_EQ(countLike(img, kGreen, r.left, r.bottom + 1, r.right, plot.m_rcDigital.top), 0);
    EXPECT_GT(countLike(img, kGreen, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), 100);
    // DI bit 0 high on row 0: ten pixels over the area's bottom baseline.
    EXPECT_TRUE(looksLike(img.pixel(403, plot.m_rcDigital.bottom - 15), 0xFF00FF));
    // The value labels of each channel in its own column beside the plot.
    const int L = r.left, R = r.right;
    const int columns[4][2] = {{L - 80, L - 5}, {R + 5, R + 80}, {L - 160, L - 85}, {R + 85, R + 160}};
    const std::uint32_t colors[4] = {kRed, kGreen, kBlue, kYellow};
    // Each colour is looked for in all four columns: it must show in its own and leave no pixel in
    // the other three. The strip is 6 pixels taller at both ends, since the outermost labels are
    // centred on the plot's edges.
    for (int c = 0; c < 4; ++c)
        for (int col = 0; col < 4; ++col) {
            const int n =
                countLike(img, colors[c], columns[col][0], r.top - 6, columns[col][1], r.bottom + 6);
            if (c == col)
                EXPECT_GT(n, 50) << "channel " << c + 1;
            else
                EXPECT_EQ(n, 0) << "channel " << c + 1 << " in column " << col + 1;
        }
}

// Copied byte by byte because header fields such as the one at 2 are not aligned to four. The
// caller must make sure that four bytes remain from at on.
std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST_F(Plot4, BitmapOfOneHundredByFifty) {
    plot.resize(100, 50);
    TempDir dir;
    const std::string path = dir.path() + "/plot4.bmp";
    ASSERT_TRUE(plot.SaveBitmap(path));
    const std::string b = readWholeFile(path);
    // 14 bytes of file header, 40 of image header and 400 bytes for each of 50 rows. A row is
    // already a multiple of four, so it needs no padding. It is asserted because the reads below
    // rely on the length.
    ASSERT_EQ(b.size(), 54u + 100 * 50 * 4);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), 54u + 20000);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 100u);
    // A positive height means that the rows are stored from the bottom up.
    EXPECT_EQ(le32(b, 22), 50u);
    EXPECT_EQ(le32(b, 26), 1u | (32u << 16)); // one plane, 32 bits
    EXPECT_EQ(le32(b, 30), 0u);               // no compression
    EXPECT_EQ(le32(b, 34), 20000u);
    EXPECT_EQ(le32(b, 46), 0u); // no colour table
    // Rows bottom-up, each pixel as B G R 0.
    const QRgb first = plot.Render().pixel(0, 49);
    // The first pixel stored is the bottom left one. Without its alpha byte a QRgb is 0x00RRGGBB,
    // which read from the lowest byte up is B, G, R, 0.
    EXPECT_EQ(le32(b, 54), first & 0xFFFFFFu);
}

} // namespace
