#pragma once

#include <cmath>
#include <cstdint>

// Positions of a single-axis drive's linear motor: the drive's scale register value v gives the
// factor s = v × 0.01, and millimetres = counts × s / 1000, computed in single precision.
namespace linear_scale {

inline float factor(unsigned long raw) {
    return static_cast<float>(raw) * 0.01f;
}

// Whole millimetres, truncated toward zero.
inline long long toMm(std::int32_t counts, float s) {
    return static_cast<long long>(static_cast<float>(counts) * s) / 1000;
}

// Counts, without margin; false when the factor is not above 0 or the counts do not fit a 32-bit
// register.
inline bool toCounts(long long mm, float s, long long& counts) {
    if (!(s > 0))
        return false;
    const float c = static_cast<float>(mm * 1000) / s;
    if (!(std::fabs(c) <= 2.1e9f))
        return false;
    counts = static_cast<long long>(c);
    return true;
}

} // namespace linear_scale
