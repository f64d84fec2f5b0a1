#pragma once

// Typing into a parameter list's in-place editor as a user does, offscreen.

#include "CMyListCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>

// Double-clicks a cell, types text into the editor that opens and leaves it with Tab, then lets
// the editor lose the focus as a click on a button does. Tab keeps the editor open, and the end
// that the focus loss posts has not arrived when the click's command runs. False when no edit
// box opened.
inline bool typeAndTab(CMyListCtrl& list, int row, int col, const std::string& text) {
    const QPoint at = list.GetSubItemRect(row, col).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at), QPointF(list.viewport()->mapToGlobal(at)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &doubleClick);
    if (!list.m_Edit || list.m_Edit->isHidden())
        return false;
    list.m_Edit->setText(QString::fromStdString(text));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(list.m_Edit, &tab);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(list.m_Edit, &focusOut);
    return true;
}
