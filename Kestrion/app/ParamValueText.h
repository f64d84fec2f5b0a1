#pragma once

#include "CDBPARAMETER.h"

#include <optional>
#include <string>

// The 32-bit pattern a value text stands for, the one rule of every writer, the range check and
// the recipes. An enumerated record takes the value of the option whose description is exactly
// the text; otherwise leading blanks, an optional sign and the decimal digits that follow are read
// as a 64-bit number, of which the low 32 bits count ("4294967295" is the pattern of -1). A text
// without such a number has no value.
std::optional<int> parseValueText(const CDBPARAMETER& record, const std::string& text);
