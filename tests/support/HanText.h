#pragma once

#include <string_view>

// Whether a UTF-8 text holds a Chinese character (U+4000 to U+9FFF: the unified ideographs and
// most of their first extension), which an English text never needs.
inline bool containsHan(std::string_view utf8) {
    for (size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xE4 && lead <= 0xE9 && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80 &&
            (static_cast<unsigned char>(utf8[i + 2]) & 0xC0) == 0x80)
            return true;
    }
    return false;
}
