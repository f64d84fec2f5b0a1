/*
 * Lets the user drag a thin bar across its parent and reports the distance to the window that
 * holds it. A left press starts the drag, moves shift only an overlay line clamped to the range,
 * and the bar itself moves once, on release, just before WM_NOTIFY goes out. Positions across the
 * bar are kept in parent coordinates, so pointer, range and line can be compared directly. Create
 * must come before SetRange, because it sets the direction and resets the range to the bar's own
 * centre, where a drag cannot move it.
 */
#include "CSplitterControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kThickness = 3;
const QColor kLineColour(200, 200, 200);
const QColor kFillColour(200, 220, 220);

} // namespace

// The tracking line, drawn in a widget of its own above the parent's children: the parent's
// pixels stay as they are, and hiding the line restores them.
class CSplitterControl::TrackLine : public QWidget {
public:
    TrackLine(CSplitterControl* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_bar->DrawTrackLine(painter, rect());
    }

private:
    CSplitterControl* m_bar;
};

CSplitterControl::CSplitterControl(QWidget* parent) : QFrame(parent) {}

// The line is a child of the bar's parent, so it would outlive the bar and keep a dangling m_bar.
// If the parent destroyed it first, the QPointer is null and the delete does nothing.
CSplitterControl::~CSplitterControl() {
    delete m_trackLine;
}

void CSplitterControl::Create(const QRect& rect, QWidget* parent, int id) {
    setParent(parent);
    m_nId = id;
    m_nType = rect.width() < rect.height() ? Vertical : Horizontal;
    QRect bar = rect;
    if (m_nType == Vertical)
        bar.setWidth(kThickness);
    else
        bar.setHeight(kThickness);
    setGeometry(bar);
    setCursor(m_nType == Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    m_nMin = m_nMax = centreAcross();
    show();
}

// With centre 150, below 50 and above 100 the pointer may go from 100 to 250. These limits are
// absolute and do not follow the bar when it moves.
void CSplitterControl::SetRange(int below, int above, int centre) {
    if (centre < 0)
        centre = centreAcross();
    m_nMin = centre - below;
    m_nMax = centre + above;
}

// Edge 2 subtracts delta: to make the left edge follow a bar that moved 20 to the right, pass -20.
void CSplitterControl::MoveHorizontalEdge(QWidget* window, int delta, int edge) {
    if (!window || !window->parentWidget())
        return;
    QRect r = window->geometry();
    if (edge == 1)
        r.setRight(r.right() + delta);
    else if (edge == 2)
        r.setLeft(r.left() - delta);
    window->setGeometry(r);
    window->update();
}

QWidget* CSplitterControl::trackLine() const {
    return m_bDragging ? m_trackLine.data() : nullptr;
}

int CSplitterControl::centreAcross() const {
    const QPoint centre = geometry().center();
    return m_nType == Vertical ? centre.x() : centre.y();
}

void CSplitterControl::DrawTrackLine(QPainter& painter, const QRect& area) {
    painter.setPen(QPen(kLineColour, 1));
    if (m_nType == Vertical) {
        painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
        painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
    } else {
        painter.drawLine(area.left(), area.top(), area.right(), area.top());
        painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
    }
}

void CSplitterControl::placeTrackLine() {
    if (!parentWidget())
        return;
    if (!m_trackLine)
        m_trackLine = new TrackLine(this, parentWidget());
    const QRect bar = geometry();
    // Two lines, one pixel either side of the pointer.
    if (m_nType == Vertical)
        m_trackLine->setGeometry(m_nTrack - 1, bar.top(), 3, bar.height());
    else
        m_trackLine->setGeometry(bar.left(), m_nTrack - 1, bar.width(), 3);
    m_trackLine->raise();
    m_trackLine->show();
    m_trackLine->update();
}

void CSplitterControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (inner.isValid()) {
        painter.fillRect(inner, kFillColour);
        painter.setPen(kLineColour);
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
    }
}

void CSplitterControl::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_bDragging = true;
    // The drag is measured from the bar's centre, not from the point pressed.
    m_nStart = m_nTrack = centreAcross();
    placeTrackLine();
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        const QPoint p = mapToParent(event->position().toPoint());
        // std::clamp needs its low bound not above its high one; if the range is inverted, both
        // become m_nMax and the line stays there.
        m_nTrack = std::clamp(m_nType == Vertical ? p.x() : p.y(), std::min(m_nMin, m_nMax), m_nMax);
        placeTrackLine();
    }
    QFrame::mouseMoveEvent(event);
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging && event->button() == Qt::LeftButton) {
        m_bDragging = false;
        if (m_trackLine)
            m_trackLine->hide();
        if (parentWidget()) {
            // A bar at x 100 to 102 has centre 101; with the line at 141 it moves by 40 to x 140,
            // and delta is also 40. A click without a move still notifies, with delta 0.
            const int shift = m_nTrack - centreAcross();
            move(m_nType == Vertical ? pos() + QPoint(shift, 0) : pos() + QPoint(0, shift));
            if (platform::ui::WindowBase* window = platform::ui::parentWindowOf(this)) {
                // The notification lives on the stack, so the receiver must not keep the pointer.
                NMSPLITTER notify{{this, unsigned(m_nId), SPN_MOVED}, m_nTrack - m_nStart};
                window->SendMessage(platform::ui::WM_NOTIFY, platform::ui::WPARAM(m_nId),
                                    reinterpret_cast<platform::ui::LPARAM>(&notify));
            }
        }
    }
    QFrame::mouseReleaseEvent(event);
}
