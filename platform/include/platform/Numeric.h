#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace platform {

// Pixels are held to this far either side of the origin: beyond any screen, yet a pixel plus a
// window coordinate or a second pixel cannot overflow an int.
inline constexpr int kPixelLimit = 1 << 24;

// A double as an int, truncated towards zero and held to [lo, hi]. NaN gives lo. A plain cast of
// a double outside the int range is undefined behaviour; this is the one conversion for it.
constexpr int saturatingInt(double v, int lo = std::numeric_limits<int>::min(),
                            int hi = std::numeric_limits<int>::max()) {
    if (!(v > static_cast<double>(lo)))
        return lo;
    if (!(v < static_cast<double>(hi)))
        return hi;
    return static_cast<int>(v);
}

// A double that stands for a pixel position or length, held to +-kPixelLimit.
constexpr int saturatingPixel(double v) {
    return saturatingInt(v, -kPixelLimit, kPixelLimit);
}

// number * numerator / denominator with a 64-bit product, rounded half away from zero; -1 for a
// zero denominator or a result outside the int range.
int mulDiv(int number, int numerator, int denominator);

// The C library's readings of a number at the start of a text, with 32-bit results where C leaves
// them to the platform or undefined. atoi32: blanks, an optional sign, decimal digits up to the
// first other character; a value beyond the int range is held to it. strtoul32 (base 0): blanks,
// an optional sign, then "0x"/"0X" hexadecimal, a leading 0 octal, else decimal; a minus sign
// negates modulo 2^32; a magnitude beyond 32 bits gives 0xFFFFFFFF. No digits give 0. used, when
// given, receives the number of characters read (0 without digits).
int atoi32(std::string_view text);
std::uint32_t strtoul32(std::string_view text, std::size_t* used = nullptr);

// The classic 15-bit pseudo-random generator (0 to kRand15Max), its sequence repeatable under a
// seed. Each thread has its own, seeded 1 until it calls seedRand15. Pattern code relies on the
// 15-bit range; the C library's rand() may have a wider one.
inline constexpr int kRand15Max = 32767;
int rand15();
void seedRand15(unsigned seed);

} // namespace platform
