/*
 * Draws a push button whose face, text and border change with hover, press and focus, and which
 * can also act as a check button that stays pressed. Free functions decide the look, the layout
 * and the hover rule from plain values; the widget gathers its state, asks them and paints. Each
 * paint goes through DrawItem, which first stores the selected, focus and disabled flags that
 * PaintBackground and PaintBorder then read. Mouse, focus and activation events change only
 * m_bOver and request a repaint, and a button disabled by itself hands the focus on within its
 * page.
 */
#include "CStateButton.h"

#include "ControlPaint.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

using platform::ui::COLORREF;
using platform::ui::GetSysColor;
using platform::ui::toQColor;

StateButtonLook stateButtonLook(const StateButtonState& s) {
    StateButtonLook look;
    look.pressed = s.selected || (s.checkStyle && s.checked);
    // Hover wins over pressed for the face, while pressed wins over hover for the border: a
    // pressed button under the pointer has the hover face and a sunken edge.
    if (s.hover)
        look.faceColour = CStateButton::kFaceOver;
    else if (look.pressed)
        look.faceColour = CStateButton::kFacePressed;
    else if (s.focus)
        look.faceColour = CStateButton::kFaceFocus;
    else
        look.faceColour = CStateButton::kFaceOut;
    if (s.disabled)
        look.textColour = -1;
    else
        look.textColour = (s.hover || look.pressed) ? CStateButton::kTextOver : CStateButton::kTextOut;
    if (look.pressed)
        look.border = ButtonBorder::Sunken;
    else if (s.hover)
        look.border = ButtonBorder::Raised;
    look.shift = look.pressed && !s.checkStyle;
    return look;
}

// The check test looks at one bit, so 0x3 and 0x6 count as check styles as well as 0x2. The
// default test compares the whole masked type: 0x1 passes, 0x3 does not.
ButtonTypeTraits buttonTypeTraits(unsigned style) {
    constexpr unsigned kCheckBoxBit = 0x2;
    constexpr unsigned kTypeMask = 0x1F;
    constexpr unsigned kDefPushButton = 0x1;
    return {(style & kCheckBoxBit) != 0, (style & kTypeMask) == kDefPushButton};
}

// For an item of 100 by 30 at the origin and a 16 by 16 icon with a caption, the icon goes to (3,
// 7) and the caption area starts at x 19. Without a caption the icon is centred, at x 42. An empty
// icon size leaves the whole item to the caption.
ButtonIconLayout layoutButtonIcon(const QRect& item, const QSize& icon, bool hasCaption, bool shift) {
    constexpr int kIconGap = 3;
    ButtonIconLayout layout{QRect(), item};
    if (!icon.isEmpty()) {
        const int left =
            hasCaption ? item.left() + kIconGap : item.left() + (item.width() - icon.width()) / 2;
        const int top = item.top() + (item.height() - icon.height()) / 2;
        QPoint topLeft(left, top);
        if (shift)
            topLeft += QPoint(1, 1);
        // The icon rectangle keeps the item's right and bottom edges.
        layout.icon = QRect(topLeft, item.bottomRight());
        if (hasCaption)
            layout.caption.setLeft(layout.caption.left() + icon.width() + kIconGap);
    }
    if (shift)
        layout.caption.translate(1, 1);
    return layout;
}

// A pointer that arrives with the left button already down does not light the button. Dragging off
// a lit button ends the hover, and dragging back does not restore it until the button is released.
bool hoverAfterMouseMove(bool hovered, bool leftButtonDown, bool overButton) {
    if (leftButtonDown && !hovered)
        return false;
    return overButton;
}

CStateButton::CStateButton(QWidget* parent) : CStateButton(parent, true) {}

