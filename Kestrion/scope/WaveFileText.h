#pragma once

// What every wave file shares, the scopes' files and the wave viewer's recordings alike: header
// lines formatted from language texts with a built-in fallback, the capture time's layout, a
// number with its two-character unit, labels of any of our languages and the legacy code pages.

#include "LangText.h"

#include <array>
#include <ctime>
#include <fmt/printf.h>
#include <string>
#include <vector>

namespace wavetext {

// The built-in capture time layout: 22 characters, as the reader's positions expect.
inline constexpr const char* kBuiltinDate = "%Y -%m -%d  %H:%M:%S";

// A header line from the language text of key, or from the built-in text when the language
// text does not take the values (FormatText then hands the text back as it stood).
template <typename... Args>
std::string headerLine(const char* key, const char* builtin, const Args&... args) {
    const std::string format = LoadLangString(key);
    std::string line = FormatText(format, args...);
    if (line == format)
        line = fmt::sprintf(builtin, args...);
    return line;
}

// The local time of when, in the strftime layout of the language text of dateKey (the built-in
// layout when that text holds no conversion); empty when it does not fit 127 characters.
std::string captureTimeText(std::time_t when, const char* dateKey);

// The capture time of a header field: the layout of 22 characters counted as the legacy code
// page counts them (two per character outside ASCII; year, month, day, hour, minute and second
// at 0, 6, 10, 14, 17 and 20), else the first six groups of digits in order. False when it has
// neither shape.
bool parseCaptureTime(const std::string& field, std::array<int, 6>& parts);
// The local time of those parts; false for a part out of its range, a day the month does not
// have (the 30th of February, the 29th in a common year) or a time the calendar cannot give.
bool validDate(const std::array<int, 6>& parts, std::time_t& when);

// "0.125000ms": the number before a two-character unit, which the header deliberately carries;
// false when the field has no such shape.
bool numberWithUnit(const std::string& field, double& value);

// The texts of key in the active language file and in each of our three language files, the
// active one first (a key missing from a file gives no entry).
std::vector<std::string> labelsOf(const char* key);
// Whether label is the text of key in the active or in any of our language files.
bool knownLabel(const std::string& label, const char* key);

// The file's text as UTF-8: as it stands, or in the legacy code page of the language in force
// (Big5 for Traditional Chinese, else GB18030, which reads ASCII files unchanged).
std::string decodeWaveText(const std::string& bytes);

} // namespace wavetext
