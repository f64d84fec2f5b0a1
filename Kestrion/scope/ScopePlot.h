#pragma once

#include "CChannel.h"
#include "CDIDOChannel.h"
#include "ScopeIntake.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

// Edges of a rectangle in pixels; right and bottom lie just outside it.
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PlotRect&) const = default;
};

// A text the plot writes: where, how aligned (Qt alignment flags), in which colour.
struct PlotLabel {
    PlotRect rect;
    int align = 0;
    std::uint32_t color = 0;
    std::string text;
};

// The grid of one paint as lists, so that it can be checked without pixels.
struct PlotGrid {
    std::vector<int> columns;      // x of each vertical line
    std::vector<int> rows;         // y of each horizontal line
    std::vector<PlotLabel> labels; // time labels first, then value labels
};

// Where one edge of a text cell lies: pixels from the window's left or top edge (Zero), from a
// plot edge, or from the grid line the text belongs to (Row).
enum class PlotAnchor : std::uint8_t { Zero, Left, Right, Bottom, Row };
struct PlotEdge {
    PlotAnchor from = PlotAnchor::Zero;
    int offset = 0;
};
// A text cell placed against the plot, and how the text sits in it (Qt alignment flags).
struct PlotCell {
    PlotEdge left, top, right, bottom;
    int align = 0;
};

// What the plots of the six- and four-channel scopes do differently: how many channels they
// draw, count and read, and where each channel's value labels and name go.
struct ScopePlotCells {
    int channels = kScopeSlots;
    std::array<PlotCell, kScopeSlots> value;      // normal grid
    std::array<PlotCell, kScopeSlots> fixedValue; // fixed grid
    std::array<PlotCell, kScopeSlots> zoomGrid;   // zoom grid, channel the rows follow
    std::array<PlotCell, kScopeSlots> zoomOther;  // zoom grid, later channels on the same rows
    std::array<PlotCell, kScopeSlots> name;

    // Margins around the plot; with wholeTens the plot's height is cut to whole tens of pixels
    // (the scopes'), else it takes the window's height less the margins (the wave viewer's, whose
    // page sizes it).
    int marginLeft = 160;
    int marginRight = 160;
    int marginTop = 30;
    int marginBottom = 30;
    bool wholeTens = true;
    // printf format of the time labels.
    const char* timeFormat = "%.1f";
    // Whether value labels are drawn for channels with a range that are not shown; whether grid
    // lines are capped at eleven.
    bool labelHidden = false;
    int maxTimeLines = 0;
    // Readout: its first line's language keys (normal, zoomed) and whether they go through the
    // formatter; markers at the samples instead of a line across the plot; whether the mouse
    // must be inside the plot's height too; how far right of the mouse the box starts.
    const char* readoutKey = "IDS_VScope_1";
    const char* readoutZoomKey = "IDS_VScope_2";
    bool readoutKeyIsFormat = false;
    bool readoutMarkers = false;
    bool readoutNeedsHeight = false;
    int readoutOffsetX = 5;
    // Whether cursors are drawn and grabbed in zoom mode, and whether zooming lines the other
    // channels' grids up with the first one's.
    bool cursorsInZoom = true;
    bool alignZoom = true;
};

// The hover readout: the sample under the mouse and its lines of label and value.
struct PlotReadout {
    bool shown = false;
    int index = 0;
    std::vector<std::string> labels;
    std::vector<std::string> values;
};

// The plot of a scope without its window: up to six analogue traces and their compare traces, DI
// and DO bit rows, the grid, cursors, the hover readout and zoom mode. The window over it feeds
// it the client size and the mouse and paints it with Draw; the six-channel scope, the
// four-channel scope (over the first four channels, with its own cells) and the wave viewer
// share it.
class ScopePlot {
public:
    static constexpr int kBitRowHeight = 20;
    static constexpr int kMinSpan = 10; // samples of the narrowest view window
    static constexpr double kMinZoomSpan = 0.00002;
    static constexpr std::uint32_t kGridGrey = 0x646464;
    static constexpr std::uint32_t kCursorA = 0xFFFF00; // cyan, 0x00BBGGRR
    static constexpr std::uint32_t kCursorB = 0x00FF00; // green
    static constexpr std::uint32_t kReadoutLine = 0x00FFFF;
    static constexpr std::uint32_t kReadoutFill = 0xD2FFFF;
    static constexpr std::uint32_t kReadoutMarker = 0x00FFFF; // yellow

