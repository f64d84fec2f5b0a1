/*
 * Ties a QWidget to the plot logic it inherits from ScopePlot: Qt events come in, the widget's
 * size is handed over, and the plot's own handlers decide what a press or a move means. Presses,
 * moves and zooms recompute the layout before a coordinate is used, while painting only passes the
 * size on. A left press that the plot accepts starts a rubber band, the release turns it into a
 * TrackZoom call and Escape drops it.
 */
#include "CVScope.h"

#include "WindowMessages.h"
#include "BitmapSave.h"
#include "platform/UserInterface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>
#include <vector>

CVScope::CVScope(QWidget* parent) : CVScope(SixChannelCells(), parent) {}

CVScope::CVScope(const ScopePlotCells& cells, QWidget* parent) : QWidget(parent), ScopePlot(cells) {
    setObjectName(QString::number(kControlId));
    // Qt does not erase the background under this attribute, so Draw has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    onChanged = [this] { update(); };
}

void CVScope::syncLayout() {
    SetClientSize(width(), height());
    CalcLayout();
}

void CVScope::notify(unsigned message) {
    if (platform::ui::WindowBase* host = platform::ui::parentWindowOf(this))
        host->SendMessage(message, 0, 0);
}

QImage CVScope::Render() {
    SetClientSize(width(), height());
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter);
    return image;
}

bool CVScope::SaveBitmap(const std::string& path) {
    const QImage image = Render();
    // Rows are packed without gaps: at a width of 800, pixel (5, 2) lands in entry 2 * 800 + 5 =
    // 1605.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::copy(row, row + image.width(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width());
    }
    update();
    return ::SaveBitmap(path, image.width(), image.height(), pixels.data(), pixels.size());
}

void CVScope::paintEvent(QPaintEvent*) {
    SetClientSize(width(), height());
    QPainter painter(this);
    Draw(painter);
}

void CVScope::resizeEvent(QResizeEvent* event) {
    syncLayout();
    QWidget::resizeEvent(event);
}

void CVScope::TrackZoom(int x, int y, int toX, int toY) {
    syncLayout();
    // The corners may come in any order: a drag from (100, 80) to (60, 95) gives 60-100 by 80-95,
    // which is only 15 high and so does not zoom.
    const PlotRect band{std::min(x, toX), std::min(y, toY), std::max(x, toX), std::max(y, toY)};
    // A band under the tracker's least size zooms nothing; the cursor dialog hears of the press
    // all the same.
    if (band.right - band.left >= kMinBand && band.bottom - band.top >= kMinBand && !ZoomToRect(band))
        platform::messageBox("Further zooming not possible.", "Zoom In", platform::MsgButtons::Ok,
                             platform::MsgIcon::Information, this);
    if (m_nCursorMode == 1 || m_nCursorMode == 2)
        notify(WM_SCOPEPLOT_CURSORCHANGED);
}

void CVScope::mousePressEvent(QMouseEvent* event) {
    syncLayout();
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        notify(WM_SCOPEPLOT_RBUTTONDOWN);
        if (m_nCursorMode == 1 || m_nCursorMode == 2)
            notify(WM_SCOPEPLOT_CURSORCHANGED);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (LButtonDown(pt.x(), pt.y())) {
        // Made on the first drag and reused afterwards; as a child of this widget it is deleted
        // with it.
        if (!m_band)
            m_band = new QRubberBand(QRubberBand::Rectangle, this);
        m_bandOrigin = pt;
        m_band->setGeometry(QRect(pt, QSize()));
        m_band->show();
    }
}

void CVScope::mouseMoveEvent(QMouseEvent* event) {
    syncLayout();
    const QPoint pt = event->position().toPoint();
    // The band's visibility is the drag state. While it shows, moves only reshape it and do not
    // reach MouseMove.
    if (m_band && m_band->isVisible()) {
        m_band->setGeometry(QRect(m_bandOrigin, pt).normalized());
        return;
    }
    if (MouseMove(pt.x(), pt.y()))
        notify(WM_SCOPEPLOT_CURSORCHANGED);
}

void CVScope::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    LButtonUp();
    if (m_band && m_band->isVisible()) {
        // Hidden first, which ends the drag before TrackZoom can open its message box.
        m_band->hide();
        const QPoint pt = event->position().toPoint();
        TrackZoom(m_bandOrigin.x(), m_bandOrigin.y(), pt.x(), pt.y());
    }
}

void CVScope::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_band && m_band->isVisible()) {
        m_band->hide(); // cancelled: nothing changes
        return;
    }
    QWidget::keyPressEvent(event);
}
