/*
 * Ties the current item of a combo box to one drive register through the application's m_SysParam.
 * SetRegister chooses the register, then commands arriving in OnMessage, or direct calls, move the
 * value between register and selection. Register 0 means unbound: both transfers then report
 * success without using the link. The mouse overrides keep the right button away from the base
 * class.
 */
#include "CComBoxAdjust.h"

#include "CVeltraneApp.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

CComBoxAdjust::CComBoxAdjust(QWidget* parent) : CTipComboBox(parent) {}

CComBoxAdjust::~CComBoxAdjust() = default;

// Only stores the number; the selection stays as it is until the next read.
void CComBoxAdjust::SetRegister(int reg, int, int, int, int) {
    m_nRegister = reg;
}

bool CComBoxAdjust::ReadSelection() {
    if (m_nRegister == 0)
        return true;
    unsigned long value = 0;
    if (!theApp().m_SysParam.readRegister(static_cast<unsigned>(m_nRegister), value, kAttempts))
        return false;
    // As the list control does: an index past the end leaves nothing selected.
    setCurrentIndex(value < static_cast<unsigned long>(count()) ? static_cast<int>(value) : -1);
    return true;
}

bool CComBoxAdjust::WriteSelection() {
    if (m_nRegister == 0)
        return true;
    const int selected = currentIndex();
    // No selection is no value: writing -1 would put 0xFFFF into the drive.
    if (selected < 0)
        return false;
    return static_cast<bool>(
        theApp().m_SysParam.writeRegister(static_cast<unsigned>(m_nRegister), static_cast<unsigned long>(selected),
                                          kAttempts));
}

platform::ui::LRESULT CComBoxAdjust::OnMessage(unsigned msg, platform::ui::WPARAM wParam, platform::ui::LPARAM lParam) {
    if (msg == platform::ui::WM_COMMAND) {
        switch (platform::ui::LOWORD(wParam)) {
        case kReadCommand:
            // The result is dropped, so a caller that needs to know about a failure must call
            // ReadSelection or WriteSelection directly.
            ReadSelection();
            return 0;
        case kWriteCommand:
            WriteSelection();
            return 0;
        default:
            break;
        }
    }
    return CTipComboBox::OnMessage(msg, wParam, lParam);
}

void CComBoxAdjust::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // An accepted event is not passed on to the parent widget, so the right click ends here.
        event->accept();
        return;
    }
    CTipComboBox::mousePressEvent(event);
}

// Qt delivers the second press of a double click as this event, so the filter in mousePressEvent
// would not catch it.
void CComBoxAdjust::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    CTipComboBox::mouseDoubleClickEvent(event);
}

void CComBoxAdjust::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
