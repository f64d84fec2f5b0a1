#include "ScopePlot.h"

#include "platform/NumberField.h"
#include "platform/Numeric.h"
#include "platform/ui/PlotPaint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// A plot of 800 × 600 whose channels hold count samples of a constant value.
void fill(CChannel& c, int count, double value, std::uint32_t color = 0x0000FF, double lo = -10,
          double hi = 10) {
    c.ResetSamples();
    c.AppendSamples(std::vector<double>(count, value));
    c.SetRange(lo, hi);
    c.SetColor(color);
    c.SetName("ch");
    c.SetVisible(1);
}

struct Plot : ScopePlot {
    explicit Plot(int w = 800, int h = 600) {
        SetClientSize(w, h);
        CalcLayout();
    }
};

TEST(ScopePlotLayout, PlotAndBitRowsFollowTheClientSize) {
    struct Case {
        int bits;
        PlotRect plot;
        PlotRect rows;
    } cases[] = {
        {0, {160, 30, 640, 570}, {}},
        {3, {160, 30, 640, 490}, {160, 525, 640, 590}},
    };
    for (const Case& c : cases) {
        Plot p;
        p.m_DI.AppendSamples({0, 1});
        p.m_DI.SetBits(std::bitset<16>((1u << c.bits) - 1), std::vector<std::string>(c.bits, "b"),
                       std::vector<std::uint32_t>(c.bits, 0xFF));
        p.CalcLayout();
        EXPECT_EQ(p.m_rcPlot, c.plot) << c.bits;
        EXPECT_EQ(p.m_rcBits, c.rows) << c.bits;
    }
}

std::vector<std::string> timeLabels(const PlotGrid& g) {
    std::vector<std::string> out;
    for (const PlotLabel& l : g.labels)
        if (l.color == 0xFFFFFF)
            out.push_back(l.text);
    return out;
}

TEST(ScopePlotGrid, VerticalLinesAndTimeLabelsFollowTheWindow) {
    struct Case {
        int start, end;
        std::vector<int> firstAndLastSample;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 100, {0, 100}, {"0.0", "2.5", "5.0", "7.5", "10.0", "12.5"}},
        {5, 105, {10, 100}, {"2.5", "5.0", "7.5", "10.0", "12.5"}},
    };
    for (const Case& c : cases) {
        Plot p;
        p.m_nStart = c.start;
        p.m_nEnd = c.end;
        const PlotGrid g = p.ComputeGrid();
        ASSERT_FALSE(g.columns.empty());
        EXPECT_EQ(g.columns.front(), p.MapToPixel(c.start, c.end, 0, 1, c.firstAndLastSample[0], 0).first);
        EXPECT_EQ(g.columns.back(), p.MapToPixel(c.start, c.end, 0, 1, c.firstAndLastSample[1], 0).first);
        EXPECT_EQ(timeLabels(g), c.labels) << c.start;
        EXPECT_EQ(g.rows.size(), 11u);
    }
}

TEST(ScopePlotGrid, ValueLabelsSwitchToExponentAtTenMillion) {
    EXPECT_EQ(ScopePlot::FormatValueLabel(12345678.9), "1.23457e+07");
    EXPECT_EQ(ScopePlot::FormatValueLabel(1234567.8), "1234567.800");
    EXPECT_EQ(ScopePlot::FormatValueLabel(-12345678.9), "-1.23457e+07");
}

TEST(ScopePlotGrid, FixedGridLabelsChannelsOneToFourOnly) {
    Plot p;
    for (int c = 0; c < 6; ++c)
        fill(p.m_Channels[c], 50, 0, 0x10 + c);
    const PlotGrid g = p.ComputeFixedGrid();
    EXPECT_EQ(g.columns.size(), 11u);
    EXPECT_EQ(g.labels.size(), 44u);
    for (const PlotLabel& l : g.labels)
        EXPECT_LT(l.color, 0x14u);
}

