/*
 * Builds the scope's parameter window and keeps its rows in step with the database in use. The
 * parameter codes for the current axis become records, recorded file values are laid over them,
 * and the list is filled in that order, so row i and m_ListParams[i] belong together. Reading and
 * writing first refresh the rows, then hand list and records to the shared passes. Closing
 * notifies the owner and hides the window, so its state lasts until the next opening.
 */
#include "CNewScopeParDlg.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ParamValueText.h"
#include "ScopeParList.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

using param_list::Box;
using Icon = platform::MsgIcon;

const param_list::ReadBoxes kReadBoxes{{"IDS_MtDlg_36", "IDS_MtDlg_37", Icon::Information},
                                       {"IDS_MtDlg_40", "IDS_MtDlg_41", Icon::None}};
const param_list::WriteBoxes kWriteBoxes{{"IDS_MtDlg_46", "IDS_MtDlg_47", Icon::Information},
                                         {"IDS_MtDlg_48", "IDS_MtDlg_49", Icon::None},
                                         {"IDS_NewScopeParDlg_8", "IDS_MtDlg_49", Icon::Warning}};
const Box kReadDone{"IDS_MtDlg_44", "IDS_MtDlg_45", Icon::Information};
const Box kNoRows{"IDS_MtDlg_42", "IDS_MtDlg_43", Icon::None};
const Box kWriteDone{"IDS_MtDlg_56", "IDS_MtDlg_56", Icon::Information};
const Box kNothingWritten{"IDS_MtDlg_50", "IDS_MtDlg_51", Icon::None};

const std::vector<param_list::Column> kColumns = {
    {"IDS_NewScopeParDlg_1", LVCFMT_CENTER, 70}, {"IDS_NewScopeParDlg_2", LVCFMT_LEFT, 160},
    {"IDS_NewScopeParDlg_3", LVCFMT_CENTER, 60}, {"IDS_NewScopeParDlg_4", LVCFMT_CENTER, 60},
    {"IDS_NewScopeParDlg_5", LVCFMT_CENTER, 70}, {"IDS_NewScopeParDlg_6", LVCFMT_CENTER, 62},
    {"IDS_NewScopeParDlg_7", LVCFMT_CENTER, 65},
};

} // namespace

// The host registers each control under its id, so later lookups such as
// Control<QCheckBox>(kSelectAll) find it. The actions are copied into the connections and may
// outlive the caller's struct.
CMyListCtrl* buildParameterFace(QDialog& dialog, platform::ui::ControlHost& host,
                                const ParameterFaceActions& actions) {
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = host.AddControl(CNewScopeParDlg::kList, new CMyListCtrl);
    list->setMinimumSize(560, 330);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* all = host.AddControl(CNewScopeParDlg::kSelectAll, new QCheckBox(QString::fromUtf8("全选")));
    auto* read = host.AddControl(CNewScopeParDlg::kRead, new QPushButton(QString::fromUtf8("读取参数")));
    auto* write = host.AddControl(CNewScopeParDlg::kWrite, new QPushButton(QString::fromUtf8("写入参数")));
    // A QDialog presses an auto-default button on Enter. With this off, Enter in the window cannot
    // start a read or write on the drive.
    read->setAutoDefault(false);
    write->setAutoDefault(false);
    row->addWidget(all);
    row->addStretch();
    row->addWidget(read);
    row->addWidget(write);
    layout->addLayout(row);
    // clicked comes from the user alone; setting the box from code would not run the action.
    QObject::connect(all, &QCheckBox::clicked, &dialog, actions.selectAll);
    // A value still open in the list's editor is taken first; a refused one stops the command.
    for (const auto& [button, action] : {std::pair{read, actions.read}, std::pair{write, actions.write}})
        QObject::connect(button, &QPushButton::clicked, &dialog, [list, action] {
            if (list->CommitOpenEditor())
                action();
        });
    return list;
}

// Column 0 takes the code through InsertItem and the other six come from cells, shifted by one:
// column 2, the current value, is cells[1]. The current value goes through shownValue, the default
// and the limits through formatValue.
void fillParameterRows(CMyListCtrl& list, const std::vector<CDBPARAMETER>& records) {
    // A value typed into a row is checked against the row's record.
    list.SetParams(records);
    for (const CDBPARAMETER& p : records) {
        const int r = list.InsertItem(list.GetItemCount(), p.NUM);
        const std::string cells[] = {p.Name, shownValue(p, p.CurValue), formatValue(p, p.DefaultValue),
                                     p.Unit, formatValue(p, p.Min),     formatValue(p, p.Max)};
        for (int c = 1; c < 7; ++c)
            list.SetItemText(r, c, cells[c - 1]);
    }
}

// The file parameters are copied, but m_bRecorded is still false, so they do not reach the rows
// until SetFileValues marks them as recorded. The list has no columns or rows before the first
// Create().
CNewScopeParDlg::CNewScopeParDlg(CSysParam& sys, const std::vector<CDBPARAMETER>& fileParams, QWidget* owner)
    : Window(owner), m_WaveParams(fileParams), m_sys(sys), m_owner(owner) {
    setWindowTitle(QString::fromUtf8("参数设置"));
    m_List = buildParameterFace(*this, *this,
                                {[this] { OnSelectAll(); }, [this] { OnReadParameters(); },
                                 [this] { OnWriteParameters(); }});
}

// The records must be collected before SetupParameterList, which draws whatever m_ListParams
// holds. Both run before show(), so the window appears with its rows in place.
void CNewScopeParDlg::Create() {
    OnInitDialog();
    move(420, 0);
    FillParameterList();
    SetupParameterList();
    show();
}

