/*
 * Lists a fixed set of drive parameters and moves values between the list and the drive through
 * the shared param_list passes. Two record sets run side by side: m_ShownParams backs the rows by
 * index, while m_OwnerParams is the copy meant for the page. Reading and writing both bring the
 * rows up to date first, run the pass, then copy the reported rows into the owner's set by code.
 */
#include "CScopeParDlg.h"

#include "CMyListCtrl.h"
#include "CNewScopeParDlg.h"
#include "CSysParam.h"
#include "ParamListIO.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>

namespace {

using param_list::Box;

// The parameters the dialog lists, in list order.
const std::vector<const char*> kCodes = {"F0102", "F0103", "F0104", "F0200",
                                         "F0201", "F0202", "F0203", "F0204"};

const std::vector<param_list::Column> kColumns = {
    {"IDS_ScopeParDlg_17", LVCFMT_CENTER, 70}, {"IDS_ScopeParDlg_18", LVCFMT_LEFT, 160},
    {"IDS_ScopeParDlg_19", LVCFMT_CENTER, 60}, {"IDS_ScopeParDlg_20", LVCFMT_CENTER, 60},
    {"IDS_ScopeParDlg_21", LVCFMT_CENTER, 70}, {"IDS_ScopeParDlg_22", LVCFMT_CENTER, 62},
    {"IDS_ScopeParDlg_23", LVCFMT_CENTER, 65},
};

const param_list::ReadBoxes kReadBoxes{{"IDS_ScopeParDlg_1", "IDS_ScopeParDlg_2"},
                                       {"IDS_ScopeParDlg_3", "IDS_ScopeParDlg_4"}};
const Box kNothingRead{"IDS_ScopeParDlg_5", "IDS_ScopeParDlg_6"};
const Box kRead{"IDS_ScopeParDlg_7", "IDS_ScopeParDlg_8"};
// A ticked value that is no option and no number of its record is refused by the scope's text.
const param_list::WriteBoxes kWriteBoxes{{"IDS_ScopeParDlg_9", "IDS_ScopeParDlg_10"},
                                         {"IDS_ScopeParDlg_11", "IDS_ScopeParDlg_12"},
                                         {"IDS_NewScopeParDlg_8", "IDS_ScopeParDlg_12"}};
const Box kNothingWritten{"IDS_ScopeParDlg_13", "IDS_ScopeParDlg_14"};
const Box kWritten{"IDS_ScopeParDlg_15", "IDS_ScopeParDlg_16"};
const Box kListOffline{"IDS_ScopeParDlg_24", "IDS_ScopeParDlg_25"};
const Box kListFailed{"IDS_ScopeParDlg_26", "IDS_ScopeParDlg_27"};

} // namespace

CScopeParDlg::CScopeParDlg(CSysParam& sys, const std::vector<CDBPARAMETER>& ownerParams, QWidget* owner)
    : Window(owner), m_OwnerParams(ownerParams), m_sys(sys), m_owner(owner) {
    setWindowTitle(QString::fromUtf8("参数设置"));
    m_List = buildParameterFace(
        *this, *this, {[this] { OnSelectAll(); }, [this] { OnReadParams(); }, [this] { OnWriteParams(); }});
}

void CScopeParDlg::Create() {
    if (HasWindow())
        return;
    // The records are collected before FillList makes rows of them. Reopening after a close
    // repeats both, as HasWindow is false while the dialog is hidden.
    BuildCodeList();
    FillList();
    TranslateDialog(this, IDD);
    move(420, 0);
    show();
}

void CScopeParDlg::BuildCodeList() {
    // A code the parameter table lacks has no row.
    m_ShownParams = param_list::collect(m_sys, kCodes);
}

void CScopeParDlg::FillList() {
    CMyListCtrl& list = *m_List;
    // Redraw stays off while columns and rows are replaced, so half-built states are not painted.
    list.SetRedraw(false);
    param_list::setColumns(list, kColumns);
    fillParameterRows(list, m_ShownParams);
    list.m_nEditCol = param_list::kValueColumn;
    list.SetRedraw(true);
}

void CScopeParDlg::SyncRecords() {
    // Nothing listed yet: the first opening takes the database in use.
    if (m_List->GetColumnCount() > 0 && param_list::recollect(m_sys, kCodes, m_ShownParams))
        FillList();
}

// Matches by NUM because a row number indexes m_ShownParams only. Row 2 puts the third shown
// record's CurValue into the owner records with the same NUM; with no match nothing is stored.
void CScopeParDlg::storeInOwner(const std::vector<int>& rows) {
    for (int row : rows) {
        const CDBPARAMETER& shown = m_ShownParams[static_cast<std::size_t>(row)];
        for (CDBPARAMETER& owner : m_OwnerParams)
            if (owner.NUM == shown.NUM)
                owner.CurValue = shown.CurValue;
    }
}

void CScopeParDlg::OnReadParams() {
    SyncRecords();
    const param_list::ReadResult r =
        param_list::readPass(m_sys, *m_List, m_ShownParams, kReadBoxes, this, {false, true});
    // Comes before the check of r.end, so rows reported by a pass that stopped early still reach
    // the owner's records.
    storeInOwner(r.rows);
    if (r.end != param_list::PassEnd::Done)
        return;
    param_list::show(r.rows.empty() ? kNothingRead : kRead, this);
}

void CScopeParDlg::OnWriteParams() {
    SyncRecords();
    const param_list::WriteResult r =
        param_list::writePass(m_sys, *m_List, m_ShownParams, kWriteBoxes, this, false, true);
    storeInOwner(r.rows);
    if (r.end != param_list::PassEnd::Done)
        return;
    param_list::show(r.written > 0 ? kWritten : kNothingWritten, this);
}

// Works on the owner's records alone and leaves the rows as they are. A failure at the third
// record leaves the first two with new values and the rest with their old ones.
bool CScopeParDlg::ReadParamList() {
    if (!m_sys.m_bOnline) {
        param_list::show(kListOffline, this);
        return false;
    }
    for (CDBPARAMETER& p : m_OwnerParams) {
        unsigned long value = 0;
        if (!param_list::readRecord(m_sys, p, value)) {
            param_list::show(kListFailed, this);
            return false;
        }
        // Going through 32 bits gives the same signed value whatever the width of unsigned long:
        // 0xFFFFFFFF becomes -1.
        p.CurValue = static_cast<int>(static_cast<std::uint32_t>(value));
    }
    return true;
}

void CScopeParDlg::OnSelectAll() {
    const bool on = Control<QCheckBox>(CNewScopeParDlg::kSelectAll)->isChecked();
    for (int r = 0; r < m_List->GetItemCount(); ++r)
        m_List->SetCheck(r, on);
}

// Serves reject and closeEvent alike. The visibility test makes a call on a hidden dialog do
// nothing, so the owner is told once per closing. An owner that is no WindowBase gets no message,
// but the dialog still hides.
void CScopeParDlg::OnCancel() {
    if (!isVisible())
        return;
    if (auto* owner = dynamic_cast<platform::ui::WindowBase*>(m_owner))
        owner->SendMessage(WM_WAVE_PARAM_DLG_CLOSED);
    hide();
}

void CScopeParDlg::closeEvent(QCloseEvent* event) {
    // Refusing the event leaves the closing to OnCancel, which hides the window and keeps the
    // object for the next opening.
    event->ignore();
    OnCancel();
}
