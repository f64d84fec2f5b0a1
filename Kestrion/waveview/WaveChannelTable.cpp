#include "WaveChannelTable.h"

#include "CIniFile.h"
#include "DamagedFile.h"

#include "platform/AppLocale.h"
#include "platform/Paths.h"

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

bool LoadChannelTable(const std::string& appDir, ChannelCatalogue& table) {
    const int locale = platform::appLocale();
    const std::string path = ScopeFilePath(appDir, WaveChannelTableFile(locale));
    ChannelCatalogue read;
    std::vector<int> lines;
    int badLine = 0;
    if (!LoadChannelCatalogue(path, locale, read, &badLine, &lines)) {
        if (badLine)
            LogSkippedLine(path, badLine, "damaged channel table: not read");
        return false;
    }
    ChannelCatalogue kept;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].m_nCode < 0 || read[i].m_nCode > kLargestCode) {
            LogSkippedLine(path, lines[i], "code " + std::to_string(read[i].m_nCode) + " is not one byte");
            continue;
        }
        kept.push_back(std::move(read[i]));
    }
    table = std::move(kept);
    return true;
}

std::string WavePathFile(const std::string& appDir) {
    return appDir + "path.ini";
}

std::string WaveFolderSetting(const std::string& appDir) {
    return CIniFile(WavePathFile(appDir).c_str()).GetString("Path", "VirtualScopePath", "c:\\");
}

bool SaveWaveFolder(const std::string& appDir, const std::string& folder) {
    return CIniFile(WavePathFile(appDir).c_str()).WriteString("Path", "VirtualScopePath", folder.c_str()) != 0;
}

std::string WaveOpenFolder(const std::string& appDir) {
    const std::string folder = WaveFolderSetting(appDir);
    // The old default and a Windows folder of an earlier installation are no folders here.
    if (folder.empty() || platform::equalsNoCase(folder, "c:\\") || !platform::isDirectory(folder))
        return platform::homeFolder();
    return folder;
}
