/*
 * Turns wave file header fields into values and back, and recognises labels and text from other
 * languages and code pages. A capture time is read in two steps: parseCaptureTime only splits the
 * field into six numbers, and validDate then checks their ranges and makes the time. Labels are
 * looked up in the language files on each call, so nothing is kept between calls.
 */
#include "WaveFileText.h"

#include "CSysParam.h"

#include "platform/AppLocale.h"
#include "platform/IniProfile.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>

namespace wavetext {

namespace {

// The language files whose labels a file of an earlier installation may carry.
constexpr const char* kLanguageFiles[] = {"Language/chinese_S.ini", "Language/chinese_T.ini",
                                          "Language/english_US.ini"};

constexpr std::size_t kDateChars = 22; // the capture time's width in the legacy code page

// The number at the start of a group of the capture time's digits; 0 for none.
long long leadingInteger(const std::string& field) {
    long long value = 0;
    std::string_view rest;
    return platform::parseLeadingNumber(field, value, rest) == platform::NumberError::None ? value : 0;
}

std::string labelOf(const std::string& dir, const char* file, const char* key) {
    return platform::iniGetString(dir + file, "String", key, "", kLangTextMaxChars);
}

bool isLeadByte(unsigned char c) {
    return c >= 0x80 && (c & 0xC0) != 0x80;
}

// The days of a month of the Gregorian calendar (month 1-12); mktime would carry the 30th of
// February into March instead of refusing it.
int daysInMonth(int year, int month) {
    // February has 29 days in 2000 and 2024 but 28 in 2100. The month indexes the table unchecked,
    // so the caller must have limited it to 1-12.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

std::string captureTimeText(std::time_t when, const char* dateKey) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[128];
    std::string format = LoadLangString(dateKey);
    if (format.find('%') == std::string::npos)
        format = kBuiltinDate;
    const std::size_t n = std::strftime(text, sizeof text, format.c_str(), &local);
    return std::string(text, n); // empty when it did not fit
}

bool parseCaptureTime(const std::string& field, std::array<int, 6>& parts) {
    std::string legacy;
    // Each UTF-8 character outside ASCII has one lead byte, which becomes two placeholders, and
    // its continuation bytes are dropped. The length and positions then match the legacy code
    // page's.
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c < 0x80)
            legacy += static_cast<char>(c);
        else if (isLeadByte(c))
            legacy += "??";
    }
    if (legacy.size() == kDateChars) {
        static constexpr int kAt[6] = {0, 6, 10, 14, 17, 20};
        static constexpr int kWidth[6] = {4, 2, 2, 2, 2, 2};
        // In "2024 -05 -01  13:45:10" the month starts at 6 and the hour at 14. A group without a
        // number becomes 0, which validDate refuses for year, month or day.
        for (int k = 0; k < 6; ++k)
            parts[static_cast<std::size_t>(k)] =
                static_cast<int>(leadingInteger(legacy.substr(kAt[k], kWidth[k])));
        return true;
    }
    int found = 0;
    for (std::size_t i = 0; i < legacy.size() && found < 6;) {
        if (!std::isdigit(static_cast<unsigned char>(legacy[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < legacy.size() && std::isdigit(static_cast<unsigned char>(legacy[j])))
            ++j;
        // Nine digits at most keep the value within an int; the rest of a longer run is skipped,
        // not taken as the next group.
        parts[static_cast<std::size_t>(found++)] =
            static_cast<int>(leadingInteger(legacy.substr(i, std::min<std::size_t>(j - i, 9))));
        i = j;
    }
    return found == 6;
}

bool validDate(const std::array<int, 6>& p, std::time_t& when) {
    // The month is tested before daysInMonth runs, because the short circuit keeps a bad month
    // from indexing outside its table.
    if (p[0] < 1970 || p[1] < 1 || p[1] > 12 || p[2] < 1 || p[2] > daysInMonth(p[0], p[1]) || p[3] < 0 ||
        p[3] > 23 || p[4] < 0 || p[4] > 59 || p[5] < 0 || p[5] > 59)
        return false;
    std::tm local{};
    local.tm_year = p[0] - 1900;
    local.tm_mon = p[1] - 1;
    local.tm_mday = p[2];
    local.tm_hour = p[3];
    local.tm_min = p[4];
    local.tm_sec = p[5];
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    when = std::mktime(&local);
    return when != static_cast<std::time_t>(-1);
}

bool numberWithUnit(const std::string& field, double& value) {
    // Two characters or fewer leave no number before the unit. "0.125000ms" is parsed as
    // "0.125000"; the unit itself is not checked.
    if (field.size() <= 2)
        return false;
    return platform::parseNumber(std::string_view(field).substr(0, field.size() - 2), value) ==
           platform::NumberError::None;
}

std::vector<std::string> labelsOf(const char* key) {
    std::vector<std::string> labels;
    const std::string active = ReadLangRaw("String", key);
    // Labels are compared in unescaped form. The active language's text may appear twice, which
    // does not matter to a search.
    if (!active.empty())
        labels.push_back(UnescapeLangText(active));
    const std::string dir = CSysParam::GetAppDir();
    for (const char* file : kLanguageFiles) {
        std::string label = labelOf(dir, file, key);
        if (!label.empty())
            labels.push_back(UnescapeLangText(std::move(label)));
    }
    return labels;
}

bool knownLabel(const std::string& label, const char* key) {
    const std::vector<std::string> labels = labelsOf(key);
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

std::string decodeWaveText(const std::string& bytes) {
    const int locale = platform::appLocale() == platform::kLocaleChineseTraditional
                           ? platform::kLocaleChineseTraditional
                           : platform::kLocaleChineseSimplified;
    return platform::decodeTextForLocale(bytes, locale);
}

} // namespace wavetext
