/*
 * Sets up the shared scope plot for the wave viewer and answers questions about its traces and
 * cursors. The layout is one constant record, built by waveCells and handed to the base
 * constructor. The cursor functions convert pixel positions with the plot's present sample window,
 * rectangle and channel ranges, so their answers change when those do.
 */
#include "CVirtualScope.h"

#include "PlotCellNames.h"
#include "ScopeError.h"

#include <algorithm>

namespace {

using namespace plotcell;

// With a left margin of 140, channel 1's labels run from 70 to 5 pixels left of the plot, channel
// 3's from 140 to 75.
constexpr int kL = CVirtualScope::kMarginLeft;
constexpr int kR = CVirtualScope::kMarginRight;

// Value labels 12 pixels high on each grid line: channel 1 in the inner half of the left margin,
// 3 in the outer half; 2 in the inner half of the right margin, 4 in the outer half.
constexpr std::array<PlotCell, kScopeSlots> kValue{{
    {{L, -kL / 2}, {Y, -6}, {L, -5}, {Y, 6}, kRight},
    {{R, 5}, {Y, -6}, {R, kR / 2}, {Y, 6}, kLeft},
    {{L, -kL}, {Y, -6}, {L, -kL / 2 - 5}, {Y, 6}, kRight},
    {{R, kR / 2 + 5}, {Y, -6}, {R, kR}, {Y, 6}, kLeft},
}};

// The braces fill the first members by position, so their order must follow ScopePlotCells; the
// others are set by name.
constexpr ScopePlotCells waveCells() {
    ScopePlotCells c{
        CVirtualScope::kChannels,
        kValue,
        kValue,
        // Zoomed, channel 4 labels the inner right column when the rows follow it.
        {{kValue[0], kValue[1], kValue[2], kValue[1]}},
        kValue,
        // Names of 1 and 2 above the plot's corners, 3 and 4 below them.
        {{{{O, 0}, {O, 10}, {O, 2 * kL}, {O, 25}, kCentre},
          {{R, -kR}, {O, 10}, {R, kR}, {O, 25}, kCentre},
          {{O, 5}, {B, CVirtualScope::kMarginBottom - 17}, {O, 2 * kL + 5}, {B, CVirtualScope::kMarginBottom - 5},
           kLeft},
          {{R, -kR - 5}, {B, CVirtualScope::kMarginBottom - 17}, {R, kR - 5}, {B, CVirtualScope::kMarginBottom - 5},
           kRight}}},
    };
    c.marginLeft = kL;
    c.marginRight = kR;
    c.marginTop = CVirtualScope::kMarginTop;
    c.marginBottom = CVirtualScope::kMarginBottom;
    c.wholeTens = false;
    c.timeFormat = "%.3f";
    c.labelHidden = true;
    c.maxTimeLines = 11;
    c.readoutKey = "IDS_VirtualScope_1";
    c.readoutZoomKey = "IDS_VirtualScope_2";
    c.readoutKeyIsFormat = true;
    c.readoutMarkers = true;
    c.readoutNeedsHeight = true;
    c.readoutOffsetX = 0;
    c.cursorsInZoom = false;
    c.alignZoom = false;
    return c;
}

constexpr ScopePlotCells kWaveCells = waveCells();

} // namespace

const ScopePlotCells& CVirtualScope::Cells() {
    return kWaveCells;
}

CVirtualScope::CVirtualScope(QWidget* parent) : CVScope(kWaveCells, parent) {
    setObjectName(QString::number(kControlId));
    m_dZoomEnd = 0.0;
}

// Trace 5 is m_CmpChannels[1], as 5 - 4 = 1. An index outside 0 to 7 throws before either array is
// touched.
CChannel& CVirtualScope::Trace(int k) {
    if (k < 0 || k >= 2 * kChannels)
        throw ScopeArgumentError("no wave trace " + std::to_string(k));
    return k < kChannels ? m_Channels[static_cast<std::size_t>(k)]
                         : m_CmpChannels[static_cast<std::size_t>(k - kChannels)];
}

const CChannel& CVirtualScope::Trace(int k) const {
    return const_cast<CVirtualScope*>(this)->Trace(k);
}

void CVirtualScope::SetPlotRect(int left, int top, int right, int bottom) {
    // Only the size counts: (10, 20, 810, 620) gives a client area of 800 by 600.
    SetClientSize(right - left, bottom - top);
    Relayout();
}

void CVirtualScope::GetCursorSampleIndices(int& a, int& b) const {
    const int m = GetMaxSampleCount();
    auto at = [&](int x) {
        const int i = PixelToSample(m_nStart, m_nEnd, 0, 100, x, 50).first;
        // With 1000 samples, index 1003 becomes 999 and -2 becomes 0. Without samples the clamp is
        // skipped, since its upper bound would be -1, below the lower one.
        return m > 0 ? std::clamp(i, 0, m - 1) : i;
    };
    a = at(m_nCursorX1);
    b = at(m_nCursorX2);
}

void CVirtualScope::GetHorizontalCursorValues(int channel, double& a, double& b) const {
    const CChannel& c = Channel(channel);
    const PlotRect& r = m_rcPlot;
    // Pixel rows grow downward, so values are measured up from the bottom: a range of 0 to 10 over
    // 200 pixels gives 0.05 per pixel, and a cursor 50 pixels up reads 2.5. The rectangle must
    // have a height.
    const double k = (c.m_dMax - c.m_dMin) / (r.bottom - r.top);
    a = k * (r.bottom - m_nCursorY2) + c.m_dMin;
    b = k * (r.bottom - m_nCursorY1) + c.m_dMin;
}
