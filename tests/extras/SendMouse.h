#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Sends the widget a mouse event at a point of its own: a move with no button held, or a press or
// release of the button.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
