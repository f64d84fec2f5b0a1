#pragma once

// The object dictionary page's logic without widgets: its tree, rows and their texts, the
// matching of rows by index and sub-index, the ticked objects, the highlight of changed values,
// the layout, the store and restore of the drive's object memory, the read-result and recipe
// updates and the edits of the object groups. The page's view only puts these into controls.

#include "CDBPARAMETER.h"
#include "CRunData.h"
#include "ParaPageLogic.h"

#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CSysParam;

// ---- tree and rows ----

// The root's label ("对象字典         " in the language in use); a group item's label is its
// number immediately followed by its name.
std::string objRootLabel();
// The characters of a group label that hold its number; the name follows at once.
inline constexpr int kObjGroupChars = 3;
// The tree's labels: the root first, then one per object group in list order. An empty group
// list gives the root alone.
std::vector<std::string> objTreeLabels(const std::vector<CGroupsVal>& groups);

// The rows (indexes into params) of a group, in table order; with custom codes, each code's rows
// come first, in the order of the codes.
std::vector<size_t> objRowsOfGroup(const std::vector<CDBPARAMETER>& params, const std::string& groupNo,
                                   const std::vector<std::string>& customCodes = {});

// The nine column texts of an object row: tick, index, sub-index, name, value (an enumerated
// entry's option text, empty when none matches), default, unit, minimum (always signed), maximum.
// allSigned shows every number with "%d" (the custom-code rows).
RowTexts objRowTexts(const CDBPARAMETER& record, bool allSigned = false);

// The first record with this index and decimal sub-index text, or -1.
int findObjectRow(const std::vector<CDBPARAMETER>& params, const std::string& index,
                  const std::string& subIndex);
int findObjectRow(const std::vector<CDBPARAMETER>& params, const std::string& index, int subIndex);

// The ticked objects, kept by index and sub-index: a record replaces the one with its keys, or
// is appended; removal takes the first with its keys. Always 1.
int insertObjectEntry(std::vector<CDBPARAMETER>& ticked, const CDBPARAMETER& record);
int removeObjectEntry(std::vector<CDBPARAMETER>& ticked, const CDBPARAMETER& record);

// Whether a row's value differs from its default: by text for a numeric entry, by the value of
// the option shown for an enumerated one (no option shown: a default other than 0).
bool objValueChanged(const CDBPARAMETER& record, const std::string& valueText,
                     const std::string& defaultText);

// ---- layout ----

// As the parameter page's, with the sixth button narrower: its right edge lies at
// (right - x0) / 6.5 past the start of the sixth.
ParaLayout objLayoutControls(const QRect& client, float widthRatio);

// ---- commands ----

namespace objcmd {
constexpr int kWriteChecked = 2010;
constexpr int kReadChecked = 2011;
constexpr int kCompare = 2012;
constexpr int kEditFunctionCodes = 2013;
constexpr int kCheckAll = 2014;
constexpr int kUncheckAll = 2015;
constexpr int kOpenRecipe = 2016;
constexpr int kClearRecipe = 2018;
constexpr int kCustomGroups = 2019;
constexpr int kDeleteCode = 2020;
constexpr int kModifyCode = 2021;
constexpr int kDeleteGroup = 2022;
constexpr int kRenameGroup = 2023;
constexpr int kNothing = 2024;
constexpr int kSaveRecipe = 32934;
constexpr int kReadButton = 3003;
constexpr int kWriteButton = 3004;
constexpr int kStoreButton = 3008;
constexpr int kRestoreButton = 3009;
constexpr int kOpenRecipeButton = 3010;
constexpr int kSaveRecipeButton = 3011;
} // namespace objcmd

// Toolbar and accelerators: reading and writing need the drive online; the buttons do not.
bool objCommandEnabled(int id, bool online);

// The page's popup menus and toolbar.
std::vector<MenuEntry> objListMenuEntries(bool online);
std::vector<MenuEntry> objTreeMenuEntries();
const std::vector<ToolEntry>& objToolEntries();

// The object that stores or restores the drive's object memory, and the words it takes: four
// ASCII letters, the first in the lowest byte.
inline constexpr unsigned kObjMemoryIndex = 0x1010;
inline constexpr unsigned kObjMemorySubIndex = 1;
inline constexpr std::uint32_t kStoreWord = 0x65766173;   // "save"
inline constexpr std::uint32_t kRestoreWord = 0x74736572; // "rest"
inline constexpr int kObjMemoryAttempts = 10;
// Writes the word to the object memory with up to ten attempts; 1 on success.
int writeObjectMemory(CSysParam& sys, std::uint32_t word);

// Good read results become the CurValue of the first row with their index and sub-index when
// inside the row's limits; others are reported. 0 when there is nothing to apply.
struct ObjRangeReport {
    std::string index;
    int min = 0, max = 0, value = 0;
};
int applyReadValues(std::vector<CDBPARAMETER>& rows, const std::vector<CRunData>& results,
                    std::vector<ObjRangeReport>& outOfRange);
// Good read results become the CurValue of the ticked entry with their keys, unchecked.
int applyReadValuesToTicked(std::vector<CDBPARAMETER>& ticked, const std::vector<CRunData>& results);
// Each recipe record replaces the first row with its keys. 0 when either is empty.
int applyRecipeValues(std::vector<CDBPARAMETER>& rows, const std::vector<CDBPARAMETER>& recipe);
// Ascending by object index, compared unsigned.
void sortByIndex(std::vector<CDBPARAMETER>& records);

// ---- object groups in the database ----

// Deletes an object group and its objects in one transaction; renames an object group. Values
// are bound, the function-code tables are not touched. 1 on success.
int deleteObjGroupFromDatabase(CSysParam& sys, const std::string& group);
int renameObjGroupInDatabase(CSysParam& sys, const std::string& group, const std::string& name);
