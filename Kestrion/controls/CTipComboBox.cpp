#include "CTipComboBox.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWindow>

namespace {

// Room the combo keeps free beside its text, and the list beside an item's.
constexpr int kComboSlack = 6;
constexpr int kListSlack = 3;

} // namespace

bool tipNeeded(const QFontMetrics& metrics, const QString& text, int room, int slack) {
    return metrics.horizontalAdvance(text) > room - slack;
}

TrackingTip::TrackingTip(bool border)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setTextFormat(Qt::PlainText);
    if (border)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setContentsMargins(0, -1, 0, -1);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TrackingTip::showAt(const QWidget* owner, const QString& text, const QPoint& screenPos,
                         const QColor& textColour, const QColor& back) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::WindowText, textColour);
    setPalette(colours);
    setText(text);
    adjustSize();
    move(screenPos);
    // Tied to the owner's window, as some platforms place a tip only relative to the window it
    // belongs to; not its child, so that the tip lives exactly as long as its control.
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle())
        windowHandle()->setTransientParent(ownerWindow);
    show();
    raise();
}

// ---- the list ----

CTipListBox::CTipListBox() = default;

CTipListBox::~CTipListBox() {
    Detach();
}

void CTipListBox::Attach(QAbstractItemView* view) {
    if (m_view || !view)
        return;
    m_view = view;
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    m_tip.setFont(view->font());
}

void CTipListBox::Detach() {
    if (m_view) {
        m_view->viewport()->removeEventFilter(this);
        m_view->removeEventFilter(this);
    }
    m_view = nullptr;
    m_timer.stop();
    m_tip.hide();
}

bool CTipListBox::eventFilter(QObject* watched, QEvent* event) {
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseMove)
        OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (m_view && watched == m_view && event->type() == QEvent::Hide)
        OnTimer(); // the list closed: the pointer is no longer over it
    return false;
}

void CTipListBox::OnMouseMove(const QPoint& pos) {
    QWidget* area = m_view->viewport();
    if (!area->rect().contains(pos)) {
        m_tip.hide();
        return;
    }
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid())
        return; // below the last item: the tip stays as it is
    const QString text = index.data().toString();
    const QRect item = m_view->visualRect(index);
    if (tipNeeded(QFontMetrics(m_view->font()), text, item.width(), kListSlack)) {
        const QPalette& colours = m_view->palette();
        m_tip.showAt(m_view, text, area->mapToGlobal(item.topLeft()),
                     colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight));
        m_timer.start(kTimerMs, this);
    } else {
        m_tip.hide();
    }
}

void CTipListBox::OnTimer() {
    if (m_view && m_view->isVisible() &&
        m_view->viewport()->rect().contains(m_view->viewport()->mapFromGlobal(QCursor::pos())))
        return;
    m_timer.stop();
    m_tip.hide();
}

void CTipListBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        QObject::timerEvent(event);
}

// ---- the combo ----

CTipComboBox::CTipComboBox(QWidget* parent) : Window<QComboBox>(parent) {
    setMouseTracking(true);
}

CTipComboBox::~CTipComboBox() {
    m_ListBox.Detach();
}

QRect CTipComboBox::textArea() const {
    const int button = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
    return rect().adjusted(0, 0, -button, 0);
}

namespace {

// Draws the entries as a list does, each of one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

} // namespace

void CTipComboBox::SetItemHeight(int height) {
    setItemDelegate(new FixedHeightDelegate(height, this));
}

void CTipComboBox::showPopup() {
    // The list is there from the first time it opens.
    m_ListBox.Attach(view());
    Window<QComboBox>::showPopup();
}

void CTipComboBox::mouseMoveEvent(QMouseEvent* event) {
    const QRect area = textArea();
    if (!area.contains(event->position().toPoint())) {
        m_tip.hide();
    } else if (const QString text = currentText();
               tipNeeded(fontMetrics(), text, area.width(), kComboSlack)) {
        // Over the text, in the colours the box shows it in.
        const QPalette& colours = palette();
        const bool focused = hasFocus();
        m_tip.setFont(font());
        m_tip.showAt(this, text, mapToGlobal(area.topLeft() + QPoint(1, 3)),
                     colours.color(focused ? QPalette::HighlightedText : QPalette::WindowText),
                     colours.color(focused ? QPalette::Highlight : QPalette::Base));
        SetTimer(kTimerId, kTimerMs);
    } else {
        m_tip.hide();
    }
    Window<QComboBox>::mouseMoveEvent(event);
}

void CTipComboBox::OnTimer(int id) {
    if (id != kTimerId)
        return;
    if (textArea().contains(mapFromGlobal(QCursor::pos())))
        return;
    KillTimer(kTimerId);
    m_tip.hide();
}
