#include "CJOGButton.h"

#include "platform/ui/Window.h"

#include <QMouseEvent>

using namespace platform::ui;

CJOGButton::CJOGButton(QWidget* parent) : CStateButton(parent, false) {}

CJOGButton::~CJOGButton() {
    // Deleted while held: the window it sits in still hears the release (a window being torn
    // down itself no longer takes messages, and hears nothing).
    endPress();
}

void CJOGButton::notify(unsigned code) {
    if (WindowBase* host = parentWindowOf(this))
        host->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(dlgCtrlIdOf(this)), code), 0);
}

void CJOGButton::endPress() {
    if (m_pressOpen) {
        m_pressOpen = false;
        notify(kNotifyReleased);
    }
}

void CJOGButton::mousePressEvent(QMouseEvent* event) {
    CStateButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A second press without a release in between (a double click) still pairs up.
    endPress();
    m_pressOpen = true;
    notify(kNotifyPressed);
}

void CJOGButton::mouseReleaseEvent(QMouseEvent* event) {
    CStateButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        endPress();
}

void CJOGButton::focusOutEvent(QFocusEvent* event) {
    CStateButton::focusOutEvent(event);
    endPress();
}

void CJOGButton::hideEvent(QHideEvent* event) {
    CStateButton::hideEvent(event);
    endPress();
}

void CJOGButton::changeEvent(QEvent* event) {
    CStateButton::changeEvent(event);
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        endPress();
}

bool CJOGButton::event(QEvent* event) {
    // Its window stopped being the active one (another window, a box): the deactivation reaches
    // the controls as WindowDeactivate, not always as a change of their own activation.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        endPress();
    return CStateButton::event(event);
}
