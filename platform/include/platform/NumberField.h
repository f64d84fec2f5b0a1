#pragma once

#include <string>
#include <string_view>

namespace platform {

// Why a field of a file is not a number.
enum class NumberError {
    None,
    Empty,      // nothing but blanks
    NotANumber, // no number where the field starts (a letter, a full-width digit, a lone sign)
    Trailing,   // a number followed by something other than blanks ("3O0", "1.#QO")
    OutOfRange, // too large or too small for the type asked for
    NotFinite,  // "inf", "nan" and the like: never a value
};

// A short English text for the log: "not a number", "text after the number", ...
const char* numberErrorText(NumberError error);

// A whole field as a number: optional blanks (space, tab, CR, LF), an optional sign, the number in
// plain ASCII decimal, optional blanks, nothing else. value is set only on success.
NumberError parseNumber(std::string_view field, int& value);
NumberError parseNumber(std::string_view field, long long& value);
NumberError parseNumber(std::string_view field, unsigned& value); // no minus sign
NumberError parseNumber(std::string_view field, double& value);   // finite only

// For readers that deliberately accept text after a number (an option's "3:description", a unit
// after a value): the number at the start of the text after optional blanks, and in rest what
// follows it. Errors as above, but text after the number is no error.
NumberError parseLeadingNumber(std::string_view text, long long& value, std::string_view& rest);
NumberError parseLeadingNumber(std::string_view text, double& value, std::string_view& rest);

} // namespace platform
