/*
 * Turns codes, unit texts and raw register values into the strings of a real-time display.
 * monitorText is the main path: terminal-state codes go to bitPattern, other values get their sign
 * from the record and then their scale from the unit text. The remaining functions test or rewrite
 * a code by its first letter. Nothing is kept between calls.
 */
#include "RealDataLogic.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>

namespace realdata {

namespace {

constexpr int kWidth16 = 16;
constexpr int kWidth32 = 32;
constexpr size_t kCodeChars = 5;
constexpr size_t kMinBitDigits = 12; // text length, blanks included
constexpr int kMaxDecimals = 6;

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool isMonitorCode(const std::string& code, bool multiAxis) {
    if (!multiAxis)
        return startsWith(code, "F24") || code == "F0329" || code == "F0332";
    // The length test comes first, so a longer code that merely begins like a monitor code fails
    // here.
    if (code.size() != kCodeChars || std::string(kAxisLetters).find(code[0]) == std::string::npos)
        return false;
    const std::string rest = code.substr(1);
    return startsWith(rest, "12") || rest == "0237" || rest == "0240";
}

bool isBitPatternCode(const std::string& code) {
    static const std::array<const char*, 14> codes = {"A1221", "A1223", "B1221", "B1223", "C1221",
                                                      "C1223", "D1221", "D1223", "E1221", "E1223",
                                                      "F1221", "F1223", "F2421", "F2423"};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int unitDecimals(const std::string& unit) {
    const size_t one = unit.find('1');
    return one != std::string::npos && one > 0 ? static_cast<int>(one) - 1 : 0;
}

// Digits are collected lowest bit first and the text is reversed at the end, so groups of four
// count from the right. For 5 the loop gives "1010 " after one padding zero, padding goes on to
// "1010 0000 00" (12 characters), and reversing gives "00 0000 0101".
std::string bitPattern(unsigned long value, int width) {
    value &= width == kWidth32 ? 0xFFFFFFFFUL : 0xFFFFUL;
    std::string text;
    int bits = 0;
    const auto add = [&](char digit) {
        text += digit;
        if (++bits % 4 == 0)
            text += ' ';
    };
    for (; value; value >>= 1)
        add(value & 1 ? '1' : '0');
    while (text.size() < kMinBitDigits)
        add('0');
    std::reverse(text.begin(), text.end());
    return text;
}

std::string monitorText(const CDBPARAMETER& record, unsigned long raw) {
    if (isBitPatternCode(record.NUM))
        return bitPattern(raw, record.Width);
    long long value = 0;
    // The sign comes from the cast: 0xFFFF reads as -1 in a signed 16-bit record and as 65535 in
    // an unsigned one. Widths other than 16 are read as 32 bits.
    if (record.Width == kWidth16)
        value = record.Sign ? static_cast<std::int16_t>(raw & 0xFFFF) : static_cast<long long>(raw & 0xFFFF);
    else
        value = record.Sign ? static_cast<std::int32_t>(raw & 0xFFFFFFFFUL)
                            : static_cast<long long>(raw & 0xFFFFFFFFUL);
    const int decimals = std::min(unitDecimals(record.Unit), kMaxDecimals);
    if (decimals == 0)
        return std::to_string(value);
    // strtod stops at the first character that is not part of the number, so text after the factor
    // does no harm: raw 1234 with "0.01" gives "12.34".
    const double factor = std::strtod(record.Unit.c_str(), nullptr);
    return fmt::format("{:.{}f}", static_cast<double>(value) * factor, decimals);
}

std::string codeOfItem(const std::string& itemText) {
    return itemText.substr(0, kCodeChars);
}

std::string codeOnAxis(const std::string& code, char axisLetter) {
    if (code.empty())
        return code;
    std::string moved = code;
    moved[0] = axisLetter;
    return moved;
}

int axisItemOf(const std::string& code) {
    const size_t at = code.empty() ? std::string::npos : std::string("ABCDE").find(code[0]);
    return at == std::string::npos ? 5 : static_cast<int>(at);
}

} // namespace realdata
