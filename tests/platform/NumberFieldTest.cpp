/*
 * Pins down how text fields become numbers: parseNumber must use up the whole field apart from
 * surrounding blanks, while parseLeadingNumber hands back what follows the number. The tests check
 * the error kind and also that a refused field leaves the caller's variable untouched.
 */
#include "platform/NumberField.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::NumberError;
using platform::parseNumber;

namespace {

struct IntCase {
    const char* field;
    NumberError error;
    long long value;
};

TEST(NumberField, TakesTheWholeFieldOrSaysWhyNot) {
    // Trailing means a number was read and something else followed, as in "0x10", which stops
    // after 0. NotANumber means none could start. Full-width digits do not count as digits, so
    // they give either error depending on their position.
    const IntCase cases[] = {
        {"300", NumberError::None, 300},
        {"  -5\t", NumberError::None, -5},
        {"+7", NumberError::None, 7},
        {"\r\n", NumberError::Empty, 0},
        {"3O0", NumberError::Trailing, 0},
        {"6１0", NumberError::Trailing, 0},
        {"６", NumberError::NotANumber, 0},
        {"0x10", NumberError::Trailing, 0},
        {"1 2", NumberError::Trailing, 0},
        {"-", NumberError::NotANumber, 0},
        {"+-3", NumberError::NotANumber, 0},
        {"99999999999999999999", NumberError::OutOfRange, 0},
    };
    for (const IntCase& c : cases) {
        // The start value 42 appears in no case, so it reveals a write made despite an error.
        long long value = 42;
        EXPECT_EQ(parseNumber(c.field, value), c.error) << c.field;
        EXPECT_EQ(value, c.error == NumberError::None ? c.value : 42) << c.field;
    }
    int narrow = 1;
    // One above the largest 32-bit int, so the range follows the type of the target variable.
    EXPECT_EQ(parseNumber("2147483648", narrow), NumberError::OutOfRange);
    unsigned u = 1;
    // A minus sign is not accepted for an unsigned target at all, hence NotANumber and not
    // OutOfRange.
    EXPECT_EQ(parseNumber("-1", u), NumberError::NotANumber);
    EXPECT_EQ(parseNumber(" 4294967295 ", u), NumberError::None);
    EXPECT_EQ(u, 4294967295u);
}

TEST(NumberField, FloatingPointIsFiniteAndWhole) {
    double value = 0;
    EXPECT_EQ(parseNumber(" -1.25e2 ", value), NumberError::None);
    EXPECT_EQ(value, -125.0);
    for (const char* bad : {"1.#QO", "-1.#IO", "1.#INF", "inf", "-nan", "infinity"}) {
        value = 3;
        EXPECT_EQ(parseNumber(bad, value), NumberError::NotFinite) << bad;
        EXPECT_EQ(value, 3) << bad;
    }
    // Too large a finite number is told apart from a written infinity, which is NotFinite.
    EXPECT_EQ(parseNumber("1e999", value), NumberError::OutOfRange);
    EXPECT_EQ(parseNumber("1,5", value), NumberError::Trailing);
    EXPECT_EQ(parseNumber(".", value), NumberError::NotANumber);
}

TEST(NumberField, LeadingNumberLeavesTheRestToTheCaller) {
    long long option = 0;
    std::string_view rest;
    EXPECT_EQ(platform::parseLeadingNumber(" 3:Speed mode", option, rest), NumberError::None);
    EXPECT_EQ(option, 3);
    // The blank before the number is skipped, and the rest begins at the first character after the
    // digits.
    EXPECT_EQ(rest, ":Speed mode");
    double scaled = 0;
    EXPECT_EQ(platform::parseLeadingNumber("0.5ms", scaled, rest), NumberError::None);
    EXPECT_EQ(rest, "ms");
    EXPECT_EQ(platform::parseLeadingNumber("nan ms", scaled, rest), NumberError::NotFinite);
    EXPECT_EQ(platform::parseLeadingNumber("ms", scaled, rest), NumberError::NotANumber);
}

} // namespace
