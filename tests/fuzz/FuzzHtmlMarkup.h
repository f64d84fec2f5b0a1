#pragma once

#include <cstddef>
#include <cstdint>

// The HTML text drawer's fuzz body: byte 0 chooses the maximum width (times 4; 0 none), byte 1
// the drawer's flags (bit 0 disabled, bit 1 no newline markup), the rest is the markup, and after
// a zero byte a style sheet. The markup is measured, drawn at its size and into a narrower
// rectangle, and hovered, on the recording surface. libFuzzer calls it in the clang build; the
// corpus replay in the ordinary test build.
int fuzzHtmlMarkup(const uint8_t* data, size_t size);
