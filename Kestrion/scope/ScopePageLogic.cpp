/*
 * Holds the scope page's decisions and arithmetic as free functions that touch no widget: which
 * commands are enabled, where the boxes go, how far a scroll step moves, which time divisions are
 * offered, and how names and file timings are matched. Inputs arrive as arguments and results go
 * back as values, so the functions can be called in any order; the only lasting data are constant
 * tables. Sample counts per division link the time lists with the scroll arithmetic, where a page
 * is ten divisions wide.
 */
#include "ScopePageLogic.h"

#include "LangText.h"
#include "platform/NumberField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>

const std::vector<ToolEntry>& ScopeToolEntries() {
    // The order here is the order of the entries handed to the toolbar. Entries with id 0 carry
    // null texts, so code that walks the list must test the id before using them.
    static const std::vector<ToolEntry> entries = {
        {kCmdScopeOpen, "scope_open", "IDS_NewScopeFrame_1", false, false},
        {kCmdScopeSave, "scope_save", "IDS_NewScopeFrame_2", false, false},
        {0, nullptr, nullptr, false, false},
        {kCmdScopeCompare, "scope_compare", "IDS_NewScopeFrame_3", false, false},
        {kCmdScopeHideCompare, "scope_hide_compare", "IDS_NewScopeFrame_4", false, false},
        {0, nullptr, nullptr, false, false},
        {kCmdScopeCursor, "scope_cursor", "IDS_NewScopeFrame_5", false, true},
        {kCmdScopeReadout, "scope_readout", "IDS_NewScopeFrame_6", false, true},
        {kCmdScopeZoom, "scope_zoom", "IDS_NewScopeFrame_7", false, true},
        {kCmdScopeZoomOut, "scope_zoom_out", "IDS_NewScopeFrame_8", false, false},
        {0, nullptr, nullptr, false, false},
        {kCmdScopePrevious, "scope_previous", "IDS_NewScopeFrame_13", false, false},
        {kCmdScopeNext, "scope_next", "IDS_NewScopeFrame_14", false, false},
        {kCmdScopeObjects, "scope_objects", "IDS_NewScopeFrame_15", false, false},
        {kCmdScopeStreamFolder, "scope_folder", "IDS_NewScopeFrame_9", false, false},
        {kCmdScopeParams, "scope_params", "IDS_NewScopeFrame_10", false, false},
        {kCmdScopeTrigger, "scope_trigger", "IDS_NewScopeFrame_11", false, false},
        {kCmdScopeSingleShot, "scope_single", "IDS_NewScopeFrame_12", false, true},
    };
    return entries;
}

bool ScopeCommandEnabled(int id, const ScopeCommandState& s) {
    switch (id) {
    case kCmdScopeOpen:
    case kCmdScopeSave:
    case kCmdScopeCompare:
    case kCmdScopeHideCompare:
    case kCmdScopeParams:
    case kCmdScopeStreamFolder:
    case kCmdScopeTrigger:
    case kCmdScopeSingleShot:
        return !s.streamRunning;
    case kCmdScopeCursor:
    case kCmdScopeZoom:
    case kCmdScopeZoomOut:
        return s.waveShown && !s.streamRunning;
    // Unlike the cursor and zoom commands, the readout stays available while a stream runs.
    case kCmdScopeReadout:
        return s.waveShown;
    case kCmdScopeObjects:
        return !s.streamRunning && s.online && !s.multiAxis;
    // Ids not named above, such as the previous and next commands, are enabled in every state.
    default:
        return true;
    }
}

const std::array<ScopeSlotIds, 6>& ScopeSlotTable() {
    // The ids follow no fixed step from slot to slot, so they are listed rather than computed;
    // each value's place in a row must match the field order of ScopeSlotIds.
    static const std::array<ScopeSlotIds, 6> table = {{
        {1185, 1186, 1187, 1188, 1189, 1190, 1191, 1192, 1193, "通道1", "DI/DO"},
        {1196, 1197, 1198, 1199, 1200, 1201, 1202, 1203, 1204, "通道2", "DI/DO"},
        {1207, 1209, 1210, 1211, 1212, 1213, 1214, 1208, 1215, "通道3", "DI"},
        {1218, 1224, 1225, 1220, 1221, 1222, 1223, 1219, 1226, "通道4", "DO"},
        {1216, 1915, 1916, 1911, 1912, 1913, 1914, 1910, 1917, "通道5", "DI"},
        {1217, 1922, 1923, 1918, 1919, 1920, 1921, 1924, 1925, "通道6", "DO"},
    }};
    return table;
}

