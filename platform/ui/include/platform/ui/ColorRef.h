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

// The desktop's colours for controls, under the platform's colour indices; read from the
// application's palette at the time of the call.
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
COLORREF GetSysColor(int index);

} // namespace platform::ui
