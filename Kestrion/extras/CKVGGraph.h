#pragma once

#include "CKVGCurve.h"
#include "KVGView.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {
class DeviceContext;
}

namespace KVG {

// The graph's one lock. It is recursive, as the desktop's mutex objects are: a thread that
// holds it may take it again.
class CKVGMutex {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    std::recursive_mutex& mutex() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

} // namespace KVG

// A plot of named curves of (x, y) points over a dotted grid, one y axis and one x axis per
// curve, a logarithmic (4 decades) or linear x scale, a readout of the values nearest the mouse,
// rubber-band and wheel zoom, and the picture saved as a .bmp file.
//
// Threads: painting, the mouse and every change of the curve list belong to the window's
// thread. AddPoint may be called from any thread. The mutex is held while a point is appended,
// while one curve's points are walked (mapped for a paint, searched for the readout), and while
// the curve list changes or is searched by name; so AddPoint by name is safe against curves being added and removed. A CKVGCurve
// pointer (from FindCurve or GetCurve) is valid only while that curve exists: AddPoint with a
// pointer must not race RemoveCurve or RemoveAllCurves.
class CKVGGraph : public KVG::CKVGMutex, public platform::ui::Window<QWidget> {
public:
    static constexpr platform::ui::COLORREF kCursorLineColour = 0xC800C8;

    explicit CKVGGraph(QWidget* parent = nullptr);
    ~CKVGGraph() override;

    bool Create(const QString& windowName, unsigned style, const QRect& rect, QWidget* parent, int id);

    // -1 for an empty name or one already present (case-sensitive); otherwise the number of
    // curves after adding it. Lays the graph out again.
    int AddCurve(const QString& name, const QString& xLabel, const QString& yLabel, platform::ui::COLORREF colour,
                 int kept, int markerSize, float yOrigin, float yStep, float xOrigin, float xStep);
    // Appends a point; 0 for an empty or unknown name or no curve, else 1. No repaint.
    int AddPoint(const QString& name, float x, float y, int mark);
    int AddPoint(CKVGCurve* curve, float x, float y, int mark);
    // 1, or 0 when there is no such curve. No repaint, no new layout.
    int RemoveCurve(const QString& name);
    int RemoveCurve(int index);
    void RemoveAllCurves();

    CKVGCurve* FindCurve(const QString& name);
    CKVGCurve* GetCurve(int index);
    int GetCurveCount() const { return static_cast<int>(m_curves.size()); }
    int GetCurveIndex(const CKVGCurve* curve) const;

    void SetReadout(bool on);
    bool GetReadout() const { return m_bReadout; }
    void SetShowAxes(bool on);
    void SetMarkPoints(bool on) { m_bMarkPoints = on; }

    bool IsInFrame(const QPoint& p) const { return m_view.IsInFrame(p); }
    void ResetZoom();
    void ResetGridLines();
    void RecalcLayout();
    void RestoreLayout();
    bool ZoomToRect(const QPoint& p1, const QPoint& p2);
    void WheelZoom(bool zoomIn);
    void Pan(const QPoint& from, const QPoint& to);
    void PanBy(int dx, int dy);

    // The picture without cursor line or rubber band, the readouts at every curve's nearest
    // point; null when the window is empty or too large for a bitmap.
    QImage Picture();
    // Writes Picture() as a 32-bit .bmp file; a failure shows its message box and gives false.
    bool SaveBitmap(const std::string& fileName);

    // "1" up to 999, then thousands with a "k": the labels of a logarithmic axis.
    static QString FormatDecade(double v);

    const KVGView& view() const { return m_view; }
    // Inner grid lines as the last background paint placed them: (x1, y1, x2, y2).
    const std::vector<KVGRect>& VerticalGridLines() const { return m_vertLines; }
    const std::vector<KVGRect>& HorizontalGridLines() const { return m_horzLines; }
    const QPoint& CursorPos() const { return m_ptCursor; }

    // The drawing steps, for a paint into any surface.
    void DrawBackground(platform::ui::DeviceContext& dc);
    void DrawAxes(platform::ui::DeviceContext& dc);
    void DrawCurves(platform::ui::DeviceContext& dc);
    void DrawCursorReadout(platform::ui::DeviceContext& dc);
    void DrawPointReadouts(platform::ui::DeviceContext& dc);
    // The whole paint: background, axes, curves, readout, cursor line and rubber band.
    void Paint(platform::ui::DeviceContext& dc);

    // The message handlers, as the widget's events call them.
    void OnSize(int width, int height);
    void OnLButtonDown(const QPoint& p);
    void OnLButtonUp(const QPoint& p);
    void OnRButtonDown(const QPoint& p);
    void OnMouseMove(const QPoint& p);
    void OnMouseWheel(bool forward);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CKVGCurve* findCurveLocked(const QString& name);
    void DrawMarker(platform::ui::DeviceContext& dc, int x, int y, int radius, platform::ui::COLORREF colour);
    // The nearest point of a curve to the cursor, under the mutex.
    bool nearestX(const CKVGCurve& curve, KVGPoint& out);

    KVGView m_view;
    platform::ui::COLORREF m_clrBackground = 0x000000;
    platform::ui::COLORREF m_clrGrid = 0x373737;
    int m_nXScale = 1; // 0 linear, 1 logarithmic
    int m_nXDivisions = 4;
    int m_nYDivisions = 10;
    std::vector<KVGRect> m_vertLines;
    std::vector<KVGRect> m_horzLines;
    bool m_bDragging = false;
    QPoint m_ptDragStart;
    QPoint m_ptCursor;
    bool m_bShowAxes = true;
    std::vector<std::unique_ptr<CKVGCurve>> m_curves;
    bool m_bShowGrid = true;
    bool m_bReadout = false;
    bool m_bMarkPoints = false;
    int m_nWheelAngle = 0; // eighths of a degree not yet taken as a notch
    // A curve's points as the last paint mapped them, drawn after the lock is released.
    struct Placed {
        QPoint at;
        bool marked = false;
    };
    std::vector<Placed> m_placed;
};