TEST(ScopePlotGrid, ValueLabelsOfSixChannelsFitBesideThePlot) {
    // Labels as wide as a ±10000 range gives, on every channel.
    // A window of 1000 samples of 1/8 ms: time labels at both plot edges, "0.0" and "125.0".
    Plot p;
    for (int c = 0; c < 6; ++c)
        fill(p.m_Channels[c], 1000, 0, 0x10 + c, -10000, 10000);
    p.m_nStart = 0;
    p.m_nEnd = 1000;
    p.m_dSamplePeriod = 0.125;
    const QFontMetrics metrics(platform::ui::plotFont());
    struct Span {
        int left, right;
    };
    std::map<std::pair<std::uint32_t, int>, Span> spans; // by channel colour and row
    std::vector<Span> times;
    for (const PlotLabel& l : p.ComputeGrid().labels) {
        const int width = metrics.horizontalAdvance(QString::fromStdString(l.text));
        if (l.color == 0xFFFFFF) {
            const int centre = (l.rect.left + l.rect.right) / 2;
            times.push_back({centre - width / 2, centre + (width + 1) / 2});
            continue;
        }
        const Span span = (l.align & Qt::AlignRight) ? Span{l.rect.right - width, l.rect.right}
                                                     : Span{l.rect.left, l.rect.left + width};
        EXPECT_GE(span.left, 0) << l.text << " of channel " << l.color - 0x10;
        EXPECT_LE(span.right, p.ClientWidth()) << l.text << " of channel " << l.color - 0x10;
        spans[{l.color, l.rect.top}] = span;
    }
    // The outer labels of channels 3 and 4 keep clear of those of channels 1 and 2 on their row.
    for (const auto& [key, span] : spans) {
        const auto [color, top] = key;
        if (color == 0x12) {
            EXPECT_LT(span.right, spans.at({0x10, top}).left) << top;
        } else if (color == 0x13) {
            EXPECT_GT(span.left, spans.at({0x11, top}).right) << top;
        }
    }
    // Under the bottom line the labels of channels 1 and 2 keep clear of the first and last time label.
    ASSERT_GE(times.size(), 2u);
    const int bottomRow = p.m_rcPlot.bottom + 2;
    EXPECT_LT(spans.at({0x10, bottomRow}).right, times.front().left);
    EXPECT_GT(spans.at({0x11, bottomRow}).left, times.back().right);
}

// Value labels of every range a channel may have (the millions of a 32-bit layout too) stay apart
// on their rows in the normal grid and the stream's fixed grid, each reading the value of its
// line; the fixed grid's stay below the top line, clear of the channel names above the plot.
TEST(ScopePlotGrid, ValueLabelsOfWideRangesStayApartAndBelowTheNames) {
    const QFontMetrics metrics(platform::ui::plotFont());
    for (double range : {10000.0, 2500000.0, 9999999.0, 250000000.0}) {
        for (bool fixed : {false, true}) {
            SCOPED_TRACE(std::to_string(range) + (fixed ? " fixed grid" : " normal grid"));
            Plot p;
            for (int c = 0; c < 6; ++c)
                fill(p.m_Channels[c], 1000, 0, 0x10 + c, -range, range);
            p.m_nStart = 0;
            p.m_nEnd = 1000;
            const PlotGrid g = fixed ? p.ComputeFixedGrid() : p.ComputeGrid();
            std::map<int, std::vector<std::pair<int, int>>> rows; // spans by label top
            std::map<std::uint32_t, std::size_t> decimals;        // by channel colour
            for (const PlotLabel& l : g.labels) {
                if (l.color == 0xFFFFFF)
                    continue; // a time label
                const int width = metrics.horizontalAdvance(QString::fromStdString(l.text));
                rows[l.rect.top].push_back((l.align & Qt::AlignRight) ? std::make_pair(l.rect.right - width, l.rect.right)
                                                                      : std::make_pair(l.rect.left, l.rect.left + width));
                // The whole label is one number: two run together would not parse.
                double value = 0;
                ASSERT_EQ(platform::parseNumber(l.text, value), platform::NumberError::None) << l.text;
                double nearest = 1e300;
                for (int k = 0; k <= 10; ++k)
                    nearest = std::min(nearest, std::fabs(value - (range - k * range / 5)));
                EXPECT_LE(nearest, std::max(0.5, range * 1e-4)) << l.text;
                if (fixed) {
                    EXPECT_GE(l.rect.top, p.m_rcPlot.top) << l.text;
                }
                // A channel's column carries one number of decimals.
                const std::size_t dot = l.text.find('.');
                const std::size_t end = l.text.find('e');
                const std::size_t places = dot == std::string::npos ? 0 : std::min(end, l.text.size()) - dot - 1;
                if (l.text.find('e') == std::string::npos) {
                    const auto [it, added] = decimals.emplace(l.color, places);
                    EXPECT_EQ(places, it->second) << l.text;
                }
            }
            for (auto& [top, spans] : rows) {
                std::sort(spans.begin(), spans.end());
                for (size_t i = 0; i + 1 < spans.size(); ++i)
                    EXPECT_LT(spans[i].second, spans[i + 1].first) << "row at " << top;
                EXPECT_GE(spans.front().first, 0) << "row at " << top;
                EXPECT_LE(spans.back().second, p.ClientWidth()) << "row at " << top;
            }
        }
    }
}

