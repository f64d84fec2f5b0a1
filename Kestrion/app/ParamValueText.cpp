#include "ParamValueText.h"

#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <cstdint>

namespace {

constexpr int kWidth16 = 16;

bool unsignedForm16(const CDBPARAMETER& record, long long value) {
    return record.Width == kWidth16 && record.Sign && value >= 0x8000 && value <= 0xFFFF;
}

} // namespace

std::optional<long long> parseValueNumber(std::string_view text, bool optionForm) {
    long long value = 0;
    std::string_view rest;
    if (platform::parseLeadingNumber(text, value, rest) != platform::NumberError::None || value < INT32_MIN ||
        value > UINT32_MAX)
        return std::nullopt;
    const bool whole = platform::trimBlanks(rest).empty();
    if (!whole && !(optionForm && (rest.front() == ':' || rest.front() == '-')))
        return std::nullopt;
    return value;
}

std::optional<int> parseValueText(const CDBPARAMETER& record, const std::string& text) {
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.DESCRIPTION == text)
                return option.VALUE;
    std::optional<long long> value = parseValueNumber(text, record.Input == 1);
    if (!value)
        return std::nullopt;
    if (unsignedForm16(record, *value))
        *value -= 0x10000;
    return static_cast<int>(static_cast<std::uint32_t>(*value));
}

std::string signedValueText(const CDBPARAMETER& record, const std::string& text) {
    if (record.Input == 1)
        return text;
    const std::optional<long long> value = parseValueNumber(text, false);
    return value && unsignedForm16(record, *value) ? std::to_string(*value - 0x10000) : text;
}
