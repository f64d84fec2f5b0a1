/*
 * Runs a table of typed texts through checkParamValue and compares each verdict with the expected
 * one. A row holds the text, the sign flag, the limits and a flag for a missing record; limits()
 * turns the middle values into the CDBPARAMETER the check reads. The previous text is "5" for the
 * whole table, so a single row is the unchanged case. The rows share no state and may be
 * reordered.
 */
#include "ParamValueCheck.h"

#include <gtest/gtest.h>

namespace {

// The limits are plain ints for either kind of record, so an unsigned maximum of 4294967295 has to
// be passed as -1. NUM is the same for every row, as no expected verdict depends on it.
CDBPARAMETER limits(int sign, int min, int max) {
    CDBPARAMETER p;
    p.NUM = "F0001";
    p.Sign = sign;
    p.Min = min;
    p.Max = max;
    return p;
}

constexpr int kSigned = 1;
constexpr int kUnsigned = 0;

TEST(ParamValueCheck, DecidesEveryTypedTextAsTheListMust) {
    struct Case {
        const char* text;
        int sign, min, max;
        // When set, the limits are still filled in but must not count: an empty text with 1..100
        // then gives EmptyError, where the same limits with a record give RangeError.
        bool noRecord;
        ValueCheck expected;
    };
    // The large values expose a narrowing conversion: 4294967306 is 2^32 + 10, which cut to 32
    // bits would be 10 and pass 0..100. The rows of nines do not fit 64 bits either, while the
    // long row of zeros ending in 42 must pass, so the number of digits alone cannot decide.
    const Case cases[] = {
        // What passes as a number at all.
        {"-12", kSigned, -100, 100, false, ValueCheck::Accept},
        {"-", kSigned, -100, 100, false, ValueCheck::Restore},
        {"--5", kSigned, -100, 100, false, ValueCheck::Restore},
        {"5-", kSigned, -100, 100, false, ValueCheck::Restore},
        {"+", kSigned, -100, 100, false, ValueCheck::Restore},
        {"+5", kSigned, -100, 100, false, ValueCheck::Restore},
        {" ", kSigned, -100, 100, false, ValueCheck::Restore},
        {" 5", kSigned, -100, 100, false, ValueCheck::Restore},
        {".", kSigned, -100, 100, false, ValueCheck::Restore},
        {"1.5", kSigned, -100, 100, false, ValueCheck::Restore},
        {"0x10", kUnsigned, 0, 100, false, ValueCheck::Restore},
        // Limits, both kinds, both ends.
        {"-100", kSigned, -100, 100, false, ValueCheck::Accept},
        {"100", kSigned, -100, 100, false, ValueCheck::Accept},
        {"-101", kSigned, -100, 100, false, ValueCheck::RangeError},
        {"101", kSigned, -100, 100, false, ValueCheck::RangeError},
        {"7", kSigned, 7, 7, false, ValueCheck::Accept},
        {"6", kSigned, 7, 7, false, ValueCheck::RangeError},
        {"8", kUnsigned, 7, 7, false, ValueCheck::RangeError},
        {"-2147483648", kSigned, INT32_MIN, INT32_MAX, false, ValueCheck::Accept},
        {"2147483647", kSigned, INT32_MIN, INT32_MAX, false, ValueCheck::Accept},
        // An unsigned record compares unsigned (its maximum -1 is 4294967295) and holds no
        // negative number: -1 is never taken as the pattern of 4294967295.
        {"-1", kUnsigned, 0, 100, false, ValueCheck::RangeError},
        {"-1", kUnsigned, 0, -1, false, ValueCheck::RangeError},
        {"-2147483648", kUnsigned, 0, -1, false, ValueCheck::RangeError},
        {"4294967295", kUnsigned, 0, -1, false, ValueCheck::Accept},
        {"3000000000", kUnsigned, 0, -1, false, ValueCheck::Accept},
        // Beyond 32 bits nothing is cut down into the range.
        {"4294967306", kUnsigned, 0, 100, false, ValueCheck::RangeError},
        {"4294967296", kUnsigned, 0, -1, false, ValueCheck::RangeError},
        {"4294967295", kSigned, -100, 100, false, ValueCheck::RangeError},
        {"2147483648", kSigned, INT32_MIN, INT32_MAX, false, ValueCheck::RangeError},
        {"-2147483649", kSigned, INT32_MIN, INT32_MAX, false, ValueCheck::RangeError},
        {"-2147483649", kUnsigned, 0, -1, false, ValueCheck::RangeError},
        {"99999999999999999999999999", kUnsigned, 0, -1, false, ValueCheck::RangeError},
        {"-99999999999999999999999999", kSigned, INT32_MIN, INT32_MAX, false, ValueCheck::RangeError},
        {"0000000000000000000000000042", kUnsigned, 0, 100, false, ValueCheck::Accept},
        // Empty: tested as 0 against the limits first.
        {"", kSigned, -100, 100, false, ValueCheck::EmptyError},
        {"", kSigned, 1, 100, false, ValueCheck::RangeError},
        // Unchanged text.
        {"5", kSigned, -100, 100, false, ValueCheck::Unchanged},
        // Without a record only the characters and the empty text are checked.
        {"123456789012345", kSigned, 0, 0, true, ValueCheck::Accept},
        {"", kSigned, 1, 100, true, ValueCheck::EmptyError},
        {"-", kSigned, 0, 0, true, ValueCheck::Restore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" sign " + std::to_string(c.sign) + " " +
                     std::to_string(c.min) + ".." + std::to_string(c.max) + (c.noRecord ? " no record" : ""));
        // A row meant for anything but the unchanged case needs a text other than "5". The
        // comparison is by text and not by value: "+5" and " 5" are restored.
        EXPECT_EQ(checkParamValue(c.text, "5", limits(c.sign, c.min, c.max), c.noRecord), c.expected);
    }
}

} // namespace