TEST(ScopePlotWindow, TraceStepFollowsTheSpan) {
    Plot p;
    p.m_nEnd = 8000;
    EXPECT_EQ(p.TraceStep(), 4);
    p.m_nEnd = 3999;
    EXPECT_EQ(p.TraceStep(), 1);
}

TEST(ScopePlotWindow, WindowFunctionsClipToTheDataAndKeepTenSamples) {
    struct Case {
        const char* what;
        int samples;
        int start, end;
        std::function<void(ScopePlot&)> act;
        int wantStart, wantEnd;
    } cases[] = {
        {"view past the data", 50, 0, 100, [](ScopePlot& p) { p.SetViewWindow(0, 100); }, -50, 50},
        {"view inside the data", 500, 0, 100, [](ScopePlot& p) { p.SetViewWindow(20, 220); }, 20, 220},
        {"per division from start", 60, 0, 100, [](ScopePlot& p) { p.SetSamplesPerDivision(10, 1); }, -40,
         60},
        {"per division around the middle", 60, 0, 100, [](ScopePlot& p) { p.SetSamplesPerDivision(10, 0); },
         0, 100},
        {"per division below one sample", 500, 0, 100, [](ScopePlot& p) { p.SetSamplesPerDivision(0, 1); }, 0,
         10},
        {"view under ten samples", 500, 0, 100, [](ScopePlot& p) { p.SetViewWindow(7, 9); }, 7, 17},
        {"scroll keeps the span", 500, 0, 100, [](ScopePlot& p) { p.ScrollTo(30); }, 30, 130},
        {"scroll forward", 500, 0, 100, [](ScopePlot& p) { p.ScrollForward(10); }, 10, 110},
    };
    for (const Case& c : cases) {
        Plot p;
        fill(p.m_Channels[0], c.samples, 0);
        p.m_nStart = c.start;
        p.m_nEnd = c.end;
        c.act(p);
        EXPECT_EQ(p.m_nStart, c.wantStart) << c.what;
        EXPECT_EQ(p.m_nEnd, c.wantEnd) << c.what;
        EXPECT_FALSE(p.ComputeGrid().columns.empty()) << c.what;
    }
}

TEST(ScopePlotWindow, ShiftAndPerDivisionMoveTheDisplayRange) {
    Plot p;
    fill(p.m_Channels[1], 10, 0, 0xFF, 0, 10);
    p.ShiftChannelUp(1);
    EXPECT_EQ(p.m_Channels[1].GetRange(), std::make_pair(1.0, 11.0));
    p.ShiftChannelDownBy(1, 3);
    EXPECT_EQ(p.m_Channels[1].GetRange(), std::make_pair(-2.0, 8.0));
    p.SetChannelPerDiv(1, 2);
    EXPECT_EQ(p.m_Channels[1].GetRange(), std::make_pair(-7.0, 13.0));
}

TEST(ScopePlotCursors, ResetPlacesThemATenthIn) {
    Plot p;
    p.SetCursorMode(1);
    EXPECT_EQ(p.m_nCursorX1, 208);
    EXPECT_EQ(p.m_nCursorX2, 592);
    EXPECT_EQ(p.m_nCursorY1, 84);
    EXPECT_EQ(p.m_nCursorY2, 516);
}

TEST(ScopePlotCursors, GrabAndDrag) {
    struct Case {
        const char* what;
        int mode, link, x1, x2, y1, y2;
        int downX, downY, moveX, moveY;
        int grab;
        int wantX1, wantX2, wantY1;
    } cases[] = {
        {"both near: A wins", 1, 0, 300, 305, 84, 516, 302, 100, 302, 100, 1, 302, 305, 84},
        {"linked pair stops at the edge", 1, 1, 300, 400, 84, 516, 300, 100, 600, 100, 1, 540, 640, 84},
        {"unlinked value cursor stays in", 2, 0, 208, 592, 84, 516, 400, 84, 400, 0, 3, 208, 592, 30},
        {"a click away grabs nothing", 1, 0, 300, 400, 84, 516, 350, 100, 360, 100, 0, 300, 400, 84},
    };
    for (const Case& c : cases) {
        Plot p;
        p.SetCursorMode(c.mode);
        p.m_bLinkCursors = c.link;
        p.m_nCursorX1 = c.x1;
        p.m_nCursorX2 = c.x2;
        p.m_nCursorY1 = c.y1;
        p.m_nCursorY2 = c.y2;
        EXPECT_FALSE(p.LButtonDown(c.downX, c.downY)) << c.what;
        EXPECT_EQ(p.m_nDragCursor, c.grab) << c.what;
        EXPECT_EQ(p.MouseMove(c.moveX, c.moveY), c.grab != 0) << c.what;
        EXPECT_EQ(p.m_nCursorX1, c.wantX1) << c.what;
        EXPECT_EQ(p.m_nCursorX2, c.wantX2) << c.what;
        EXPECT_EQ(p.m_nCursorY1, c.wantY1) << c.what;
    }
}

