/*
 * Turns text fields into numbers and reports why a text is refused as a NumberError. Two templates
 * do the work for the public overloads: leading() reads a number at the front and hands back the
 * remaining text, and whole() calls it and then accepts only blanks after the number. Outputs are
 * written only on success, so a caller's default value survives an error.
 */
#include "platform/NumberField.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// All-blank text gives an empty view, which leading() reports as Empty.
std::string_view skipBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A leading '+' is taken as the old C library took it; from_chars does not take it itself.
bool dropPlus(std::string_view& text) {
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    // A second sign is refused here, since from_chars would otherwise read "+-5" as -5; a lone "+"
    // fails as well.
    return !text.empty() && text.front() != '-' && text.front() != '+';
}

template <class T> NumberError leading(std::string_view text, T& value, std::string_view& rest) {
    text = skipBlanks(text);
    if (text.empty())
        return NumberError::Empty;
    if (!dropPlus(text))
        return NumberError::NotANumber;
    T parsed{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec == std::errc::invalid_argument)
        return NumberError::NotANumber;
    if (ec == std::errc::result_out_of_range)
        return NumberError::OutOfRange;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts texts such as "inf" and "nan", so success alone does not mean a
        // finite value.
        if (!std::isfinite(parsed))
            return NumberError::NotFinite;
    }
    // The view begins right after the last character used and points into the caller's text: "10
    // 20" gives 10 and leaves " 20".
    rest = text.substr(static_cast<size_t>(end - text.data()));
    value = parsed;
    return NumberError::None;
}

template <class T> NumberError whole(std::string_view field, T& value) {
    // A local takes the number first, because leading() has already succeeded when trailing text
    // is found: "3.5" read as an int yields 3 with ".5" left, ends as Trailing and leaves value
    // alone.
    T parsed{};
    std::string_view rest;
    const NumberError error = leading(field, parsed, rest);
    if (error != NumberError::None)
        return error;
    if (!skipBlanks(rest).empty()) {
        // "1.#INF" and "-1.#IO" are the old library's texts for non-finite values.
        if constexpr (std::is_floating_point_v<T>) {
            if (rest.front() == '#')
                return NumberError::NotFinite;
        }
        return NumberError::Trailing;
    }
    value = parsed;
    return NumberError::None;
}

} // namespace

const char* numberErrorText(NumberError error) {
    switch (error) {
    case NumberError::None:
        return "a number";
    case NumberError::Empty:
        return "empty";
    case NumberError::NotANumber:
        return "not a number";
    case NumberError::Trailing:
        return "text after the number";
    case NumberError::OutOfRange:
        return "out of range";
    case NumberError::NotFinite:
        return "not a finite number";
    }
    return "not a number";
}

NumberError parseNumber(std::string_view field, int& value) {
    return whole(field, value);
}

NumberError parseNumber(std::string_view field, long long& value) {
    return whole(field, value);
}

NumberError parseNumber(std::string_view field, unsigned& value) {
    if (skipBlanks(field).starts_with('-'))
        return NumberError::NotANumber;
    return whole(field, value);
}

NumberError parseNumber(std::string_view field, double& value) {
    return whole(field, value);
}

NumberError parseLeadingNumber(std::string_view text, long long& value, std::string_view& rest) {
    return leading(text, value, rest);
}

NumberError parseLeadingNumber(std::string_view text, double& value, std::string_view& rest) {
    return leading(text, value, rest);
}

} // namespace platform
