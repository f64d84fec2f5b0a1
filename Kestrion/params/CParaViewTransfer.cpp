// The parameter page's transfer commands: read and write the ticked rows, write all, the merges
// of a read run, copy and paste of values, factory restore and compare.

#include "CDlgParamCompare.h"
#include "CDlgParamDownload.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CParaView.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamTransfer.h"

#include "platform/UserInterface.h"

#include <QTreeWidget>
#include <map>
#include <numeric>
#include <set>

namespace {

// Columns of the page's list. The code cell is the key by which a row finds its record; the set
// cell is the one the merges below rewrite.
constexpr int kColCode = 1;
constexpr int kColSet = 3;

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Takes the icon before the buttons, the reverse of platform::messageBox, so a call can name an
// icon and keep the plain OK button.
void box(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::None,
         MsgButtons buttons = MsgButtons::Ok) {
    platform::messageBox(text, caption, buttons, icon);
}

// The confirmation list, then (on OK) the write of the records.
void confirmAndWrite(CSysParam& sys, CParaView* page, const std::vector<CDBPARAMETER>& records) {
    // Both dialogs are filled from the caller's records before the list is shown, so a change to
    // the list's own m_Params would not reach the write. Any result but Accepted returns without
    // running the write dialog.
    CDlgParamUploadList list;
    CDlgParamUpload write(sys);
    list.m_Params = records;
    write.m_Params = records;
    write.m_pPage = page;
    if (list.DoModal() == QDialog::Accepted)
        write.DoModal();
}

} // namespace

// ---- read and write ----

void CParaView::OnReadChecked() {
    if (m_sys.RefuseForeignDatabase(this))
        return;
    if (!m_List || m_List->GetItemCount() == 0) {
        box(LoadLangString("IDS_ParaView_51"), LoadLangString("IDS_ParaView_52"));
        return;
    }
    CDlgParamDownload dlg(m_sys);
    dlg.m_Params.clear();
    dlg.m_pPage = this;
    // Counts ticks, not records found. The warning below is for a page with no tick at all; a
    // ticked code that FindParameter does not know is dropped without it.
    int ticked = 0;
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        ++ticked;
        // From the table, so a read never carries set values; a code the table no longer holds
        // is left out rather than replaced by another record.
        CDBPARAMETER record;
        if (m_sys.FindParameter(m_List->GetItemText(row, kColCode), record))
            dlg.m_Params.push_back(record);
    }
    if (ticked == 0) {
        box(LoadLangString("IDS_ParaView_301"), LoadLangString("IDS_ParaView_302"), MsgIcon::Warning);
        return;
    }
    dlg.DoModal();
}

void CParaView::OnWriteChecked() {
    if (m_sys.RefuseForeignDatabase(this))
        return;
    if (!m_sys.EnsureParamWriteAccess())
        return;
    if (!m_List || m_List->GetItemCount() == 0) {
        box(LoadLangString("IDS_ParaView_37"), LoadLangString("IDS_ParaView_38"));
        return;
    }
    std::vector<CDBPARAMETER> records;
    int ticked = 0;
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        ++ticked;
        // The record comes from recordOf here, not from FindParameter as in OnReadChecked. It is
        // copied into the vector, and a row whose code gives null is passed over though its tick
        // still counts.
        if (const CDBPARAMETER* record = recordOf(m_List->GetItemText(row, kColCode)))
            records.push_back(*record);
    }
    if (ticked == 0) {
        box(LoadLangString("IDS_ParaView_303"), LoadLangString("IDS_ParaView_302"), MsgIcon::Warning);
        return;
    }
    confirmAndWrite(m_sys, this, records);
}

void CParaView::OnWriteAll() {
    if (m_sys.RefuseForeignDatabase(this))
        return;
    if (!m_List || m_List->GetItemCount() == 0) {
        box(LoadLangString("IDS_ParaView_45"), LoadLangString("IDS_ParaView_46"));
        return;
    }
    // Goes through the list's records instead of its rows, so the ticks play no part. The group
    // number and the multi-axis flag decide together what is held back.
    std::vector<CDBPARAMETER> records;
    for (const CDBPARAMETER& record : m_List->m_Params)
        if (!excludedFromWriteAll(record.GroupNO, m_sys.m_bMultiAxis != 0))
            records.push_back(record);
    confirmAndWrite(m_sys, this, records);
}

