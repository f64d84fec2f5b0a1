#pragma once

#include <limits>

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

} // namespace platform
