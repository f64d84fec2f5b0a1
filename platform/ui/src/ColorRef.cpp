#include "platform/ui/ColorRef.h"

namespace platform::ui {

QColor toQColor(COLORREF c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

COLORREF toColorRef(const QColor& c) {
    return makeColorRef(c.red(), c.green(), c.blue());
}

} // namespace platform::ui
