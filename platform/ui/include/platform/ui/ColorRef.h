#pragma once

#include <QColor>
#include <cstdint>

namespace platform::ui {

// A colour as settings files and drawing code keep it: 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF makeColorRef(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

QColor toQColor(COLORREF c);
COLORREF toColorRef(const QColor& c);

// The desktop's colours, under the platform's colour indices: the application palette's role
// where Qt has one (read at the time of the call), else the classic desktop's fixed colour. An
// unknown index gives black.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
COLORREF GetSysColor(int index);

} // namespace platform::ui
