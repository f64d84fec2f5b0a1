/*
 * Words a drive's refusal for the user: the reason is chosen by code, then set into a line about
 * the refused value.
 */
#include "DriveRefusal.h"

#include "DriveFamily.h"
#include "LangText.h"

std::string refusalReason(unsigned long code) {
    // The code completes the text's key: 2 loads "IDS_DriveRefusal_2".
    if (code >= 1 && code <= 3)
        return LoadLangString("IDS_DriveRefusal_" + std::to_string(code));
    if (code == kErrPasswordRefused)
        return FormatLangString("IDS_DriveRefusal_4", static_cast<int>(code));
    return FormatLangString("IDS_DriveRefusal_5", static_cast<int>(code));
}

std::string refusedValueText(const std::string& what, const std::string& value, unsigned long code,
                             const std::string& held) {
    // With nothing read back, a text without the held value is used.
    if (held.empty())
        return FormatLangString("IDS_DriveRefusal_7", what, value, refusalReason(code));
    return FormatLangString("IDS_DriveRefusal_6", what, value, refusalReason(code), held);
}
