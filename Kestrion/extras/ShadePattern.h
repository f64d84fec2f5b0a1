#pragma once

#include "platform/Numeric.h"
#include "platform/ui/ColorRef.h"

#include <functional>

class CDibImage;

// The nine generated textures that fill the palette indices of an 8-bit image; the user of a
// pattern makes its palette. Their names are the keywords hosts use for them.
enum class ShadeKind {
    Noise = 0,
    DiagShade = 1,
    HShade = 2,
    VShade = 3,
    HBump = 4,
    VBump = 5,
    SoftBump = 6,
    HardBump = 7,
    Metal = 8,
};
constexpr int kShadeKindCount = 9;

// A source of pseudo-random numbers 0 to 32767; the program's 15-bit generator unless a caller
// needs another.
using ShadeRandom = std::function<int()>;

// Fills the indices of an 8-bit image with the pattern of the kind (any other kind is noise) at
// the granularity g (0 to 255: the amount of noise and how far the shade stays from the palette's
// ends). Index arithmetic wraps modulo 256. An image that is not 8-bit, has no pixels, "metal"
// beyond 32767 pixels a side and "hardbump" under 2 rows are left as they are.
void fillShadePattern(CDibImage& image, ShadeKind kind, int granularity,
                      const ShadeRandom& random = platform::rand15);

// The kind for a number: 0 to 8 as listed, any other number noise.
ShadeKind shadeKindOf(int kind);

// The palette the patterns are shaded with: entries 0 to 128 run from low to middle, 128 to 255
// from middle to high (entry 255 is high).
void setShadePalette(CDibImage& image, platform::ui::COLORREF low, platform::ui::COLORREF middle,
                     platform::ui::COLORREF high);