CStateButton::CStateButton(QWidget* parent, bool handlesMessages)
    : QPushButton(parent), m_handlesMessages(handlesMessages) {
    // The default colours are the desktop's at construction and are not refreshed later.
    const COLORREF face = GetSysColor(platform::ui::COLOR_BTNFACE);
    const COLORREF text = GetSysColor(platform::ui::COLOR_BTNTEXT);
    for (int i = 0; i < kColourCount; ++i)
        m_crColors[i] = (i % 2 == 0) ? face : text;
    // The face is painted whole; nothing shows through it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_handlesMessages) {
        setMouseTracking(true); // hover follows every move, as the desktop reports them
        // Connected here, so OnClicked runs before directly connected slots added later, and those
        // already see the toggled m_nCheck.
        connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
    }
}

CStateButton::~CStateButton() = default;

void CStateButton::PreSubclassWindow(unsigned style) {
    const ButtonTypeTraits traits = buttonTypeTraits(style);
    m_bCheckStyle = traits.checkStyle;
    m_bIsDefault = traits.isDefault;
    setDefault(m_bIsDefault);
    update();
}

int CStateButton::SetColor(unsigned char index, COLORREF colour, bool repaint) {
    // An index outside the table returns 3 and changes nothing.
    if (index >= kColourCount)
        return 3;
    m_crColors[index] = colour;
    if (repaint)
        update();
    return 0;
}

int CStateButton::SetIcon(int iconId, int /*secondIconId*/) {
    // The old icon is dropped first, so every failure below leaves the button without one. Only an
    // empty size returns 1; an icon that cannot be found or rendered returns 0, like success.
    m_icon = QPixmap();
    m_cxIcon = m_cyIcon = 0;
    update();
    // An icon that does not load leaves the button without one; one without a size is refused.
    const std::optional<QSize> size = platform::ui::numberedIconSize(iconId);
    if (!size)
        return 0;
    if (size->isEmpty())
        return 1;
    const QImage picture = platform::ui::renderNumberedIcon(iconId);
    if (picture.isNull())
        return 0;
    m_icon = QPixmap::fromImage(picture);
    m_cxIcon = size->width();
    m_cyIcon = size->height();
    return 0;
}

int CStateButton::SetCheck(int check, bool repaint) {
    // Without the check style the call is ignored, yet still returns 0.
    if (m_bCheckStyle) {
        m_nCheck = check != 0;
        if (repaint)
            update();
    }
    return 0;
}

void CStateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    unsigned state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (!isEnabled())
        state |= ODS_DISABLED;
    DrawItem(p, rect(), state);
}

void CStateButton::DrawItem(QPainter& p, const QRect& item, unsigned itemState) {
    const bool selected = itemState & ODS_SELECTED;
    // For a check button this merges being held down with being checked, so the painting below
    // needs only the one flag.
    m_bSelected = m_bCheckStyle ? (selected || m_nCheck) : selected;
    m_bFocus = itemState & ODS_FOCUS;
    m_bDisabled = itemState & ODS_DISABLED;

    QRect r = item;
    PaintBackground(&p, &r);
    if (m_bSelected || m_bOver)
        PaintBorder(&p, &r);

    const QString caption = text();
    const bool shift = m_bSelected && !m_bCheckStyle;
    const ButtonIconLayout layout = layoutButtonIcon(
        item, m_icon.isNull() ? QSize() : QSize(m_cxIcon, m_cyIcon), !caption.isEmpty(), shift);
    if (!m_icon.isNull()) {
        const QPixmap pixmap = m_bDisabled ? QIcon(m_icon).pixmap(m_icon.size(), QIcon::Disabled) : m_icon;
        p.drawPixmap(layout.icon.topLeft(), pixmap);
    }
    if (caption.isEmpty())
        return;

    constexpr int kFlags = Qt::AlignHCenter | Qt::TextWordWrap;
    const QRect& area = layout.caption;
    // Wrapped text is measured first because Qt centres no wrapped block here vertically: a
    // 16-pixel block in a 30-pixel area starts 7 down, and one of 44 pixels overflows by 7 at both
    // top and bottom.
    QRect measured = p.fontMetrics().boundingRect(area, kFlags, caption);
    measured.moveTo(area.left() + (area.width() - measured.width()) / 2,
                    area.top() + (area.height() - measured.height()) / 2);
    if (m_bDisabled) {
        // The highlight copy, one pixel down and right, must be drawn first so that the shadow
        // text lies over it and looks engraved.
        p.setPen(toQColor(GetSysColor(platform::ui::COLOR_BTNHIGHLIGHT)));
        p.drawText(measured.translated(1, 1), kFlags, caption);
        p.setPen(toQColor(GetSysColor(platform::ui::COLOR_BTNSHADOW)));
        p.drawText(measured, kFlags, caption);
    } else {
        const bool lit = m_bOver || m_bSelected;
        p.setPen(toQColor(m_crColors[lit ? kTextOver : kTextOut]));
        p.drawText(measured, kFlags, caption);
    }
}