    enum Grab { GrabNone = 0, GrabX1 = 1, GrabX2 = 2, GrabY1 = 3, GrabY2 = 4 };

    // The six-channel plot.
    ScopePlot();
    // A plot with its own channel count and cells; cells must outlive the plot.
    explicit ScopePlot(const ScopePlotCells& cells);
    static const ScopePlotCells& SixChannelCells();

    // Channels the plot draws, counts and reads: 0 .. ChannelCount() - 1.
    int ChannelCount() const { return m_cells->channels; }
    // The channel of that index; ScopeArgumentError past the count.
    CChannel& Channel(int channel);
    const CChannel& Channel(int channel) const;

    // Called after every change of window, range or mode; the window repaints.
    std::function<void()> onChanged;

    void SetClientSize(int width, int height);
    int ClientWidth() const { return m_nWidth; }
    int ClientHeight() const { return m_nHeight; }

    void CalcLayout();
    int GetMaxSampleCount() const;
    static bool IsShown(const CChannel& c) { return c.m_nCount > 0 && c.m_bVisible; }
    static bool IsShown(const CDIDOChannel& c) { return c.m_nCount > 0 && c.m_bVisible; }
    // Whether values map to heights over lo .. hi: an empty range maps every value to an
    // infinite height, so its channel is neither drawn nor labelled.
    static bool HasSpan(double lo, double hi) { return lo != hi; }

    // The view window; every one keeps it at least kMinSpan samples wide.
    void SetViewWindow(int a, int b);
    void SetSamplesPerDivision(int n, int fromStart);
    void ScrollTo(int a);
    void ScrollBack(int n);
    void ScrollForward(int n);
    void ShiftChannelUp(int channel);
    void ShiftChannelDown(int channel);
    void ShiftChannelUpBy(int channel, double x);
    void ShiftChannelDownBy(int channel, double x);
    void SetChannelPerDiv(int channel, double v);

    // Pixel and data coordinates over the plot rectangle.
    std::pair<int, int> PixelToSample(int a, int b, int c, int d, int px, int py) const;
    std::pair<double, double> PixelToValue(double a, double b, double c, double d, int px, int py) const;
    std::pair<int, int> MapToPixel(int a, int b, int c, int d, int px, int py) const;
    std::pair<int, int> MapToPixel(double a, double b, double c, double d, double px, double py) const;

    // Every how many samples a normal-mode trace draws a point.
    int TraceStep() const;
    // Normal grid, fixed grid (while streaming) and zoom grid of the current layout.
    PlotGrid ComputeGrid() const;
    PlotGrid ComputeFixedGrid() const;
    PlotGrid ComputeZoomGrid() const;
    // A value label: "%.3f", "%.5e" from 1e7 on; cut decimals fewer.
    static std::string FormatValueLabel(double v, int cut = 0);
    // FormatValueLabel, or the value with fewer decimals when the labels of its column (whose
    // values run from lo to hi) do not all fit width pixels of the plot's font that way.
    static std::string FitValueLabel(double v, int width, double lo, double hi);

    // Cursors.
    void SetCursorMode(int mode);
    void ResetCursors();
    void Relayout();
    void GetCursorSamples(int& a, int& b) const;
    void GetCursorSamplesZoomed(int& a, int& b) const;
    void GetCursorValues(int channel, double& a, double& b) const;
    void GetCursorValuesZoomed(int channel, double& a, double& b) const;
    // Left button: grabs a cursor; true when the click should start a rubber band instead.
    bool LButtonDown(int x, int y);
    void LButtonUp() { m_nDragCursor = GrabNone; }
    // Mouse move: drags the grabbed cursor and follows the readout; true when the owner is to
    // be told that a cursor moved.
    bool MouseMove(int x, int y);
    void DragCursor(int x, int y);

