#include "ParamValueCheck.h"

#include "ParamValueText.h"

#include <cstdint>
#include <optional>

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

} // namespace

ValueCheck checkParamValue(const std::string& text, const std::string& oldText, const CDBPARAMETER& record,
                           bool noRecord) {
    if (!isDecimalText(text))
        return ValueCheck::Restore;
    if (!noRecord) {
        // An unsigned register holds no negative number: "-1" is never sent as 4294967295.
        // Read by the one rule of value texts; a number beyond 32 bits has no value.
        const std::int64_t lowest = record.Sign ? INT32_MIN : 0;
        const std::int64_t highest = record.Sign ? INT32_MAX : UINT32_MAX;
        const std::optional<long long> parsed = text.empty() ? 0 : parseValueNumber(text, false);
        if (!parsed || *parsed < lowest || *parsed > highest)
            return ValueCheck::RangeError;
        const std::int64_t value = *parsed;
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
