/*
 * Works out as plain data what the parameter page shows, without touching a widget. buildTreeShape
 * turns the database name and its groups into tree nodes; the data of a selected node passes
 * through viewOfItem to a ShownView, rowsOfView turns that into record indexes, and rowTexts and
 * cellLook supply the texts and colours. Nothing is stored between calls except the constant
 * toolbar table. Two orders must stay in step: the node order in buildTreeShape fixes the parent
 * indexes, and the column order in rowTexts fixes which column cellLook treats as the current
 * value.
 */
#include "ParaPageLogic.h"

#include <cstdlib>

using platform::ui::COLORREF;
using platform::ui::makeColorRef;

namespace {

// The codes of the common groups begin with these.
constexpr const char* kCommonGroups[] = {"A05", "A06"};
// Group number digits of the administrator's group on every axis.
constexpr const char* kHiddenAxisGroupDigits = "09";
// Texts of the tree items that are the same in every language.
constexpr const char* kRootPadding = "     ";

constexpr COLORREF kCurrentValueBack = makeColorRef(200, 240, 240);
constexpr COLORREF kBlack = makeColorRef(0, 0, 0);
constexpr COLORREF kHighlightText = makeColorRef(255, 255, 0);
constexpr COLORREF kHighlightBack = makeColorRef(100, 100, 100);
// styleColour maps the letters A to D to these four. For a letter without a colour, list cells
// fall back on D and button faces on A.
constexpr COLORREF kStyleA = makeColorRef(203, 216, 240);
constexpr COLORREF kStyleB = makeColorRef(255, 255, 255);
constexpr COLORREF kStyleC = makeColorRef(185, 211, 238);
constexpr COLORREF kStyleD = makeColorRef(162, 181, 205);

// A text shorter than the prefix compares unequal and does not throw, so short codes are simply no
// match. An empty prefix matches every text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Looks only at the beginning of a full parameter code, so A0512 counts as common; isCommonGroup
// below wants the whole group number to be equal.
bool isCommonCode(const std::string& code) {
    for (const char* group : kCommonGroups)
        if (startsWith(code, group))
            return true;
    return false;
}

// The decimal number at the start of a text, as the C library reads it; 0 when there is none.
long leadingNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

bool isMultiAxisDatabase(const std::string& dbFile) {
    return dbFile.find("KX620") != std::string::npos || dbFile.find("KX670") != std::string::npos;
}

// Only the first seven characters count, so the model has to open the name: KX620B3 with anything
// after it gives 3, a KX670 name falls through to 6. buildTreeShape indexes the six axis labels up
// to this number, so it must not grow beyond them.
int axisCountOfDatabase(const std::string& dbFile) {
    const std::string model = dbFile.substr(0, 7);
    if (model == "KX620B2")
        return 2;
    if (model == "KX620B3")
        return 3;
    if (model == "KX620B4")
        return 4;
    if (model == "KX620B5")
        return 5;
    return 6;
}

bool isCommonGroup(const std::string& groupNo) {
    for (const char* group : kCommonGroups)
        if (groupNo == group)
            return true;
    return false;
}

std::vector<TreeNode> buildTreeShape(const std::string& dbFile, const std::vector<CGroupsVal>& groups,
                                     bool adminLogin, const TreeTexts& texts) {
    auto labelOf = [&](const CGroupsVal& group) {
        return texts.groupLabel ? texts.groupLabel(group.GroupNO, group.GroupName) : group.GroupNO;
    };
    auto groupNode = [&](int parent, const CGroupsVal& group) {
        return TreeNode{parent, labelOf(group), {TreeItemKind::Group, 0, group.GroupNO}};
    };
    // Parents are stored as indexes into this list, so the push order is fixed: root 0, common 1,
    // then the axes from 2. An item inserted among these would shift the parents computed below.
    std::vector<TreeNode> nodes;
    nodes.push_back({-1, dbFile + kRootPadding, {TreeItemKind::Root, 0, {}}});
    if (isMultiAxisDatabase(dbFile)) {
        nodes.push_back({0, texts.commonLabel, {TreeItemKind::Common, 0, {}}});
        const int common = 1;
        const int axes = axisCountOfDatabase(dbFile);
        for (int axis = 0; axis < axes; ++axis)
            nodes.push_back({0, texts.axisLabels[size_t(axis)], {TreeItemKind::Axis, axis, {}}});
        for (const CGroupsVal& group : groups) {
            if (group.GroupNO.empty())
                continue;
            // The size test makes sure that characters 1 and 2 exist. B09 matches, and so does a
            // longer number such as B091. Only multi-axis databases are filtered this way.
            const bool hidden = group.GroupNO.size() >= 3 &&
                                group.GroupNO.compare(1, 2, kHiddenAxisGroupDigits) == 0 && !adminLogin;
            // Common groups are taken out before the axis test, since their letter A would
            // otherwise put them under the first axis.
            if (isCommonGroup(group.GroupNO)) {
                nodes.push_back(groupNode(common, group));
                continue;
            }
            // The letter gives the axis: B03 is 'B' - 'A' = 1 and hangs under node 2 + 1 = 3. A
            // letter beyond the drive's axes, such as E with four axes, gets no item.
            const int axis = group.GroupNO[0] - 'A';
            if (hidden || axis < 0 || axis >= axes || axis >= int(kAxisLetters.size()))
                continue;
            nodes.push_back(groupNode(2 + axis, group));
        }
    } else {
        for (const CGroupsVal& group : groups)
            nodes.push_back(groupNode(0, group));
    }
    nodes.push_back({0, texts.customLabel, {TreeItemKind::Custom, 0, {}}});
    return nodes;
}

ShownView viewOfItem(const TreeItemData& item) {
    switch (item.kind) {
    case TreeItemKind::Root:
        return {ParaViewKind::Whole, {}};
    case TreeItemKind::Common:
        return {ParaViewKind::Common, {}};
    case TreeItemKind::Axis:
        // The modulo keeps the index inside the letter table. Axis 2 gives the key C, which
        // rowsOfView uses as a prefix of group numbers.
        return {ParaViewKind::Axis, std::string(1, kAxisLetters[size_t(item.axis) % kAxisLetters.size()])};
    case TreeItemKind::Group:
        return {ParaViewKind::Group, item.groupNo};
    case TreeItemKind::Custom:
        return {ParaViewKind::Custom, {}};
    }
    // Reached only for a kind outside the enumeration; the default view is None, which lists no
    // rows.
    return {};
}

std::vector<size_t> rowsOfView(const std::vector<CDBPARAMETER>& params, const ShownView& view,
                               const std::vector<std::string>& customCodes) {
    std::vector<size_t> rows;
    // Appends matches in table order and leaves earlier ones in place, so the custom view can call
    // it once per code.
    auto pick = [&](auto&& wanted) {
        for (size_t i = 0; i < params.size(); ++i)
            if (wanted(params[i]))
                rows.push_back(i);
    };
    switch (view.kind) {
    case ParaViewKind::None:
        break;
    case ParaViewKind::Whole:
        pick([](const CDBPARAMETER& p) { return p.IsObject == 0; });
        break;
    case ParaViewKind::Group:
        pick([&](const CDBPARAMETER& p) { return p.GroupNO == view.key; });
        break;
    case ParaViewKind::Custom:
        // With the codes A00 and B01, the rows of B01 come first. A code that is in the list twice
        // lists its rows twice.
        for (auto code = customCodes.rbegin(); code != customCodes.rend(); ++code)
            pick([&](const CDBPARAMETER& p) { return p.NUM == *code; });
        break;
    case ParaViewKind::Axis:
        // The group number decides the axis, but the parameter's own code decides whether it is
        // left out as common. Without the second test the first axis would also list codes that
        // begin with A05 or A06.
        pick([&](const CDBPARAMETER& p) { return startsWith(p.GroupNO, view.key) && !isCommonCode(p.NUM); });
        break;
    case ParaViewKind::Common:
        pick([](const CDBPARAMETER& p) { return isCommonGroup(p.GroupNO); });
        break;
    }
    return rows;
}

// The first option with the value wins. The pointer leads into the record's Options, so it must
// not outlive the record or a change to that list.
const CSelectVal* optionOf(const CDBPARAMETER& record, int value) {
    for (const CSelectVal& option : record.Options)
        if (option.VALUE == value)
            return &option;
    return nullptr;
}

// The position in the array is the column: 3 is the set value, 4 the current value, 5 the default.
// Moving the current value means changing the column test in cellLook too.
RowTexts rowTexts(const CDBPARAMETER& r, ParaViewKind view) {
    if (view == ParaViewKind::Custom) {
        std::string set = r.ValueText;
        if (r.Input == 1)
            if (const CSelectVal* option = optionOf(r, r.CurValue))
                set = option->DESCRIPTION;
        return {"",
                r.NUM,
                r.Name,
                set,
                "[...]",
                formatValue(r, r.DefaultValue),
                r.Unit,
                formatValue(r, r.Min),
                formatValue(r, r.Max)};
    }
    std::string current = formatValue(r, r.CurValue);
    if (r.Input == 1) {
        if (const CSelectVal* option = optionOf(r, r.CurValue))
            current = option->DESCRIPTION;
        else if (view == ParaViewKind::Common)
            current.clear();
    }
    return {"",
            r.NUM,
            r.Name,
            r.ValueText,
            current,
            formatValue(r, r.DefaultValue),
            r.Unit,
            formatValue(r, r.Min),
            formatValue(r, r.Max)};
}

std::optional<COLORREF> styleColour(const std::string& letter) {
    if (letter == "A")
        return kStyleA;
    if (letter == "B")
        return kStyleB;
    if (letter == "C")
        return kStyleC;
    if (letter == "D")
        return kStyleD;
    return std::nullopt;
}

COLORREF listCellBackground(const std::string& letter) {
    // Testing the letter first guarantees that the optional holds a colour when it is
    // dereferenced; a letter added here needs its colour in styleColour as well.
    if (letter == "A" || letter == "B" || letter == "C")
        return *styleColour(letter);
    return kStyleD;
}

COLORREF buttonFace(const std::string& letter) {
    if (letter == "B" || letter == "C" || letter == "D")
        return *styleColour(letter);
    return kStyleA;
}

CellLook cellLook(int column, const std::string& setText, const std::string& defaultText,
                  const CDBPARAMETER* record, const std::string& style) {
    if (column == 4)
        return {kBlack, kCurrentValueBack};
    bool highlight = false;
    // Without a record, or with the unknown-value text, there is nothing to compare, so the cell
    // keeps the style's colour.
    if (record && setText != kUnknownValueText) {
        // Input 0 compares texts, so both must be formatted alike: 5.0 and 5.00 count as
        // different. Input 1 compares the number that opens the text: with default 2, "2: x" stays
        // plain and "3: x" is highlighted.
        if (record->Input == 0)
            highlight = setText != defaultText;
        else if (record->Input == 1)
            highlight = record->DefaultValue != leadingNumber(setText);
    }
    if (highlight)
        return {kHighlightText, kHighlightBack};
    return {kBlack, listCellBackground(style)};
}

ParaLayout layoutControls(const QRect& client, float widthRatio) {
    // Edges as the desktop gives them: right and bottom lie just outside the rectangle.
    const int L = client.left(), T = client.top();
    const int R = client.left() + client.width(), B = client.top() + client.height();
    const auto ltrb = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };

