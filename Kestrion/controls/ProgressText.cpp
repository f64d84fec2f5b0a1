#include "ProgressText.h"

#include <algorithm>

int progressFilledWidth(double fraction, int width) {
    return std::clamp(static_cast<int>(fraction * width), 0, std::max(width, 0));
}

QString progressPercentText(double fraction) {
    return QString::number(static_cast<int>(fraction * 100)) + QLatin1Char('%');
}