// ---- merges ----

int CParaView::MergeReadValues() {
    if (!m_List)
        return 0;
    // The merge runs to its end first and gathers the values it refused. Each of these is then
    // logged and shown in a message box of its own.
    std::vector<RangeReport> outOfRange;
    const int merged = mergeReadValues(m_List->m_Params, m_sys.m_RunDataList, outOfRange);
    for (const RangeReport& r : outOfRange) {
        const std::string text = FormatLangString("IDS_ParaView_73", r.code, r.min, r.max, r.value);
        m_sys.WriteLog(text);
        platform::messageBox(text);
    }
    return merged;
}

int CParaView::MergeTableValues() {
    return mergeTableValues(m_sys.m_CheckedParams, m_sys.m_RunDataList);
}

void CParaView::MergeListValues() {
    if (!m_List)
        return;
    // The pointers refer to elements of m_Params, so that vector must not grow, shrink or be
    // reordered until the loop below is done. Where two records share a code, the later one is
    // used.
    std::map<std::string, const CDBPARAMETER*> byCode;
    for (const CDBPARAMETER& record : m_List->m_Params)
        byCode[record.NUM] = &record;
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        const auto it = byCode.find(m_List->GetItemText(row, kColCode));
        if (it != byCode.end())
            m_List->SetItemText(row, kColSet, formatValue(*it->second, it->second->CurValue));
    }
}

void CParaView::ShowDriveValues(const std::vector<CRunData>& held) {
    if (!m_List || held.empty())
        return;
    std::vector<RangeReport> outOfRange; // a value outside the limits stays reported in the run's lines
    mergeReadValues(m_List->m_Params, held, outOfRange);
    // The ticked and the recipe records are separate lists, so the same results are merged into
    // them as well; otherwise they would keep the values from before the run.
    mergeTableValues(m_sys.m_CheckedParams, held);
    mergeTableValues(m_sys.m_RecipeParams, held);
    // The codes of this run, each held once. Rows outside the set keep their text, and the row
    // loop must follow the merge because it shows the ValueText of the record as it then stands.
    std::set<std::string> codes;
    for (const CRunData& result : held)
        codes.insert(result.m_strNum);
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        const std::string code = m_List->GetItemText(row, kColCode);
        if (codes.count(code))
            if (const CDBPARAMETER* record = recordOf(code))
                m_List->SetItemText(row, kColSet, record->ValueText);
    }
    update();
}

int CParaView::ApplyRecipeParams() {
    return m_List ? applyRecipeParams(m_List->m_Params, m_sys.m_RecipeParams) : 0;
}

void CParaView::SortByAddress(std::vector<CDBPARAMETER>& records) {
    sortByAddress(records);
}

// ---- copy, paste, factory restore ----

void CParaView::OnCopyCurrentValues() {
    const QTreeWidgetItem* item = m_Tree ? m_Tree->currentItem() : nullptr;
    if (!item || ItemData(item).kind != TreeItemKind::Group) {
        box(LoadLangString("IDS_ParaView_304"), LoadLangString("IDS_ParaView_302"), MsgIcon::Warning);
        return;
    }
    // Emptied before the ticks are looked at, so a copy with nothing ticked also drops what an
    // earlier copy held, and the next paste stops at its first check.
    m_List->m_CopyParams.clear();
    m_CopiedCodes.clear();
    int ticked = 0;
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        ++ticked;
        const std::string code = m_List->GetItemText(row, kColCode);
        m_CopiedCodes.push_back(code);
        for (const CDBPARAMETER& record : m_List->m_Params)
            if (record.NUM == code)
                m_List->m_CopyParams.push_back(record);
    }
    if (ticked == 0)
        box(LoadLangString("IDS_ParaView_305"), LoadLangString("IDS_ParaView_306"), MsgIcon::Warning);
    else
        box(LoadLangString("IDS_ParaView_307"), LoadLangString("IDS_ParaView_306"), MsgIcon::Information);
}

