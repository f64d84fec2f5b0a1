/*
 * Walks up a control's chain of Qt parents to find the nearest enclosing window, or the id under
 * which the nearest control host registered it.
 */
#include "platform/ui/Window.h"

namespace platform::ui {

WindowBase* parentWindowOf(const QWidget* control) {
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* window = dynamic_cast<WindowBase*>(w))
            return window;
    return nullptr;
}

int dlgCtrlIdOf(const QWidget* control) {
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<const ControlHost*>(w)) {
            for (const auto& [id, registered] : host->Controls())
                if (registered == control)
                    return id;
            // The nearest host decides: hosts further out are not asked.
            return 0;
        }
    }
    return 0;
}

} // namespace platform::ui
