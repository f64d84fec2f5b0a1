#pragma once

// The parameter page's logic without widgets: the shape of its group tree, which rows each view
// lists and how, the colours of its cells and buttons, the layout of its controls, its menus and
// its command update rule. The page (CParaView) only puts these into its controls.

#include "CDBPARAMETER.h"
#include "ParamValueText.h"
#include "ToolEntry.h"

#include "platform/ui/ColorRef.h"

#include <QRect>
#include <array>
#include <optional>
#include <string>
#include <vector>

// ---- the group tree ----

// What a tree item stands for; every decision about an item is taken from this, never from its
// label, whose words differ from language to language.
enum class TreeItemKind { Root, Common, Axis, Group, Custom };

struct TreeItemData {
    TreeItemKind kind = TreeItemKind::Root;
    int axis = 0;        // Axis: 0 for the first axis ("一轴") to 5
    std::string groupNo; // Group: its GroupNO
};

struct TreeNode {
    int parent = -1; // index of the parent node in the list, -1 for the root
    std::string label;
    TreeItemData data;
};

// Axis numerals of the tree's axis items and the letters of their groups.
inline constexpr std::array<char, 6> kAxisLetters = {'A', 'B', 'C', 'D', 'E', 'F'};

// The database of a multi-axis drive: its file name names a KX620 or KX670 model.
bool isMultiAxisDatabase(const std::string& dbFile);
// The axes of a multi-axis database, from its model name: "KX620B2" 2 ... "KX620B5" 5, else 6.
int axisCountOfDatabase(const std::string& dbFile);
// The common groups of a multi-axis drive, listed under the common item.
bool isCommonGroup(const std::string& groupNo);

// The tree's items in insertion order, each after its parent. groupLabel makes a group item's
// label from its number and name; customLabel is the custom-group item's.
struct TreeTexts {
    std::string customLabel;
    std::string (*groupLabel)(const std::string& groupNo, const std::string& name) = nullptr;
    // Multi-axis databases: the common item's label and the axis items' labels (axis 0 to 5).
    std::string commonLabel;
    std::array<std::string, 6> axisLabels;
};
std::vector<TreeNode> buildTreeShape(const std::string& dbFile, const std::vector<CGroupsVal>& groups,
                                     bool adminLogin, const TreeTexts& texts);

// ---- views of the list ----

enum class ParaViewKind { None, Whole, Group, Custom, Axis, Common };

struct ShownView {
    ParaViewKind kind = ParaViewKind::None;
    std::string key; // Group: the group number; Axis: the axis letter
    bool operator==(const ShownView&) const = default;
};

// The view a selected tree item lists.
ShownView viewOfItem(const TreeItemData& item);

// The rows (indexes into params) that a view lists, in the order it lists them. The custom view
// lists, for each custom code from the last to the first, the rows with that code.
std::vector<size_t> rowsOfView(const std::vector<CDBPARAMETER>& params, const ShownView& view,
                               const std::vector<std::string>& customCodes);

// The nine column texts of a row. Numbers follow the record's sign ("%d" or "%u"), the minimum
// is always signed; an enumerated record shows its option's text as current value, or the
// number (empty in the common view) when none matches. The custom view shows the value text (or
// the option of an enumerated record) as set value, "[...]" as current value and every number
// signed.
using RowTexts = std::array<std::string, 9>;
RowTexts rowTexts(const CDBPARAMETER& record, ParaViewKind view);

// The text of an option with this value, or null.
const CSelectVal* optionOf(const CDBPARAMETER& record, int value);

// ---- colours ----

// The style colour of a letter for the list and tree ("A" to "D"); none for any other.
std::optional<platform::ui::COLORREF> styleColour(const std::string& letter);
// The cells' background where no style colour applies, and the buttons' face.
platform::ui::COLORREF listCellBackground(const std::string& letter);
platform::ui::COLORREF buttonFace(const std::string& letter);

struct CellLook {
    platform::ui::COLORREF text;
    platform::ui::COLORREF back;
};
// The colours of a list cell: the current value on light cyan, a set value other than the
// default in yellow on grey, every other cell black on the style's colour. record is the first
// record with the row's code, or null.
CellLook cellLook(int column, const std::string& setText, const std::string& defaultText,
                  const CDBPARAMETER* record, const std::string& style);

// ---- layout ----

struct ParaLayout {
    QRect tree, splitter, list;
    std::array<QRect, 6> buttons; // in the order 2005, 2004, 2006, 2008, 2003, 2007
    int splitterBelow = 0;        // how far the bar may move left and right of its centre
    int splitterAbove = 0;
};
// The controls' rectangles in a client rectangle for a list/tree width ratio.
ParaLayout layoutControls(const QRect& client, float widthRatio);

// ---- commands ----

// Command ids of the page.
namespace paracmd {
constexpr int kSaveCurrentButton = 2003;
constexpr int kWriteCheckedButton = 2004;
constexpr int kReadCheckedButton = 2005;
constexpr int kWriteAll = 2006;
constexpr int kSaveSetButton = 2007;
constexpr int kOpenRecipeButton = 2008;
constexpr int kCompare = 2012;
constexpr int kCustomGroups = 2013;
constexpr int kCheckAll = 2014;
constexpr int kUncheckAll = 2015;
constexpr int kOpenRecipe = 2016;
constexpr int kSaveCurrent = 2017;
constexpr int kClearRecipe = 2018;
constexpr int kAddCode = 2019;
constexpr int kDeleteCode = 2020;
constexpr int kModifyCode = 2021;
constexpr int kDeleteGroup = 2022;
constexpr int kRenameGroup = 2023;
constexpr int kCopyCurrent = 32862;
constexpr int kPasteSet = 32863;
constexpr int kRestoreFactory = 32906;
constexpr int kSaveSet = 32931;
constexpr int kReadChecked = 32932;
constexpr int kWriteChecked = 32935;
} // namespace paracmd

// The command update rule: reading and writing the ticked rows need the drive online; every
// other command is always enabled.
bool paraCommandEnabled(int id, bool online);

// An item of a popup menu: a separator has id 0. The text is a language key.
struct MenuEntry {
    int id = 0;
    const char* text = nullptr;
    bool enabled = true;
};
std::vector<MenuEntry> listMenuEntries(bool online);
std::vector<MenuEntry> treeMenuEntries();

// The toolbar of the parameter page.
const std::vector<ToolEntry>& paraToolEntries();