void CParaView::OnPasteToSetValues() {
    if (!m_List || m_List->m_CopyParams.empty()) {
        box(LoadLangString("IDS_ParaView_308"), LoadLangString("IDS_ParaView_309"), MsgIcon::Warning);
        return;
    }
    // The second and third characters of a code: "P0312" gives "03". A code shorter than three
    // characters gives an empty string, which keeps substr within range.
    const auto digits = [](const std::string& code) {
        return code.size() >= 3 ? code.substr(1, 2) : std::string();
    };
    const std::string first = m_List->GetItemCount() > 0 ? m_List->GetItemText(0, kColCode) : std::string();
    const std::string copied = m_CopiedCodes.empty() ? std::string() : m_CopiedCodes.front();
    // Compares just the list's first row with the first copied code. With "P0300" in the first
    // row, a copy that began at "P0312" is accepted, as both give "03", while one from "P0500" is
    // refused.
    if (first.empty() || digits(first) != digits(copied)) {
        box(LoadLangString("IDS_ParaView_310"), LoadLangString("IDS_ParaView_311"), MsgIcon::Warning);
        return;
    }
    // Every tick goes, not only this page's: the next write sends exactly the pasted rows.
    m_sys.m_CheckedParams.clear();
    std::vector<int> rows(static_cast<size_t>(m_List->GetItemCount()));
    std::iota(rows.begin(), rows.end(), 0);
    setChecks(rows, false);

    const TreeItemData item = ItemData(m_Tree ? m_Tree->currentItem() : nullptr);
    const std::string target = item.kind == TreeItemKind::Group ? item.groupNo : std::string();
    // pasteValues returns indexes into m_Params, and the records there are added to the ticked
    // ones. The old ticks must be gone by now and the list is refilled afterwards, so that it is
    // built from the new state.
    for (size_t index : pasteValues(m_List->m_Params, m_List->m_CopyParams, target))
        CMyListCtrl::AddCheckedParam(m_List->m_Params[index]);
    FillParamList(target);
    box(LoadLangString("IDS_ParaView_312"), LoadLangString("IDS_ParaView_313"), MsgIcon::Information);
}

int CParaView::WriteRegisterOne(unsigned reg) {
    // One attempt, with no repeat on failure. The lambda's last argument, the word order, stays
    // unnamed because a single register has no words to arrange.
    const LinkResult result =
        m_sys.RetryLinkCall(1, [reg](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int) {
            return modbus.WriteSingleRegister(port, station, reg, 1);
        });
    return result.ok;
}

void CParaView::OnRestoreFactoryDefaults() {
    if (!m_sys.m_bOnline) {
        box(LoadLangString("IDS_ParaView_314"), {});
        return;
    }
    if (platform::messageBox(LoadLangString("IDS_ParaView_315"), LoadLangString("IDS_ParaView_302"),
                             MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // In the loop the write stands to the left of &&, so it runs even when ok is already false;
    // the other way round, the first failure would skip the remaining registers. If the second of
    // three fails, the third is still written and ok stays false.
    bool ok = true;
    // Every axis is told, whatever became of the ones before it.
    for (unsigned reg : factoryRestoreRegisters(m_sys.m_bMultiAxis != 0, m_sys.m_nAxisVariant))
        ok = WriteRegisterOne(reg) == 1 && ok;
    if (ok)
        box(LoadLangString("IDS_ParaView_316"), LoadLangString("IDS_ParaView_302"), MsgIcon::Information);
    else
        box(LoadLangString("IDS_ParaView_317"), {});
}

// ---- compare ----

void CParaView::OnCompare() {
    if (m_sys.RefuseForeignDatabase(this))
        return;
    CDlgParamCompare dlg(m_sys);
    dlg.DoModal();
}
