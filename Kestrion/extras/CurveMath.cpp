/*
 * Turns samples into axis ranges, pixel positions and readout strings, keeping no state between
 * calls. The limits that valueRange finds can be rounded by niceRange and put into a CurveMapping,
 * whose screen and data functions undo each other up to pixel rounding, except where a span or a
 * side is zero. The readout works in two steps: readoutTexts writes the lines and readoutBox sizes
 * its box by the longest of them.
 */
#include "CurveMath.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

double niceRange(double& low, double& high) {
    const double tenths = std::trunc((high - low) * 10);
    if (tenths == 0 || !std::isfinite(tenths)) {
        high += 50;
        low -= 50;
        return 10;
    }
    // The span in tenths written out: its length sets the power of ten, its first character the
    // multiplier (a minus sign counts as a character and as a small first digit).
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", tenths);
    const int n = static_cast<int>(std::string(digits).size());
    const int first = digits[0] - '0';
    const int k = first < 2 ? 2 : first < 5 ? 5 : 10;
    const double step = std::pow(10.0, n - 2) * k * 0.1;

    const double middle = std::trunc((high + low) * 0.5 / step + 0.5) * step;
    double newHigh = middle + 5 * step;
    double newLow = middle - 5 * step;
    // Rounding the middle can leave one end outside, so the ten steps slide by one towards that
    // end.
    if (high > newHigh) {
        newHigh += step;
        newLow += step;
    }
    if (low < newLow) {
        newHigh -= step;
        newLow -= step;
    }
    // Sliding down for low may push high out again; the range then starts at low itself, which
    // need not be a multiple of the step.
    if (high > newHigh) {
        newLow = low;
        newHigh = low + 10 * step;
    }
    low = newLow;
    high = newHigh;
    return step;
}

bool valueRange(const CurveSamples& samples, double& smallest, double& largest) {
    if (samples.empty())
        return false;
    smallest = largest = samples.front().second;
    for (const auto& s : samples) {
        if (s.second < smallest)
            smallest = s.second;
        if (s.second > largest)
            largest = s.second;
    }
    return true;
}

double valueAt(const CurveSamples& samples, double x) {
    double value = 0;
    for (const auto& s : samples) {
        if (s.first > x)
            break;
        value = s.second;
    }
    return value;
}

int CurveMapping::screenX(double x) const {
    const double span = lastX - firstX;
    if (span == 0)
        return left;
    return left + platform::saturatingPixel((x - firstX) * (width() / span));
}

int CurveMapping::screenY(double value) const {
    const double span = high - low;
    // A flat range scales by 0, which puts the value on the bottom edge instead of dividing by
    // zero.
    const double scale = span == 0 ? 0 : height() / span;
    return bottom - platform::saturatingPixel((value - low) * scale);
}

double CurveMapping::dataX(int pixelX) const {
    return width() == 0 ? firstX : (pixelX - left) * ((lastX - firstX) / width()) + firstX;
}

double CurveMapping::dataValue(int pixelY) const {
    return height() == 0 ? low : (bottom - pixelY) * ((high - low) / height()) + low;
}

std::array<std::string, 3> readoutTexts(double x, double position, double velocity, double velocityFactor) {
    char buffer[3][800]; // room for two numbers of any double's full length
    std::snprintf(buffer[0], sizeof buffer[0], "X: %.3f\r\n", x);
    std::snprintf(buffer[1], sizeof buffer[1], "P: %.3f\r\n", position);
    std::snprintf(buffer[2], sizeof buffer[2], "V: %.1f(%.0f)\r\n", velocity, velocity * velocityFactor);
    return {buffer[0], buffer[1], buffer[2]};
}

ReadoutBox readoutBox(int mouseX, int mouseY, int plotRight, const std::array<std::string, 3>& texts) {
    std::size_t longest = 0;
    for (const std::string& t : texts)
        longest = std::max(longest, t.size());
    constexpr int kPixelsPerChar = 6;
    const int width = kPixelsPerChar * static_cast<int>(longest);
    // The two line-end characters count in the length. With the mouse at 100 and 11 characters the
    // box runs from 105 to 171; past the plot's edge it moves 76 left, to 29 to 95.
    ReadoutBox box{mouseX + 5, mouseY + 20, mouseX + 5 + width, mouseY + 66};
    if (box.right > plotRight) {
        box.left -= width + 10;
        box.right -= width + 10;
    }
    return box;
}