    // Readout of the sample under (mx, my), normal or zoom mode.
    PlotReadout ComputeReadout(int mx, int my) const;
    static int ReadoutBoxHeight(int lines);
    PlotRect ReadoutBoxRect(int mx, int my, const PlotReadout& r) const;

    // Zoom.
    void SetZoomMode(int on);
    // Narrows the zoom to a rubber band in pixels; false (nothing changes) when it would span
    // less than kMinZoomSpan samples.
    bool ZoomToRect(PlotRect rc);
    void AlignZoomRanges();
    void AlignZoomRange(int channel, double span, double offset);
    void GetZoomGridOffset(int channel, double& span, double& offset) const;

    const ScopePlotCells& PlotCells() const { return *m_cells; }

    // Paints the whole plot over the client size.
    void Draw(QPainter& p);
    // Steps of Draw: the analogue traces with their compare traces, normal or zoomed; the
    // background over the strips beside the bit rows.
    void DrawTraces(QPainter& p, bool zoomed) const;
    void MaskBitMargins(QPainter& p) const;

    ScopePlot(const ScopePlot&) = delete;
    ScopePlot& operator=(const ScopePlot&) = delete;

    // The records, held as the capture code fills them, under the names the windows use.
    ScopeTraces m_Traces;
    std::array<CChannel, 6>& m_Channels = m_Traces.live;
    CDIDOChannel& m_DI = m_Traces.di;
    CDIDOChannel& m_DO = m_Traces.dout;
    std::array<CChannel, 6>& m_CmpChannels = m_Traces.cmp;
    CDIDOChannel& m_CmpDI = m_Traces.cmpDi;
    CDIDOChannel& m_CmpDO = m_Traces.cmpDo;
    int m_nPenWidth = 1;
    int m_bCompare = 0;
    int m_nStart = 0;
    int m_nEnd = 100;
    double m_dZoomStart = 0.0;
    double m_dZoomEnd = 100.0;
    double m_dSamplePeriod = 0.125;
    PlotRect m_rcPlot;
    PlotRect m_rcBits;
    int m_nCursorX1 = 0;
    int m_nCursorX2 = 0;
    int m_nCursorY1 = 0;
    int m_nCursorY2 = 0;
    int m_nDragCursor = GrabNone;
    int m_bLinkCursors = 0;
    int m_bZoomMode = 0;
    std::uint32_t m_crBack = 0;
    int m_nCursorMode = 0;
    int m_bReadout = 0;
    int m_ptMouseX = 0;
    int m_ptMouseY = 0;
    int m_bFixedGrid = 0;

private:
    void changed();
    void keepSpan();
    int bitRowsDI() const;
    int bitRowsDO() const;
    int xOf(double i, double a, double b) const;
    int yOf(double v, double lo, double hi) const;
    int firstPlotted() const;
    PlotRect place(const PlotCell& cell, int row) const;
    void valueLabels(PlotGrid& grid, int y, int k, bool fixed) const;
    void drawTrace(QPainter& p, int c) const;
    void drawTraceZoomed(QPainter& p, int c) const;
    void drawBitTraces(QPainter& p, bool zoomed) const;
    void drawGrid(QPainter& p, const PlotGrid& grid) const;
    void drawBitRowFrame(QPainter& p) const;
    void drawChannelNames(QPainter& p) const;
    void drawBitLabels(QPainter& p) const;
    void drawCursors(QPainter& p) const;
    void drawReadout(QPainter& p) const;
    void drawPointMarker(QPainter& p, int x, int y) const;
    const ScopePlotCells* m_cells;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
