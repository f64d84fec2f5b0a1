#pragma once

#include "platform/ui/Window.h"

#include <QFrame>
#include <QPointer>

// The notification a splitter bar sends with WM_NOTIFY when it was dragged.
constexpr unsigned SPN_MOVED = platform::ui::WM_USER + 1;
struct NMSPLITTER {
    platform::ui::NMHDR hdr;
    int delta; // the move across the bar in pixels; positive is right or down
};

// A thin bar between two child windows of a form. The user drags it; a tracking line follows
// the pointer within the allowed range, and on release the bar moves there and tells its
// window by how much (NMSPLITTER). The window then resizes its neighbours, usually with
// MoveHorizontalEdge.
class CSplitterControl : public QFrame {
public:
    enum Type { Vertical = 1, Horizontal = 2 }; // vertical: dragged left and right

    explicit CSplitterControl(QWidget* parent = nullptr);
    ~CSplitterControl() override;

    // Places the bar in parent at rect (parent coordinates). A rectangle narrower than it is
    // high gives a vertical bar, any other a horizontal one; it is cut to 3 pixels across.
    void Create(const QRect& rect, QWidget* parent, int id);
    // The pointer may go from centre - below to centre + above (parent coordinates across the
    // bar); a negative centre is the bar's own centre.
    void SetRange(int below, int above, int centre = -1);

    // Moves an edge of a child window: edge 1 the right edge by +delta, edge 2 the left edge
    // by -delta.
    static void MoveHorizontalEdge(QWidget* window, int delta, int edge);

    int type() const { return m_nType; }
    int controlId() const { return m_nId; }
    int rangeMin() const { return m_nMin; }
    int rangeMax() const { return m_nMax; }
    bool isDragging() const { return m_bDragging; }
    // The tracking line while dragging, in parent coordinates; null otherwise.
    QWidget* trackLine() const;

protected:
    // Draws the tracking line into its overlay, whose rectangle is area.
    virtual void DrawTrackLine(QPainter& painter, const QRect& area);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class TrackLine;
    int centreAcross() const; // in parent coordinates
    void placeTrackLine();

    bool m_bDragging = false;
    int m_nType = Horizontal;
    int m_nId = 0;
    int m_nTrack = 0; // the tracking line across the bar, parent coordinates
    int m_nMin = -1;
    int m_nMax = -1;
    int m_nStart = 0; // the bar's centre when the drag began
    QPointer<TrackLine> m_trackLine;
};
