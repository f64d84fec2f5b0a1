#include "platform/ui/Window.h"

namespace platform::ui {

WindowBase* parentWindowOf(const QWidget* control) {
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* window = dynamic_cast<WindowBase*>(w))
            return window;
    return nullptr;
}

} // namespace platform::ui
