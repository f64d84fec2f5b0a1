/*
 * Turns object records into what the object dictionary page shows, and carries read results,
 * recipes and ticks back into those records. An object is identified by its index together with
 * its sub-index, and the lookups for ticks, read results and recipes go through findObjectRow,
 * where the first match counts. The functions keep no state between calls: they work on the
 * vectors they are given, apart from the fixed toolbar table. Those that reach the drive or the
 * database do so through the CSysParam passed in. Formatting, the basic layout and the sort are
 * shared with the parameter page's logic.
 */
#include "ParaObjLogic.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ParamTransfer.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

// Both keys must agree, since one index can occur with several sub-indexes.
bool sameObject(const CDBPARAMETER& a, const std::string& index, int subIndex) {
    return a.NUM == index && a.SubAddress == subIndex;
}

// The sixth button ends short of the others: its width is the list width over 6.5.
constexpr double kLastButtonShare = 6.5;

} // namespace

std::string objRootLabel() {
    return LoadLangString("IDS_ParaObjView_301") + "         ";
}

// The root takes position 0, so the group at position i of the list has its label at i + 1.
std::vector<std::string> objTreeLabels(const std::vector<CGroupsVal>& groups) {
    std::vector<std::string> labels{objRootLabel()};
    for (const CGroupsVal& group : groups)
        labels.push_back(group.GroupNO + group.GroupName);
    return labels;
}

std::vector<size_t> objRowsOfGroup(const std::vector<CDBPARAMETER>& params, const std::string& groupNo,
                                   const std::vector<std::string>& customCodes) {
    // The two passes do not check each other: a row that matches a custom code and also belongs to
    // the group is listed twice. A code that matches no record adds nothing.
    std::vector<size_t> rows;
    for (const std::string& code : customCodes)
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].NUM == code)
                rows.push_back(i);
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].GroupNO == groupNo)
            rows.push_back(i);
    return rows;
}

RowTexts objRowTexts(const CDBPARAMETER& r, bool allSigned) {
    const auto number = [&](int value) {
        return allSigned ? fmt::format("{}", value) : formatValue(r, value);
    };
    std::string value = number(r.CurValue);
    // An enumerated entry shows the option's text in the value cell, while its default cell keeps
    // the number. objValueChanged relies on that text to find the option again.
    if (r.Input == 1 && !r.Options.empty()) {
        const CSelectVal* option = optionOf(r, r.CurValue);
        value = option ? option->DESCRIPTION : std::string();
    }
    return {"",
            r.NUM,
            fmt::format("{}", r.SubAddress),
            r.Name,
            value,
            number(r.DefaultValue),
            r.Unit,
            fmt::format("{}", r.Min),
            number(r.Max)};
}

int findObjectRow(const std::vector<CDBPARAMETER>& params, const std::string& index, int subIndex) {
    for (size_t i = 0; i < params.size(); ++i)
        if (sameObject(params[i], index, subIndex))
            return int(i);
    return -1;
}

