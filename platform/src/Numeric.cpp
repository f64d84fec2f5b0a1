/*
 * Integer helpers with fixed 32-bit results: a scaled division, two text-to-number readers and a
 * pseudo-random generator. Both readers use readSign() to step over blanks and a sign, then take
 * digits until a character does not fit, and clamp when the digits make too large a number. The
 * generator keeps its state per thread, so seeding one thread leaves the others unchanged.
 */
#include "platform/Numeric.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base used here, so a character that is no digit ends the loop in
    // strtoul32().
    return 99;
}

// Skips leading blanks and reads an optional sign; true for a minus.
bool readSign(std::string_view text, std::size_t& i) {
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

thread_local std::uint32_t g_randState = 1;

} // namespace

// Works through a 64-bit product and rounds halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 /
// 2 gives -3. A zero denominator or a result outside int gives -1.
int mulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    long long quotient = product / denominator;
    const long long remainder = product % denominator;
    // |remainder| < 2^31, so twice it still fits.
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(denominator)))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(quotient);
}

int atoi32(std::string_view text) {
    std::size_t i = 0;
    const bool negative = readSign(text, i);
    // The negative limit is one larger, 2147483648, so that the lowest int can be reached;
    // clamping at each digit also keeps value from overflowing on long input.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    return static_cast<int>(negative ? -value : value);
}

std::uint32_t strtoul32(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    const bool negative = readSign(text, i);
    int base = 10;
    if (i < text.size() && text[i] == '0') {
        base = 8;
        // "0x" counts as a prefix only when a hexadecimal digit follows; else the 0 is the number.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && digitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        }
    }
    const std::size_t start = i;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && digitValue(text[i]) < base; ++i) {
        value = value * base + static_cast<std::uint64_t>(digitValue(text[i]));
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    // The count is 0 when no digit was found, even if blanks or a sign were passed.
    if (used)
        *used = i > start ? i : 0;
    if (i == start)
        return 0;
    if (overflow)
        return 0xFFFFFFFFu;
    const auto result = static_cast<std::uint32_t>(value);
    // A minus wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

int rand15() {
    // From the starting state 1 the first result is 16838.
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState / 65536u) % 32768u);
}

void seedRand15(unsigned seed) {
    g_randState = seed;
}

} // namespace platform
