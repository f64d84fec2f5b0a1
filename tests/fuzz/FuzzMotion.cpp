/*
 * Feeds one input's doubles to the motion and curve code and aborts when a result breaks a checked
 * rule. The same few values serve several parts: as coefficients of the formula and the quadratic,
 * as ends of a value range, and in pairs as curve samples. The range that niceRange adjusts
 * becomes the vertical range of the mapping, so that call has to come before the mapping is built.
 */
#include "FuzzMotion.h"

#include "CFormula.h"
#include "CGetRoot.h"
#include "CurveMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<double> doublesOf(const uint8_t* data, size_t size) {
    // Up to 7 bytes at the end that do not fill a double are dropped; copying the rest needs no
    // alignment of data.
    std::vector<double> values(size / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * sizeof(double));
    return values;
}

// The i-th value, cycling; 0 for no values.
double at(const std::vector<double>& v, size_t i) {
    return v.empty() ? 0 : v[i % v.size()];
}

void check(bool promise) {
    if (!promise)
        std::abort();
}

} // namespace

int fuzzMotionNumbers(const uint8_t* data, size_t size) {
    const std::vector<double> v = doublesOf(data, size);

    const CFormula f(at(v, 0), at(v, 1), at(v, 2), at(v, 3), at(v, 4), at(v, 5));
    // Writing to a volatile keeps the compiler from dropping the calls.
    volatile double sink = f.GetCoef0() + f.GetCoef1() + f.GetCoef2() + f.GetCoef3() + f.GetCoef4() +
                           f.GetCoef5() + f.GetMidVelocity();
    (void)sink;

    const CGetRoot root(at(v, 0), at(v, 1), at(v, 2));
    // Markers: when GetRoots reports false it must have left both outputs untouched.
    double r1 = 7, r2 = 11;
    if (root.GetRoots(r1, r2))
        check(root.HasRealRoots() && std::isfinite(r1) && std::isfinite(r2));
    else
        check(r1 == 7 && r2 == 11);
    (void)root.HasDoubleRoot();

    double low = at(v, 1), high = at(v, 2);
    // niceRange changes its arguments, so the conditions for the check use copies.
    const double lowIn = low, highIn = high;
    const double step = niceRange(low, high);
    if (std::isfinite(lowIn) && std::isfinite(highIn) && lowIn <= highIn && std::isfinite((highIn - lowIn) * 10)) {
        check(step > 0 && low <= high);
    }

    // Pairs of the input as samples, mapped onto a plot whose edges come from the input too.
    CurveSamples samples;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        samples.emplace_back(v[i], v[i + 1]);
    double smallest = 0, largest = 0;
    check(valueRange(samples, smallest, largest) == !samples.empty());
    // The remainders keep the plot small; a size of 1013, for one, gives it no width.
    const int left = static_cast<int>(size % 97), top = static_cast<int>(size % 31);
    const CurveMapping map{left, top, left + static_cast<int>(size % 1013), top + static_cast<int>(size % 769),
                           samples.empty() ? 0 : samples.front().first, samples.empty() ? 0 : samples.back().first,
                           low, high};
    // The look-up walks the samples: a few dozen are enough to reach every branch.
    for (size_t i = 0; i < samples.size() && i < 64; ++i) {
        const auto& s = samples[i];
        const int x = map.screenX(s.first);
        const int y = map.screenY(s.second);
        (void)map.dataX(x);
        (void)map.dataValue(y);
        const double here = valueAt(samples, s.first);
        const auto texts = readoutTexts(s.first, here, s.second, at(v, 3));
        const ReadoutBox box = readoutBox(x, y, map.right, texts);
        check(box.bottom - box.top == 46 && box.right >= box.left);
    }
    return 0;
}
