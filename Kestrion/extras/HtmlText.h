#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

// Small text and number tools of the HTML text drawer.
namespace htmltext {

// Lengths from markup are held to this many pixels, so that sums of a few of them stay in range.
inline constexpr long long kMaxLength = 1 << 24;
// Coordinates and sums of lengths are held to this.
inline constexpr long long kMaxCoord = 1 << 29;

inline int clampLength(long long v) {
    return static_cast<int>(std::clamp(v, -kMaxLength, kMaxLength));
}
inline int clampCoord(long long v) {
    return static_cast<int>(std::clamp(v, -kMaxCoord, kMaxCoord));
}

// a * b / c rounded to the nearest, halves away from zero; -1 for c 0.
long long mulDiv(long long a, long long b, long long c);
// The leading decimal number as atoi reads it, held to kMaxLength.
long long atoiSaturated(const std::string& text);
// ASCII letters only; other bytes (UTF-8 sequences among them) stay.
std::string asciiLower(const std::string& text);
void replaceAll(std::string& text, const std::string& from, const std::string& to);
// Moves pos to the next letter, digit or "."; false (pos at the end) when there is none.
bool skipToWordStart(const std::string& text, std::size_t& pos);
// A declaration's value after its name: ":" then the value up to ";" (or a quoted one).
std::string readValue(const std::string& text, std::size_t& pos);
// The byte length of the UTF-8 sequence starting with lead (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead);
// The start of the character after the one at pos, never past the end.
std::size_t nextChar(std::string_view text, std::size_t pos);
// Counts characters, not bytes.
std::size_t charCount(std::string_view text);
std::size_t countSpaces(std::string_view text);

} // namespace htmltext
