#pragma once

namespace platform {

// Language ids of the three languages the program speaks.
constexpr int kLocaleChineseSimplified = 2052;
constexpr int kLocaleChineseTraditional = 1028;
constexpr int kLocaleEnglishUS = 1033;

// The application-wide language id, which picks per-language files and settings sections.
// Starts at 0 (no language chosen). Numbers are always written and parsed with a dot: the C
// numeric locale is never changed.
int appLocale();
void setAppLocale(int localeId);

} // namespace platform
