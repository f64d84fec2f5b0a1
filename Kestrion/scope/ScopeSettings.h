#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CIniFile;

// What tells the settings files of the two scopes apart: the file in config/, the number of
// channels with keys of their own, and the default point counts.
struct ScopeSettingsLayout {
    const char* fileName;
    int channels;
    int defaultCount;  // [NewScopePoints] count: layout items 0 to 4
    int defaultCount2; // [NewScopePoints] count2: the last layout item
};
inline constexpr ScopeSettingsLayout kSixChannelSettings{"scope.ini", 6, 6144, 12288};
inline constexpr ScopeSettingsLayout kFourChannelSettings{"scope4.ini", 4, 4096, 8192};

// A scope window's settings: trace and background colours (0x00BBGGRR), period, layout item,
// source items, point count and the folder of the stream files. Channels past the layout's
// count keep their defaults.
struct ScopeSettings {
    std::array<std::uint32_t, 6> channelColors{};
    std::uint32_t backColor = 0;
    int cycleCount = 0;
    int mode = 0;
    std::array<int, 6> channelSel{};
    int points = 0;
    std::string streamFolder;
};

// The colours the program is delivered with (appdir/config): the traces in slot order, then the
// background.
inline constexpr std::array<std::uint32_t, 6> kDeliveredTraceColours = {0x00FFFF, 0x00FF00, 0xFFFF00,
                                                                        0xFF00FF, 0x0080FF, 0xFFFFFF};
inline constexpr std::uint32_t kDeliveredBackColour = 0x000000;

// The colours of `traces` trace keys ("ch1"...) and "back" in a settings section, traces first.
// An entry that is missing or not a colour (a whole number 0 .. 0xFFFFFF) takes its delivered
// colour; all of them do when every trace has the background's colour, which shows nothing (the
// set earlier versions wrote back for unreadable entries).
std::vector<std::uint32_t> ReadColourSettings(const CIniFile& ini, const char* section, int traces);

// appDir is the program folder with its trailing '/'.
std::string ScopeSettingsPath(const std::string& appDir, const ScopeSettingsLayout& layout);

// Every key with its default when missing; the stream folder by ResolveStreamFolder.
ScopeSettings LoadScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout);
// Writes the colour and channel sections (not the point counts nor the folder) in one rewrite.
bool SaveScopeSettings(const std::string& appDir, const ScopeSettingsLayout& layout,
                       const ScopeSettings& settings);
// The point count of a layout item, read afresh: count2 for the last item (5), else count.
int ReadScopePoints(const std::string& appDir, const ScopeSettingsLayout& layout, int layoutItem);
// Stores the stream folder ([NewScopeFilePath] path). False when it cannot be written.
bool SaveStreamFolder(const std::string& appDir, const ScopeSettingsLayout& layout,
                      const std::string& folder);

// The folder stream files go to: the stored path when it names an existing folder as it stands
// (a path ending in a separator, like the default "C:\", does not), else the program folder's
// ScopeData, created when missing.
std::string ResolveStreamFolder(const std::string& stored, const std::string& appDir);
