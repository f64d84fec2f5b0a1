#pragma once

#include <fmt/printf.h>
#include <string>

// Texts of the active language file (sections String, MENU, DIALOG, VIEW).

// The text of a key with its escapes \t, \r and \n replaced, or "Not found"; at most 999
// characters.
std::string ReadLangText(const std::string& section, const std::string& key);
// The text of a key as it stands in the file (no escapes replaced), or empty when missing.
std::string ReadLangRaw(const std::string& section, const std::string& key);
// ReadLangText of section String.
std::string LoadLangString(const std::string& key);
// ReadLangText of section MENU.
std::string LoadMenuText(const std::string& key);
// "1轴" to "6轴" in the language in use: the short text of the main frame's command for that axis
// (the part after its line break).
std::string LoadAxisText(int axis);

// Replaces the two-character escapes \t, \r and \n by a tab, a carriage return and a line feed.
std::string UnescapeLangText(std::string text);

constexpr size_t kLangTextMaxChars = 999;

// Reports a language text whose format specifiers do not fit its arguments.
void ReportBadFormat(const std::string& format, const char* reason);

// The largest field width or precision a language text may ask for: a text asking for more
// ("%999999999d") would make one formatting allocate gigabytes.
constexpr int kLangFormatMaxWidth = 256;
// Null when every width and precision of the text's specifiers is within the bound, else why not.
const char* CheckFormatWidths(const std::string& format);

// printf-style formatting of a text from a language file. The texts are data: every specifier
// is checked against its argument at run time, and a text that does not fit its arguments is
// returned unformatted (and logged) instead of crashing or reading garbage.
template <typename... Args> std::string FormatText(const std::string& format, const Args&... args) {
    if (const char* reason = CheckFormatWidths(format)) {
        ReportBadFormat(format, reason);
        return format;
    }
    try {
        return fmt::sprintf(format, args...);
    } catch (const std::exception& e) {
        ReportBadFormat(format, e.what());
        return format;
    }
}

// The String text of key, formatted with args.
template <typename... Args> std::string FormatLangString(const std::string& key, const Args&... args) {
    return FormatText(LoadLangString(key), args...);
}

// "The file <path> cannot be written: <reason>", the reason taken from an errno value.
std::string FileWriteErrorText(const std::string& path, int errorCode);
