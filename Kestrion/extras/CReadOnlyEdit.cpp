#include "CReadOnlyEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent) : Window(parent) {
    // A click gives no focus; the tab key still may.
    setFocusPolicy(Qt::TabFocus);
}

CReadOnlyEdit::~CReadOnlyEdit() = default;

bool CReadOnlyEdit::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: // keeps shortcuts from taking the key away first
    case QEvent::KeyPress:
        event->accept();
        return true;
    default:
        return Window::event(event);
    }
}

void CReadOnlyEdit::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void CReadOnlyEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void CReadOnlyEdit::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void CReadOnlyEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
