#pragma once

#include "CDIDOChannel4.h"
#include "CVScope.h"

#include <cstdint>
#include <span>
#include <utility>

// The four-channel scope's plot window (control 48059): the scope plot window over the first
// four channels, with the four-channel label and name cells. The page, its acquisitions and its
// wave files reach it under the names below, which forward to the shared plot; the members are
// references into the plot's records.
class CVScope4 : public CVScope {
public:
    static constexpr int kChannels = 4;

    // Channels 1 to 4 of the plot, the value labels of 1 and 3 left of it, 2 and 4 right of it.
    static const ScopePlotCells& Cells();

    explicit CVScope4(QWidget* parent = nullptr);

    // Data window.
    int GetSampleCount() const { return GetMaxSampleCount(); }
    void SetViewRange(int start, int end) { SetViewWindow(start, end); }
    void SetViewStart(int start) { ScrollTo(start); }
    void ScrollLeft(int n) { ScrollBack(n); }
    void ScrollRight(int n) { ScrollForward(n); }
    void SetTimeDiv(int samplesPerDiv, int keepStart) { SetSamplesPerDivision(samplesPerDiv, keepStart); }
    void ShiftAxisUp(int channel) { ShiftChannelUp(channel); }
    void ShiftAxisDown(int channel) { ShiftChannelDown(channel); }
    void ShiftAxisUpBy(int channel, double x) { ShiftChannelUpBy(channel, x); }
    void ShiftAxisDownBy(int channel, double x) { ShiftChannelDownBy(channel, x); }
    void SetAxisScale(int channel, double perDiv) { SetChannelPerDiv(channel, perDiv); }
    // After the page moved the window: layout and cursors anew.
    void Resize(int, int, int, int) { Relayout(); }
    void UpdateLayout();

    // Coordinates over the plot rectangle.
    std::pair<int, int> PixelToData(int x0, int x1, int y0, int y1, int px, int py) const {
        return PixelToSample(x0, x1, y0, y1, px, py);
    }
    std::pair<double, double> PixelToDataReal(double x0, double x1, double y0, double y1, int px,
                                              int py) const {
        return PixelToValue(x0, x1, y0, y1, px, py);
    }
    std::pair<int, int> DataToPixel(int x0, int x1, int y0, int y1, int x, int y) const {
        return MapToPixel(x0, x1, y0, y1, x, y);
    }
    std::pair<int, int> DataToPixel(double x0, double x1, double y0, double y1, double x, double y) const {
        return MapToPixel(x0, x1, y0, y1, x, y);
    }

    // Drawing steps, as Draw takes them.
    void DrawAllCurves(QPainter& p) const { DrawTraces(p, false); }
    void DrawAllCurvesZoomed(QPainter& p) const { DrawTraces(p, true); }
    void MaskDigitalMargins(QPainter& p) const { MaskBitMargins(p); }

    // Cursors and zoom.
    void SetCursorType(int type) { SetCursorMode(type); }
    // Samples under cursors A and B, at most the last sample.
    std::pair<int, int> GetCursorIndices() const;
    std::pair<int, int> GetZoomCursorIndices() const;
    // Values of the channel under cursors A and B.
    using ScopePlot::GetCursorValues;
    std::pair<double, double> GetCursorValues(int channel) const;
    std::pair<double, double> GetZoomCursorValues(int channel) const;
    // The rubber band from the press at (x, y) to where the button went up.
    void OnZoomRect(int x, int y, int toX, int toY) { TrackZoom(x, y, toX, toY); }
    // (span, offset) of the channel's zoom range against its grid.
    std::pair<double, double> GetZoomReference(int channel) const;
    void AlignAllZoomRanges() { AlignZoomRanges(); }

    // The records and settings under the page's names.
    std::span<CChannel, kChannels> m_Channel{m_Channels.data(), kChannels};
    std::span<CChannel, kChannels> m_RefChannel{m_CmpChannels.data(), kChannels};
    // m_DI and m_DO are the plot's own (CDIDOChannel4 is the same record).
    CDIDOChannel4& m_RefDI = m_CmpDI;
    CDIDOChannel4& m_RefDO = m_CmpDO;
    int& m_bShowRef = m_bCompare;
    int& m_nViewStart = m_nStart;
    int& m_nViewEnd = m_nEnd;
    PlotRect& m_rcDigital = m_rcBits;
    int& m_nCursorXA = m_nCursorX1;
    int& m_nCursorXB = m_nCursorX2;
    int& m_nCursorYB = m_nCursorY1;
    int& m_nCursorYA = m_nCursorY2;
    int& m_nDragMode = m_nDragCursor;
    int& m_bFixedDistance = m_bLinkCursors;
    std::uint32_t& m_crBackground = m_crBack;
    int& m_nCursorType = m_nCursorMode;
    int& m_bPointerReadout = m_bReadout;
    int& m_nPointerX = m_ptMouseX;
    int& m_nPointerY = m_ptMouseY;
};
