#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// The numbers behind the curve window, without widgets: samples, value ranges rounded to ten
// even steps, step-function look-up and the linear maps between data and plot pixels.

// (x, value) pairs in x order.
using CurveSamples = std::vector<std::pair<double, double>>;

// Widens low..high to ten steps of 2, 5 or 10 times a power of ten around the middle and gives
// the step. A span shorter than 0.1 (or not a finite number) widens by 50 either side, step 10.
double niceRange(double& low, double& high);

// The smallest and largest value; false for no samples.
bool valueRange(const CurveSamples& samples, double& smallest, double& largest);

// The value of the last sample, walking from the first, whose x is not greater than x; 0 when
// the first sample is already past x or there are none. No interpolation.
double valueAt(const CurveSamples& samples, double x);

// The linear maps between a plot rectangle (edges in pixels, right and bottom outside) and an x
// range and a value range, the value axis pointing up. Pixels are truncated toward zero and held
// to the platform's pixel range, so any double, NaN and infinities included, gives a pixel. An x
// span of 0 puts every sample at the left edge.
struct CurveMapping {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    double firstX = 0;
    double lastX = 0;
    double low = 0;
    double high = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    int screenX(double x) const;
    int screenY(double value) const;
    double dataX(int pixelX) const;
    double dataValue(int pixelY) const;
};

// The readout's three lines for an x, the position and velocity there and the velocity factor:
// "X: %.3f\r\n", "P: %.3f\r\n", "V: %.1f(%.0f)\r\n".
std::array<std::string, 3> readoutTexts(double x, double position, double velocity, double velocityFactor);

// The readout box beside the mouse: 5 pixels right of it, from 20 to 66 pixels below it, 6
// pixels per character of the longest line; left of the mouse (ending 5 pixels before it) when it
// would pass the plot's right edge.
struct ReadoutBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
ReadoutBox readoutBox(int mouseX, int mouseY, int plotRight, const std::array<std::string, 3>& texts);
