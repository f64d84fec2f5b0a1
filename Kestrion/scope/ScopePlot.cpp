/*
 * Lays out and paints an oscilloscope plot: channel traces, bit rows, grid, two cursors and a
 * readout box. The view window m_nStart..m_nEnd or, while zoomed, m_dZoomStart..m_dZoomEnd with
 * the channels' zoom ranges decides how samples and values map onto the rectangle m_rcPlot.
 * CalcLayout has to set that rectangle from the client size before any mapping, cursor or zoom
 * function is used; Draw and ResetCursors call it themselves. The Compute functions return grids
 * and readouts as plain data, which the draw functions then paint. Changes of view are announced
 * through onChanged, except that resizing, choosing a cursor mode and entering zoom mode leave
 * that to the caller.
 */
#include "ScopePlot.h"

#include "LangText.h"
#include "PlotCellNames.h"
#include "ScopeError.h"
#include "platform/Numeric.h"
#include "platform/ui/PlotPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using platform::ui::dottedPen;
using platform::ui::plotFont;
using platform::ui::rectFromEdges;
using platform::ui::solidBrush;
using platform::ui::solidPen;
using platform::ui::toQColor;

namespace {

// Real results become pixels by adding 0.5 and truncating towards zero; a sample of 1e308
// lands far off the plot instead of overflowing.
int toPixel(double v) {
    // Truncation makes the two signs differ: 2.7 gives 3, but -2.7 becomes -2.2 and gives -2.
    return platform::saturatingPixel(v + 0.5);
}

using namespace plotcell;

// One axis of the plot: base + trunc((v - origin) × factor + 0.5), the factor worked out once.
struct AxisMap {
    // The pixel on which origin lands. The distance from origin is rounded before base is added,
    // so spacing does not depend on where the plot sits.
    int base;
    double origin;
    double factor;
    int operator()(double v) const { return base + toPixel((v - origin) * factor); }
};

// The samples first..last over the plot's width, sample index to x.
AxisMap timeAxis(const PlotRect& r, double first, double last) {
    // The bounds are doubles, so the factor keeps its fraction: 600 pixels for 400 samples give
    // 1.5 pixels a sample. The two bounds must differ, as their difference is the divisor.
    return {r.left, first, (r.right - r.left) / (last - first)};
}

// The format must consume exactly one double. A result longer than 63 characters is cut by
// snprintf rather than overrunning the buffer.
std::string printed(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Characters of a UTF-8 text, for the readout box's width.
int charCount(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the three-byte triangle
    // in the compare lines counts as one. Carriage returns and line feeds do count.
    return static_cast<int>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// drawReadout adds a single line feed to each entry itself, so whatever mix of line-end characters
// the entry carries has to go first, or the rows would drift apart.
std::string withoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

namespace {

// The six-channel plot's cells; a cell's edges are anchors plus pixels.

const ScopePlotCells kSixChannels{
    kScopeSlots,
    // Inner labels end 20 pixels from the plot, clear of the time labels under the bottom line;
    // outer ones end 90 pixels from it, so that labels as wide as "-10000.000" (the range every
    // channel starts with) stay in the window and apart from the inner ones.
    {{{{L, -80}, {Y, 2}, {L, -20}, {Y, 15}, kRight},
      {{R, 20}, {Y, 2}, {R, 80}, {Y, 15}, kLeft},
      {{L, -160}, {Y, 2}, {L, -90}, {Y, 15}, kRight},
      {{R, 90}, {Y, 2}, {R, 160}, {Y, 15}, kLeft},
      {{L, -160}, {Y, -15}, {L, -64}, {Y, 6}, kRight},
      {{R, 64}, {Y, -15}, {R, 160}, {Y, 6}, kLeft}}},
    // The fixed grid labels channels 1 to 4 only, in their cells of the normal grid: below each
    // line, so the top line's labels stay clear of the channel names above the plot.
    {{{{L, -80}, {Y, 2}, {L, -20}, {Y, 15}, kRight},
      {{R, 20}, {Y, 2}, {R, 80}, {Y, 15}, kLeft},
      {{L, -160}, {Y, 2}, {L, -90}, {Y, 15}, kRight},
      {{R, 90}, {Y, 2}, {R, 160}, {Y, 15}, kLeft},
      {},
      {}}},
    {{{{O, 80}, {Y, 17}, {O, 140}, {Y, 35}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft},
      {{O, 0}, {Y, -6}, {O, 75}, {Y, 6}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft},
      {{O, 0}, {Y, -6}, {O, 75}, {Y, 6}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft}}},
    {{{}, // channel 1, when shown, is the one the rows follow
      {{R, 20}, {Y, 17}, {R, 80}, {Y, 35}, kLeft},
      {{O, 0}, {Y, 17}, {O, 45}, {Y, 35}, kRight},
      {{R, 115}, {Y, 16}, {R, 160}, {Y, 36}, kLeft},
      {{O, 20}, {Y, -17}, {O, 90}, {Y, 26}, kRight},
      {{R, 65}, {Y, -6}, {R, 160}, {Y, 6}, kLeft}}},
    // Channels 5 and 6 on a line of their own above 1 and 2: side by side, long names ran into
    // each other.
    {{{{L, -130}, {O, 15}, {L, 160}, {O, 29}, kCentre},
      {{R, -190}, {O, 15}, {R, 160}, {O, 29}, kCentre},
      {{O, 5}, {B, 16}, {L, 165}, {B, 28}, kLeft},
      {{R, -165}, {B, 16}, {R, 155}, {B, 28}, kRight},
      {{L, -320}, {O, 0}, {L, 160}, {O, 15}, kCentre},
      {{R, 20}, {O, 0}, {R, 160}, {O, 15}, kCentre}}},
};

} // namespace

const ScopePlotCells& ScopePlot::SixChannelCells() {
    return kSixChannels;
}

ScopePlot::ScopePlot() : ScopePlot(kSixChannels) {}

// Only the address is kept, so the table must outlive the plot; a temporary would leave m_cells
// dangling.
ScopePlot::ScopePlot(const ScopePlotCells& cells) : m_cells(&cells) {}

// Checks the index against the channel count and throws when it is outside. The loops in this
// class that run below ChannelCount() index m_Channels directly instead.
CChannel& ScopePlot::Channel(int channel) {
    if (channel < 0 || channel >= ChannelCount())
        throw ScopeArgumentError("no plot channel " + std::to_string(channel));
    return m_Channels[static_cast<std::size_t>(channel)];
}

const CChannel& ScopePlot::Channel(int channel) const {
    // Casting const away is harmless here because the other overload only checks the index, and
    // the return type puts const back.
    return const_cast<ScopePlot*>(this)->Channel(channel);
}

// Turns a cell's anchored edges into pixels. row matters only to edges anchored to Row, so a cell
// without any may be placed with row 0. With the plot's left edge at 160, an edge of Left and -80
// lands at 80.
PlotRect ScopePlot::place(const PlotCell& cell, int row) const {
    auto at = [&](const PlotEdge& e) {
        switch (e.from) {
        case PlotAnchor::Left:
            return m_rcPlot.left + e.offset;
        case PlotAnchor::Right:
            return m_rcPlot.right + e.offset;
        case PlotAnchor::Bottom:
            return m_rcPlot.bottom + e.offset;
        case PlotAnchor::Row:
            return row + e.offset;
        default:
            // The remaining anchor counts from the window's own left or top edge, so the offset is
            // already the pixel.
            return e.offset;
        }
    };
    return {at(cell.left), at(cell.top), at(cell.right), at(cell.bottom)};
}

void ScopePlot::changed() {
    if (onChanged)
        onChanged();
}

// Only stores the size. m_rcPlot keeps its old edges until the next CalcLayout, and no change is
// announced.
void ScopePlot::SetClientSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

// A hidden record counts as no rows, so the layout gives its space to the plot and the digital
// outputs move down into its place.
int ScopePlot::bitRowsDI() const {
    return IsShown(m_DI) ? m_DI.GetBitCount() : 0;
}

int ScopePlot::bitRowsDO() const {
    return IsShown(m_DO) ? m_DO.GetBitCount() : 0;
}

void ScopePlot::CalcLayout() {
    const ScopePlotCells& k = *m_cells;
    const int n = bitRowsDI() + bitRowsDO();
    m_rcPlot.left = k.marginLeft;
    m_rcPlot.top = k.marginTop;
    m_rcPlot.right = m_nWidth - k.marginRight;
    if (n > 0) {
        // Leaves at least 35 pixels between the plot and the bit area, whose top is 15 pixels
        // above the rows' own height. The time labels, 6 to 20 pixels below the plot, fit in that
        // gap.
        const int h = m_nHeight - kBitRowHeight * n - 50;
        // Trims the plot's height to a multiple of ten so that ten equal rows fill it. With
        // marginTop 40 and h 347 the remainder is 7 and the bottom 340; with h 33 it is -7 and the
        // bottom 40.
        m_rcPlot.bottom = h - (h - k.marginTop) % 10; // C++ takes the remainder with the dividend's sign
        m_rcBits = {k.marginLeft, m_nHeight - kBitRowHeight * n - 15, m_nWidth - k.marginRight, m_nHeight - 10};
    } else {
        const int h = m_nHeight - k.marginBottom;
        m_rcPlot.bottom = k.wholeTens ? h - (h - k.marginTop) % 10 : h;
        // An empty rectangle is the sign by which the drawing functions know that there is no bit
        // area.
        m_rcBits = {};
    }
}

// Hidden channels count too, so hiding one does not move the end of the data. Compare channels are
// left out.
int ScopePlot::GetMaxSampleCount() const {
    int c = std::max(m_DI.m_nCount, m_DO.m_nCount);
    for (int k = 0; k < ChannelCount(); ++k)
        c = std::max(c, m_Channels[static_cast<std::size_t>(k)].m_nCount);
    return c;
}

// The span is a divisor in the sample mapping, so it must not reach zero. Only the end moves; the
// start stays where the caller put it.
void ScopePlot::keepSpan() {
    if (m_nEnd - m_nStart < kMinSpan)
        m_nEnd = m_nStart + kMinSpan;
}

void ScopePlot::SetViewWindow(int a, int b) {
    const int c = GetMaxSampleCount();
    // A window past the data is moved back to end at the last count, its length cut to whole tens.
    // With 1000 samples, 950..1075 has length 125, taken as 120, and becomes 880..1000. With few
    // samples the start turns negative, which the trace functions clamp to 0.
    if (b > c) {
        m_nStart = c - ((b - a) / 10) * 10;
        m_nEnd = c;
    } else {
        m_nStart = a;
        m_nEnd = b;
    }
    keepSpan();
    changed();
}

// Makes the window ten divisions of n samples wide, holding either its left end or its middle.
// From 100..300 with n = 30, fromStart gives 100..400, and the other branch gives 50..350 around
// 200.
void ScopePlot::SetSamplesPerDivision(int n, int fromStart) {
    n = std::max(1, n); // a division under one sample would leave no grid step
    if (fromStart) {
        m_nEnd = m_nStart + 10 * n;
        const int c = GetMaxSampleCount();
        // Past the data the left end gives way instead: with 350 samples, 100..400 becomes
        // 50..350.
        if (m_nEnd > c) {
            m_nStart = c - 10 * n;
            m_nEnd = c;
        }
    } else {
        // This branch is not limited by the sample count, so the window may reach beyond either
        // end of the data.
        const int mid = (m_nStart + m_nEnd) / 2;
        m_nStart = mid - 5 * n;
        m_nEnd = mid + 5 * n;
    }
    changed();
}

// Moves the window to start at a with its length kept. The position is not limited to the recorded
// samples.
void ScopePlot::ScrollTo(int a) {
    const int span = m_nEnd - m_nStart;
    m_nStart = a;
    m_nEnd = a + span;
    keepSpan();
    changed();
}

// Shifts both ends alike, so the length holds and keepSpan is not needed. A start below 0 is
// allowed; drawing then begins at sample 0, some way into the plot.
void ScopePlot::ScrollBack(int n) {
    m_nStart -= n;
    m_nEnd -= n;
    changed();
}

void ScopePlot::ScrollForward(int n) {
    ScrollBack(-n);
}

void ScopePlot::ShiftChannelUp(int channel) {
    // One step is a grid division, a tenth of the display range.
    const auto [lo, hi] = Channel(channel).GetRange();
    ShiftChannelUpBy(channel, (hi - lo) / 10);
}

void ScopePlot::ShiftChannelDown(int channel) {
    const auto [lo, hi] = Channel(channel).GetRange();
    ShiftChannelDownBy(channel, (hi - lo) / 10);
}

// Raises the range's bounds, so the same sample is drawn lower. A value of 0 on -5..5 lies at half
// height; after x = 1 the range is -4..6 and it lies at four tenths.
void ScopePlot::ShiftChannelUpBy(int channel, double x) {
    CChannel& c = Channel(channel);
    c.SetRange(c.m_dMin + x, c.m_dMax + x);
    changed();
}

void ScopePlot::ShiftChannelDownBy(int channel, double x) {
    ShiftChannelUpBy(channel, -x);
}

// Sets the range to ten divisions of v around its present middle. A range of -2..8 with v = 2
// keeps its middle 3 and becomes -7..13.
void ScopePlot::SetChannelPerDiv(int channel, double v) {
    CChannel& c = Channel(channel);
    const double mid = (c.m_dMin + c.m_dMax) * 0.5;
    c.SetRange(mid - 5 * v, mid + 5 * v);
    changed();
}

// Maps a pixel to whole numbers, a..b running left to right and c..d bottom to top, hence the
// reversed y difference. On a plot 500 pixels wide, a pixel 100 from the left with 0..1000 gives
// 200. The plot must have width and height, which are divisors here.
std::pair<int, int> ScopePlot::PixelToSample(int a, int b, int c, int d, int px, int py) const {
    const PlotRect& r = m_rcPlot;
    // The cast keeps the fraction of samples per pixel; whole-number division would turn 400
    // samples over 600 pixels into 0.
    const double fx = static_cast<double>(b - a) / (r.right - r.left) * (px - r.left);
    const double fy = static_cast<double>(d - c) / (r.bottom - r.top) * (r.bottom - py);
    return {a + toPixel(fx), c + toPixel(fy)};
}

std::pair<double, double> ScopePlot::PixelToValue(double a, double b, double c, double d, int px,
                                                  int py) const {
    const PlotRect& r = m_rcPlot;
    return {(b - a) / (r.right - r.left) * (px - r.left) + a,
            (d - c) / (r.bottom - r.top) * (r.bottom - py) + c};
}

// The inverse of PixelToSample. Here too the cast avoids whole-number division, and a must differ
// from b and c from d.
std::pair<int, int> ScopePlot::MapToPixel(int a, int b, int c, int d, int px, int py) const {
    const PlotRect& r = m_rcPlot;
    return {r.left + toPixel(static_cast<double>(r.right - r.left) / (b - a) * (px - a)),
            r.bottom - toPixel(static_cast<double>(r.bottom - r.top) / (d - c) * (py - c))};
}

std::pair<int, int> ScopePlot::MapToPixel(double a, double b, double c, double d, double px,
                                          double py) const {
    const PlotRect& r = m_rcPlot;
    // The bounds are doubles, so no cast is needed before dividing.
    return {r.left + toPixel((r.right - r.left) / (b - a) * (px - a)),
            r.bottom - toPixel((r.bottom - r.top) / (d - c) * (py - c))};
}

// Works out the factor anew on each call; drawTraceZoomed keeps the AxisMap instead because it
// maps many samples.
int ScopePlot::xOf(double i, double a, double b) const {
    return timeAxis(m_rcPlot, a, b)(i);
}

int ScopePlot::yOf(double v, double lo, double hi) const {
    // lo falls on the bottom edge and hi on the top. The distance is rounded before it is
    // subtracted, as in the trace functions, so that readout markers sit on the drawn line.
    return m_rcPlot.bottom - toPixel((v - lo) * ((m_rcPlot.bottom - m_rcPlot.top) / (hi - lo)));
}

// Thins long views to roughly 2000 to 3000 points: a span of 3999 gives step 1, 4000 gives 2 and
// 10000 gives 5. Samples between the steps are not looked at.
int ScopePlot::TraceStep() const {
    const int span = m_nEnd - m_nStart;
    return span < 4000 ? 1 : std::max(1, span / 2000);
}

// The channel the zoom grid's rows follow: the first shown one whose display and zoom ranges
// both have a span.
int ScopePlot::firstPlotted() const {
    for (int c = 0; c < ChannelCount(); ++c) {
        const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
        if (IsShown(ch) && HasSpan(ch.m_dMin, ch.m_dMax) && HasSpan(ch.m_dZoomMin, ch.m_dZoomMax))
            return c;
    }
    // No channel qualifies. Callers must test for this before using the result as an index.
    return -1;
}

// Examples with cut 0: 12.3456 gives "12.346" and 12345678 gives "1.23457e+07". With cut 1 the
// first becomes "12.35".
std::string ScopePlot::FormatValueLabel(double v, int cut) {
    // cut: how many decimals fewer than the usual "%.3f" (or "%.5e" for large values).
    const bool exponent = std::fabs(v) >= 10000000;
    char text[64];
    // cut must not exceed 3: a negative precision is taken by printf as if none were given, which
    // would bring back six decimals.
    std::snprintf(text, sizeof text, exponent ? "%.*e" : "%.*f", (exponent ? 5 : 3) - cut, v);
    return text;
}

std::string ScopePlot::FitValueLabel(double v, int width, double lo, double hi) {
    // The labels of a column as the grid formats them while its widest fits the cell; else all
    // of the column rounded to fewer decimals alike, so that none runs into the label beside it.
    const QFontMetrics fm(plotFont());
    // Measures in plotFont, the font drawGrid paints with; with another font the fit would not
    // hold on screen.
    auto fits = [&](double x, int cut) {
        return fm.horizontalAdvance(QString::fromStdString(FormatValueLabel(x, cut))) <= width;
    };
    int cut = 0;
    // The range's ends are tested along with v so that the labels of one column settle on the same
    // number of decimals. After three cuts the fixed form has no decimals and the exponent form
    // two; a text still too wide is returned as it is, and drawGrid does not clip it.
    while (cut < 3 && !(fits(v, cut) && fits(lo, cut) && fits(hi, cut)))
        ++cut;
    return FormatValueLabel(v, cut);
}

// Appends the labels of grid row k, counted from 0 at the top to 10 at the bottom, with y as the
// row's pixel.
void ScopePlot::valueLabels(PlotGrid& grid, int y, int k, bool fixed) const {
    // The fixed grid serves a stream, which fills channels 1 to 4 only.
    const int channels = fixed ? std::min(ChannelCount(), 4) : ChannelCount();
    for (int c = 0; c < channels; ++c) {
        const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
        // With labelHidden set, hidden channels keep their labels. A range without a span has no
        // ten values to show and is skipped either way.
        if (!(IsShown(ch) || m_cells->labelHidden) || !HasSpan(ch.m_dMin, ch.m_dMax))
            continue;
        // Row 0 is the maximum and row 10 the minimum: on -5..5, row 3 reads 2.
        const double v = ch.m_dMax - k * (ch.m_dMax - ch.m_dMin) / 10;
        const PlotCell& cell = (fixed ? m_cells->fixedValue : m_cells->value)[static_cast<std::size_t>(c)];
        const PlotRect rect = place(cell, y);
        grid.labels.push_back(
            {rect, cell.align, ch.m_crColor, FitValueLabel(v, rect.right - rect.left, ch.m_dMin, ch.m_dMax)});
    }
}

PlotGrid ScopePlot::ComputeGrid() const {
    PlotGrid grid;
    const PlotRect& r = m_rcPlot;
    // A tenth of the window in whole samples. The floor of 1 keeps the loop below advancing and
    // the remainder defined.
    const int d = std::max(1, (m_nEnd - m_nStart) / 10);
    int s = m_nStart;
    // Starts at the first multiple of d inside the window, so the lines stay on the same samples
    // while the view scrolls. A start of 130 with d = 50 gives 150, and -130 gives -100.
    if (s % d != 0)
        s = static_cast<int>(std::ceil(static_cast<double>(m_nStart) / d)) * d;
    // Zero means no limit on the number of time lines.
    const int maxLines = m_cells->maxTimeLines;
    for (; s <= m_nEnd && (maxLines == 0 || static_cast<int>(grid.columns.size()) < maxLines); s += d) {
        const int x = xOf(s, m_nStart, m_nEnd);
        grid.columns.push_back(x);
        // Labels go to multiples of two divisions, chosen by sample number and not by position, so
        // a line keeps its label while scrolling. Their colour is the background's complement:
        // black gives white.
        if (s % (2 * d) == 0)
            grid.labels.push_back({{x - 30, r.bottom + 6, x + 30, r.bottom + 20},
                                   kCentre,
                                   m_crBack ^ 0xFFFFFFu,
                                   printed(m_cells->timeFormat, s * m_dSamplePeriod)});
    }
    // The step is rounded once and then multiplied, which keeps the rows evenly spaced. A height
    // of 304 gives a step of 30, so the last row lies 4 pixels above the plot's bottom; a height
    // in whole tens avoids this.
    const int rowStep = toPixel((r.bottom - r.top) / 10.0);
    for (int k = 0; k <= 10; ++k) {
        const int y = r.top + k * rowStep;
        grid.rows.push_back(y);
        valueLabels(grid, y, k, false);
    }
    return grid;
}

// Eleven lines each way at fixed places, whatever the view window is. No time labels are made,
// only value labels from the fixed cells.
PlotGrid ScopePlot::ComputeFixedGrid() const {
    PlotGrid grid;
    const PlotRect& r = m_rcPlot;
    const int colStep = toPixel((r.right - r.left) / 10.0);
    for (int k = 0; k <= 10; ++k)
        grid.columns.push_back(r.left + k * colStep);
    const int rowStep = toPixel((r.bottom - r.top) / 10.0);
    for (int k = 0; k <= 10; ++k) {
        const int y = r.top + k * rowStep;
        grid.rows.push_back(y);
        valueLabels(grid, y, k, true);
    }
    return grid;
}

namespace {

// The first grid value of a zoom range lo .. hi on a division d.
double firstGridValue(double zlo, double d) {
    // The smallest multiple of d that is not below zlo.
    double v = std::ceil(zlo / d) * d;
    // If that multiple is almost a whole division above zlo, zlo is itself a multiple but for a
    // rounding error, and the lower one is meant. With d = 1 and zlo = 2.0000001, ceil gives 3,
    // the difference is 0.0000001 and the result is 2.
    if (zlo + d - v < 0.000001)
        v -= d;
    return v;
}

} // namespace

PlotGrid ScopePlot::ComputeZoomGrid() const {
    PlotGrid grid;
    const PlotRect& r = m_rcPlot;
    // The division still comes from the unzoomed window, so lines keep their samples and fewer of
    // them show as the zoom deepens. For a view of 0..1000 zoomed to 150..420 they are at 200, 300
    // and 400.
    const int d = std::max(1, (m_nEnd - m_nStart) / 10);
    int e = static_cast<int>(std::ceil(m_dZoomStart / d) * d);
    // The same tolerance as in firstGridValue: a start a rounding error above a multiple keeps the
    // line on that multiple.
    if (d + m_dZoomStart - e < 0.000001)
        e -= d;
    const int last = static_cast<int>(m_dZoomEnd / d) * d;
    for (; e <= last; e += d) {
        const int x = xOf(e, m_dZoomStart, m_dZoomEnd);
        grid.columns.push_back(x);
        grid.labels.push_back({{x - 30, r.bottom + 6, x + 30, r.bottom + 20},
                               kCentre,
                               0xFFFFFF,
                               printed(m_cells->timeFormat, e * m_dSamplePeriod)});
    }
    const int ref = firstPlotted();
    // Without a channel to follow, the grid has time lines but no rows.
    if (ref < 0)
        return grid;
    const CChannel& rc = m_Channels[static_cast<std::size_t>(ref)];
    const double dv = (rc.m_dMax - rc.m_dMin) / 10;
    // Written as negated comparisons so that a NaN is refused too. A dv of 0 would keep the row
    // loop below from ever ending.
    if (!(dv > 0) || !(rc.m_dZoomMax > rc.m_dZoomMin))
        return grid;
    const PlotCell& refCell = m_cells->zoomGrid[static_cast<std::size_t>(ref)];
    // The rows are multiples of the display division within the zoom range: a display range of
    // 0..10 zoomed to 2.5..5.2 has rows at 3, 4 and 5.
    const double vLast = std::floor(rc.m_dZoomMax / dv) * dv;
    for (double v = firstGridValue(rc.m_dZoomMin, dv); v <= vLast; v += dv) {
        const int y = yOf(v, rc.m_dZoomMin, rc.m_dZoomMax);
        grid.rows.push_back(y);
        const PlotRect rect = place(refCell, y);
        grid.labels.push_back({rect, refCell.align, rc.m_crColor,
                               FitValueLabel(v, rect.right - rect.left, rc.m_dZoomMin, rc.m_dZoomMax)});
    }
    // The channels before ref were passed over by firstPlotted, so the search goes on after it.
    for (int c = ref + 1; c < ChannelCount(); ++c) {
        const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
        if (!IsShown(ch) || !HasSpan(ch.m_dZoomMin, ch.m_dZoomMax))
            continue;
        const double d2 = (ch.m_dMax - ch.m_dMin) / 10;
        if (!(d2 > 0))
            continue;
        const PlotCell& cell = m_cells->zoomOther[static_cast<std::size_t>(c)];
        const double vFirst = firstGridValue(ch.m_dZoomMin, d2);
        // The other channels have no rows of their own; they label the reference rows with their
        // own grid values, row i with vFirst + i divisions. A channel displayed on 0..100 and
        // zoomed to 25..52 reads 30, 40 and 50. These match the heights only if its zoom range is
        // aligned with the reference, which AlignZoomRanges does.
        for (std::size_t i = 0; i < grid.rows.size(); ++i) {
            const PlotRect rect = place(cell, grid.rows[i]);
            grid.labels.push_back({rect, cell.align, ch.m_crColor,
                                   FitValueLabel(vFirst + static_cast<double>(i) * d2, rect.right - rect.left,
                                                 ch.m_dZoomMin, ch.m_dZoomMax)});
        }
    }
    return grid;
}

// Cursors.

void ScopePlot::SetCursorMode(int mode) {
    // Mode 1 has two vertical cursors and mode 2 two horizontal ones; other values show and grab
    // none. Choosing a mode puts the cursors back to their starting places.
    m_nCursorMode = mode;
    ResetCursors();
}

// Places the cursors a tenth of the plot inside its edges, after laying it out afresh because they
// are stored as pixels. A plot from 160 to 760 gives 220 and 700. Y2 is the lower of the
// horizontal pair.
void ScopePlot::ResetCursors() {
    CalcLayout();
    const PlotRect& r = m_rcPlot;
    const int e = toPixel((r.right - r.left) / 10.0);
    m_nCursorX1 = r.left + e;
    m_nCursorX2 = r.right - e;
    const int f = toPixel((r.bottom - r.top) / 10.0);
    m_nCursorY2 = r.bottom - f;
    m_nCursorY1 = r.top + f;
}

// For use after a change of size or of shown bit rows: the stored pixel positions no longer fit
// the new plot, so dragged cursors return to their starting places.
void ScopePlot::Relayout() {
    ResetCursors();
    changed();
}

// The cursors stay on their pixels, so the samples they stand for change as the view scrolls.
void ScopePlot::GetCursorSamples(int& a, int& b) const {
    if (m_bZoomMode) {
        GetCursorSamplesZoomed(a, b);
        return;
    }
    const int c = GetMaxSampleCount();
    // The 0..100 and the 0 only fill the y arguments, whose result is dropped. The index is capped
    // at the last sample; with nothing recorded it is -1 or lower, so check it before indexing.
    a = std::min(PixelToSample(m_nStart, m_nEnd, 0, 100, m_nCursorX1, 0).first, c - 1);
    b = std::min(PixelToSample(m_nStart, m_nEnd, 0, 100, m_nCursorX2, 0).first, c - 1);
}

void ScopePlot::GetCursorSamplesZoomed(int& a, int& b) const {
    const PlotRect& r = m_rcPlot;
    const int c = GetMaxSampleCount();
    auto at = [&](int x) {
        // The zoom start may be fractional and is added before rounding. From 10.4, a distance of
        // 0.3 gives 10.7 and sample 11; rounding the distance alone would lose that.
        const int i = toPixel((m_dZoomEnd - m_dZoomStart) / (r.right - r.left) * (x - r.left) + m_dZoomStart);
        return std::min(i, c - 1);
    };
    a = at(m_nCursorX1);
    b = at(m_nCursorX2);
}

// a belongs to Y2, which drawCursors names A, and b to Y1, so after a reset a is the lower value.
// With -5..5 on 300 pixels and Y2 30 pixels above the bottom, a is -4.
void ScopePlot::GetCursorValues(int channel, double& a, double& b) const {
    if (m_bZoomMode) {
        GetCursorValuesZoomed(channel, a, b);
        return;
    }
    const CChannel& c = Channel(channel);
    const PlotRect& r = m_rcPlot;
    const double k = (c.m_dMax - c.m_dMin) / (r.bottom - r.top);
    a = c.m_dMin + k * (r.bottom - m_nCursorY2);
    b = c.m_dMin + k * (r.bottom - m_nCursorY1);
}

void ScopePlot::GetCursorValuesZoomed(int channel, double& a, double& b) const {
    const CChannel& c = Channel(channel);
    const PlotRect& r = m_rcPlot;
    const double k = (c.m_dZoomMax - c.m_dZoomMin) / (r.bottom - r.top);
    a = c.m_dZoomMin + k * (r.bottom - m_nCursorY2);
    b = c.m_dZoomMin + k * (r.bottom - m_nCursorY1);
}

// Tries to grab a cursor of the current mode and returns true when the press should start a zoom
// rectangle instead, which needs zoom mode and no cursor grabbed.
bool ScopePlot::LButtonDown(int x, int y) {
    // A press counts as on the cursor up to 9 pixels to either side.
    auto near = [](int p, int cursor) { return cursor - 10 < p && p < cursor + 10; };
    m_nDragCursor = GrabNone;
    if (m_bZoomMode && !m_cells->cursorsInZoom) {
        // Cursors are not shown while zoomed: every press starts a rubber band.
    } else if (m_nCursorMode == 1) {
        // X1 is tested first and so wins when both cursors are within reach.
        if (near(x, m_nCursorX1))
            m_nDragCursor = GrabX1;
        else if (near(x, m_nCursorX2))
            m_nDragCursor = GrabX2;
    } else if (m_nCursorMode == 2) {
        if (near(y, m_nCursorY1))
            m_nDragCursor = GrabY1;
        else if (near(y, m_nCursorY2))
            m_nDragCursor = GrabY2;
    }
    return m_bZoomMode && m_nDragCursor == GrabNone;
}

void ScopePlot::DragCursor(int x, int y) {
    if (m_nDragCursor == GrabNone)
        return;
    const bool horizontal = m_nDragCursor == GrabX1 || m_nDragCursor == GrabX2;
    const int lo = horizontal ? m_rcPlot.left : m_rcPlot.top;
    const int hi = horizontal ? m_rcPlot.right : m_rcPlot.bottom;
    const int to = horizontal ? x : y;
    int* grabbed = nullptr;
    int* other = nullptr;
    switch (m_nDragCursor) {
    case GrabX1:
        grabbed = &m_nCursorX1, other = &m_nCursorX2;
        break;
    case GrabX2:
        grabbed = &m_nCursorX2, other = &m_nCursorX1;
        break;
    case GrabY1:
        grabbed = &m_nCursorY1, other = &m_nCursorY2;
        break;
    default:
        grabbed = &m_nCursorY2, other = &m_nCursorY1;
        break;
    }
    // Unlinked, the grabbed cursor alone moves, held inside the plot. It may pass the other one.
    if (!m_bLinkCursors) {
        *grabbed = std::clamp(to, lo, hi);
        return;
    }
    // Linked, the signed distance is kept and the pair moves as one. On 160..760 with cursors at
    // 300 and 500, dragging the first to 650 would put the second at 850, so both go back by 90,
    // to 560 and 760.
    const int dist = *other - *grabbed;
    int g = to;
    int o = to + dist;
    if (std::max(g, o) > hi) {
        const int back = std::max(g, o) - hi;
        g -= back;
        o -= back;
    }
    // Tested after the upper edge, so should the pair ever be wider than the plot, the lower edge
    // holds.
    if (std::min(g, o) < lo) {
        const int ahead = lo - std::min(g, o);
        g += ahead;
        o += ahead;
    }
    *grabbed = g;
    *other = o;
}

// Returns true when a cursor was dragged. The drag comes first and changed() last, so the listener
// sees the final state and hears of a move at most once.
bool ScopePlot::MouseMove(int x, int y) {
    DragCursor(x, y);
    const bool notify = m_nCursorMode != 0 && m_nDragCursor != GrabNone;
    bool repaint = notify;
    if (m_bReadout) {
        // Must accept the same pixels as the test at the head of ComputeReadout. One form needs
        // the pointer inside the plot's height too, the other only strictly between its left and
        // right edges.
        const bool inside = m_cells->readoutNeedsHeight
                                ? m_rcPlot.left <= x && x < m_rcPlot.right && m_rcPlot.top <= y && y < m_rcPlot.bottom
                                : m_rcPlot.left < x && x < m_rcPlot.right;
        m_ptMouseX = inside ? x : -1;
        m_ptMouseY = inside ? y : -1;
        // Also set when the pointer is outside, so that a box still on screen is wiped.
        repaint = true;
    }
    if (repaint)
        changed();
    return notify;
}

// Readout.

PlotReadout ScopePlot::ComputeReadout(int mx, int my) const {
    // Labels and values are filled in step, one of each per line, as they are later painted as two
    // columns side by side.
    PlotReadout out;
    const PlotRect& r = m_rcPlot;
    if (m_cells->readoutNeedsHeight ? !(r.left <= mx && mx < r.right && r.top <= my && my < r.bottom)
                                    : !(r.left < mx && mx < r.right))
        return out;
    const int count = GetMaxSampleCount();
    int index = 0;
    if (m_bZoomMode) {
        index = toPixel((mx - r.left) * ((m_dZoomEnd - m_dZoomStart) / (r.right - r.left)) + m_dZoomStart);
        // The index is rounded and may land past the zoom's end: with an end of 420.3, sample 420
        // is accepted and 421 refused.
        if (index < 0 || index >= count || index - m_dZoomEnd > 0.000001)
            return out;
    } else {
        index =
            m_nStart + toPixel(static_cast<double>(m_nEnd - m_nStart) / (r.right - r.left) * (mx - r.left));
        // The window's end is exclusive here. The checks in both branches also make sure that the
        // index is not negative, which the sample accesses below rely on.
        if (index < 0 || index >= std::min(m_nEnd, count))
            return out;
    }
    out.shown = true;
    out.index = index;
    const std::string key = m_bZoomMode ? m_cells->readoutZoomKey : m_cells->readoutKey;
    out.labels.push_back(m_cells->readoutKeyIsFormat ? FormatLangString(key) : LoadLangString(key));
    out.values.push_back(printed("%.3f\r\n", index * m_dSamplePeriod));
    for (int c = 0; c < ChannelCount(); ++c) {
        const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
        // Each channel is read only below its own count.
        if (!IsShown(ch) || index >= ch.m_nCount)
            continue;
        const double live = ch.m_Data[index];
        out.labels.push_back(ch.m_strName + ":\r\n");
        out.values.push_back(printed("%.3f\r\n", live));
        const CChannel& cmp = m_CmpChannels[static_cast<std::size_t>(c)];
        // Compare lines follow directly after their channel and are left out when that channel is
        // hidden. The difference is compare minus live: 2.5 against 2 shows 0.500.
        if (m_bCompare && index < cmp.m_nCount) {
            const double other = cmp.m_Data[index];
            out.labels.push_back(cmp.m_strName + ":\r\n");
            out.values.push_back(printed("%.3f", other) + printed(" \xE2\x96\xB3=%.3f", other - live) +
                                 "\r\n");
        }
    }
    return out;
}

// The listed counts from 2 up are 12 pixels a line plus 9; others take 14 a line, so 6 lines give
// 84 and 7 give 93. drawReadout enlarges the box if the text turns out taller.
int ScopePlot::ReadoutBoxHeight(int lines) {
    switch (lines) {
    case 1:
        return 20;
    case 2:
        return 33;
    case 3:
        return 45;
    case 4:
        return 57;
    case 5:
        return 69;
    case 7:
        return 93;
    case 9:
        return 117;
    default:
        return 14 * lines;
    }
}

// Estimates the box at six pixels a character for the widest label plus the widest value. Line
// ends count as characters: "A:\r\n" is 4 and "1.250\r\n" 7, so the width is 66.
PlotRect ScopePlot::ReadoutBoxRect(int mx, int my, const PlotReadout& r) const {
    int wl = 0;
    int wv = 0;
    for (const std::string& s : r.labels)
        wl = std::max(wl, charCount(s));
    for (const std::string& s : r.values)
        wv = std::max(wv, charCount(s));
    const int width = 6 * (wl + wv);
    const int left = mx + m_cells->readoutOffsetX;
    PlotRect box{left, my + 20, left + width, 0};
    // Slides the box left without narrowing it: in a window 760 wide, 700..820 becomes 640..760.
    if (box.right > m_nWidth) {
        box.right = m_nWidth;
        box.left = box.right - width;
    }
    box.bottom = box.top + ReadoutBoxHeight(static_cast<int>(r.labels.size()));
    return box;
}

// Zoom.

void ScopePlot::SetZoomMode(int on) {
    // Compares as on or off, so 1 and 2 are the same state. Repeating the current state must not
    // throw away the zoom reached so far.
    if ((m_bZoomMode != 0) == (on != 0))
        return;
    m_bZoomMode = on ? 1 : 0;
    // Zoom begins with the whole view window and the full display ranges, which ZoomToRect then
    // narrows step by step.
    if (on) {
        m_dZoomStart = m_nStart;
        m_dZoomEnd = m_nEnd;
        for (int k = 0; k < ChannelCount(); ++k)
            if (CChannel& c = m_Channels[static_cast<std::size_t>(k)]; c.m_nCount > 0)
                c.SetZoomRange(c.m_dMin, c.m_dMax);
        return;
    }
    m_dZoomStart = 0.0;
    m_dZoomEnd = 0.0;
    // Clears the zoom ranges to no span. As on entry, channels without samples are left alone.
    for (int k = 0; k < ChannelCount(); ++k)
        if (CChannel& c = m_Channels[static_cast<std::size_t>(k)]; c.m_nCount > 0)
            c.SetZoomRange(0.0, 0.0);
    changed();
}

// Narrows the zoom to a pixel rectangle, whose corners may come in any order. Returns false, with
// nothing changed, if too few samples would be left.
bool ScopePlot::ZoomToRect(PlotRect rc) {
    if (rc.left > rc.right)
        std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom)
        std::swap(rc.top, rc.bottom);
    const PlotRect& r = m_rcPlot;
    // Everything is derived from the present zoom, so both new ends must be worked out before
    // either is stored. With 0..1000 on 500 pixels, a rectangle from 100 to 200 pixels gives
    // 200..400.
    const double k = (m_dZoomEnd - m_dZoomStart) / (r.right - r.left);
    const double s = (rc.left - r.left) * k + m_dZoomStart;
    const double e = (rc.right - r.left) * k + m_dZoomStart;
    if (e - s < kMinZoomSpan)
        return false;
    m_dZoomStart = s;
    m_dZoomEnd = e;
    for (int k = 0; k < ChannelCount(); ++k) {
        CChannel& c = m_Channels[static_cast<std::size_t>(k)];
        if (c.m_nCount <= 0)
            continue;
        // Values grow upwards, so the rectangle's bottom gives the new minimum. With 0..10 on 300
        // pixels, edges 90 and 210 pixels above the plot's bottom give 3..7.
        const double zlo = c.m_dZoomMin;
        const double f = (c.m_dZoomMax - zlo) / (r.bottom - r.top);
        c.SetZoomRange(zlo + f * (r.bottom - rc.bottom), zlo + f * (r.bottom - rc.top));
    }
    // Has to follow the loop, since it aligns the new ranges to one another.
    if (m_cells->alignZoom)
        AlignZoomRanges();
    changed();
    return true;
}

// Reports how far above the zoom's lower bound the first grid value lies, along with the span.
// Together they tell at what fraction of the height the first row is drawn.
void ScopePlot::GetZoomGridOffset(int channel, double& span, double& offset) const {
    const CChannel& c = Channel(channel);
    const double d = (c.m_dMax - c.m_dMin) / 10;
    span = c.m_dZoomMax - c.m_dZoomMin;
    offset = d > 0 ? firstGridValue(c.m_dZoomMin, d) - c.m_dZoomMin : 0.0;
}

// Shifts the zoom range, its span unchanged, until the channel's first grid value lies at the
// reference's fraction of the height. With span 2.5 and offset 0.5 that is 0.2: a channel
// displayed on 0..100 and zoomed to 21..46 has 30 lying 9 up where 5 is wanted, so it moves by 4
// to 25..50.
void ScopePlot::AlignZoomRange(int channel, double span, double offset) {
    CChannel& c = Channel(channel);
    const double d = (c.m_dMax - c.m_dMin) / 10;
    if (!(d > 0) || span == 0)
        return;
    const double shift =
        (firstGridValue(c.m_dZoomMin, d) - c.m_dZoomMin) - (c.m_dZoomMax - c.m_dZoomMin) * offset / span;
    c.SetZoomRange(c.m_dZoomMin + shift, c.m_dZoomMax + shift);
}

// The reference channel keeps its range and the shown channels after it are fitted to it.
void ScopePlot::AlignZoomRanges() {
    const int ref = firstPlotted();
    if (ref < 0)
        return;
    double span = 0;
    double offset = 0;
    GetZoomGridOffset(ref, span, offset);
    for (int c = ref + 1; c < ChannelCount(); ++c)
        if (IsShown(m_Channels[static_cast<std::size_t>(c)]))
            AlignZoomRange(c, span, offset);
}

// Drawing.

namespace {

QRect toQRect(const PlotRect& r) {
    return rectFromEdges(r.left, r.top, r.right, r.bottom);
}

// Calls column(px, from, to) for each pixel column of the samples first..last in turn, from..to
// being the samples that x maps to column px. x never decreases, so a column's samples are
// consecutive: the inverse map guesses its last one and x itself settles it, which puts every
// sample in the column that mapping it alone gives without mapping most of them.
template <class Column> void forEachColumn(const AxisMap& x, int first, int last, Column column) {
    for (int from = first; from <= last;) {
        const int px = x(from);
        // The last sample of column px is the last one with (u - origin) × factor below px - base
        // + 0.5. With base 160, origin 0, factor 0.25 and px 162, that is 2.5 / 0.25 = 10, so
        // sample 9; sample 10 already maps to 163.
        const double guess = std::ceil(x.origin + (px - x.base + 0.5) / x.factor) - 1;
        // Limits the guess before converting it, because a double outside the range of int must
        // not be cast. A NaN fails both comparisons and leaves from.
        int to = guess >= last ? last : guess > from ? static_cast<int>(guess) : from;
        // These two loops correct a guess that rounding put off. The second ends at from at the
        // latest, since that sample gave px.
        while (to < last && x(to + 1) == px)
            ++to;
        while (x(to) != px)
            --to;
        column(px, from, to);
        from = to + 1;
    }
}

// The smallest and largest y of the samples from..to. With ordered (y keeps or reverses the
// order of the values) the smallest and largest value and a NaN stand for all of them.
template <class YOf>
std::pair<int, int> pixelSpan(const double* samples, int from, int to, YOf y, bool ordered) {
    // Starting from the opposite extremes lets the first sample set both. The range from..to must
    // not be empty.
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    auto take = [&](double v) {
        const int py = y(v);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    };
    if (!ordered) {
        for (int i = from; i <= to; ++i)
            take(samples[i]);
        return {top, bottom};
    }
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    bool nan = false;
    for (int i = from; i <= to; ++i) {
        lo = std::min(lo, samples[i]); // a NaN compares false and leaves lo and hi as they are
        hi = std::max(hi, samples[i]);
        nan |= std::isnan(samples[i]);
    }
    // False when the column holds nothing but NaN, in which case lo and hi are still their
    // starting infinities.
    if (lo <= hi) {
        take(lo);
        take(hi);
    }
    // A NaN takes no part in lo and hi, yet has a pixel of its own that the span must cover.
    if (nan)
        take(std::numeric_limits<double>::quiet_NaN());
    return {top, bottom};
}

} // namespace

void ScopePlot::drawTrace(QPainter& p, int c) const {
    const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
    if (!HasSpan(ch.m_dMin, ch.m_dMax))
        return;
    const int step = TraceStep();
    // The window may start before sample 0; x is still mapped from m_nStart, so the trace begins
    // at its right place.
    const int first = std::max(m_nStart, 0);
    auto traceOf = [&](const CChannel& data, std::uint32_t color) {
        // Each trace is drawn only below its own count.
        const int last = std::min({m_nEnd, data.m_nCount - 1, CChannel::kCapacity - 1});
        if (first > last)
            return;
        QPolygon line;
        for (int i = first; i <= last; i += step)
            line << QPoint(xOf(i, m_nStart, m_nEnd), yOf(data.m_Data[i], ch.m_dMin, ch.m_dMax));
        p.setPen(solidPen(color, m_nPenWidth));
        p.drawPolyline(line);
    };
    traceOf(ch, ch.m_crColor);
    // The compare trace uses the live channel's range, so equal values meet at one height. It is
    // drawn second and lies on top.
    if (const CChannel& cmp = m_CmpChannels[static_cast<std::size_t>(c)]; m_bCompare && cmp.m_nCount > 0)
        traceOf(cmp, cmp.m_crColor);
}

void ScopePlot::drawTraceZoomed(QPainter& p, int c) const {
    const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
    if (!HasSpan(ch.m_dZoomMin, ch.m_dZoomMax))
        return;
    // Takes the sample at or before the zoom's start, and below the one after its end, so the line
    // runs to both plot edges: 10.4..20.6 uses samples 10 to 21. Draw paints over what sticks out.
    const int first = std::max(static_cast<int>(m_dZoomStart), 0);
    const PlotRect& r = m_rcPlot;
    const AxisMap x = timeAxis(r, m_dZoomStart, m_dZoomEnd);
    const double lo = ch.m_dZoomMin;
    const double yScale = (r.bottom - r.top) / (ch.m_dZoomMax - lo);
    auto y = [&](double v) { return r.bottom - toPixel((v - lo) * yScale); };
    // An infinite bound or scale turns some values into NaN heights, out of order.
    const bool ordered = std::isfinite(lo) && std::isfinite(yScale) && yScale != 0;
    auto traceOf = [&](const CChannel& data, std::uint32_t color) {
        const int last =
            std::min({static_cast<int>(m_dZoomEnd) + 1, data.m_nCount - 1, CChannel::kCapacity - 1});
        if (first > last)
            return;
        // Where more than two samples fall on one pixel column, the column's first, highest,
        // lowest and last pixel stand for them, which covers the pixels a line through every
        // sample does (Qt's 1-pixel pen may still set a pixel where lines meet differently).
        const double* samples = data.m_Data.data();
        QPolygon line;
        forEachColumn(x, first, last, [&](int px, int from, int to) {
            line << QPoint(px, y(samples[from]));
            if (to - from > 1) {
                const auto [top, bottom] = pixelSpan(samples, from, to, y, ordered);
                line << QPoint(px, top) << QPoint(px, bottom);
            }
            if (to > from)
                line << QPoint(px, y(samples[to]));
        });
        p.setPen(solidPen(color, m_nPenWidth));
        p.drawPolyline(line);
    };
    traceOf(ch, ch.m_crColor);
    if (const CChannel& cmp = m_CmpChannels[static_cast<std::size_t>(c)]; m_bCompare && cmp.m_nCount > 0)
        traceOf(cmp, cmp.m_crColor);
}

void ScopePlot::drawBitTraces(QPainter& p, bool zoomed) const {
    // As in the trace functions, drawing starts at sample 0 at the earliest, whatever the window's
    // start is.
    const int first = zoomed ? std::max(static_cast<int>(m_dZoomStart), 0) : std::max(m_nStart, 0);
    const int step = std::max(1, (m_nEnd - m_nStart) / 2000);
    const double a = zoomed ? m_dZoomStart : m_nStart;
    const double b = zoomed ? m_dZoomEnd : m_nEnd;
    auto rows = [&](const CDIDOChannel& rec, int rowBase) {
        const int end = zoomed ? static_cast<int>(m_dZoomEnd) + 1 : m_nEnd;
        const int last = std::min({end, rec.m_nCount - 1, CDIDOChannel::kCapacity - 1});
        const int n = rec.GetBitCount();
        if (first > last)
            return;
        // The word bit of each traced bit, found once rather than per sample.
        std::array<int, 16> bits{};
        // Row k shows the k-th set bit of the mask: with bits 0, 3 and 7 set, rows 0 to 2 read
        // word bits 0, 3 and 7.
        for (int w = 0, k = 0; w < 16; ++w)
            if (rec.m_Mask.test(static_cast<size_t>(w)))
                bits[static_cast<size_t>(k++)] = w;
        auto levelOf = [&](int word, int k) { return (word >> bits[static_cast<size_t>(k)]) & 1; };
        // A row is 20 pixels tall and a high level lies 10 above a low one. With the area's bottom
        // at 590, row 0 uses 585 and 575, row 1 uses 565 and 555. This must agree with
        // kBitRowHeight, by which frame and names are placed.
        auto yAt = [&](int k, int level) { return m_rcBits.bottom - (level + 2 * (rowBase + k)) * 10 - 5; };
        const int* words = rec.m_Data.data();
        std::array<QPolygon, 16> lines;
        // Gives each line its starting point at the first sample, before any edge.
        for (int k = 0; k < n; ++k)
            lines[static_cast<size_t>(k)] << QPoint(xOf(first, a, b), yAt(k, levelOf(words[first], k)));
        if (zoomed) {
            // Per pixel column, the edges each bit makes in it (from the sample before it on) as
            // the every-sample line draws them, one pair of points each. Qt's 1-pixel pen draws
            // where lines meet depending on the lines before, yet a fourth edge and more on one
            // column change no pixel: an odd count draws as three, an even one as two.
            int before = words[first];
            forEachColumn(timeAxis(m_rcPlot, a, b), first, last, [&](int px, int from, int to) {
                int once = 0;
                int twice = 0;
                int thrice = 0;
                // prev starts as the word before the column, so an edge between two columns is
                // counted in the later one.
                for (int u = from, prev = before; u <= to; prev = words[u++]) {
                    const int edge = words[u] ^ prev;
                    // Counts edges for all word bits at once, up to three. The highest goes first:
                    // updating once before twice would let a single edge pass for two.
                    thrice |= twice & edge;
                    twice |= once & edge;
                    once |= edge;
                }
                for (int k = 0; k < n; ++k) {
                    // Without an edge no point is needed; the next point at the same level draws
                    // the flat run.
                    if (!levelOf(once, k))
                        continue;
                    int level = levelOf(before, k);
                    // A bit that ends at the level it began with had an even number of edges,
                    // drawn as two. Otherwise the number is odd: three if a third was seen, else
                    // one, so five edges draw as three.
                    const int edges = level == levelOf(words[to], k) ? 2 : levelOf(thrice, k) ? 3 : 1;
                    QPolygon& line = lines[static_cast<size_t>(k)];
                    for (int e = 0; e < edges; ++e, level = 1 - level)
                        line << QPoint(px, yAt(k, level)) << QPoint(px, yAt(k, 1 - level));
                }
                before = words[to];
            });
            // Carries the flat run after the last edge on to the last sample.
            for (int k = 0; k < n; ++k)
                lines[static_cast<size_t>(k)] << QPoint(xOf(last, a, b), yAt(k, levelOf(words[last], k)));
        } else {
            // Only the level changes and the end take points: the flat runs between them are
            // straight lines either way.
            for (int k = 0; k < n; ++k) {
                QPolygon& line = lines[static_cast<size_t>(k)];
                int level = levelOf(words[first], k);
                // Remembers the last sample visited, where the line has to end: from 0 to 23 in
                // steps of 5 that is 20.
                int lastU = first;
                for (int u = first; u < last; u += step) {
                    const int now = levelOf(words[u], k);
                    lastU = u;
                    // Two points at the same x draw the vertical edge.
                    if (now != level) {
                        const int x = xOf(u, a, b);
                        line << QPoint(x, yAt(k, level)) << QPoint(x, yAt(k, now));
                        level = now;
                    }
                }
                line << QPoint(xOf(lastU, a, b), yAt(k, level));
            }
        }
        for (int k = 0; k < n; ++k) {
            p.setPen(solidPen(rec.GetBitColor(k), m_nPenWidth));
            p.drawPolyline(lines[static_cast<size_t>(k)]);
        }
    };
    // Rows are counted from the bottom: digital inputs first, outputs above them, starting at row
    // 0 when the inputs are hidden.
    const int nDI = bitRowsDI();
    if (nDI > 0)
        rows(m_DI, 0);
    if (bitRowsDO() > 0)
        rows(m_DO, nDI);
}

void ScopePlot::drawGrid(QPainter& p, const PlotGrid& grid) const {
    const PlotRect& r = m_rcPlot;
    p.setPen(dottedPen(kGridGrey));
    // With bit rows shown, the time lines continue through them so that edges can be read against
    // the same grid.
    const bool bits = m_rcBits.bottom > m_rcBits.top;
    for (int x : grid.columns) {
        p.drawLine(x, r.top, x, r.bottom);
        if (bits)
            p.drawLine(x, m_rcBits.top, x, m_rcBits.bottom);
    }
    for (int y : grid.rows)
        p.drawLine(r.left, y, r.right, y);
    p.setFont(plotFont());
    for (const PlotLabel& l : grid.labels) {
        p.setPen(toQColor(l.color));
        p.drawText(toQRect(l.rect), l.align | Qt::TextDontClip, QString::fromStdString(l.text));
    }
    p.setPen(solidPen(kGridGrey));
    p.setBrush(Qt::NoBrush);
    // Drawn after the dotted lines to cover their ends. Qt's outline reaches one pixel beyond the
    // given width, so the 1 taken off keeps it inside the rectangle.
    p.drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

void ScopePlot::drawBitRowFrame(QPainter& p) const {
    if (m_rcBits.bottom <= m_rcBits.top)
        return;
    const PlotRect& b = m_rcBits;
    auto rows = [&](const CDIDOChannel& rec, int from) {
        for (int k = 0; k < rec.GetBitCount(); ++k) {
            // The height of the row's low level, the same as in drawBitTraces.
            const int y = b.bottom - kBitRowHeight * (from + k) - 5;
            p.setPen(dottedPen(kGridGrey));
            p.drawLine(b.left, y, b.right, y);
            p.setPen(solidPen(rec.GetBitColor(k)));
            const QPoint arrow[] = {{b.left, y}, {b.left - 5, y - 2}, {b.left - 5, y + 2}, {b.left - 10, y}};
            p.drawPolyline(arrow, 4);
        }
    };
    const int nDI = bitRowsDI();
    if (nDI > 0)
        rows(m_DI, 0);
    if (bitRowsDO() > 0)
        rows(m_DO, nDI);
    p.setPen(solidPen(kGridGrey));
    p.setBrush(Qt::NoBrush);
    p.drawRect(b.left, b.top, b.right - b.left - 1, b.bottom - b.top - 1);
}

void ScopePlot::drawChannelNames(QPainter& p) const {
    p.setFont(plotFont());
    for (int c = 0; c < ChannelCount(); ++c) {
        const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
        if (!IsShown(ch))
            continue;
        const PlotCell& cell = m_cells->name[static_cast<std::size_t>(c)];
        p.setPen(toQColor(ch.m_crColor));
        // Name cells hang on the plot or the window and not on a grid row, hence row 0.
        p.drawText(toQRect(place(cell, 0)), cell.align | Qt::TextDontClip,
                   QString::fromStdString(ch.m_strName));
    }
}

void ScopePlot::drawBitLabels(QPainter& p) const {
    const PlotRect& b = m_rcBits;
    p.setFont(plotFont());
    auto rows = [&](const CDIDOChannel& rec, int from) {
        for (int k = 0; k < rec.GetBitCount(); ++k) {
            const int y = b.bottom - kBitRowHeight * (from + k) - 5;
            p.setPen(toQColor(rec.GetBitColor(k)));
            // The name ends 10 pixels left of the bit area, where the row's arrow begins, and
            // stands on the row's line.
            p.drawText(rectFromEdges(0, y - 12, b.left - 10, y), Qt::AlignRight | Qt::AlignBottom,
                       QString::fromStdString(rec.GetBitName(k)));
        }
    };
    const int nDI = bitRowsDI();
    if (nDI > 0)
        rows(m_DI, 0);
    if (bitRowsDO() > 0)
        rows(m_DO, nDI);
}

void ScopePlot::drawCursors(QPainter& p) const {
    const PlotRect& r = m_rcPlot;
    p.setFont(plotFont());
    p.setBrush(Qt::NoBrush);
    // Draws one cursor: a thin box with its letter, above the plot for a vertical cursor and to
    // the right for a horizontal one, then the line two pixels wide.
    auto one = [&](int pos, std::uint32_t color, const char* name) {
        p.setPen(solidPen(color));
        if (m_nCursorMode == 1) {
            const int t = r.top;
            const QPoint box[] = {
                {pos - 5, t - 18}, {pos + 5, t - 18}, {pos + 5, t - 1}, {pos - 5, t - 1}, {pos - 5, t - 18}};
            p.drawPolyline(box, 5);
            p.drawText(rectFromEdges(pos - 3, t - 16, pos + 3, t - 3), kCentre | Qt::TextDontClip, name);
            p.setPen(solidPen(color, 2));
            p.drawLine(pos, t, pos, r.bottom);
        } else {
            const QPoint box[] = {{r.right + 1, pos - 8},
                                  {r.right + 11, pos - 8},
                                  {r.right + 11, pos + 9},
                                  {r.right + 1, pos + 9},
                                  {r.right + 1, pos - 8}};
            p.drawPolyline(box, 5);
            p.drawText(rectFromEdges(r.right + 3, pos - 6, r.right + 9, pos + 7), kCentre | Qt::TextDontClip,
                       name);
            p.setPen(solidPen(color, 2));
            p.drawLine(r.left, pos, r.right, pos);
        }
    };
    if (m_nCursorMode == 1) {
        one(m_nCursorX1, kCursorA, "A");
        one(m_nCursorX2, kCursorB, "B");
    } else if (m_nCursorMode == 2) {
        // A goes to Y2 here, matching the order of the values from GetCursorValues.
        one(m_nCursorY2, kCursorA, "A");
        one(m_nCursorY1, kCursorB, "B");
    }
}

void ScopePlot::drawReadout(QPainter& p) const {
    const PlotReadout ro = ComputeReadout(m_ptMouseX, m_ptMouseY);
    if (!ro.shown)
        return;
    const PlotRect& r = m_rcPlot;
    const double a = m_bZoomMode ? m_dZoomStart : m_nStart;
    const double b = m_bZoomMode ? m_dZoomEnd : m_nEnd;
    // Taken from the sample and not from the mouse, so the line or crosses sit exactly on the
    // sample that the box describes.
    const int x = xOf(ro.index, a, b);
    if (m_cells->readoutMarkers) {
        // A cross on each trace at the sample, compare traces on their channel's range.
        for (int c = 0; c < ChannelCount(); ++c) {
            const CChannel& ch = m_Channels[static_cast<std::size_t>(c)];
            const double lo = m_bZoomMode ? ch.m_dZoomMin : ch.m_dMin;
            const double hi = m_bZoomMode ? ch.m_dZoomMax : ch.m_dMax;
            // The same conditions under which ComputeReadout lists a channel, plus a usable range,
            // since yOf divides by it.
            if (!IsShown(ch) || ro.index >= ch.m_nCount || !HasSpan(lo, hi))
                continue;
            drawPointMarker(p, x, yOf(ch.m_Data[ro.index], lo, hi));
            const CChannel& cmp = m_CmpChannels[static_cast<std::size_t>(c)];
            if (m_bCompare && ro.index < cmp.m_nCount)
                drawPointMarker(p, x, yOf(cmp.m_Data[ro.index], lo, hi));
        }
    } else {
        p.setPen(solidPen(kReadoutLine));
        p.drawLine(x, r.top, x, r.bottom);
        if (m_rcBits.bottom > m_rcBits.top)
            p.drawLine(x, m_rcBits.top, x, m_rcBits.bottom);
    }

    PlotRect box = ReadoutBoxRect(m_ptMouseX, m_ptMouseY, ro);
    QString labels;
    QString values;
    for (const std::string& s : ro.labels)
        labels += QString::fromStdString(withoutLineEnd(s)) + QLatin1Char('\n');
    for (const std::string& s : ro.values)
        values += QString::fromStdString(withoutLineEnd(s)) + QLatin1Char('\n');
    // The box grows where the face is wider or taller than six pixels a character allow.
    p.setFont(plotFont());
    const QFontMetrics fm(p.font());
    int wl = 0;
    for (const std::string& s : ro.labels)
        wl = std::max(wl, charCount(s));
    // Adds 4 pixels to the measured width so that labels and values do not touch.
    const int labelWidth = std::max(6 * wl, fm.boundingRect(QRect(), 0, labels).width() + 4);
    const QRect valueSize = fm.boundingRect(QRect(), 0, values);
    const int width = std::max(box.right - box.left, labelWidth + valueSize.width() + 8);
    box.right = box.left + width;
    // The right edge is checked again because the box may have grown since ReadoutBoxRect fitted
    // it.
    if (box.right > m_nWidth) {
        box.right = m_nWidth;
        box.left = box.right - width;
    }
    box.bottom = std::max(box.bottom, box.top + valueSize.height() + 6);
    p.setPen(solidPen(0));
    p.setBrush(solidBrush(kReadoutFill));
    p.drawRoundedRect(toQRect(box), 4, 4);
    p.setPen(Qt::black);
    p.drawText(rectFromEdges(box.left, box.top + 3, box.left + labelWidth, box.bottom),
               Qt::AlignRight | Qt::AlignTop, labels);
    p.drawText(rectFromEdges(box.left + labelWidth + 2, box.top + 3, box.right, box.bottom),
               Qt::AlignLeft | Qt::AlignTop, values);
}

void ScopePlot::drawPointMarker(QPainter& p, int x, int y) const {
    p.setPen(solidPen(kReadoutMarker));
    p.drawLine(x, y, x - 5, y - 5);
    p.drawLine(x, y, x + 5, y + 5);
    p.drawLine(x, y, x - 5, y + 5);
    p.drawLine(x, y, x + 5, y - 5);
}

void ScopePlot::DrawTraces(QPainter& p, bool zoomed) const {
    for (int c = 0; c < ChannelCount(); ++c) {
        if (!IsShown(m_Channels[static_cast<std::size_t>(c)]))
            continue;
        if (zoomed)
            drawTraceZoomed(p, c);
        else
            drawTrace(p, c);
    }
}

// Zoomed bit traces include a sample beyond the edges; this covers what reaches into the margins.
// It must run before the bit names and arrows are drawn there.
void ScopePlot::MaskBitMargins(QPainter& p) const {
    if (m_rcBits.bottom <= m_rcBits.top)
        return;
    const QColor back = toQColor(m_crBack);
    p.fillRect(rectFromEdges(0, m_rcBits.top, m_rcBits.left, m_rcBits.bottom), back);
    p.fillRect(rectFromEdges(m_rcBits.right, m_rcBits.top, m_nWidth, m_rcBits.bottom), back);
}

void ScopePlot::Draw(QPainter& p) {
    // Done on each paint, since the size or the shown bit rows may have changed since the last
    // one.
    CalcLayout();
    const PlotRect& r = m_rcPlot;
    const QColor back = toQColor(m_crBack);
    p.fillRect(0, 0, m_nWidth, m_nHeight, back);
    DrawTraces(p, m_bZoomMode != 0);
    // Cut every trace to the plot rectangle.
    p.fillRect(rectFromEdges(0, 0, r.left, m_nHeight), back);
    p.fillRect(rectFromEdges(r.right, 0, m_nWidth, m_nHeight), back);
    p.fillRect(rectFromEdges(0, 0, m_nWidth, r.top), back);
    p.fillRect(rectFromEdges(0, r.bottom, m_nWidth, m_nHeight), back);
    // Has to come after the margins are cleared: the bit area lies below the plot, and the last
    // fill would wipe its traces.
    drawBitTraces(p, m_bZoomMode != 0);
    MaskBitMargins(p);
    // Grid and frame go over the traces, and their labels into the margins just cleared.
    if (m_bZoomMode)
        drawGrid(p, ComputeZoomGrid());
    else
        drawGrid(p, m_bFixedGrid ? ComputeFixedGrid() : ComputeGrid());
    drawBitRowFrame(p);
    drawChannelNames(p);
    drawBitLabels(p);
    if (!m_bZoomMode || m_cells->cursorsInZoom)
        drawCursors(p);
    // Comes last so that the box lies on top of everything else.
    if (m_bReadout)
        drawReadout(p);
}
