#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The wave viewer page's rules without its widgets: control ids, layout, enables, scrolling,
// the time base and the settings that outlive the page.

namespace wave {

// Toolbar and form commands.
constexpr int kCmdOpen = 2000;
constexpr int kCmdSave = 2001;
constexpr int kCmdCompare = 2002;
constexpr int kCmdCursor = 2003;
constexpr int kCmdReadout = 2004;
constexpr int kCmdZoomIn = 2005;
constexpr int kCmdZoomOut = 2006;
constexpr int kCmdParameters = 2007;
constexpr int kCmdCancelCompare = 2008;
constexpr int kCmdRun = 1032;
constexpr int kCmdTrigger = 1034;

// Form 102.
constexpr int kTemplateId = 102;
constexpr int kPresetBox = 996;
constexpr int kPresetTorque = 997;
constexpr int kPresetSpeed = 998;
constexpr int kPresetPosition = 999;
constexpr int kTimeBox = 1024;
constexpr int kTimeDiv = 1025;
constexpr int kBackColour = 1029;
constexpr int kRunBox = 1030;
constexpr int kPeriodEdit = 1031;
constexpr int kUnitLabel = 1033;
constexpr int kScrollBar = 1035;
constexpr int kProgress = 255;
constexpr int kProgressBlocks = 50;

// The controls of channel 0-2: group box, source list, Auto, value per division, trace up, trace
// down, colour, hide.
struct ChannelIds {
    int box, source, autoScale, perDiv, up, down, colour, hide;
};
constexpr ChannelIds Channel(int k) {
    const int b = 1000 + 8 * k;
    return {b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7};
}

// The six group boxes from left to right.
constexpr std::array<int, 6> kGroupBoxes = {kPresetBox, 1000, 1008, 1016, kTimeBox, kRunBox};

} // namespace wave

// Where the page's parts go for a client of width x height.
struct WavePageGeometry {
    int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    int scrollTop = 0;
    int boxTop = 0;
    std::array<int, 6> boxLeft{};
};
// The plot's height for a client height: whole tens of pixels less the margins' 70.
int WavePlotHeight(int clientHeight);
// boxWidths in the order of wave::kGroupBoxes.
WavePageGeometry LayoutWavePage(int width, int height, int scrollHeight, const std::array<int, 6>& boxWidths);

// The controls each enabling step covers.
const std::vector<int>& WaveDisplayControls(); // scales, shifts, colours, hide, time, background
const std::vector<int>& WaveSetupControls();   // sources, period, trigger
const std::vector<int>& WaveScaleControls();   // Auto, scales, shifts, time
// Where the page's recording is: none, fetching, or stopped with the fetch's end not handled yet.
enum class WaveCaptureState { Idle, Running, Stopping };
// The toolbar's update rule; commands without one are always enabled. While a recording's fetch
// fills the buffers, nothing may load others into them; a new start waits for the end of the last.
bool WaveCommandEnabled(int id, bool hasData, bool cursorAllowed, WaveCaptureState capture = WaveCaptureState::Idle);

// Scroll bar codes, and where a code moves the bar (0 .. limit) and the plot's window.
enum class WaveScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, EndScroll };
struct WaveScrollMove {
    int pos = 0;    // the bar's new position
    int by = 0;     // samples the window moves right (negative: left)
    bool to = false; // the window starts at pos instead
};
// step is a tenth of the window; a page is five steps.
WaveScrollMove WaveScroll(WaveScrollCode code, int pos, int limit, int step, int thumb);

// Samples per division for a time per division: the nearest whole number, at least 1.
int WaveSamplesPerDiv(double msPerDiv, double sampleTimeMs);
// A stored source position for a list of count rows: past its end, the first row.
int WaveSourcePosition(int stored, int count);
// The refusal of channel 0-2's choice of position when another channel has it chosen already:
// the message and caption keys; nothing for position 0 or a choice of its own.
struct WaveRefusal {
    const char* text;
    const char* caption;
};
std::optional<WaveRefusal> WaveDuplicateRefusal(int channel, const std::array<int, 3>& positions);
// The hide button's keys of channel 0-2: hidden text to compare, "show" text, "hide" text.
std::array<const char*, 3> WaveHideKeys(int channel);
// The table codes a preset button chooses for channels 1 to 3.
std::array<int, 3> WavePresetCodes(int button);
// The unit label of a sampling frequency; baseUnitMs takes 1000 / frequency, kept for 0.
std::string WaveUnitLabel(unsigned long frequency, double& baseUnitMs);

// The four colours in [color] of config/scope.ini (0x00BBGGRR; missing or unreadable ones the
// delivered colours).
struct WaveColours {
    std::array<std::uint32_t, 3> channel{};
    std::uint32_t back = 0;
};
std::string WaveSettingsPath(const std::string& appDir);
WaveColours LoadWaveColours(const std::string& appDir);
// Writes the four keys; every other section and key of the file stays.
bool SaveWaveColours(const std::string& appDir, const WaveColours& colours);

// The trigger block of the last accepted trigger settings.
using WaveTriggerBlock = std::array<std::uint8_t, 10>;

// What the last closed page leaves to the next one, for the whole run.
extern int g_WavePeriod;
extern std::array<int, 3> g_WaveChannelSel;
extern int g_WaveLastFileType; // 0 .csv, 1 .txt
extern WaveTriggerBlock g_WaveTrigger;