int findObjectRow(const std::vector<CDBPARAMETER>& params, const std::string& index,
                  const std::string& subIndex) {
    // A sub-index cell holds a decimal number; anything else matches no row.
    if (subIndex.empty() ||
        !std::all_of(subIndex.begin(), subIndex.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // Nine digits reach at most 999999999, which fits a 32-bit int, so std::stoi cannot throw for
    // a value out of range. Leading zeros are accepted: "007" finds sub-index 7.
    if (subIndex.size() > 9)
        return -1;
    return findObjectRow(params, index, std::stoi(subIndex));
}

int insertObjectEntry(std::vector<CDBPARAMETER>& ticked, const CDBPARAMETER& record) {
    // Replacing in place keeps the entry's position and stops a second tick of the same object
    // from adding a duplicate.
    const int at = findObjectRow(ticked, record.NUM, record.SubAddress);
    if (at >= 0)
        ticked[size_t(at)] = record;
    else
        ticked.push_back(record);
    return 1;
}

int removeObjectEntry(std::vector<CDBPARAMETER>& ticked, const CDBPARAMETER& record) {
    const int at = findObjectRow(ticked, record.NUM, record.SubAddress);
    if (at >= 0)
        ticked.erase(ticked.begin() + at);
    return 1;
}

bool objValueChanged(const CDBPARAMETER& r, const std::string& valueText, const std::string& defaultText) {
    // Numeric entries are compared as shown, so "5" and "5.0" count as different. For an
    // enumerated one the first option with the shown text supplies the number: with a default of 2
    // and a shown option of value 3, the row has changed. Other kinds of input are never marked.
    if (r.Input == 0)
        return valueText != defaultText;
    if (r.Input == 1) {
        for (const CSelectVal& option : r.Options)
            if (option.DESCRIPTION == valueText)
                return option.VALUE != r.DefaultValue;
        return r.DefaultValue != 0;
    }
    return false;
}

ParaLayout objLayoutControls(const QRect& client, float widthRatio) {
    ParaLayout layout = layoutControls(client, widthRatio);
    const int right = client.left() + client.width() - 1;
    const int x0 = layout.list.left();
    // With the list's left edge at 10 and right at 660, step is 650 / 6 = 108 and the sixth share
    // is 650 / 6.5 = 100. lastRight is then 100 + 10 + 540 = 650, and the button's right edge is
    // set to 649.
    const int step = (right - x0) / 6;
    QRect& last = layout.buttons[5];
    const int lastRight = platform::saturatingPixel((right - x0) / kLastButtonShare + x0 + 5 * step);
    last.setRight(lastRight - 1); // QRect's right edge lies inside the rectangle
    return layout;
}

bool objCommandEnabled(int id, bool online) {
    if (id == objcmd::kReadChecked || id == objcmd::kWriteChecked)
        return online;
    return true;
}

std::vector<MenuEntry> objListMenuEntries(bool online) {
    using namespace objcmd;
    return {{kCheckAll, "IDS_ParaView_18"},
            {kUncheckAll, "IDS_ParaView_19"},
            {},
            {kReadChecked, "IDS_ParaView_9", online},
            {kWriteChecked, "IDS_ParaView_10", online},
            {},
            {kOpenRecipe, "IDS_ParaView_22"},
            {kSaveRecipe, "IDS_ParaView_23"},
            {}};
}

std::vector<MenuEntry> objTreeMenuEntries() {
    return {{objcmd::kDeleteGroup, "IDS_ParaView_30"}, {objcmd::kRenameGroup, "IDS_ParaView_31"}};
}

const std::vector<ToolEntry>& objToolEntries() {
    using namespace objcmd;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<ToolEntry> entries = {
        {kCheckAll, "para_checkall", "IDS_ParaFrame_1"},
        {kUncheckAll, "para_uncheckall", "IDS_ParaFrame_2"},
        {},
        {kReadChecked, "para_read", "IDS_ParaFrame_3"},
        {kWriteChecked, "para_write", "IDS_ParaFrame_4"},
        {},
        {kOpenRecipe, "para_openrecipe", "IDS_ParaFrame_5"},
        {kSaveRecipe, "para_savecurrent", "IDS_ParaFrame_6"},
    };
    return entries;
}

int writeObjectMemory(CSysParam& sys, std::uint32_t word) {
    // The value spans two registers, so the word order that RetryLinkCall hands to the lambda must
    // be passed on with it.
    return sys
        .RetryLinkCall(kObjMemoryAttempts,
                       [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int wordOrder) {
                           return modbus.WriteDoubleRegisterSubAddress(port, station, kObjMemoryIndex, word,
                                                                       wordOrder, true, kObjMemorySubIndex);
                       })
        .ok;
}

int applyReadValues(std::vector<CDBPARAMETER>& rows, const std::vector<CRunData>& results,
                    std::vector<ObjRangeReport>& outOfRange) {
    if (results.empty() || rows.empty())
        return 0;
    // Failed results and those without a matching row are skipped, and a refused value leaves
    // CurValue as it was. If two results name the same object, the later accepted one stays. The
    // return value 1 says that both lists held something, not that a row changed.
    for (const CRunData& result : results) {
        if (result.m_nError != 0)
            continue;
        const int at = findObjectRow(rows, result.m_strNum, result.m_nSubAddress);
        if (at < 0)
            continue;
        CDBPARAMETER& row = rows[size_t(at)];
        if (valueInRange(row, result.m_nValue))
            row.CurValue = result.m_nValue;
        else
            outOfRange.push_back({row.NUM, row.Min, row.Max, result.m_nValue});
    }
    return 1;
}

int applyReadValuesToTicked(std::vector<CDBPARAMETER>& ticked, const std::vector<CRunData>& results) {
    if (results.empty() || ticked.empty())
        return 0;
    for (const CRunData& result : results) {
        if (result.m_nError != 0)
            continue;
        const int at = findObjectRow(ticked, result.m_strNum, result.m_nSubAddress);
        if (at >= 0)
            ticked[size_t(at)].CurValue = result.m_nValue;
    }
    return 1;
}

int applyRecipeValues(std::vector<CDBPARAMETER>& rows, const std::vector<CDBPARAMETER>& recipe) {
    if (recipe.empty() || rows.empty())
        return 0;
    // The whole record is taken over, limits and texts included, not just its value. Recipe
    // records without a matching row are dropped; with duplicates the last one stays.
    for (const CDBPARAMETER& record : recipe) {
        const int at = findObjectRow(rows, record.NUM, record.SubAddress);
        if (at >= 0)
            rows[size_t(at)] = record;
    }
    return 1;
}

void sortByIndex(std::vector<CDBPARAMETER>& records) {
    sortByAddress(records);
}

int deleteObjGroupFromDatabase(CSysParam& sys, const std::string& group) {
    // Commit is reached after both deletes have succeeded; a failed statement returns 0 without
    // it. The transaction must therefore be opened before the first delete.
    SqlTransaction transaction(sys.m_Database);
    if (!sys.ExcuteSqlCommand("delete from ObjParameter where GroupNO = ?", {group}))
        return 0;
    if (!sys.ExcuteSqlCommand("delete from ObjGroups where GroupNO = ?", {group}))
        return 0;
    return transaction.Commit();
}

int renameObjGroupInDatabase(CSysParam& sys, const std::string& group, const std::string& name) {
    SqlTransaction transaction(sys.m_Database);
    // The bound values follow the order of the question marks: the new name first, then the group
    // number.
    if (!sys.ExcuteSqlCommand("update ObjGroups set GroupName = ? where GroupNO = ?", {name, group}))
        return 0;
    return transaction.Commit();
}
