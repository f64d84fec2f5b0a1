/*
 * Turns a progress fraction into a filled pixel width or a percent text, through one saturating
 * conversion.
 */
#include "ProgressText.h"

#include "platform/Numeric.h"

#include <algorithm>

int progressFilledWidth(double fraction, int width) {
    return platform::saturatingInt(fraction * width, 0, std::max(width, 0));
}

QString progressPercentText(double fraction) {
    return QString::number(platform::saturatingInt(fraction * 100)) + QLatin1Char('%');
}
