/*
 * Turns an existing widget into a placed and titled child of a parent; without a parent the widget
 * is left untouched.
 */
#include "ChildWindow.h"

#include "platform/ui/Window.h"

#include <QWidget>

bool createChildWindow(QWidget& w, const QString& windowName, unsigned style, const QRect& rect,
                       QWidget* parent, int id) {
    if (!parent)
        return false;
    w.setParent(parent);
    w.setGeometry(rect);
    w.setWindowTitle(windowName);
    w.setCursor(Qt::ArrowCursor);
    if (auto* host = dynamic_cast<platform::ui::ControlHost*>(parent))
        host->AddControl(id, &w);
    // Qt hides a widget that gets a new parent, so visibility is set explicitly, after the rest is
    // in place.
    w.setVisible((style & kWsVisible) != 0);
    return true;
}
