#pragma once

#include <QPoint>
#include <vector>

// A rectangle by its edges, as the graph computes them: right and bottom are the first pixels
// outside.
struct KVGRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const KVGRect&) const = default;
};

// Which axes a visible curve draws, for the layout.
struct KVGAxes {
    bool x = true;
    bool y = true;
};

// The graph's rectangles and their zoom and pan, with no pixels:
// - base: the client less the margins, set on resize;
// - frame: where curves are clipped, the base less the room of the axes;
// - view: the rectangle the data ranges map onto; the frame, or larger when zoomed in;
// - home: the view kept by wheel zoom and pan, where the layout starts from.
// The view is never allowed past kMaxSpan pixels: a zoom step that would make it larger is
// refused, so mapped points and grid lines keep within int range however often one zooms.
class KVGView {
public:
    static constexpr int kMarginLeft = 30;
    static constexpr int kMarginTop = 35;
    static constexpr int kMarginRight = 30;
    static constexpr int kMarginBottom = 30;
    static constexpr int kAxisRoom = 30; // per axis drawn, left of or under the frame
    static constexpr int kMaxSpan = 1'000'000;

    // Base, frame, view and home all become the client less the margins.
    void OnSize(int width, int height);
    // Frame = base; home widened to reach the frame's bottom and left; view = home; then, when
    // axes are shown, 30 pixels of frame and view for each axis of each visible curve.
    void RecalcLayout(bool showAxes, const std::vector<KVGAxes>& visibleCurves);
    // The same without the room for the axes.
    void RestoreLayout();

    bool IsInFrame(const QPoint& p) const;
    // View and home back to the frame.
    void ResetZoom();
    // Zooms so that the rectangle of the two corners fills the frame; nothing when they share
    // an x or a y. False when nothing changed.
    bool ZoomToRect(const QPoint& p1, const QPoint& p2);
    // One wheel step about the cursor (strictly inside the frame), in or out; the view never
    // gets smaller than the frame. Home follows the view.
    void WheelZoom(const QPoint& cursor, bool zoomIn);
    // Moves the view by (dx, dy) (left and up for positive values) where it stays around the
    // frame; home follows the view.
    void PanBy(int dx, int dy);
    void Pan(const QPoint& from, const QPoint& to);

    KVGRect base;
    KVGRect frame;
    KVGRect view;
    KVGRect home;
    float wheelStep = 0.02f;
    int wheelMode = 2; // 0 x only, 1 y only, 2 both
    int panMode = 2;   // the same

private:
    // Takes the view when no side exceeds kMaxSpan and every edge keeps within pixel range.
    bool acceptView(double left, double top, double right, double bottom);
};

// Where the graph maps a value: y over y divisions of y step from y origin at the view's
// bottom; x linear the same way from the left, or logarithmic with decade d at the d-th of the
// x divisions. Non-finite and far-off results are held to the pixel range (NaN to its low
// end), so such points fall outside the frame.
int kvgScreenY(const KVGRect& view, int yDivisions, float y, float yOrigin, float yStep);
int kvgScreenX(const KVGRect& view, int xScale, int xDivisions, float x, float xOrigin, float xStep);
