#pragma once

#include <cstddef>
#include <cstdint>

// The input as doubles (8 bytes each, any bit pattern: NaN and infinities included) through the
// motion formulas, the quadratic roots, the curve window's ranges, look-ups, pixel maps and
// readout. Aborts where a result breaks its promise. libFuzzer calls it in the clang build; the
// corpus replay calls it in the ordinary test build.
int fuzzMotionNumbers(const uint8_t* data, size_t size);
