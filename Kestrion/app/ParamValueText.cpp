/*
 * Converts parameter values between typed text, file text, option descriptions and 32-bit register
 * patterns. Parsing yields a long long, so signed and unsigned 32-bit numbers both fit before the
 * record's width and sign are applied. Whether the register can hold the result is a separate
 * question, answered by valueFitsRegister from registerRange.
 */
#include "ParamValueText.h"

#include "LangText.h"

#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <cstdint>

namespace {

constexpr int kWidth16 = 16;
constexpr int kWidth32 = 32;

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
    // When whole is false, rest holds at least one character, so front() is valid. "3-Speed mode"
    // leaves "-Speed mode" and passes in option form, while "3 x" leaves a blank in front and
    // fails.
    if (!whole && !(optionForm && (rest.front() == ':' || rest.front() == '-')))
        return std::nullopt;
    return value;
}

std::optional<long long> parseValueText(const CDBPARAMETER& record, const std::string& text) {
    // Descriptions are compared before any number is read, so a text like "3-Speed mode" gives the
    // matching option's VALUE even where that is not 3.
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.DESCRIPTION == text)
                // Options are stored as 16-bit signed numbers; an unsigned 16-bit record's option
                // -1 is its value 65535, an unsigned 32-bit record's 4294967295.
                return patternValue(record, record.Width == kWidth16 && !record.Sign ? option.VALUE & 0xFFFF
                                                                                     : option.VALUE);
    std::optional<long long> value = parseValueNumber(text, record.Input == 1);
    // A signed 16-bit record turns 65531 into 65531 - 65536 = -5; 32767 and below pass unchanged.
    if (value && unsignedForm16(record, *value))
        *value -= 0x10000;
    return value;
}

long long patternValue(const CDBPARAMETER& record, int pattern) {
    // The cast to 32 bits unsigned comes before widening, so pattern -1 becomes 4294967295;
    // widening first would keep it negative.
    return record.Sign ? pattern : static_cast<long long>(static_cast<std::uint32_t>(pattern));
}

std::string formatValue(const CDBPARAMETER& record, int value) {
    return std::to_string(patternValue(record, value));
}

std::string shownValue(const CDBPARAMETER& record, int value) {
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.VALUE == value)
                return option.DESCRIPTION;
    return formatValue(record, value);
}

long long valueFromFile(const CDBPARAMETER& record, long long number) {
    if (unsignedForm16(record, number))
        return number - 0x10000;
    // Adding 2 to the power 32 turns -1 into 4294967295. Numbers below INT32_MIN have no 32-bit
    // pattern and fall through unchanged.
    if (record.Width == kWidth32 && !record.Sign && number >= INT32_MIN && number < 0)
        return number + 0x100000000LL;
    return number;
}

std::string valueTextFromFile(const CDBPARAMETER& record, const std::string& text) {
    const std::optional<long long> value = parseValueNumber(text, false);
    // The text is rebuilt only when the number changes, so an ordinary value keeps its spelling
    // from the file, blanks and leading zeros included.
    return value && valueFromFile(record, *value) != *value ? std::to_string(valueFromFile(record, *value))
                                                            : text;
}

std::string valueTextForFile(const CDBPARAMETER& record, const std::string& text) {
    const std::optional<long long> value = parseValueNumber(text, false);
    // The register check is what keeps a signed record's 3000000000 as text; without it the value
    // would be written as -1294967296.
    if (!value || record.Width != kWidth32 || *value <= INT32_MAX || !valueFitsRegister(record, *value))
        return text;
    return std::to_string(static_cast<std::int32_t>(registerPattern(*value)));
}

RegisterRange registerRange(int width, bool isSigned) {
    if (width == kWidth16)
        return isSigned ? RegisterRange{INT16_MIN, INT16_MAX} : RegisterRange{0, UINT16_MAX};
    if (width == kWidth32)
        return isSigned ? RegisterRange{INT32_MIN, INT32_MAX} : RegisterRange{0, UINT32_MAX};
    // The default range runs from 0 to -1, so holds() refuses every value for an unsupported
    // width.
    return {};
}

bool valueFitsRegister(const CDBPARAMETER& record, long long value) {
    return registerRange(record.Width, record.Sign != 0).holds(value);
}

std::string valueOutOfRangeText(const std::string& code, long long low, long long high, long long value) {
    return FormatLangString("IDS_SysParam_15", code, low, high, value);
}

std::string valueDoesNotFitText(const CDBPARAMETER& record, const std::string& shown) {
    const RegisterRange range = registerRange(record.Width, record.Sign != 0);
    return FormatLangString("IDS_DlgParamUpload_11", record.NUM, record.Name, shown, record.Width, range.low,
                            range.high);
}
