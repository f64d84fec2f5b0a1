#include "ScopePlot.h"
#include "CVScope4.h"
#include "CVirtualScope.h"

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

// Samples for the zoom comparison: flat runs, noise and a slow ramp in turn, single-sample spikes
// up and down on the last and first sample of pixel columns and inside them, and (huge) a few
// values of +-1e308, infinities and NaN. columnStart[i] tells whether sample i is the first of its
// pixel column.
std::vector<double> zoomSamples(int count, const std::vector<bool>& columnStart, unsigned seed, bool huge) {
    std::vector<double> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int part = i % 3000;
        v[static_cast<size_t>(i)] = part < 1000   ? 0.5
                                    : part < 2000 ? static_cast<double>(seed >> 16 & 0x3FF) / 170.0 - 3
                                                  : part / 1000.0 - 2.5;
    }
    for (int i = 1, edge = 0; i < count; ++i) {
        if (!columnStart[static_cast<size_t>(i)])
            continue;
        switch (edge++ % 5) {
        case 0: // the last sample of the left column
            v[static_cast<size_t>(i - 1)] = 8;
            break;
        case 1: // the first sample of the right column
            v[static_cast<size_t>(i)] = -8;
            break;
        case 2:
            if (i + 2 < count && !columnStart[static_cast<size_t>(i + 1)] &&
                !columnStart[static_cast<size_t>(i + 2)])
                v[static_cast<size_t>(i + 1)] = 9; // inside a column
            break;
        default:
            break;
        }
    }
    const double far[] = {1e308, -1e308, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (int i = 997, k = 0; huge && i < count; i += 4999, ++k)
        v[static_cast<size_t>(i)] = far[k % 5];
    return v;
}

// Words for the zoom comparison: bit 0 noise, bit 2 single-sample pulses on column edges and
// inside columns (dips in its second half), bit 5 a slow square wave with a two-sample pulse,
// bit 9 toggling every 37 samples, bit 15 a pulse on both sides of every fourth column edge and
// three edges in the last column.
std::vector<int> zoomWords(int count, const std::vector<bool>& columnStart, unsigned seed) {
    std::vector<int> w(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        w[static_cast<size_t>(i)] = static_cast<int>(seed >> 20 & 1) | (i >= count / 2 ? 4 : 0) |
                                    ((i / 4000) % 2 ? 32 : 0) | ((i / 37) % 2 ? 512 : 0);
    }
    for (int i = 1, edge = 0; i < count; ++i) {
        if (!columnStart[static_cast<size_t>(i)])
            continue;
        w[static_cast<size_t>(std::min(i - 1 + edge % 3, count - 1))] ^= 4;
        if (edge % 4 == 0) {
            w[static_cast<size_t>(i - 1)] ^= 0x8000;
            w[static_cast<size_t>(i)] ^= 0x8000;
        }
        ++edge;
    }
    w[static_cast<size_t>(count / 3)] ^= 32;
    w[static_cast<size_t>(count / 3 + 1)] ^= 32;
    // Three edges in the last column, coming in high: at its start, a third in and two thirds in.
    int start = count - 1;
    while (start > 1 && !columnStart[static_cast<size_t>(start)])
        --start;
    w[static_cast<size_t>(start - 1)] |= 0x8000;
    for (int i = start, n = count - start; i < count; ++i)
        w[static_cast<size_t>(i)] =
            (w[static_cast<size_t>(i)] & ~0x8000) | ((i - start) * 3 / n == 1 ? 0x8000 : 0);
    return w;
}

