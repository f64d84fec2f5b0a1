#pragma once

#include "CDBPARAMETER.h"

#include <optional>
#include <string>
#include <string_view>

// A value text's number: a whole decimal number from -2147483648 to 4294967295; with
// optionForm also a number followed by ':' or '-' and a description, the way an option is shown
// and stored ("3-Speed mode"). Anything else (other text after the number, a full-width digit,
// "1.#QO") is no number.
std::optional<long long> parseValueNumber(std::string_view text, bool optionForm);

// The 32-bit pattern a value text stands for, the one rule of every writer, the range check and
// the recipes. An enumerated record takes the value of the option whose description is exactly
// the text, else the number of an option's form; other records a whole number. The 32-bit pattern
// counts ("4294967295" is the pattern of -1), and a 16-bit signed record reads 32768..65535 as
// the negative value whose 16-bit form it is (65531 is -5). A text without a number has no value.
std::optional<int> parseValueText(const CDBPARAMETER& record, const std::string& text);

// The values a register holds as a record of this width and sign reads them: 16 bits -32768..32767
// signed or 0..65535 unsigned, 32 bits the signed or the unsigned 32-bit range. Another width
// holds nothing (low above high).
struct RegisterRange {
    long long low = 0;
    long long high = -1;
    bool holds(long long value) const { return value >= low && value <= high; }
};
RegisterRange registerRange(int width, bool isSigned);

// Whether the record's register holds value, a 32-bit pattern as parseValueText gives it: a 16-bit
// record's value as its sign reads it, any pattern in a 32-bit record. A value it does not hold
// is never sent: writing its low bits would set another value than the one shown.
bool valueFitsRegister(const CDBPARAMETER& record, int value);

// The report line of a value that valueFitsRegister refuses: code, name, the value as shown, the
// register's width and range.
std::string valueDoesNotFitText(const CDBPARAMETER& record, const std::string& shown);

// The text a value from a file is shown with: a 16-bit signed record's unsigned form (65531) as
// its signed value (-5); any other text as it is.
std::string signedValueText(const CDBPARAMETER& record, const std::string& text);
