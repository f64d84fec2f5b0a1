/*
 * Holds the wave page's arithmetic and rules apart from its widgets: layout, scrolling, which
 * controls and commands are usable, channel choice and the stored colours. Most functions work
 * only from their arguments, so the page passes in its state and applies the result itself. The
 * variables at the top are shared by the whole program, and the trigger block among them is copied
 * into the set-up at each recording start.
 */
#include "WavePageLogic.h"

#include "CIniFile.h"
#include "ScopePageLogic.h"
#include "ScopeSettings.h"

#include <algorithm>
#include <cmath>

int g_WavePeriod = 1;
std::array<int, 3> g_WaveChannelSel = {0, 0, 0};
int g_WaveLastFileType = 0;
WaveTriggerBlock g_WaveTrigger{};

// The result is a multiple of ten: 537 gives 537 - 130 - 7 = 400. Below 200 the remainder is
// negative and the height is rounded up instead, so 195 gives 70, as 200 does.
int WavePlotHeight(int clientHeight) {
    // C++ takes the remainder with the dividend's sign, as the page's arithmetic wants.
    return clientHeight - 130 - (clientHeight - 200) % 10;
}

WavePageGeometry LayoutWavePage(int width, int height, int scrollHeight, const std::array<int, 6>& w) {
    WavePageGeometry g;
    g.plotLeft = 10;
    g.plotRight = width - 10;
    g.plotTop = 0;
    g.plotBottom = WavePlotHeight(height);
    g.scrollTop = g.plotBottom;
    g.boxTop = g.plotBottom + scrollHeight + 8;
    // The three channel boxes are equally wide; what the gaps cannot share goes before the last.
    const int free = width - w[0] - 3 * w[1] - w[4] - w[5] - 20;
    // Six boxes have five gaps between them and 10 pixels at either side. With width 1003 and
    // boxes of 100, three times 150, 100 and 100, 233 pixels are free: gaps of 46 and a rest of 3.
    // The last box then starts at 893 and ends at 993, 10 before the edge.
    const int gap = free / 5;
    const int rest = free % 5;
    const int left = 10;
    g.boxLeft[0] = left;
    g.boxLeft[1] = left + w[0] + gap;
    g.boxLeft[2] = left + w[0] + 2 * gap + w[2];
    g.boxLeft[3] = left + w[0] + 3 * gap + 2 * w[3];
    g.boxLeft[4] = left + w[0] + 3 * w[1] + 4 * gap;
    g.boxLeft[5] = left + w[0] + 3 * w[1] + w[4] + 5 * gap + rest;
    return g;
}

// Each channel's ids are walked from autoScale to hide, so they must be consecutive: an id
// inserted between them joins the list by itself.
const std::vector<int>& WaveDisplayControls() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (int k = 0; k < 3; ++k)
            for (int id = wave::Channel(k).autoScale; id <= wave::Channel(k).hide; ++id)
                v.push_back(id);
        v.push_back(wave::kTimeDiv);
        v.push_back(wave::kBackColour);
        return v;
    }();
    return ids;
}

// The page disables these while recording, as the drive was already set up from them.
const std::vector<int>& WaveSetupControls() {
    static const std::vector<int> ids = {wave::Channel(0).source, wave::Channel(1).source, wave::Channel(2).source,
                                         wave::kPeriodEdit, wave::kCmdTrigger};
    return ids;
}

// Unlike the display list, each channel's range ends at down, and the background colour is left
// out.
const std::vector<int>& WaveScaleControls() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (int k = 0; k < 3; ++k)
            for (int id = wave::Channel(k).autoScale; id <= wave::Channel(k).down; ++id)
                v.push_back(id);
        v.push_back(wave::kTimeDiv);
        return v;
    }();
    return ids;
}

bool WaveCommandEnabled(int id, bool hasData, bool cursorAllowed, WaveCaptureState capture) {
    switch (id) {
    case wave::kCmdOpen:
    case wave::kCmdCompare:
        // Stopping is refused too, because the worker has not reported its end and may still be
        // using the buffers.
        return capture == WaveCaptureState::Idle;
    case wave::kCmdRun:
        // Usable while running, since the same button then stops the recording.
        return capture != WaveCaptureState::Stopping;
    case wave::kCmdCursor:
        return hasData && cursorAllowed;
    case wave::kCmdReadout:
    case wave::kCmdZoomIn:
    case wave::kCmdZoomOut:
        return hasData;
    default:
        return true;
    }
}

