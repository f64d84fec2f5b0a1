#pragma once

#include <QString>

// Arithmetic shared by the two progress bars. The fraction is taken in double precision and
// every result is truncated: position 29 of 0 to 100 shows "28%", as it always has.

// The part of a bar's width that is filled at the fraction, truncated, within 0 and the width.
int progressFilledWidth(double fraction, int width);
// "%d%%" of the truncated fraction times 100.
QString progressPercentText(double fraction);