TEST(ScopePlotCursors, SamplesUnderTheCursorsStopAtTheData) {
    Plot p;
    fill(p.m_Channels[0], 50, 0);
    p.SetCursorMode(1);
    int a = 0;
    int b = 0;
    p.GetCursorSamples(a, b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 49);
}

TEST(ScopePlotReadout, LinesAndBoxHeight) {
    struct Case {
        int shown;
        int compare;
        size_t lines;
        int height;
    } cases[] = {{2, 1, 5, 69}, {3, 0, 4, 57}};
    for (const Case& c : cases) {
        Plot p;
        for (int k = 0; k < c.shown; ++k) {
            fill(p.m_Channels[k], 100, k);
            fill(p.m_CmpChannels[k], 100, k + 1);
        }
        p.m_bCompare = c.compare;
        const PlotReadout r = p.ComputeReadout(400, 300);
        ASSERT_TRUE(r.shown);
        EXPECT_EQ(r.labels.size(), c.lines);
        const PlotRect box = p.ReadoutBoxRect(400, 300, r);
        EXPECT_EQ(box.bottom - box.top, c.height);
    }
}

TEST(ScopePlotReadout, ReadsEachChannelOnlyBelowItsCountAndFitsTheClient) {
    Plot p;
    fill(p.m_Channels[0], 100, 1.5);
    fill(p.m_Channels[1], 20, 2.5);
    p.m_Channels[1].m_Data[60] = 99;                  // beyond its count: never read
    const PlotReadout r = p.ComputeReadout(400, 300); // sample 50
    ASSERT_TRUE(r.shown);
    EXPECT_EQ(r.index, 50);
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.values[1], "1.500\r\n");
    const PlotRect box = p.ReadoutBoxRect(790, 300, r);
    EXPECT_EQ(box.right, 800);
    EXPECT_FALSE(p.ComputeReadout(100, 300).shown);
}

TEST(ScopePlotZoom, RefusesBelowTheSmallestSpan) {
    Plot p;
    fill(p.m_Channels[0], 100, 0);
    p.SetZoomMode(1);
    p.m_dZoomStart = 10;
    p.m_dZoomEnd = 10.0004;
    EXPECT_FALSE(p.ZoomToRect({200, 100, 220, 120}));
    EXPECT_EQ(p.m_dZoomEnd, 10.0004);
    EXPECT_TRUE(p.LButtonDown(300, 300)); // zoom mode, no cursor: the rubber band starts
    p.SetZoomMode(0);
    EXPECT_EQ(p.m_Channels[0].GetZoomRange(), std::make_pair(0.0, 0.0));
}

TEST(ScopePlotZoom, FollowersLabelTheReferenceLinesWithTheirOwnGridValues) {
    Plot p;
    fill(p.m_Channels[0], 100, 0, 0xFF, -10, 10);
    fill(p.m_Channels[1], 100, 0, 0xFF00, 0, 300);
    p.SetZoomMode(1);
    ASSERT_TRUE(p.ZoomToRect({200, 111, 500, 333}));
    EXPECT_GT(p.m_dZoomStart, 0);
    // The follower's first grid value sits at the same fraction of its zoom span as the reference's.
    double span0 = 0, off0 = 0, span1 = 0, off1 = 0;
    p.GetZoomGridOffset(0, span0, off0);
    p.GetZoomGridOffset(1, span1, off1);
    EXPECT_NEAR(off0 / span0, off1 / span1, 1e-9);
    const PlotGrid g = p.ComputeZoomGrid();
    EXPECT_FALSE(g.rows.empty());
}

// Pixel probes on a painted plot.
class ScopePlotPaint : public ::testing::Test {
protected:
    QImage paint(ScopePlot& p) {
        QImage img(p.ClientWidth(), p.ClientHeight(), QImage::Format_RGB32);
        QPainter painter(&img);
        p.Draw(painter);
        return img;
    }
};