// Zoom mode draws of each pixel column only its first, lowest, highest and last sample, and of
// each bit row only the levels a column holds; the picture must be the one a line through every
// sample gives: both are compared pixel by pixel over the plot and the bit rows, but for the grid's
// grey drawn over the traces. Huge values go with the 2-pixel pen
// only: Qt's 1-pixel pen draws the pixel where a line leaving the image starts depending on the
// points before it, so there the column line and the every-sample line can differ by that pixel.
TEST_F(ScopePlotPaint, ZoomModeColumnsPaintLikeEverySample) {
    struct Case {
        const char* name;
        const ScopePlotCells& cells;
        int penWidth;
        double from, to; // rubber band over this part of the plot's width; 0, 1: the whole window
        bool bits;
    } cases[] = {
        {"six", ScopePlot::SixChannelCells(), 1, 0, 1, true},
        {"six, pen 2, band", ScopePlot::SixChannelCells(), 2, 0.09, 0.743, true},
        {"six, one or two samples a column", ScopePlot::SixChannelCells(), 1, 0.3, 0.315, true},
        {"four, band", CVScope4::Cells(), 1, 0.11, 0.87, true},
        {"four, pen 2", CVScope4::Cells(), 2, 0, 1, false},
        {"wave viewer", CVirtualScope::Cells(), 1, 0, 1, true},
        {"wave viewer, pen 2, fewer samples than columns", CVirtualScope::Cells(), 2, 0.5, 0.503, true},
    };
    constexpr int kCount = CChannel::kCapacity;
    const QRgb grey = qRgb(100, 100, 100);
    for (const Case& k : cases) {
        ScopePlot p(k.cells);
        p.SetClientSize(900, 700);
        p.m_nPenWidth = k.penWidth;
        p.m_bCompare = 1;
        const int last = p.ChannelCount() - 1;
        fill(p.m_Channels[0], kCount, 0, 0x0000FF);
        fill(p.m_CmpChannels[0], kCount * 3 / 4, 0, 0xFFFF00);
        fill(p.m_Channels[last], kCount, 0, 0x00FF00, -12, 12);
        fill(p.m_CmpChannels[last], kCount / 2, 0, 0xFF00FF);
        if (k.bits) {
            p.m_DI.AppendSamples(std::vector<int>(kCount, 0));
            p.m_DI.SetBits(std::bitset<16>(0x0225), {"a", "b", "c", "d"},
                           {0x00FFFF, 0xFF8000, 0x80FF80, 0xC0C0C0});
            p.m_DO.AppendSamples(std::vector<int>(kCount * 2 / 3, 0));
            p.m_DO.SetBits(std::bitset<16>(0x8204), {"e", "f", "g"}, {0xFFFFFF, 0x8080FF, 0x0080FF});
        }
        p.m_nEnd = kCount;
        p.CalcLayout();
        p.SetZoomMode(1);
        const PlotRect r = p.m_rcPlot;
        if (k.from > 0 || k.to < 1) {
            const int w = r.right - r.left;
            ASSERT_TRUE(p.ZoomToRect({r.left + static_cast<int>(k.from * w), r.top + 10,
                                      r.left + static_cast<int>(k.to * w), r.bottom - 30}))
                << k.name;
        }
        const double a = p.m_dZoomStart;
        const double b = p.m_dZoomEnd;
        auto xOf = [&](int i) { return p.MapToPixel(a, b, 0.0, 1.0, static_cast<double>(i), 0.0).first; };
        std::vector<bool> columnStart(kCount, false);
        for (int i = 1; i < kCount; ++i)
            columnStart[static_cast<size_t>(i)] = xOf(i) != xOf(i - 1);
        for (CChannel* c :
             {&p.m_Channels[0], &p.m_CmpChannels[0], &p.m_Channels[last], &p.m_CmpChannels[last]}) {
            const std::vector<double> v =
                zoomSamples(c->m_nCount, columnStart, static_cast<unsigned>(c->m_crColor), k.penWidth > 1);
            std::copy(v.begin(), v.end(), c->m_Data.begin());
        }
        for (CDIDOChannel* rec : {&p.m_DI, &p.m_DO}) {
            if (rec->m_nCount == 0)
                continue;
            const std::vector<int> w =
                zoomWords(rec->m_nCount, columnStart, static_cast<unsigned>(rec->m_nCount));
            std::copy(w.begin(), w.end(), rec->m_Data.begin());
        }
        const QImage zoomed = paint(p);

        // Every sample a point of the line, in the plot's order: traces, cut to the plot, then
        // the bit rows, whose levels step at the sample that changes them.
        QImage every(p.ClientWidth(), p.ClientHeight(), QImage::Format_RGB32);
        every.fill(Qt::black);
        QPainter painter(&every);
        const int first = std::max(static_cast<int>(a), 0);
        for (int c = 0; c < p.ChannelCount(); ++c) {
            const auto [lo, hi] = p.m_Channels[static_cast<size_t>(c)].GetZoomRange();
            for (const CChannel* data :
                 {&p.m_Channels[static_cast<size_t>(c)], &p.m_CmpChannels[static_cast<size_t>(c)]}) {
                if (data->m_nCount == 0)
                    continue;
                QPolygon line;
                for (int i = first; i <= std::min(static_cast<int>(b) + 1, data->m_nCount - 1); ++i)
                    line << QPoint(
                        xOf(i), p.MapToPixel(a, b, lo, hi, 0.0, data->m_Data[static_cast<size_t>(i)]).second);
                painter.setPen(platform::ui::solidPen(data->m_crColor, k.penWidth));
                painter.drawPolyline(line);
            }
        }
        painter.fillRect(0, 0, p.ClientWidth(), r.top, Qt::black);
        painter.fillRect(0, r.bottom, p.ClientWidth(), p.ClientHeight() - r.bottom, Qt::black);
        painter.fillRect(0, 0, r.left, p.ClientHeight(), Qt::black);
        painter.fillRect(r.right, 0, p.ClientWidth() - r.right, p.ClientHeight(), Qt::black);
        int row = 0;
        for (const CDIDOChannel* rec : {&p.m_DI, &p.m_DO}) {
            for (int bit = 0, n = 0; bit < 16 && rec->m_nCount > 0; ++bit) {
                if (!rec->m_Mask.test(static_cast<size_t>(bit)))
                    continue;
                auto yAt = [&](int level) { return p.m_rcBits.bottom - (level + 2 * row) * 10 - 5; };
                auto levelAt = [&](int i) { return rec->m_Data[static_cast<size_t>(i)] >> bit & 1; };
                const int end = std::min(static_cast<int>(b) + 1, rec->m_nCount - 1);
                int level = levelAt(first);
                QPolygon line{QPoint(xOf(first), yAt(level))};
                for (int i = first; i <= end; ++i)
                    if (levelAt(i) != level) {
                        line << QPoint(xOf(i), yAt(level)) << QPoint(xOf(i), yAt(1 - level));
                        level = 1 - level;
                    }
                line << QPoint(xOf(end), yAt(level));
                painter.setPen(platform::ui::solidPen(rec->GetBitColor(n++), k.penWidth));
                painter.drawPolyline(line);
                ++row;
            }
        }
        painter.end();

        int differing = 0;
        int inked = 0;
        for (const PlotRect& area : {r, p.m_rcBits})
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) {
                    if (zoomed.pixel(x, y) == grey)
                        continue; // the grid, the frames and the bit rows' base lines
                    differing += zoomed.pixel(x, y) != every.pixel(x, y);
                    inked += every.pixel(x, y) != qRgb(0, 0, 0);
                }
        EXPECT_EQ(differing, 0) << k.name;
        EXPECT_GT(inked, 2000) << k.name;
    }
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
