#pragma once

#include "ToolEntry.h"

#include <array>
#include <span>
#include <string>
#include <vector>

// The scope pages' rules without widgets: its toolbar, the update rule of each
// command and where its controls go.

// Toolbar commands of the page.
constexpr int kCmdScopeOpen = 2000;
constexpr int kCmdScopeSave = 2001;
constexpr int kCmdScopeCompare = 2002;
constexpr int kCmdScopeCursor = 2003;
constexpr int kCmdScopeReadout = 2004;
constexpr int kCmdScopeZoom = 2005;
constexpr int kCmdScopeZoomOut = 2006;
constexpr int kCmdScopeParams = 2007;
constexpr int kCmdScopeHideCompare = 2008;
constexpr int kCmdScopeStreamFolder = 2040;
constexpr int kCmdScopePrevious = 32890;
constexpr int kCmdScopeNext = 32891;
constexpr int kCmdScopeObjects = 32868;
constexpr int kCmdScopeTrigger = 1239;
constexpr int kCmdScopeSingleShot = 1240;
constexpr int kCmdScopeStream = 1241;

// The "Scope Bar", left to right.
const std::vector<ToolEntry>& ScopeToolEntries();

// What the update rules of the page's commands look at.
struct ScopeCommandState {
    bool streamRunning = false;
    bool waveShown = false;
    bool online = false;
    bool multiAxis = false;
};
bool ScopeCommandEnabled(int id, const ScopeCommandState& state);

// The controls of one source slot of a scope page.
struct ScopeSlotIds {
    int box, colour, hide, autoScale, value, down, up, source, bits;
    const char* title;
    const char* bitsText;
};

// The six source slots of the scope form; the four-channel page has the first four.
const std::array<ScopeSlotIds, 6>& ScopeSlotTable();

// The group boxes of a page's form, left to right: layout, one per slot, time axis, run.
std::vector<int> ScopeGroupBoxes(std::span<const ScopeSlotIds> slotIds);

// The nine group boxes of the six-channel form, left to right, and where LayoutScopePage puts them.
constexpr std::array<int, 9> kScopeGroupBoxes = {1180, 1185, 1196, 1207, 1218, 1216, 1217, 1229, 1238};
struct ScopePageGeometry {
    int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    int boxTop = 0;                // the row under the scroll bar
    std::array<int, 9> boxLeft{};  // the first slots + 3 are used
    std::array<int, 9> boxTops{}; // each box's top: boxTop, or its place in the column
};
// The plot fills the client but for 10 pixels each side and 150 below, cut to multiples of 10;
// the boxes (widths: layout, one slot box, time axis, run) sit on one row under the scroll bar,
// with the spare width shared out as slots + 2 equal gaps and the rest before the last box.
// Given the boxes' height (columnBoxHeight > 0), the time axis and run boxes stand instead in a
// column right of the plot, one above the other from its top, and the row shares its spare
// width as slots + 1 gaps.
ScopePageGeometry LayoutScopePage(int slots, int width, int height, int scrollHeight, int layoutWidth,
                                  int slotWidth, int timeWidth, int runWidth, int columnBoxHeight = 0);
inline ScopePageGeometry LayoutScopePage(int width, int height, int scrollHeight, int layoutWidth, int slotWidth,
                                         int timeWidth, int runWidth) {
    return LayoutScopePage(6, width, height, scrollHeight, layoutWidth, slotWidth, timeWidth, runWidth);
}

// The number of a list entry the pages make ("0.7000", "200.000"): false, value untouched, when
// the whole text is not one.
bool ListEntryNumber(const std::string& text, double& value);

// Samples per division of the whole-record entry of the time list.
constexpr int kWholeRecordDivision = 65535;
// Samples per division of a time-list entry of ms milliseconds, samples periodMs apart: the
// nearest whole number, at least 1 (0.7 ms at 0.1 ms is 7, not the 6 a cut would give).
int SamplesPerDivision(double ms, double periodMs);
// The time scroll bar's page: ten divisions.
int ScrollPageOf(int samplesPerDiv);

// Where a step of the time scroll bar goes from pos, lim being the last position and d a tenth
// of the window shown: a line is d, a page 5 × d, never past 0 or lim.
enum class ScrollStep { LineLeft, LineRight, PageLeft, PageRight, Other };
int ScrollTarget(ScrollStep step, int pos, int lim, int d);

// The time-per-division list of a record of count samples, periodMs apart: the whole record
// first, then 100 (99 when count is a multiple of 100) down to 1 tenths of the record (of 100
// samples when the record holds fewer than 200), as "%.4f" milliseconds.
std::vector<std::string> TimeDivEntries(int count, double periodMs, const std::string& wholeRecord);

// The time-per-division list of a stream, one entry per count of StreamSamplesPerDivision(), as
// "%.3f" milliseconds of that many samples sampleMs apart.
const std::array<int, 19>& StreamSamplesPerDivision();
std::vector<std::string> StreamTimeDivEntries(double sampleMs);

// Presets: which catalogue code each source slot (0-5) takes for a preset button and a layout
// list item; kPresetKeep leaves the slot, kPresetFirstEntry selects its list's first entry.
constexpr int kCmdPresetPosition = 1181;
constexpr int kCmdPresetSpeed = 1182;
constexpr int kCmdPresetTorque = 1183;
constexpr int kPresetKeep = 0;
constexpr int kPresetFirstEntry = -1;
std::array<int, 6> PresetCodes(int preset, int layoutItem);

// The entry of a source list that shows the object of that name: the entry of exactly that
// name, else the first that begins with it, ASCII letters in any case (a list may carry a unit
// after the name); -1 for an empty name or when no entry fits.
int FindSourceEntry(const std::vector<std::string>& entries, const std::string& name);

// The period (whole ticks) and the sample rate (ticks a second) of a wave file's sample period
// and tick in milliseconds. The period is truncated, but a quotient that falls short of a whole
// number only by the rounding of the file's decimals counts as that number (0.15 / 0.05 is 3).
struct FileTiming {
    long long period = 0;
    unsigned long rate = 0;
};
FileTiming TimingOfFile(double samplePeriodMs, double tickMs);

// The period edit's limits 1 .. 9999: the period in force and the key of the message that
// tells of a correction (nullptr when the entry was in range).
struct PeriodEntry {
    unsigned period = 1;
    const char* messageKey = nullptr;
};
PeriodEntry LimitPeriodEntry(long long typed);

// The hide button's three language keys of source slot 0-5: the text it shows while its trace
// is visible, the text after hiding and the text after showing again.
std::array<const char*, 3> HideButtonKeys(int slot);

// A compare wave fills slots 1-4; the language key of the mark after the name of slot 0-3's
// compare trace.
constexpr int kCompareSlots = 4;
const char* CompareSuffixKey(int slot);

// Whether a layout list item (0-5) leaves source slot 0-5 on.
bool SlotInLayout(int layoutItem, int slot);

// The tick label of a drive sample rate (ticks a second) and the milliseconds a tick lasts; a
// rate of 0 shows "Unknow" and keeps tickMs as it was.
std::string TickLabelFor(unsigned long rate, double& tickMs);
// The same with a page's own label keys: the rates 16000, 8000 and 4000, and the format of any
// other rate (one real argument, the tick in microseconds).
struct TickLabelKeys {
    const char* rate16000;
    const char* rate8000;
    const char* rate4000;
    const char* otherRate;
};
std::string TickLabelFor(unsigned long rate, double& tickMs, const TickLabelKeys& keys);
