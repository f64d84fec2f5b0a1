#include "ScopeSettings.h"

#include "CIniFile.h"

#include <sys/stat.h>

namespace {

constexpr char kColorSection[] = "NewScopeColor";
constexpr char kChannelSection[] = "NewScopeChannel";
constexpr char kPointsSection[] = "NewScopePoints";
constexpr char kPathSection[] = "NewScopeFilePath";
constexpr char kDefaultStreamFolder[] = "C:\\";
constexpr char kStreamFolderName[] = "ScopeData";
constexpr int kLastLayoutItem = 5;

std::string channelKey(int channel, const char* suffix) {
    return "ch" + std::to_string(channel + 1) + suffix;
}

} // namespace

std::string ScopeSettingsPath(const std::string& appDir, const ScopeSettingsLayout& layout) {
    return appDir + "config/" + layout.fileName;
}

namespace {

// The settings file's folder, made when a program folder lacks it so that writing can succeed.
CIniFile writableSettings(const std::string& appDir, const ScopeSettingsLayout& layout) {
    ::mkdir((appDir + "config").c_str(), 0777);
    return CIniFile(ScopeSettingsPath(appDir, layout).c_str());
}

} // namespace

ScopeSettings LoadScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout) {
    const CIniFile ini(ScopeSettingsPath(appDir, layout).c_str());
    ScopeSettings s;
    for (int c = 0; c < layout.channels; ++c) {
        s.channelColors[static_cast<size_t>(c)] =
            static_cast<std::uint32_t>(ini.GetInt(kColorSection, channelKey(c, "").c_str(), 0));
        s.channelSel[static_cast<size_t>(c)] = ini.GetInt(kChannelSection, channelKey(c, "sel").c_str(), 0);
    }
    s.backColor = static_cast<std::uint32_t>(ini.GetInt(kColorSection, "back", 0));
    s.cycleCount = ini.GetInt(kChannelSection, "cyclecount", 0);
    s.mode = ini.GetInt(kChannelSection, "mode", 0);
    s.points = ini.GetInt(kPointsSection, "count", layout.defaultCount);
    s.streamFolder = ResolveStreamFolder(ini.GetString(kPathSection, "path", kDefaultStreamFolder), appDir);
    return s;
}

bool SaveScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout,
                       const ScopeSettings& settings) {
    std::vector<platform::IniEntry> entries;
    for (int c = 0; c < layout.channels; ++c)
        entries.push_back({kColorSection, channelKey(c, ""),
                           std::to_string(static_cast<int>(settings.channelColors[static_cast<size_t>(c)]))});
    entries.push_back({kColorSection, "back", std::to_string(static_cast<int>(settings.backColor))});
    entries.push_back({kChannelSection, "cyclecount", std::to_string(settings.cycleCount)});
    entries.push_back({kChannelSection, "mode", std::to_string(settings.mode)});
    for (int c = 0; c < layout.channels; ++c)
        entries.push_back({kChannelSection, channelKey(c, "sel"),
                           std::to_string(settings.channelSel[static_cast<size_t>(c)])});
    return writableSettings(appDir, layout).WriteEntries(entries) != 0;
}

int ReadScopePoints(const std::string& appDir, const ScopeSettingsLayout& layout, int layoutItem) {
    const CIniFile ini(ScopeSettingsPath(appDir, layout).c_str());
    return layoutItem == kLastLayoutItem ? ini.GetInt(kPointsSection, "count2", layout.defaultCount2)
                                         : ini.GetInt(kPointsSection, "count", layout.defaultCount);
}

bool SaveStreamFolder(const std::string& appDir, const ScopeSettingsLayout& layout,
                      const std::string& folder) {
    return writableSettings(appDir, layout).WriteString(kPathSection, "path", folder.c_str()) != 0;
}

std::string ResolveStreamFolder(const std::string& stored, const std::string& appDir) {
    struct stat st {};
    const bool endsInSeparator = !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
    if (!stored.empty() && !endsInSeparator && ::stat(stored.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return stored;
    const std::string folder = appDir + kStreamFolderName;
    ::mkdir(folder.c_str(), 0777); // an existing folder, or a failure, shows when a file is written
    return folder;
}
