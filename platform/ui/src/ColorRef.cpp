#include "platform/ui/ColorRef.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::ui {

QColor toQColor(COLORREF c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

COLORREF toColorRef(const QColor& c) {
    return makeColorRef(c.red(), c.green(), c.blue());
}

COLORREF GetSysColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_HIGHLIGHT:
        return toColorRef(palette.color(QPalette::Highlight));
    case COLOR_BTNFACE:
        return toColorRef(palette.color(QPalette::Button));
    case COLOR_BTNSHADOW:
        return toColorRef(palette.color(QPalette::Dark));
    case COLOR_BTNTEXT:
        return toColorRef(palette.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
        return toColorRef(palette.color(QPalette::Light));
    case COLOR_3DDKSHADOW:
        return toColorRef(palette.color(QPalette::Shadow));
    default:
        return 0;
    }
}

} // namespace platform::ui
