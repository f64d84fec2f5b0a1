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

// The value a value text stands for, as the record's width and sign read it and not cut to any
// width: the one rule of every writer, the range check and the recipes. An enumerated record takes
// the value of the option whose description is exactly the text, else the number of an option's
// form; other records a whole number. A 16-bit signed record reads 32768..65535 as the negative
// value whose 16-bit form it is (65531 is -5); no other number is read as another ("4294967295" is
// never -1, "-1" never 4294967295: a typed value is the number typed; a file's numbers are read by
// valueFromFile). Whether the register holds it is valueFitsRegister's question. A text without a
// number has no value.
std::optional<long long> parseValueText(const CDBPARAMETER& record, const std::string& text);

// The 32-bit pattern a register is sent for a value it holds.
inline int registerPattern(long long value) {
    return static_cast<int>(static_cast<unsigned>(value & 0xFFFFFFFFLL));
}

// A 32-bit pattern (a record's CurValue, a value read) as the record's sign reads it.
long long patternValue(const CDBPARAMETER& record, int pattern);

// A value as the record shows it: "%d" when signed, else "%u".
std::string formatValue(const CDBPARAMETER& record, int value);
// A value (a 32-bit pattern) as a list of records shows it: the description of the enumerated
// record's option of that value, else formatValue.
std::string shownValue(const CDBPARAMETER& record, int value);

// The values a register holds as a record of this width and sign reads them: 16 bits -32768..32767
// signed or 0..65535 unsigned, 32 bits the signed or the unsigned 32-bit range. Another width
// holds nothing (low above high).
struct RegisterRange {
    long long low = 0;
    long long high = -1;
    bool holds(long long value) const { return value >= low && value <= high; }
};
RegisterRange registerRange(int width, bool isSigned);

// Whether the record's register holds value, as parseValueText or patternValue give it: 16 bits
// -32768..32767 signed or 0..65535 unsigned, 32 bits the signed or the unsigned 32-bit range. A
// value it does not hold is never sent: writing its low bits would set another value than the one
// shown.
bool valueFitsRegister(const CDBPARAMETER& record, long long value);

// "Value of <code> out of range (minimum <low>, maximum <high>): <value>", the message of every
// value outside the range it must lie in: a record's limits, or its register's.
std::string valueOutOfRangeText(const std::string& code, long long low, long long high, long long value);

// The report line of a value that valueFitsRegister refuses: code, name, the value as shown, the
// register's width and range.
std::string valueDoesNotFitText(const CDBPARAMETER& record, const std::string& shown);

// The value a whole number from a file stands for in record's register. Files of earlier
// installations hold every value as a signed 32-bit number, 16-bit ones also in their unsigned
// form: a signed 16-bit record reads 32768..65535 as the negative value whose 16-bit form it is
// (65531 is -5), an unsigned 32-bit record -2147483648..-1 as the value whose 32-bit pattern it
// is (-1 is 4294967295). Any other number stands for itself, whether its register holds it or not.
long long valueFromFile(const CDBPARAMETER& record, long long number);

// The text a value text from a file is shown with: a whole number as the value valueFromFile
// reads it (a signed 16-bit record's 65531 as -5, an unsigned 32-bit record's -1 as 4294967295);
// any other text as it is.
std::string valueTextFromFile(const CDBPARAMETER& record, const std::string& text);

// The text a file holds for a value text, in the form earlier installations write and read: a
// 32-bit record's whole number from 2147483648 to 4294967295 as the signed 32-bit number of its
// pattern (an unsigned record's 4294967295 as -1), since they read a value text as a signed
// 32-bit number and cut larger ones to 2147483647. A number the record's register does not hold
// (3000000000 of a signed record) and any other text stay as they are.
std::string valueTextForFile(const CDBPARAMETER& record, const std::string& text);
