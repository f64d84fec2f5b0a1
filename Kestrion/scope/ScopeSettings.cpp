/*
 * Reads and writes the scope windows' settings in an INI file, with a ScopeSettingsLayout choosing
 * the file, the number of channel keys and the default counts. Loading passes the colours through
 * ReadColourSettings and the stored path through ResolveStreamFolder, so callers get usable values
 * even from a missing or damaged file. Both saving functions go through writableSettings, which
 * makes the config folder before the file is written. Nothing is cached between calls.
 */
#include "ScopeSettings.h"

#include "CIniFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr char kColorSection[] = "NewScopeColor";
constexpr char kChannelSection[] = "NewScopeChannel";
constexpr char kPointsSection[] = "NewScopePoints";
constexpr char kPathSection[] = "NewScopeFilePath";
constexpr char kDefaultStreamFolder[] = "C:\\";
constexpr char kStreamFolderName[] = "ScopeData";
constexpr int kLastLayoutItem = 5;

// Channels count from 0 in code but from 1 in the file: channel 0 with suffix "sel" gives
// "ch1sel".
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
    // The mkdir result is ignored because it also fails when the folder already exists. It makes
    // one level, so appDir itself must exist.
    return CIniFile(ScopeSettingsPath(appDir, layout).c_str());
}

} // namespace

std::vector<std::uint32_t> ReadColourSettings(const CIniFile& ini, const char* section, int traces) {
    constexpr int kNoColour = -1;
    constexpr int kLargestColour = 0xFFFFFF;
    // Keeps begin() + traces inside the six delivered colours; a negative count becomes 0 and
    // leaves the background alone.
    traces = std::clamp(traces, 0, static_cast<int>(kDeliveredTraceColours.size()));
    std::vector<std::uint32_t> delivered(kDeliveredTraceColours.begin(), kDeliveredTraceColours.begin() + traces);
    delivered.push_back(kDeliveredBackColour);
    std::vector<std::uint32_t> colours;
    for (int c = 0; c <= traces; ++c) {
        // A missing key yields -1, which fails the same range test as a bad value; 0 could not
        // serve as the default because it is valid black.
        const int value = ini.GetInt(section, c < traces ? channelKey(c, "").c_str() : "back", kNoColour);
        colours.push_back(value >= 0 && value <= kLargestColour ? static_cast<std::uint32_t>(value)
                                                                : delivered[static_cast<size_t>(c)]);
    }
    // The range stops before the background, the last entry. The traces > 0 test matters because
    // all_of is true for an empty range and would discard a background that was read correctly.
    if (traces > 0 && std::all_of(colours.begin(), colours.end() - 1,
                                  [&](std::uint32_t colour) { return colour == colours.back(); }))
        return delivered;
    return colours;
}

ScopeSettings LoadScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout) {
    const CIniFile ini(ScopeSettingsPath(appDir, layout).c_str());
    ScopeSettings s;
    const std::vector<std::uint32_t> colours = ReadColourSettings(ini, kColorSection, layout.channels);
    for (int c = 0; c < layout.channels; ++c) {
        s.channelColors[static_cast<size_t>(c)] = colours[static_cast<size_t>(c)];
        s.channelSel[static_cast<size_t>(c)] = ini.GetInt(kChannelSection, channelKey(c, "sel").c_str(), 0);
    }
    s.backColor = colours.back();
    s.cycleCount = ini.GetInt(kChannelSection, "cyclecount", 0);
    s.mode = ini.GetInt(kChannelSection, "mode", 0);
    s.points = ini.GetInt(kPointsSection, "count", layout.defaultCount);
    // The default path ends in a separator, so a missing key resolves to ScopeData; loading can
    // therefore create a folder.
    s.streamFolder = ResolveStreamFolder(ini.GetString(kPathSection, "path", kDefaultStreamFolder), appDir);
    return s;
}

bool SaveScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout,
                       const ScopeSettings& settings) {
    std::vector<platform::IniEntry> entries;
    // Colours go out as decimal integers to match GetInt: 0x00FFFF is stored as 65535.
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
    // S_ISDIR reads st only after stat has succeeded, and it turns down a path that names a plain
    // file.
    if (!stored.empty() && !endsInSeparator && ::stat(stored.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return stored;
    const std::string folder = appDir + kStreamFolderName;
    ::mkdir(folder.c_str(), 0777); // an existing folder, or a failure, shows when a file is written
    // Like an accepted stored path, the result has no trailing separator, so callers must add one
    // before a file name.
    return folder;
}