std::vector<int> ScopeGroupBoxes(std::span<const ScopeSlotIds> slotIds) {
    // Gives one id per slot plus three, as many as the positions LayoutScopePage fills for that
    // number of slots.
    std::vector<int> boxes{1180};
    for (const ScopeSlotIds& ids : slotIds)
        boxes.push_back(ids.box);
    boxes.insert(boxes.end(), {1229, 1238});
    return boxes;
}

// Positions are indexed as layout box, slots, time box, run box, so the last two move down when
// there are fewer slots. A positive columnBoxHeight stacks the time and run boxes to the right of
// the plot; otherwise they end the row below it.
ScopePageGeometry LayoutScopePage(int slots, int width, int height, int scrollHeight, int layoutWidth,
                                  int slotWidth, int timeWidth, int runWidth, int columnBoxHeight) {
    constexpr int kColumnGap = 6;
    ScopePageGeometry g;
    slots = std::clamp(slots, 0, 6);
    const bool column = columnBoxHeight > 0;
    const int columnWidth = std::max(timeWidth, runWidth);
    g.plotLeft = 10;
    g.plotRight = width - 10 - (column ? columnWidth + 10 : 0);
    // The plot's width and height are cut to multiples of 10, giving ten whole-pixel divisions
    // each way. A width of 1237 without the column gives 10 to 1220.
    g.plotRight -= (g.plotRight - g.plotLeft) % 10;
    g.plotTop = 0;
    g.plotBottom = height - 150;
    g.plotBottom -= (g.plotBottom - g.plotTop) % 10;
    g.boxTop = g.plotBottom + scrollHeight + 8;
    g.boxTops.fill(g.boxTop);
    // In a single row, slots + 3 boxes have slots + 2 gaps between them. With the column, the two
    // stacked boxes leave the row, and the last gap lies to the right of the last slot.
    const int gaps = column ? slots + 1 : slots + 2;
    const int e = width - 20 - layoutWidth - slots * slotWidth - (column ? 0 : timeWidth + runWidth);
    const int gap = e / gaps;
    const int rest = e % gaps;
    const int x = g.plotLeft;
    g.boxLeft[0] = x;
    for (int k = 0; k < slots; ++k)
        g.boxLeft[static_cast<std::size_t>(k + 1)] = x + layoutWidth + k * slotWidth + (k + 1) * gap;
    const auto time = static_cast<std::size_t>(slots + 1);
    const auto run = static_cast<std::size_t>(slots + 2);
    if (column) {
        g.boxLeft[time] = g.boxLeft[run] = width - 10 - columnWidth;
        g.boxTops[time] = g.plotTop;
        g.boxTops[run] = g.plotTop + columnBoxHeight + kColumnGap;
        return g;
    }
    g.boxLeft[time] = x + layoutWidth + slots * slotWidth + (slots + 1) * gap;
    // The last gap takes the remainder, so the run box ends exactly 10 pixels from the right edge.
    // With width 1000, a layout box of 100, four slots of 150 and time and run boxes of 100, 80
    // pixels over 6 gaps give 13 and rest 2, and the box starts at 890.
    g.boxLeft[run] = x + layoutWidth + slots * slotWidth + timeWidth + gaps * gap + rest;
    return g;
}

bool ListEntryNumber(const std::string& text, double& value) {
    return platform::parseNumber(text, value) == platform::NumberError::None;
}

int SamplesPerDivision(double ms, double periodMs) {
    // Written as a negated comparison so that a NaN period is refused too.
    if (!(periodMs > 0.0) || !std::isfinite(ms))
        return 1;
    const double n = std::round(ms / periodMs);
    // The limits are compared as doubles before the cast, because converting a value beyond int's
    // range is undefined. For example, 1 ms at a period of 0.0625 ms gives 16.
    return n < 1.0 ? 1 : n > kWholeRecordDivision ? kWholeRecordDivision : static_cast<int>(n);
}

int ScrollPageOf(int samplesPerDiv) {
    return 10 * std::clamp(samplesPerDiv, 1, kWholeRecordDivision);
}