TEST_F(ScopePlotPaint, TracesGridCompareAndHiddenChannels) {
    Plot p;
    fill(p.m_Channels[0], 200, 5, 0x0000FF);  // red at 3/4 height
    fill(p.m_Channels[1], 200, -5, 0x00FF00); // green at 1/4 height
    fill(p.m_CmpChannels[0], 200, 0, 0x808080);
    p.m_bCompare = 1;
    p.m_Channels[1].SetVisible(0);
    p.SetViewWindow(0, 100);
    const QImage img = paint(p);
    const int yRed = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, 5.0).second;
    EXPECT_EQ(img.pixel(303, yRed), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(303, 300), qRgb(128, 128, 128)); // compare on the live channel's range
    const int yGreen = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, -5.0).second;
    EXPECT_EQ(img.pixel(303, yGreen), qRgb(0, 0, 0)); // hidden
    // The plot frame and a dotted grid line.
    EXPECT_EQ(img.pixel(160, 100), qRgb(100, 100, 100));
    int grey = 0;
    for (int y = 31; y < 200; ++y)
        grey += img.pixel(208, y) == qRgb(100, 100, 100);
    EXPECT_GT(grey, 40);
    EXPECT_LT(grey, 169);
}

// A picture with every element, saved for a look.
TEST_F(ScopePlotPaint, SavesAPictureOfEveryElement) {
    Plot p(1000, 600);
    const std::uint32_t colors[6] = {0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
    for (int c = 0; c < 6; ++c) {
        fill(p.m_Channels[c], 1000, 0, colors[c], -10 * (c + 1), 10 * (c + 1));
        for (int i = 0; i < 1000; ++i)
            p.m_Channels[c].m_Data[i] = (c + 1) * 8 * std::sin(i / 80.0 + c);
        p.m_Channels[c].SetName("Channel " + std::to_string(c + 1));
    }
    fill(p.m_CmpChannels[0], 1000, 2, 0x808080);
    p.m_bCompare = 1;
    p.m_DI.AppendSamples(std::vector<int>(1000, 0));
    for (int i = 0; i < 1000; ++i)
        p.m_DI.m_Data[i] = (i / 100) & 3;
    p.m_DI.SetBits(std::bitset<16>(3), {"DI1", "DI2"}, {0x00FFFF, 0xFF8000});
    p.SetViewWindow(0, 1000);
    p.SetCursorMode(1);
    p.m_bReadout = 1;
    p.MouseMove(500, 200);
    const QImage img = paint(p);
    EXPECT_EQ(img.pixel(p.m_nCursorX1, 300), qRgb(0, 255, 255));
    img.save(QString::fromUtf8(KESTRION_SCREENSHOT_DIR "/scope_plot.png"));
}

TEST_F(ScopePlotPaint, ZoomModeColumnsPaintLikeEverySample) {
    Plot p;
    CChannel& c = p.m_Channels[0];
    fill(c, 60000, 0, 0xFFFFFF, -1, 1);
    for (int i = 0; i < 60000; ++i)
        c.m_Data[i] = ((i * 7919) % 200) / 100.0 - 1;
    p.m_nEnd = 60000;
    p.SetZoomMode(1);
    const QImage zoomed = paint(p);
    // Every sample as its own line segment; the grid, drawn over the traces, is left out.
    int differing = 0;
    QImage reference(800, 600, QImage::Format_RGB32);
    reference.fill(Qt::black);
    {
        QPainter painter(&reference);
        painter.setPen(QColor(255, 255, 255));
        QPolygon line;
        for (int i = 0; i < 60000; ++i) {
            const auto [x, y] = p.MapToPixel(0.0, 60000.0, -1.0, 1.0, double(i), c.m_Data[i]);
            line << QPoint(x, y);
        }
        painter.drawPolyline(line);
    }
    for (int x = 161; x < 639; ++x)
        for (int y = 31; y < 569; ++y)
            if (zoomed.pixel(x, y) != qRgb(100, 100, 100))
                differing += (zoomed.pixel(x, y) == qRgb(255, 255, 255)) !=
                             (reference.pixel(x, y) == qRgb(255, 255, 255));
    EXPECT_EQ(differing, 0);
}

// Samples of +-1e308 land far above or below the plot, never on a wrapped-around pixel.
TEST(ScopePlotMapping, HugeSamplesSaturateInsteadOfOverflowing) {
    Plot p;
    const int bottom = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, -10.0).second;
    const int top = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, 10.0).second;
    const int high = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, 1e308).second;
    const int low = p.MapToPixel(0.0, 100.0, -10.0, 10.0, 0.0, -1e308).second;
    EXPECT_LT(high, top);
    EXPECT_GT(low, bottom);
    EXPECT_EQ(high, bottom - platform::kPixelLimit);
    EXPECT_EQ(low, bottom + platform::kPixelLimit);
}

} // namespace