int CStateButton::PaintBackground(QPainter* painter, QRect* rect) {
    StateButtonState s;
    s.hover = m_bOver;
    s.selected = m_bSelected;
    s.focus = m_bFocus;
    fillSolid(*painter, *rect, m_crColors[stateButtonLook(s).faceColour]);
    return 0;
}

int CStateButton::PaintBorder(QPainter* painter, QRect* rect) {
    const COLORREF light = GetSysColor(platform::ui::COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(platform::ui::COLOR_BTNSHADOW);
    if (m_bSelected)
        draw3dRect(*painter, *rect, shadow, light);
    else
        draw3dRect(*painter, *rect, light, shadow);
    return 0;
}

void CStateButton::OnClicked() {
    // A click from the keyboard or from code also emits clicked, so it takes the focus here too.
    setFocus(Qt::MouseFocusReason);
    if (m_bCheckStyle) {
        m_nCheck = !m_nCheck;
        update();
    }
}

void CStateButton::setHover(bool over) {
    // Mouse tracking reports each move, so a repaint is requested only when the state changes.
    if (over != m_bOver) {
        m_bOver = over;
        update();
    }
}

void CStateButton::CancelHover() {
    setHover(false);
}

void CStateButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (!m_handlesMessages)
        return;
    setHover(hoverAfterMouseMove(m_bOver, QGuiApplication::mouseButtons() & Qt::LeftButton, true));
}

void CStateButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    if (!m_handlesMessages)
        return;
    // While a button is held Qt keeps sending moves from outside the widget, hence the test
    // against rect().
    setHover(hoverAfterMouseMove(m_bOver, event->buttons() & Qt::LeftButton,
                                 rect().contains(event->position().toPoint())));
}

void CStateButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (m_handlesMessages)
        CancelHover();
}

// A fast second click presses the button again.
void CStateButton::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CStateButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    // This clears the hover even with the pointer still over the button; the next move without a
    // button held lights it again.
    if (m_handlesMessages)
        CancelHover();
}

void CStateButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (!m_handlesMessages)
        return;
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        CancelHover();
    } else if (event->type() == QEvent::EnabledChange && !isEnabled() &&
               testAttribute(Qt::WA_ForceDisabled)) {
        // Disabled itself (not through its window): the focus moves on, had it the focus or not.
        moveFocusOn();
        CancelHover();
    }
}

void CStateButton::moveFocusOn() {
    // Only inside the button's own page (its MDI page or its window), and only while the focus
    // lies there: a button disabled on a page behind must not pull the focus, and with it the
    // front, to its page.
    QWidget* page = this;
    while (!page->isWindow() && page->windowType() != Qt::SubWindow && page->parentWidget())
        page = page->parentWidget();
    const QWidget* focus = window()->focusWidget();
    // isAncestorOf does not count the page itself, so that case is tested apart. When the window
    // has no focus widget, the search goes on only if the page is the window itself.
    if (focus ? !page->isAncestorOf(focus) && focus != page : !page->isWindow())
        return;
    // The focus chain is a ring, so coming back to this button means no widget qualified; the
    // parent then gets the focus. Visibility is tested relative to the page, so a hidden page does
    // not rule out its widgets.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
}