int ScrollTarget(ScrollStep step, int pos, int lim, int d) {
    // A page step moves half of the ten visible divisions, so the old and new views overlap.
    const int h = 5 * d;
    switch (step) {
    case ScrollStep::LineLeft:
        return d < pos ? pos - d : 0;
    case ScrollStep::LineRight:
        // Steps that would pass the end stop on it: with lim = 1000 and d = 100, position 950 goes
        // to 1000.
        return lim - d < pos ? lim : pos + d;
    case ScrollStep::PageLeft:
        return pos < h ? 0 : pos - h;
    case ScrollStep::PageRight:
        // Taking the larger value keeps a position already beyond lim from jumping backwards. With
        // lim = 1000 and d = 100, 400 moves to 900 and 500 to 1000.
        return lim - pos <= h ? std::max(pos, lim) : pos + h;
    default:
        return pos;
    }
}

std::vector<std::string> TimeDivEntries(int count, double periodMs, const std::string& wholeRecord) {
    std::vector<std::string> entries{wholeRecord};
    // Each list step stands for k samples over the full width, and the division by 10 below turns
    // that into one division. A count of 6000 at 0.0625 ms gives k = 60, with entries from 37.1250
    // down to 0.3750.
    const int k = count / 100 >= 2 ? count / 100 : 1;
    // When the count is a multiple of 100, step 100 would show the whole record again, which the
    // first entry already offers, so the list starts at 99.
    for (int n = count % 100 == 0 ? 99 : 100; n >= 1; --n) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", n * periodMs * k / 10);
        entries.emplace_back(text);
    }
    return entries;
}

const std::array<int, 19>& StreamSamplesPerDivision() {
    static const std::array<int, 19> counts = {10,  20,  50,   100,  200,  300,   400,   500,   600,  700,
                                               800, 900, 1000, 2000, 5000, 10000, 20000, 50000, 60000};
    return counts;
}

std::vector<std::string> StreamTimeDivEntries(double sampleMs) {
    std::vector<std::string> entries;
    // Entry i belongs to count i of StreamSamplesPerDivision, so the two lists must keep the same
    // order. An index finds the exact count, which the text rounded to three decimals may not give
    // back.
    for (int samples : StreamSamplesPerDivision()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", samples * sampleMs);
        entries.emplace_back(text);
    }
    return entries;
}

std::array<int, 6> PresetCodes(int preset, int layoutItem) {
    constexpr int F = kPresetFirstEntry;
    // Per preset, per layout item 0-4 (item 5 as 0): the codes of slots 1-6.
    static constexpr int kTable[3][5][6] = {
        {{128, 129, 130, 132, 0, 0},
         {130, 0, 128, 129, 0, 0},
         {128, 0, 130, 0, 0, 0},
         {},
         {128, 0, 0, 0, 0, 0}},
        {{131, 132, 134, 135, 0, 0},
         {131, 0, 132, 135, 0, 0},
         {131, 0, 132, 0, 0, 0},
         {},
         {131, 0, 0, 0, 0, 0}},
        {{134, 135, 132, F, 0, 0},
         {134, 0, 135, 132, 0, 0},
         {134, 0, 135, 0, 0, 0},
         {},
         {134, 0, 0, 0, 0, 0}},
    };
    std::array<int, 6> codes{};
    // Checked before the table is indexed; an unknown preset or layout item leaves all six codes
    // at 0.
    if (preset < kCmdPresetPosition || preset > kCmdPresetTorque || layoutItem < 0 || layoutItem > 5)
        return codes;
    // The row is the distance from kCmdPresetPosition, so the preset ids must stay consecutive and
    // in table order. Layout item 3 has an empty row and also yields zeros.
    const int(&row)[6] = kTable[preset - kCmdPresetPosition][layoutItem == 5 ? 0 : layoutItem];
    std::copy(std::begin(row), std::end(row), codes.begin());
    return codes;
}

// Returns the value to use and the key of the message to show, or a null key when the entry
// stands. Thus -5 becomes 1 and 10000 becomes 9999; the cast is reached only for 1 to 9999.
PeriodEntry LimitPeriodEntry(long long typed) {
    if (typed <= 0)
        return {1, "IDS_NewScopeView_110"};
    if (typed >= 10000)
        return {9999, "IDS_NewScopeView_111"};
    return {static_cast<unsigned>(typed), nullptr};
}

