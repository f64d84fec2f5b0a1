#include "ParamValueText.h"

#include <cctype>
#include <cstdint>

std::optional<int> parseValueText(const CDBPARAMETER& record, const std::string& text) {
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.DESCRIPTION == text)
                return option.VALUE;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    // Unsigned arithmetic wraps instead of overflowing; only the low 32 bits are kept anyway.
    std::uint64_t magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    const std::uint64_t value = negative ? ~magnitude + 1 : magnitude;
    return static_cast<int>(static_cast<std::uint32_t>(value));
}
