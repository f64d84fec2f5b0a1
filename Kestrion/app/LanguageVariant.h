#pragma once

#include "platform/AppLocale.h"

#include <string>

// The language's copy of a delivered text file: path as it stands for Simplified Chinese, with
// "_T" (Traditional Chinese) or "_E" (English) put before its extension.
inline std::string LanguageVariant(const std::string& path, int localeId) {
    const char* suffix = localeId == platform::kLocaleChineseTraditional ? "_T"
                         : localeId == platform::kLocaleEnglishUS        ? "_E"
                                                                         : "";
    const size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = path.size();
    return path.substr(0, dot) + suffix + path.substr(dot);
}
