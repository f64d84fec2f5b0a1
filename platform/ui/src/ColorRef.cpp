/*
 * Converts between packed colour values and Qt colours and answers system-colour queries. The two
 * converters work channel by channel and carry no alpha. GetSysColor turns most indices into a
 * palette role and passes the result through toColorRef; the indices Qt has no role for get fixed
 * colours.
 */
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
    // The application palette is fetched on each call, so a changed theme shows at the next query;
    // a caller that stores the result keeps the old colour.
    const QPalette palette = QGuiApplication::palette();
    // The group defaults to Active, so the answer does not depend on which window has the focus.
    // Grey text is the one index that asks for the Disabled group.
    auto role = [&](QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
        return toColorRef(palette.color(g, r));
    };
    switch (index) {
    case COLOR_WINDOW:
        return role(QPalette::Base);
    case COLOR_WINDOWTEXT:
        return role(QPalette::Text);
    case COLOR_MENU:
        return role(QPalette::Window);
    case COLOR_MENUTEXT:
        return role(QPalette::WindowText);
    case COLOR_HIGHLIGHT:
        return role(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
        return role(QPalette::HighlightedText);
    case COLOR_BTNFACE:
        return role(QPalette::Button);
    case COLOR_BTNSHADOW:
        return role(QPalette::Dark);
    case COLOR_GRAYTEXT:
        return role(QPalette::Text, QPalette::Disabled);
    case COLOR_BTNTEXT:
        return role(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT:
        return role(QPalette::Light);
    case COLOR_3DDKSHADOW:
        return role(QPalette::Shadow);
    case COLOR_3DLIGHT:
        return role(QPalette::Midlight);
    case COLOR_INFOTEXT:
        return role(QPalette::ToolTipText);
    case COLOR_INFOBK:
        return role(QPalette::ToolTipBase);
    // Qt has no roles for the desktop, captions and borders: the classic grey desktop's.
    case COLOR_SCROLLBAR:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER:
    case COLOR_INACTIVECAPTIONTEXT:
        return makeColorRef(212, 208, 200);
    case COLOR_BACKGROUND:
        return makeColorRef(58, 110, 165);
    case COLOR_ACTIVECAPTION:
        return makeColorRef(10, 36, 106);
    case COLOR_INACTIVECAPTION:
    case COLOR_APPWORKSPACE:
        return makeColorRef(128, 128, 128);
    case COLOR_WINDOWFRAME:
        return makeColorRef(0, 0, 0);
    case COLOR_CAPTIONTEXT:
        return makeColorRef(255, 255, 255);
    // An unknown index yields 0, which a caller cannot tell from black.
    default:
        return 0;
    }
}

} // namespace platform::ui
