#pragma once

// How earlier installations read a value of their recipe and parameter files: the text as a signed
// 32-bit decimal number (leading blanks, an optional sign and the digits that follow; no digits
// give 0; a number beyond the signed 32-bit range is cut to its nearest limit), and the register
// gets its 32-bit pattern. Files written here must give them the pattern of the value written.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

inline std::uint32_t legacyValuePattern(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long long magnitude = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), 1LL << 32);
    const long long value = std::clamp(negative ? -magnitude : magnitude, static_cast<long long>(INT32_MIN),
                                       static_cast<long long>(INT32_MAX));
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}
