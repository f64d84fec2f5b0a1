#pragma once

#include "CVScope.h"

#include <utility>

// The wave viewer's plot window (control 0xAAAA): the scope plot window over four channels and
// their compare traces, with the wave viewer's margins, labels, names and readout. The page, its
// files and its cursor dialog reach it under the names below, which forward to the shared plot;
// the members are references into the plot's records. Channels are counted from 0 here: the
// page's channels 1 to 3 are 0 to 2, their compare traces 4 to 6 of Trace().
class CVirtualScope : public CVScope {
public:
    static constexpr int kControlId = 0xAAAA;
    static constexpr int kChannels = 4;
    static constexpr int kMarginLeft = 140;
    static constexpr int kMarginRight = 140;
    static constexpr int kMarginTop = 30;
    static constexpr int kMarginBottom = 40;

    static const ScopePlotCells& Cells();

    explicit CVirtualScope(QWidget* parent = nullptr);

    // Trace 0-3 are the channels, 4-7 their compare traces.
    CChannel& Trace(int k);
    const CChannel& Trace(int k) const;

    // The client rectangle all geometry uses; cursors go one division inside the plot.
    void SetPlotRect(int left, int top, int right, int bottom);

    // Sample window.
    void SetSampleWindow(int start, int end) { SetViewWindow(start, end); }
    void SetSamplesPerDiv(int n, int anchorStart) { SetSamplesPerDivision(n, anchorStart); }
    void ScrollLeft(int n) { ScrollBack(n); }
    void ScrollRight(int n) { ScrollForward(n); }
    void AddChannelOffset(int channel, double x) { ShiftChannelUpBy(channel, x); }
    void SubtractChannelOffset(int channel, double x) { ShiftChannelDownBy(channel, x); }

    // Coordinates over the plot rectangle.
    std::pair<int, int> ValueToPixel(double x0, double x1, double y0, double y1, double x, double y) const {
        return MapToPixel(x0, x1, y0, y1, x, y);
    }
    std::pair<int, int> ValueToPixelInt(int x0, int x1, int y0, int y1, int x, int y) const {
        return MapToPixel(x0, x1, y0, y1, x, y);
    }

    // Samples under vertical cursors A and B in the unzoomed window, kept to the samples there
    // are (0 .. M - 1); with no samples, the samples the cursors stand on.
    void GetCursorSampleIndices(int& a, int& b) const;
    // Values of a channel (0-3) at horizontal cursors A and B on its display range.
    void GetHorizontalCursorValues(int channel, double& a, double& b) const;

    void DrawScope(QPainter& p) { Draw(p); }

    // The records and settings under the page's names.
    int& m_bShowReadout = m_bReadout;
    double& m_dSampleTime = m_dSamplePeriod;
    int& m_bZoom = m_bZoomMode;
    int& m_nCursorType = m_nCursorMode;
    int& m_bFixDistance = m_bLinkCursors;
    int& m_nCursorAX = m_nCursorX1;
    int& m_nCursorBX = m_nCursorX2;
    int& m_nCursorBY = m_nCursorY1;
    int& m_nCursorAY = m_nCursorY2;
    int& m_nReadoutX = m_ptMouseX;
    int& m_nReadoutY = m_ptMouseY;
    int& m_bPlainGrid = m_bFixedGrid;
};