// Returns the new position and the distance really moved, which is shorter at the ends. With step
// 10 and limit 100, a line right from 95 gives 100 and 5, and a page left from 30 gives 0 and -30.
WaveScrollMove WaveScroll(WaveScrollCode code, int pos, int limit, int step, int thumb) {
    const int page = 5 * step;
    switch (code) {
    case WaveScrollCode::LineLeft:
        return pos > step ? WaveScrollMove{pos - step, -step} : WaveScrollMove{0, -pos};
    case WaveScrollCode::LineRight:
        return pos <= limit - step ? WaveScrollMove{pos + step, step} : WaveScrollMove{limit, limit - pos};
    case WaveScrollCode::PageLeft:
        if (pos >= page)
            return {pos - page, -page};
        return pos > 0 ? WaveScrollMove{0, -pos} : WaveScrollMove{pos, 0};
    case WaveScrollCode::PageRight: {
        const int rest = limit - pos;
        if (rest >= page)
            return {pos + page, page};
        return rest > 0 ? WaveScrollMove{limit, rest} : WaveScrollMove{pos, 0};
    }
    case WaveScrollCode::ThumbPosition:
    case WaveScrollCode::ThumbTrack:
        // A dragged thumb gives the position directly; the distance stays 0 and the third field
        // marks the case.
        return {thumb, 0, true};
    default:
        return {pos, 0};
    }
}

int WaveSamplesPerDiv(double msPerDiv, double sampleTimeMs) {
    const double n = msPerDiv / sampleTimeMs;
    // A sample time of 0 makes the quotient infinite or not a number, and both end here as 1.
    if (!std::isfinite(n) || n < 1.0)
        return 1;
    // The limit is applied before rounding, so the result fits an int. A quotient of 2.5 becomes
    // 3.
    return n >= 1e8 ? 100000000 : static_cast<int>(std::lround(n));
}

// A stored position beyond the list falls back to the first entry: 7 of 5 gives 0. -1 means that
// there is nothing to select.
int WaveSourcePosition(int stored, int count) {
    if (count <= 0)
        return -1;
    return stored >= 0 && stored < count ? stored : 0;
}

std::optional<WaveRefusal> WaveDuplicateRefusal(int channel, const std::array<int, 3>& positions) {
    static constexpr WaveRefusal kRefusals[3] = {{"IDS_WaveView_36", "IDS_WaveView_37"},
                                                 {"IDS_WaveView_38", "IDS_WaveView_39"},
                                                 {"IDS_WaveView_40", "IDS_WaveView_41"}};
    const int mine = positions[static_cast<std::size_t>(channel)];
    // Position 0 counts as no channel, so several channels may have it at once.
    if (mine == 0)
        return std::nullopt;
    for (int k = 0; k < 3; ++k)
        if (k != channel && positions[static_cast<std::size_t>(k)] == mine)
            return kRefusals[channel];
    return std::nullopt;
}

std::array<const char*, 3> WaveHideKeys(int channel) {
    static constexpr std::array<const char*, 3> kKeys[3] = {
        {"IDS_WaveView_100", "IDS_WaveView_101", "IDS_WaveView_102"},
        {"IDS_WaveView_103", "IDS_WaveView_104", "IDS_WaveView_105"},
        {"IDS_WaveView_106", "IDS_WaveView_107", "IDS_WaveView_108"}};
    // A channel outside 0-2 gets the keys of the nearest one.
    return kKeys[std::clamp(channel, 0, 2)];
}

std::array<int, 3> WavePresetCodes(int button) {
    switch (button) {
    case wave::kPresetPosition:
        return {1, 2, 3};
    case wave::kPresetSpeed:
        return {4, 5, 6};
    // An id that is neither of the two above also gets this set; none is refused.
    default:
        return {7, 8, 5};
    }
}

std::string WaveUnitLabel(unsigned long frequency, double& baseUnitMs) {
    return TickLabelFor(frequency, baseUnitMs,
                        {"IDS_WaveView_32", "IDS_WaveView_33", "IDS_WaveView_34", "IDS_WaveView_35"});
}

std::string WaveSettingsPath(const std::string& appDir) {
    return appDir + "config/scope.ini";
}

namespace {
constexpr const char* kColourSection = "color";
constexpr const char* kColourKeys[4] = {"ch1", "ch2", "ch3", "back"};
} // namespace

WaveColours LoadWaveColours(const std::string& appDir) {
    const CIniFile ini(WaveSettingsPath(appDir).c_str());
    const std::vector<std::uint32_t> read = ReadColourSettings(ini, kColourSection, 3);
    WaveColours c;
    // The channel colours come first and the background last, so the list read must hold at least
    // three entries.
    std::copy_n(read.begin(), c.channel.size(), c.channel.begin());
    c.back = read.back();
    return c;
}

bool SaveWaveColours(const std::string& appDir, const WaveColours& colours) {
    const CIniFile ini(WaveSettingsPath(appDir).c_str());
    std::vector<platform::IniEntry> entries;
    // Same order as kColourKeys, which pairs each value with its key by index.
    const std::uint32_t values[4] = {colours.channel[0], colours.channel[1], colours.channel[2], colours.back};
    for (int k = 0; k < 4; ++k)
        entries.push_back({kColourSection, kColourKeys[k], std::to_string(static_cast<std::int32_t>(values[k]))});
    // Colours are written as signed decimals, so 0xFF000000 is stored as -16777216.
    return ini.WriteEntries(entries) != 0;
}