std::array<const char*, 3> HideButtonKeys(int slot) {
    switch (slot) {
    case 1:
        return {"IDS_NewScopeView_70", "IDS_NewScopeView_71", "IDS_NewScopeView_72"};
    case 2:
        return {"IDS_NewScopeView_73", "IDS_NewScopeView_74", "IDS_NewScopeView_75"};
    case 3:
        return {"IDS_NewScopeView_76", "IDS_NewScopeView_77", "IDS_NewScopeView_78"};
    default:
        return {"IDS_NewScopeView_67", "IDS_NewScopeView_68", "IDS_NewScopeView_69"};
    }
}

const char* CompareSuffixKey(int slot) {
    // Four keys are listed: a larger kCompareSlots would leave null keys at the end, and a smaller
    // one would not compile.
    static constexpr const char* kKeys[kCompareSlots] = {"IDS_NewScopeView_104", "IDS_NewScopeView_105",
                                                         "IDS_NewScopeView_106", "IDS_NewScopeView_107"};
    return kKeys[std::clamp(slot, 0, kCompareSlots - 1)];
}

bool SlotInLayout(int layoutItem, int slot) {
    switch (layoutItem) {
    case 1:
        // Slots count from 0 here, so item 1 leaves out the second slot and item 2 keeps the
        // first, third and fifth.
        return slot != 1;
    case 2:
        return slot % 2 == 0;
    case 3:
    case 4:
        return slot == 0;
    default:
        return true;
    }
}

std::string TickLabelFor(unsigned long rate, double& tickMs) {
    return TickLabelFor(rate, tickMs,
                        {"IDS_NewScopeView_30", "IDS_NewScopeView_31", "IDS_NewScopeView_32", "IDS_NewScopeView_33"});
}

std::string TickLabelFor(unsigned long rate, double& tickMs, const TickLabelKeys& keys) {
    if (rate == 0)
        return "Unknow"; // no rate: the tick stays as it was rather than 1000 / 0
    tickMs = 1000.0 / static_cast<double>(rate);
    switch (rate) {
    case 16000:
        return LoadLangString(keys.rate16000);
    case 8000:
        return LoadLangString(keys.rate8000);
    case 4000:
        return LoadLangString(keys.rate4000);
    default:
        // The text gets the tick in microseconds while tickMs is in milliseconds: a rate of 5000
        // gives 200 and 0.2.
        return FormatLangString(keys.otherRate, 1000000.0 / static_cast<double>(rate));
    }
}

int FindSourceEntry(const std::vector<std::string>& entries, const std::string& name) {
    // An empty name would match any entry as a prefix below.
    if (name.empty())
        return -1;
    // The exact match is sought through the whole list first, so a longer entry placed earlier
    // cannot win. With entries "Speed cmd" and "Speed", the name "Speed" gives 1, but "speed"
    // falls to the prefix search and gives 0.
    const auto exact = std::find(entries.begin(), entries.end(), name);
    if (exact != entries.end())
        return static_cast<int>(exact - entries.begin());
    // The unsigned char casts matter because tolower is undefined for negative values, which bytes
    // of non-ASCII text can have.
    auto lower = [](unsigned char c) { return std::tolower(c); };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        if (e.size() >= name.size() && std::equal(name.begin(), name.end(), e.begin(), [&](char a, char b) {
                return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i);
    }
    return -1;
}

FileTiming TimingOfFile(double samplePeriodMs, double tickMs) {
    FileTiming t;
    if (!(tickMs > 0.0) || !std::isfinite(tickMs) || !std::isfinite(samplePeriodMs))
        return t;
    constexpr double kSlack = 1e-6; // far below one tick, far above the rounding of "%.6f"
    // The slack catches quotients that fall just short of a whole number: 0.3 / 0.1 comes out
    // slightly below 3 and would otherwise floor to 2.
    const double ticks = std::floor(samplePeriodMs / tickMs + kSlack);
    t.period = ticks > 0 && ticks < 1e9 ? static_cast<long long>(ticks) : 0;
    const double rate = std::round(1000.0 / tickMs);
    // Values outside the range become 0, which keeps the cast defined. A tick of 0.0625 ms gives a
    // rate of 16000.
    t.rate = rate > 0 && rate < 1e9 ? static_cast<unsigned long>(rate) : 0;
    return t;
}
