#include "CVScope4.h"

#include "PlotCellNames.h"

namespace {

using namespace plotcell;

// Value labels on every grid line: channel 1 next to the plot on the left, 3 outside it; 2 next
// to it on the right, 4 outside it.
constexpr std::array<PlotCell, kScopeSlots> kValue{{
    {{L, -80}, {Y, -6}, {L, -5}, {Y, 6}, kRight},
    {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft},
    {{L, -160}, {Y, -6}, {L, -85}, {Y, 6}, kRight},
    {{R, 85}, {Y, -6}, {R, 160}, {Y, 6}, kLeft},
}};

const ScopePlotCells kFourChannelCells{
    CVScope4::kChannels,
    kValue,
    kValue,
    // Zoomed, the labels keep to the margins' own columns; channel 4 takes the inner column when
    // the rows follow it, the outer one when they follow an earlier channel.
    {{{{O, 80}, {Y, -6}, {O, 155}, {Y, 6}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft},
      {{O, 0}, {Y, -6}, {O, 75}, {Y, 6}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft}}},
    {{{{O, 80}, {Y, -6}, {O, 155}, {Y, 6}, kRight},
      {{R, 5}, {Y, -6}, {R, 80}, {Y, 6}, kLeft},
      {{O, 0}, {Y, -6}, {O, 75}, {Y, 6}, kRight},
      {{R, 85}, {Y, -6}, {R, 160}, {Y, 6}, kLeft}}},
    // Names of 1 and 2 above the plot's corners, 3 and 4 below them.
    {{{{L, -160}, {O, 10}, {L, 160}, {O, 25}, kCentre},
      {{R, -160}, {O, 10}, {R, 160}, {O, 25}, kCentre},
      {{O, 5}, {B, 12}, {L, 165}, {B, 24}, kLeft},
      {{R, -165}, {B, 12}, {R, 155}, {B, 24}, kRight}}},
};

// A window shorter than ten samples still has a step of one sample: the grid stops at eleven
// lines rather than drawing one per sample.
const ScopePlotCells kFourChannels = [] {
    ScopePlotCells cells = kFourChannelCells;
    cells.maxTimeLines = 11;
    return cells;
}();

} // namespace

const ScopePlotCells& CVScope4::Cells() {
    return kFourChannels;
}

CVScope4::CVScope4(QWidget* parent) : CVScope(kFourChannels, parent) {}

void CVScope4::UpdateLayout() {
    SetClientSize(width(), height());
    CalcLayout();
}

std::pair<int, int> CVScope4::GetCursorIndices() const {
    std::pair<int, int> ab;
    GetCursorSamples(ab.first, ab.second);
    return ab;
}

std::pair<int, int> CVScope4::GetZoomCursorIndices() const {
    std::pair<int, int> ab;
    GetCursorSamplesZoomed(ab.first, ab.second);
    return ab;
}

std::pair<double, double> CVScope4::GetCursorValues(int channel) const {
    std::pair<double, double> ab;
    ScopePlot::GetCursorValues(channel, ab.first, ab.second);
    return ab;
}

std::pair<double, double> CVScope4::GetZoomCursorValues(int channel) const {
    std::pair<double, double> ab;
    GetCursorValuesZoomed(channel, ab.first, ab.second);
    return ab;
}

std::pair<double, double> CVScope4::GetZoomReference(int channel) const {
    std::pair<double, double> spanOffset;
    GetZoomGridOffset(channel, spanOffset.first, spanOffset.second);
    return spanOffset;
}
