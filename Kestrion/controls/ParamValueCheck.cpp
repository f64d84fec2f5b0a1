#include "ParamValueCheck.h"

#include <cstdint>

namespace {

// Digits with one leading '-' that is neither alone nor doubled; an empty text passes.
bool isDecimalText(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0 && text.size() > 1 && text[1] != '-')
            continue;
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The text's value, or false when it lies outside lowest..highest. Never overflows: digits stop
// counting once the magnitude is past every limit.
bool parseWithin(const std::string& text, std::int64_t lowest, std::int64_t highest, std::int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    constexpr std::int64_t kBeyond = std::int64_t(1) << 40;
    std::int64_t magnitude = 0;
    for (size_t i = negative ? 1 : 0; i < text.size() && magnitude < kBeyond; ++i)
        magnitude = magnitude * 10 + (text[i] - '0');
    value = negative ? -magnitude : magnitude;
    return value >= lowest && value <= highest;
}

} // namespace

ValueCheck checkParamValue(const std::string& text, const std::string& oldText, const CDBPARAMETER& record,
                           bool noRecord) {
    if (!isDecimalText(text))
        return ValueCheck::Restore;
    if (!noRecord) {
        // An unsigned register holds no negative number: "-1" is never sent as 4294967295.
        const std::int64_t lowest = record.Sign ? INT32_MIN : 0;
        const std::int64_t highest = record.Sign ? INT32_MAX : UINT32_MAX;
        std::int64_t value = 0;
        if (!parseWithin(text, lowest, highest, value))
            return ValueCheck::RangeError;
        const bool inside =
            record.Sign ? value >= record.Min && value <= record.Max
                        : static_cast<std::uint32_t>(value) >= static_cast<std::uint32_t>(record.Min) &&
                              static_cast<std::uint32_t>(value) <= static_cast<std::uint32_t>(record.Max);
        if (!inside)
            return ValueCheck::RangeError;
    }
    if (text.empty())
        return ValueCheck::EmptyError;
    if (text == oldText)
        return ValueCheck::Unchanged;
    return ValueCheck::Accept;
}