    ParaLayout layout;
    const float span = static_cast<float>((R - 1) - (L + 1) - 2);
    // The tree gets one part and the list widthRatio parts. For a client 904 wide and ratio 3.5,
    // span is 903 - 1 - 2 = 900 and xt is 900 / 4.5 = 200. xt is not shifted by L, so the client
    // has to start at 0, as a widget's rect() does.
    const int xt = static_cast<int>(span / (widthRatio + 1.0f));
    layout.splitter = ltrb(xt, T + 2, xt + 2, B - 2);
    // In the same example the bar covers 200 to 202 and may move 199 to the left and 903 - 202 - 2
    // = 699 to the right.
    layout.splitterBelow = xt - (L + 1);
    layout.splitterAbove = (R - 1) - (xt + 2) - 2;
    layout.tree = ltrb(L + 1, T + 2, xt, B - 2);
    layout.list = ltrb(xt + 2, T + 2, R - 1, B - 54);
    const int x0 = xt + 2;
    // Integer division can leave up to five pixels free at the right: from 202 to 903, step is 701
    // / 6 = 116 and the last button ends at 898.
    const int step = ((R - 1) - x0) / 6;
    for (int i = 0; i < 6; ++i)
        layout.buttons[size_t(i)] = ltrb(x0 + i * step, B - 52, x0 + (i + 1) * step, B - 2);
    return layout;
}

