#include "ScopePageLogic.h"

#include "LangText.h"

#include <cstddef>
#include <cstdio>

const std::vector<ToolEntry>& ScopeToolEntries() {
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
        {kCmdScopePrevious, "scope_previous", "上一个波形", true, false},
        {kCmdScopeNext, "scope_next", "下一个波形", true, false},
        {kCmdScopeObjects, "scope_objects", "对象字典设置", true, false},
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
    case kCmdScopeReadout:
        return s.waveShown;
    case kCmdScopeObjects:
        return !s.streamRunning && s.online && !s.multiAxis;
    default:
        return true;
    }
}

ScopePageGeometry LayoutScopePage(int width, int height, int scrollHeight, int layoutWidth, int slotWidth,
                                  int timeWidth, int runWidth) {
    ScopePageGeometry g;
    g.plotLeft = 10;
    g.plotRight = width - 10;
    g.plotRight -= (g.plotRight - g.plotLeft) % 10;
    g.plotTop = 0;
    g.plotBottom = height - 150;
    g.plotBottom -= (g.plotBottom - g.plotTop) % 10;
    g.boxTop = g.plotBottom + scrollHeight + 8;
    const int e = width - 20 - layoutWidth - 6 * slotWidth - timeWidth - runWidth;
    const int gap = e / 8;
    const int rest = e % 8;
    const int x = g.plotLeft;
    g.boxLeft[0] = x;
    for (int k = 0; k < 6; ++k)
        g.boxLeft[static_cast<std::size_t>(k + 1)] = x + layoutWidth + k * slotWidth + (k + 1) * gap;
    g.boxLeft[7] = x + layoutWidth + 6 * slotWidth + 7 * gap;
    g.boxLeft[8] = x + layoutWidth + 6 * slotWidth + timeWidth + 8 * gap + rest;
    return g;
}

std::vector<std::string> TimeDivEntries(int count, double periodMs, const std::string& wholeRecord) {
    std::vector<std::string> entries{wholeRecord};
    const int k = count / 100 >= 2 ? count / 100 : 1;
    for (int n = count % 100 == 0 ? 99 : 100; n >= 1; --n) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", n * periodMs * k / 10);
        entries.emplace_back(text);
    }
    return entries;
}

bool SlotInLayout(int layoutItem, int slot) {
    switch (layoutItem) {
    case 1:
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
    if (rate == 0)
        return "Unknow"; // no rate: the tick stays as it was rather than 1000 / 0
    tickMs = 1000.0 / static_cast<double>(rate);
    switch (rate) {
    case 16000:
        return LoadLangString("IDS_NewScopeView_30");
    case 8000:
        return LoadLangString("IDS_NewScopeView_31");
    case 4000:
        return LoadLangString("IDS_NewScopeView_32");
    default:
        return FormatLangString("IDS_NewScopeView_33", 1000000.0 / static_cast<double>(rate));
    }
}
