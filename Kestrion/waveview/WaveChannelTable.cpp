/*
 * Reads the channel table in the program's language, keeps the rows a recording can carry, and
 * looks after the wave folder set in path.ini. Loading shows no message box: its result goes to
 * ReportChannelTable, which picks the message from it. The folder functions share one file,
 * section and key, so what is saved is what the open chooser finds next time.
 */
#include "WaveChannelTable.h"

#include "CIniFile.h"
#include "CLogFile.h"
#include "DamagedFile.h"
#include "LangText.h"

#include "platform/AppLocale.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

namespace {

constexpr int kLargestCode = 255; // the recording set-up sends each code as one byte

} // namespace

std::string WaveChannelTableFile(int localeId) {
    switch (localeId) {
    case platform::kLocaleChineseSimplified:
        return "config/Channel.set";
    case platform::kLocaleChineseTraditional:
        return "config/Channel_T.set";
    case platform::kLocaleEnglishUS:
        return "config/Channel_E.set";
    default:
        return {};
    }
}

ChannelTableLoad LoadChannelTable(const std::string& appDir, ChannelCatalogue& table) {
    const int locale = platform::appLocale();
    ChannelTableLoad result;
    result.path = ScopeFilePath(appDir, WaveChannelTableFile(locale));
    ChannelCatalogue read;
    std::vector<int> lines;
    if (!LoadChannelCatalogue(result.path, locale, read, &result.badLine, &lines)) {
        if (result.badLine)
            LogSkippedLine(result.path, result.badLine, "damaged channel table: not read");
        return result;
    }
    ChannelCatalogue kept;
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The set-up masks codes to a byte, so 256 would go out as 0 and leave the channel
        // unrecorded.
        if (read[i].m_nCode < 0 || read[i].m_nCode > kLargestCode) {
            // lines runs parallel to read, not to kept, which gets shorter with each dropped row.
            LogSkippedLine(result.path, lines[i],
                           "code " + std::to_string(read[i].m_nCode) + " is not one byte");
            continue;
        }
        kept.push_back(std::move(read[i]));
    }
    // badLine is not set on this way out, so the user gets the general message instead of one
    // about a damaged line.
    if (kept.empty())
        return result; // an empty file, or no row the page can record
    table = std::move(kept);
    result.ok = true;
    return result;
}

void ReportChannelTable(const ChannelTableLoad& loaded, void* owner) {
    if (loaded.ok)
        return;
    if (loaded.badLine) {
        ReportDamagedFile(loaded.path, loaded.badLine, owner);
        return;
    }
    const std::string text = FormatLangString("IDS_NewScopeView_134", loaded.path);
    // The text goes in as an argument because a percent sign in the path would be taken for a
    // format.
    theSysLog.Write("%s", text.c_str());
    platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Error, owner);
}

// The parts are simply joined, so appDir has to end with a separator.
std::string WavePathFile(const std::string& appDir) {
    return appDir + "path.ini";
}

std::string WaveFolderSetting(const std::string& appDir) {
    return CIniFile(WavePathFile(appDir).c_str()).GetString("Path", "VirtualScopePath", "c:\\");
}

bool SaveWaveFolder(const std::string& appDir, const std::string& folder) {
    return CIniFile(WavePathFile(appDir).c_str()).WriteString("Path", "VirtualScopePath", folder.c_str()) != 0;
}

// The home folder is only a stand-by for the chooser: path.ini keeps its setting.
std::string WaveOpenFolder(const std::string& appDir) {
    const std::string folder = WaveFolderSetting(appDir);
    // The old default and a Windows folder of an earlier installation are no folders here.
    if (folder.empty() || platform::equalsNoCase(folder, "c:\\") || !platform::isDirectory(folder))
        return platform::homeFolder();
    return folder;
}