bool paraCommandEnabled(int id, bool online) {
    if (id == paracmd::kReadChecked || id == paracmd::kWriteChecked)
        return online;
    return true;
}

std::vector<MenuEntry> listMenuEntries(bool online) {
    using namespace paracmd;
    // Empty braces make a separator. ParaPageView::showMenu takes id 0 as no choice, so a real
    // command must not use it. Entries without a third value stay enabled offline.
    return {{kCheckAll, "IDS_ParaView_18"},
            {kUncheckAll, "IDS_ParaView_19"},
            {},
            {kReadChecked, "IDS_ParaView_11", online},
            {kWriteChecked, "IDS_ParaView_10", online},
            {kWriteAll, "IDS_ParaView_96", online},
            {},
            {kOpenRecipe, "IDS_ParaView_22"},
            {kSaveCurrent, "IDS_ParaView_86"},
            {kSaveSet, "IDS_ParaView_12"},
            {},
            {kAddCode, "IDS_ParaView_26"},
            {kDeleteCode, "IDS_ParaView_27"},
            {kModifyCode, "IDS_ParaView_28"},
            {},
            {kCopyCurrent, "IDS_ParaFrame_13"},
            {kPasteSet, "IDS_ParaFrame_14"},
            {kRestoreFactory, "IDS_ParaFrame_15"},
            {},
            {kCustomGroups, "IDS_ParaView_29"}};
}

