/*
 * Reads texts from the active language file and prepares them for display. Each lookup asks the
 * application object for the file's path anew and keeps nothing between calls; except in the raw
 * read, the text then passes through UnescapeLangText. Texts with arguments go on to FormatText,
 * which has CheckFormatWidths look at them first and reports a misfit through ReportBadFormat.
 * Without an application object the path is empty, which is why the write-error text has its own
 * fallback.
 */
#include "LangText.h"

#include "CLogFile.h"
#include "CVeltraneApp.h"
#include "MainFrameCommands.h"

#include "platform/IniProfile.h"

#include <cstring>

std::string UnescapeLangText(std::string text) {
    static const std::pair<const char*, char> escapes[] = {{"\\t", '\t'}, {"\\r", '\r'}, {"\\n", '\n'}};
    for (const auto& [from, to] : escapes) {
        size_t pos = 0;
        while ((pos = text.find(from, pos)) != std::string::npos) {
            text.replace(pos, 2, 1, to);
            ++pos;
        }
    }
    return text;
}

namespace {
std::string activeLangFile() {
    const CVeltraneApp* app = CVeltraneApp::Instance();
    return app ? app->GetLangFile() : std::string();
}
} // namespace

std::string ReadLangText(const std::string& section, const std::string& key) {
    return UnescapeLangText(
        platform::iniGetString(activeLangFile(), section, key, "Not found", kLangTextMaxChars));
}

std::string ReadLangRaw(const std::string& section, const std::string& key) {
    return platform::iniGetString(activeLangFile(), section, key, "", kLangTextMaxChars);
}

std::string LoadLangString(const std::string& key) {
    return ReadLangText("String", key);
}

std::string LoadMenuText(const std::string& key) {
    return ReadLangText("MENU", key);
}

void ReportBadFormat(const std::string& format, const char* reason) {
    theSysLog.Write("Language text does not fit its arguments (%s): %s", reason, format.c_str());
}

const char* CheckFormatWidths(const std::string& format) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        // A leading 0 is taken as a flag here, so "%08d" goes on with a width of 8.
        while (i < format.size() && std::strchr("-+ #0'", format[i]))
            ++i;
        for (int part = 0; part < 2; ++part) { // the width, then the precision after a '.'
            if (part == 1) {
                if (i >= format.size() || format[i] != '.')
                    break;
                ++i;
            }
            long value = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                value = value * 10 + (format[i] - '0');
                // Tested after each digit, so value cannot overflow: "%999999999d" already ends at
                // 999.
                if (value > kLangFormatMaxWidth)
                    return part == 0 ? "field width too large" : "precision too large";
                ++i;
            }
        }
        --i; // the loop steps past the conversion character
    }
    return nullptr;
}

std::string LoadAxisText(int axis) {
    // The axis counts from 1: axis 3 reads the text of command kCmdAxis1 + 2.
    const std::string text = LoadLangString("IDS_MainFrmCmd_" + std::to_string(kCmdAxis1 + axis - 1));
    // Without a line break find gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return text.substr(text.find('\n') + 1);
}

std::string FileWriteErrorText(const std::string& path, int errorCode) {
    const char* reason = errorCode ? std::strerror(errorCode) : "write failed";
    // At exit, when the settings are written back, the language file is gone already.
    if (!CVeltraneApp::Instance())
        return "无法写入文件 " + path + ":" + reason;
    return FormatLangString("IDS_NewScopeView_137", path, reason);
}