void CNewScopeParDlg::OnInitDialog() {
    TranslateDialog(this, IDD);
}

void CNewScopeParDlg::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    TranslateDialog(this, IDD);
    param_list::setHeadings(*m_List, kColumns);
}

// Result of a fresh lookup, without touching m_ListParams, so SyncRecords can compare it with what
// is listed.
std::vector<CDBPARAMETER> CNewScopeParDlg::listedRecords() const {
    std::vector<const char*> codes;
    const std::vector<std::string> names =
        ScopeParameterCodes(m_sys.m_bMultiAxis.load() != 0, m_sys.m_nCurAxis.load());
    // The pointers refer into names, which therefore has to stay alive and unchanged until collect
    // has run.
    for (const std::string& code : names)
        codes.push_back(code.c_str());
    std::vector<CDBPARAMETER> records = param_list::collect(m_sys, codes);
    // p is a reference, so the recorded value replaces the one in the returned record; codes
    // without a recorded value keep the database's.
    for (CDBPARAMETER& p : records)
        if (const CDBPARAMETER* recorded = recordedFor(p))
            p.CurValue = recorded->CurValue;
    return records;
}

void CNewScopeParDlg::FillParameterList() {
    m_ListParams = listedRecords();
}

// Unchanged records return early, which keeps the user's ticks. Otherwise the new records are
// stored before SetupParameterList, as that draws from m_ListParams.
void CNewScopeParDlg::SyncRecords() {
    if (m_List->GetColumnCount() == 0)
        return; // nothing listed yet: the first opening takes the database in use
    std::vector<CDBPARAMETER> now = listedRecords();
    if (param_list::sameRecords(now, m_ListParams))
        return;
    m_ListParams = std::move(now);
    SetupParameterList();
}

// Matches by code and takes the first hit. The pointer leads into m_WaveParams and is good until
// SetFileValues replaces that vector.
const CDBPARAMETER* CNewScopeParDlg::recordedFor(const CDBPARAMETER& p) const {
    if (!m_bRecorded)
        return nullptr;
    const auto at = std::find_if(m_WaveParams.begin(), m_WaveParams.end(),
                                 [&p](const CDBPARAMETER& w) { return w.NUM == p.NUM; });
    return at != m_WaveParams.end() ? &*at : nullptr;
}

// With the window hidden, storing the values is enough: the next Create() lays them over the
// records. With it open, only the value cells with a recorded value are rewritten, so ticks and
// the other cells stay.
void CNewScopeParDlg::SetFileValues(const std::vector<CDBPARAMETER>& values, bool recorded) {
    m_WaveParams = values;
    m_bRecorded = recorded;
    if (!HasWindow())
        return;
    for (std::size_t i = 0; i < m_ListParams.size(); ++i)
        if (const CDBPARAMETER* value = recordedFor(m_ListParams[i])) {
            // Record and cell change together; SyncRecords would otherwise find a difference at
            // the next command and build the list again.
            m_ListParams[i].CurValue = value->CurValue;
            m_List->SetItemText(static_cast<int>(i), param_list::kValueColumn,
                                shownValue(m_ListParams[i], value->CurValue));
        }
}

// Redrawing is off while columns and rows are built, so the half-filled list is not painted. The
// edit column is the value column, the one cell of a row the user may change.
void CNewScopeParDlg::SetupParameterList() {
    CMyListCtrl& list = *m_List;
    list.SetRedraw(false);
    param_list::setColumns(list, kColumns);
    fillParameterRows(list, m_ListParams);
    list.m_nEditCol = param_list::kValueColumn;
    list.SetRedraw(true);
}

// Refreshing first makes the pass run over the records of the database now in use. A pass that
// ends in another way than Done gets no closing message here; a finished one over an empty list
// reports kNoRows.
void CNewScopeParDlg::OnReadParameters() {
    SyncRecords();
    if (param_list::readPass(m_sys, *m_List, m_ListParams, kReadBoxes, this) != param_list::PassEnd::Done)
        return;
    param_list::show(m_List->GetItemCount() > 0 ? kReadDone : kNoRows, this);
}

// Same order as reading. A finished pass can still have written nothing, so the closing message
// depends on the count of written rows.
void CNewScopeParDlg::OnWriteParameters() {
    SyncRecords();
    const param_list::WriteResult r =
        param_list::writePass(m_sys, *m_List, m_ListParams, kWriteBoxes, this, false, true);
    if (r.end != param_list::PassEnd::Done)
        return;
    param_list::show(r.written > 0 ? kWriteDone : kNothingWritten, this);
}

void CNewScopeParDlg::OnSelectAll() {
    const bool on = Control<QCheckBox>(kSelectAll)->isChecked();
    for (int r = 0; r < m_List->GetItemCount(); ++r)
        m_List->SetCheck(r, on);
}

// Reached from reject(), closeEvent and the page. The visibility check keeps a second call from
// notifying the owner again. An owner that is not a WindowBase gets no message, yet the window
// still hides.
void CNewScopeParDlg::OnCancel() {
    if (!isVisible())
        return;
    if (auto* owner = dynamic_cast<platform::ui::WindowBase*>(m_owner))
        owner->SendMessage(WM_SCOPEPARDLG_CLOSED);
    hide();
}

// Ignoring the event stops Qt from closing the window itself; OnCancel hides it and tells the
// owner, as Esc does.
void CNewScopeParDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}