std::vector<MenuEntry> treeMenuEntries() {
    return {{paracmd::kDeleteGroup, "IDS_ParaView_30"}, {paracmd::kRenameGroup, "IDS_ParaView_31"}};
}

const std::vector<ToolEntry>& paraToolEntries() {
    using namespace paracmd;
    // Built on the first call and shared by all callers, so the returned reference stays valid
    // between calls.
    static const std::vector<ToolEntry> entries = {
        {kCheckAll, "para_checkall", "IDS_ParaFrame_1"},
        {kUncheckAll, "para_uncheckall", "IDS_ParaFrame_2"},
        {},
        {kReadChecked, "para_read", "IDS_ParaFrame_12"},
        {kWriteChecked, "para_write", "IDS_ParaFrame_11"},
        {},
        {kOpenRecipe, "para_openrecipe", "IDS_ParaFrame_5"},
        {kSaveCurrent, "para_savecurrent", "IDS_ParaFrame_9"},
        {kSaveSet, "para_saveset", "IDS_ParaFrame_10"},
        {},
        {kAddCode, "para_addcode", "IDS_ParaFrame_7"},
        {kCustomGroups, "para_customgroups", "IDS_ParaFrame_8"},
        {},
        {kCopyCurrent, "para_copy", "IDS_ParaFrame_13"},
        {kPasteSet, "para_paste", "IDS_ParaFrame_14"},
        {kRestoreFactory, "para_restore", "IDS_ParaFrame_15"},
    };
    return entries;
}
