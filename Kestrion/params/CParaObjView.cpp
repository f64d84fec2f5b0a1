/*
 * Shows the object dictionary as a group tree beside an editable list and carries out the page's
 * commands. A choice in the tree becomes a list of positions in the list's own record table, which
 * fillRows draws before the ticks are put back from m_CheckedObjects, so ticks outlive a change of
 * group. Rows are traced back to records by their index and sub-index texts, not by row number.
 * Group edits go to the database first, and the tables in memory are reloaded under m_Lock when
 * that succeeded.
 */
#include "CParaObjView.h"

#include "CDlgParamCompare.h"
#include "CDlgParamCustom.h"
#include "CDlgParamDownload.h"
#include "CDlgParamDownloadObj.h"
#include "CDlgParamNewFunction.h"
#include "CDlgParamUploadList.h"
#include "CDlgParamUserLogin.h"
#include "CMainFrame.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CSplitterControl.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LabelEditDelegate.h"
#include "LangText.h"
#include "MainFrameCommands.h"
#include "ParaButton.h"
#include "ParaPageWidgets.h"
#include "ParaPopupMenu.h"
#include "ParamDbEdit.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include "platform/UserInterface.h"

#include <QCursor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kRootFontPixels = 17;
constexpr int kRoleGroup = Qt::UserRole; // a group item's number; empty for the root

constexpr PageColumn kColumns[] = {
    {"IDS_ParaView_1", 50},  {"IDS_ParaView_2", 70},  {"IDS_ParaView_subAddress", 50},
    {"IDS_ParaView_3", 220}, {"IDS_ParaView_4", 150}, {"IDS_ParaView_5", 100},
    {"IDS_ParaView_6", 100}, {"IDS_ParaView_7", 100}, {"IDS_ParaView_8", 120}};
// The sub-index is read from kColIndex + 1 throughout, so these two columns must stay next to each
// other in kColumns.
constexpr int kColIndex = 1;
constexpr int kColValue = 4;
constexpr int kColDefault = 5;

// Ties a command id and a text key to the view's field for that button, so createControls can make
// the buttons in one loop.
struct ButtonDef {
    int id;
    const char* text;
    CStateButton* CParaObjView::*member;
};
constexpr ButtonDef kButtons[] = {
    {objcmd::kReadButton, "IDS_ParaView_9", &CParaObjView::m_btnRead},
    {objcmd::kWriteButton, "IDS_ParaView_10", &CParaObjView::m_btnWrite},
    {objcmd::kStoreButton, "IDS_ParaView_89", &CParaObjView::m_btnStore},
    {objcmd::kRestoreButton, "IDS_ParaView_90", &CParaObjView::m_btnRestore},
    {objcmd::kOpenRecipeButton, "IDS_ParaView_92", &CParaObjView::m_btnOpenRecipe},
    {objcmd::kSaveRecipeButton, "IDS_ParaView_95", &CParaObjView::m_btnSaveRecipe}};

// Texts and caption of the object memory commands.
constexpr const char* kMemoryCaption = "OBJ";
constexpr const char* kStoreDone = "IDS_ParaObjView_1";
constexpr const char* kRestoreDone = "IDS_ParaObjView_2";
constexpr const char* kMemoryFailed = "IDS_ParaObjView_3";

constexpr platform::ui::COLORREF kHighlightText = platform::ui::makeColorRef(255, 255, 0);
constexpr platform::ui::COLORREF kHighlightBack = platform::ui::makeColorRef(100, 100, 100);

void box(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::None) {
    platform::messageBox(text, caption, MsgButtons::Ok, icon);
}

// Opens the login dialog when nobody is logged in, then reads the flag again instead of the
// dialog's result. A dialog closed without a successful login therefore gives false, and the
// calling command stops.
bool adminLoggedIn(CSysParam& sys) {
    if (!sys.m_bAdminLogin) {
        CDlgParamUserLogin login(sys);
        login.DoModal();
    }
    return sys.m_bAdminLogin != 0;
}

// Paints a row whose value differs from its default in yellow on grey.
class ObjCellDelegate final : public QStyledItemDelegate {
public:
    explicit ObjCellDelegate(CParaObjView* view) : QStyledItemDelegate(view), m_view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Asked again whenever a cell's style is set up, so the colour follows the current texts
        // and no highlight state has to be kept or reset. The test is by row, which colours the
        // whole row and not just the value cell.
        if (m_view->RowHighlighted(index.row())) {
            option->backgroundBrush = platform::ui::toQColor(kHighlightBack);
            option->palette.setColor(QPalette::Text, platform::ui::toQColor(kHighlightText));
        }
    }

private:
    CParaObjView* m_view;
};

} // namespace

CParaObjView::CParaObjView() : m_sys(theApp().m_SysParam) {}

CParaObjView::~CParaObjView() {
    // Closing the page ends the administrator login.
    m_sys.m_bAdminLogin = 0;
}

// ---- start and layout ----

void CParaObjView::OnInitialUpdate() {
    // FillGroupTree does nothing without a tree, and the header line after it uses m_List
    // unchecked, so the controls must exist by the time this call returns.
    LayoutControls();
    FillGroupTree();
    m_List->horizontalHeader()->setAttribute(Qt::WA_Hover);
    readStyleFile();
    TranslateView(this, kTemplateId);
}

void CParaObjView::readStyleFile() {
    applyStyle(readStyleLetter());
}

void CParaObjView::createControls() {
    createSplitterAndTree();
    createList(kColumns);
    m_List->setItemDelegate(new ObjCellDelegate(this));
    // def.member is a pointer to member: the assignment puts the new button into the field its
    // table entry names.
    for (const ButtonDef& def : kButtons)
        this->*def.member = addButton(def.id, def.text);
}

ParaLayout CParaObjView::pageLayout(const QRect& client, float widthRatio) {
    return objLayoutControls(client, widthRatio);
}

// Judges the texts now in the value and default cells along with the record, so a typed value
// counts before the row is drawn anew. A row that matches no record is not highlighted.
bool CParaObjView::RowHighlighted(int row) const {
    const CDBPARAMETER* record = recordOfRow(row);
    return record && objValueChanged(*record, m_List->GetItemText(row, kColValue),
                                     m_List->GetItemText(row, kColDefault));
}

// ---- tree and rows ----

std::string CParaObjView::ItemGroup(const QTreeWidgetItem* item) {
    // The root carries no group number and a null item has none to give, so both yield an empty
    // string. Callers use that to refuse group commands on them.
    return item ? item->data(0, kRoleGroup).toString().toStdString() : std::string();
}

void CParaObjView::RelabelTree() {
    if (m_hRootItem)
        m_hRootItem->setText(0, QString::fromStdString(objRootLabel()));
}

int CParaObjView::FillGroupTree() {
    if (!m_Tree)
        return 0;
    {
        // Clearing and refilling can move the tree's current item; the blocker keeps that from
        // being signalled while the tree is half built. The inner scope lifts it before the first
        // group is shown.
        const QSignalBlocker quiet(m_Tree);
        m_Tree->clear();
        const std::vector<std::string> labels = objTreeLabels(m_sys.m_ObjGroupList);
        m_hRootItem = new QTreeWidgetItem(m_Tree);
        m_hRootItem->setText(0, QString::fromStdString(labels.front()));
        QFont rootFont(kCjkFontFamily);
        rootFont.setPixelSize(kRootFontPixels);
        rootFont.setWeight(QFont::Black);
        m_hRootItem->setFont(0, rootFont);
        for (size_t i = 0; i < m_sys.m_ObjGroupList.size(); ++i) {
            auto* item = new QTreeWidgetItem(m_hRootItem);
            // The root's text is labels[0], so group i takes labels[i + 1]: the first group, i =
            // 0, reads labels[1]. The number is stored apart from the text, which keeps it intact
            // when the label is edited.
            item->setText(0, QString::fromStdString(labels[i + 1]));
            item->setData(0, kRoleGroup, QString::fromStdString(m_sys.m_ObjGroupList[i].GroupNO));
        }
        m_hRootItem->setExpanded(true);
    }
    // An empty group table leaves the list empty.
    if (m_sys.m_ObjGroupList.empty())
        m_List->DeleteAllItems();
    else
        ShowGroup(m_sys.m_ObjGroupList.front().GroupNO);
    return 1;
}

void CParaObjView::fillRows(const std::vector<size_t>& rows, size_t customRows) {
    // A value still open in the editor is taken while its row is there; the end the editor has
    // posted would otherwise land in a row of the new view.
    m_List->CommitOpenEditor();
    m_List->SetRedraw(false);
    m_List->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The flag marks the leading custom rows: with customRows = 2, rows 0 and 1 get true and
        // rows from 2 on get false.
        const RowTexts texts = objRowTexts(m_List->m_Params[rows[i]], i < customRows);
        // Column 0 is inserted empty and the loop starts at 1, so texts[0] is not shown.
        const int row = m_List->InsertItem(int(i), "");
        for (int col = 1; col < int(texts.size()); ++col)
            m_List->SetItemText(row, col, texts[size_t(col)]);
    }
    m_List->SetRedraw(true);
    // Deleting the items dropped their ticks, so they are rebuilt from the ticked objects once the
    // new rows have their index texts.
    RestoreChecks();
}

int CParaObjView::ShowGroup(const std::string& groupNo) {
    if (!m_List)
        return 0;
    // The custom codes come first when the group's text names the custom group.
    const QString marker = QString::fromStdString(LoadLangString("IDS_ParaView_15"));
    const QString group = QString::fromStdString(groupNo);
    // One shared character is enough to make the group custom: with a marker "AB", the group "xB"
    // matches through its B. OnCustomGroupClosed relies on this by passing a label text instead of
    // a group number. Without custom codes the group is shown as an ordinary one.
    const bool custom = !m_sys.m_CustomCodes.empty() &&
                        std::any_of(marker.begin(), marker.end(), [&](QChar c) { return group.contains(c); });
    std::vector<std::string> codes;
    if (custom)
        codes = m_sys.m_CustomCodes;
    // These are positions in m_Params, not copies. fillRows may still commit an open editor
    // afterwards, but that overwrites a record in place and leaves the positions valid; replacing
    // the table with SetParams would not.
    const std::vector<size_t> rows = objRowsOfGroup(m_List->m_Params, groupNo, codes);
    size_t customRows = 0;
    // A row from another group can only be here as a custom code. For the shown group B, rows of
    // groups A, C, B, B give customRows = 2. fillRows then marks the first two, which holds as
    // long as the custom codes come first. A custom code that belongs to the shown group itself is
    // not counted.
    for (size_t i : rows)
        if (custom && m_List->m_Params[i].GroupNO != groupNo)
            ++customRows;
    fillRows(rows, customRows);
    return 1;
}

int CParaObjView::ShowAll() {
    if (!m_List)
        return 0;
    // The rows are deleted on the next line, before fillRows makes its own commit, so an open
    // value has to be taken here. When the table is empty the list stays blank and the result is
    // 0.
    m_List->CommitOpenEditor();
    m_List->DeleteAllItems();
    if (m_List->m_Params.empty())
        return 0;
    std::vector<size_t> rows(m_List->m_Params.size());
    // Every record in table order: three records give the rows 0, 1, 2, none of them marked as
    // custom.
    std::iota(rows.begin(), rows.end(), size_t(0));
    fillRows(rows, 0);
    return 1;
}

// Finds the record by the two texts shown in the row, since the rows of a group are not numbered
// like the table. The pointer leads into m_List->m_Params and must not be kept across SetParams;
// it is null when nothing matches.
const CDBPARAMETER* CParaObjView::recordOfRow(int row) const {
    const int at = findObjectRow(m_List->m_Params, m_List->GetItemText(row, kColIndex),
                                 m_List->GetItemText(row, kColIndex + 1));
    return at < 0 ? nullptr : &m_List->m_Params[size_t(at)];
}

// Ticks the shown rows whose index and sub-index are among the ticked objects. The matches are
// collected first and handed to setChecks together. Objects ticked on other groups' pages stay in
// m_CheckedObjects untouched.
int CParaObjView::RestoreChecks() {
    if (!m_List || m_List->GetItemCount() == 0)
        return 0;
    std::vector<int> rows;
    for (int row = 0; row < m_List->GetItemCount(); ++row)
        if (findObjectRow(m_sys.m_CheckedObjects, m_List->GetItemText(row, kColIndex),
                          m_List->GetItemText(row, kColIndex + 1)) >= 0)
            rows.push_back(row);
    setChecks(rows, true);
    return 1;
}

void CParaObjView::OnTreeSelChanged() {
    const QTreeWidgetItem* item = m_Tree->currentItem();
    if (!item)
        return;
    if (item == m_hRootItem)
        ShowAll();
    else
        ShowGroup(ItemGroup(item));
}

// Keeps m_CheckedObjects in step with a row's tick. The entry is made from the list's own record,
// which already holds an accepted edit. A row without a record changes nothing.
void CParaObjView::OnListClick(int row, bool checked) {
    if (const CDBPARAMETER* record = recordOfRow(row)) {
        if (checked)
            CMyListCtrlObj::InsertObjectEntry(*record);
        else
            CMyListCtrlObj::RemoveObjectEntry(*record);
    }
}

void CParaObjView::OnCheckAllOnPage() {
    tickPage(true);
}

void CParaObjView::OnUncheckAllOnPage() {
    tickPage(false);
}

void CParaObjView::tickPage(bool checked) {
    // The callback takes a row through OnListClick, so ticking a whole page updates the ticked
    // objects by the same path as a single click.
    tickEveryRow(checked, m_sys.m_CheckedObjects, [this, checked](int row) { OnListClick(row, checked); });
}

LRESULT CParaObjView::OnCustomGroupClosed() {
    if (!m_hRootItem)
        return 0;
    const QString custom = QString::fromStdString(LoadLangString("IDS_ParaView_84"));
    for (int i = 0; i < m_hRootItem->childCount(); ++i) {
        QTreeWidgetItem* item = m_hRootItem->child(i);
        if (item->text(0) == custom) {
            // The label is passed where a group number is expected, so that ShowGroup can
            // recognise the custom group by its characters.
            ShowGroup(custom.toStdString());
            m_Tree->setFocus();
            // Selecting the item must not signal a change: OnTreeSelChanged would call ShowGroup
            // again, this time with the item's stored group number, and replace the rows just
            // shown.
            const QSignalBlocker quiet(m_Tree);
            m_Tree->setCurrentItem(item);
            break;
        }
    }
    return 0;
}

// ---- transfers ----

void CParaObjView::OnReadChecked() {
    if (!m_List || m_List->GetItemCount() == 0) {
        box(LoadLangString("IDS_ParaView_51"), LoadLangString("IDS_ParaView_52"));
        return;
    }
    CDlgParamDownload dlg(m_sys);
    dlg.m_Params.clear();
    dlg.m_pObjPage = this;
    for (int row = 0; row < m_List->GetItemCount(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        // The program's record of the row, found by index and sub-index.
        const int at = findObjectRow(m_sys.m_ObjParamList, m_List->GetItemText(row, kColIndex),
                                     m_List->GetItemText(row, kColIndex + 1));
        // A ticked row that has no record in the program's table is left out of the read.
        if (at >= 0)
            dlg.m_Params.push_back(m_sys.m_ObjParamList[size_t(at)]);
    }
    dlg.DoModal();
}

void CParaObjView::OnWriteChecked() {
    // While the drive's parameter writes are locked, two things must hold before going on: the
    // drive user is logged in, and the unlock request returns 1. Each failure has its own message
    // and ends the command before a dialog opens.
    if (m_sys.IsParamWriteLocked() == 1) {
        if (!m_sys.m_bDriveUserLogin) {
            box(LoadLangString("IDS_ParaView_87"), LoadLangString("IDS_ParaView_38"));
            return;
        }
        if (m_sys.UnlockParamWrite() != 1) {
            box(LoadLangString("IDS_ParaView_88"), LoadLangString("IDS_ParaView_38"));
            return;
        }
    }
    if (!m_List || m_List->GetItemCount() == 0) {
        box(LoadLangString("IDS_ParaView_37"), LoadLangString("IDS_ParaView_38"));
        return;
    }
    // Both dialogs get the same records in row order, taken from the list's table with its
    // accepted edits. The first shows what is about to be written, and the second opens only when
    // the first was accepted.
    CDlgParamUploadList list;
    CDlgParamDownloadObj write(m_sys);
    for (int row = 0; row < m_List->GetItemCount(); ++row)
        if (m_List->GetCheck(row))
            if (const CDBPARAMETER* record = recordOfRow(row)) {
                list.m_Params.push_back(*record);
                write.m_Params.push_back(*record);
            }
    if (m_sys.IsParamWriteLocked() == 1 && !m_sys.m_bDriveUserLogin) {
        box(LoadLangString("IDS_ParaView_87"), LoadLangString("IDS_ParaView_38"));
        return;
    }
    if (list.DoModal() == QDialog::Accepted)
        write.DoModal();
}

// Store and restore differ only in the word written and the text shown on success; a failure of
// either gives the same warning.
void CParaObjView::writeMemory(std::uint32_t word, const char* success) {
    if (writeObjectMemory(m_sys, word))
        box(LoadLangString(success), kMemoryCaption, MsgIcon::Information);
    else
        box(LoadLangString(kMemoryFailed), kMemoryCaption, MsgIcon::Warning);
}

void CParaObjView::OnStoreParameters() {
    writeMemory(kStoreWord, kStoreDone);
}

void CParaObjView::OnRestoreParameters() {
    writeMemory(kRestoreWord, kRestoreDone);
}

int CParaObjView::ApplyReadValues() {
    if (!m_List)
        return 0;
    std::vector<ObjRangeReport> outOfRange;
    // The whole pass over the records ends before the first report is shown, so no message box
    // interrupts it. A report is logged before its box waits for the user.
    const int result = applyReadValues(m_List->m_Params, m_sys.m_RunDataList, outOfRange);
    for (const ObjRangeReport& report : outOfRange) {
        const std::string text =
            FormatLangString("IDS_ParaView_73", report.index, report.min, report.max, report.value);
        m_sys.WriteLog(text);
        platform::messageBox(text);
    }
    return result;
}

// The ticked objects are records of their own, apart from the list's table, so values read from
// the drive have to be applied to them as well.
int CParaObjView::ApplyReadValuesToTicked() {
    return applyReadValuesToTicked(m_sys.m_CheckedObjects, m_sys.m_RunDataList);
}

// Copies CurValue from the list's records into the value cells of ticked rows; other rows keep
// their text. It reads nothing from the drive, so new values must already be in the records, as
// after ApplyReadValues.
void CParaObjView::ShowTickedValues() {
    if (!m_List)
        return;
    for (int row = 0; row < m_List->GetItemCount(); ++row)
        if (m_List->GetCheck(row))
            if (const CDBPARAMETER* record = recordOfRow(row))
                m_List->SetItemText(row, kColValue, formatValue(*record, record->CurValue));
}

void CParaObjView::SortByIndex(std::vector<CDBPARAMETER>& records) {
    sortByIndex(records);
}

// Works on the list's records and not on its cells, so the rows have to be filled again before the
// values appear. Without a list the result is 0.
int CParaObjView::ApplyRecipeValues() {
    return m_List ? applyRecipeValues(m_List->m_Params, m_sys.m_RecipeObjects) : 0;
}

// ---- administrator commands ----

void CParaObjView::OnEditFunctionCodes() {
    if (!adminLoggedIn(m_sys))
        return;
    const MsgAnswer answer = platform::messageBox(FormatLangString("IDS_ParaView_55", m_sys.m_strDbFile),
                                                  LoadLangString("IDS_ParaView_56"), MsgButtons::YesNo);
    CMainFrame* frame = MainFrame();
    // Either answer leads to the editor; Yes first sends the main frame its new-database command.
    if (answer == MsgAnswer::Yes && frame)
        frame->SendMessage(platform::ui::WM_COMMAND, WPARAM(kCmdNewDatabase));
    // The editor works on the function-code page, when it is open.
    CParaView* page = frame && frame->m_pParaFrame ? frame->m_pParaFrame->View() : nullptr;
    // page is null when there is no main frame or the function-code page is closed, and the dialog
    // is opened all the same.
    CDlgParamNewFunction dialog(m_sys, page, this);
    dialog.DoModal();
}

void CParaObjView::OnCustomGroups() {
    CDlgParamCustom dialog(m_sys, this, this);
    dialog.DoModal();
}

void CParaObjView::OnDeleteGroup() {
    if (!adminLoggedIn(m_sys))
        return;
    const QTreeWidgetItem* item = m_Tree->currentItem();
    // The number is copied out of the item because FillGroupTree clears the tree later on, which
    // destroys the item. It is empty for the root, so the root cannot be deleted.
    const std::string group = ItemGroup(item);
    if (!item || group.empty())
        return;
    const std::string caption = FormatLangString("IDS_ParaView_76", group);
    if (platform::messageBox(FormatLangString("IDS_ParaView_77", m_sys.m_strDbFile, group), caption,
                             MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // A failed deletion returns before anything is reloaded, leaving tables, tree and rows as they
    // were.
    if (!deleteObjGroupFromDatabase(m_sys, group))
        return;
    {
        // The lock covers the reload, the list's new copy and the refill. SetParams must come
        // before FillGroupTree, which shows the first group from the list's table and would
        // otherwise draw the old records. The scope ends before the closing message, so the lock
        // is not held while the box waits.
        std::lock_guard lock(m_sys.m_Lock);
        reloadTables(m_sys, kReloadParams | kReloadObjGroups);
        m_List->SetParams(m_sys.m_ObjParamList);
        FillGroupTree();
    }
    platform::messageBox(LoadLangString("IDS_ParaView_78"), caption);
}

void CParaObjView::OnRenameGroup() {
    if (!adminLoggedIn(m_sys))
        return;
    QTreeWidgetItem* item = m_Tree->currentItem();
    if (!item || ItemGroup(item).empty())
        return;
    m_strOldLabel = item->text(0).toStdString();
    // QString counts UTF-16 units, not the bytes of the UTF-8 string, which take several for one
    // Chinese character. The bounds below need the former.
    const int length = int(QString::fromStdString(m_strOldLabel).size());
    // The first bound skips the group number, and min keeps it inside a short label. If the number
    // took 4 characters, a label of 10 would give {4, 10} and one of 3 would give {3, 3}.
    LabelEditDelegate::editLabel(m_Tree, item, {std::min(int(kObjGroupChars), length), length},
                                 [this](const std::string& text) { return OnTreeEndLabelEdit(text); });
}

// Returns 1 to accept the new label and 0 to refuse it. The number in front must stay unchanged
// and a name must follow it. If the number took 4 characters, "6000Motor" could become
// "6000Drive", with "Drive" going to the database, while "6001Motor" and a bare "6000" would be
// refused with a message. An unchanged label gives 0 without a message or a database statement.
int CParaObjView::OnTreeEndLabelEdit(const std::string& newText) {
    const QString oldLabel = QString::fromStdString(m_strOldLabel);
    const QString label = QString::fromStdString(newText);
    const std::string group = oldLabel.left(kObjGroupChars).toStdString();
    if (label.left(kObjGroupChars).toStdString() != group) {
        platform::messageBox(LoadLangString("IDS_ParaView_81") + group);
        return 0;
    }
    if (label.size() <= kObjGroupChars) {
        platform::messageBox(LoadLangString("IDS_ParaView_82"));
        return 0;
    }
    if (label == oldLabel)
        return 0;
    const std::string name = label.mid(kObjGroupChars).toStdString();
    // A label whose statement failed would show a name the database does not hold.
    if (!renameObjGroupInDatabase(m_sys, group, name))
        return 0;
    {
        std::lock_guard lock(m_sys.m_Lock);
        // The parameters do not carry the group's name here, so the group table alone is reloaded.
        // The tree is not refilled: the item keeps its stored number and just its text changes.
        reloadTables(m_sys, kReloadObjGroups);
    }
    platform::messageBox(name, group + LoadLangString("IDS_ParaView_83"));
    return 1;
}

void CParaObjView::OnDeleteFunctionCode() {
    // The command belongs to the function-code page and is handed to its view; when that page is
    // closed nothing happens.
    if (CMainFrame* frame = MainFrame(); frame && frame->m_pParaFrame)
        frame->m_pParaFrame->View()->OnDeleteFunctionCode();
}

void CParaObjView::OnModifyFunctionCode() {
    if (CMainFrame* frame = MainFrame(); frame && frame->m_pParaFrame)
        frame->m_pParaFrame->View()->OnModifyFunctionCode();
}

void CParaObjView::OnCompare() {
    CDlgParamCompare dialog(m_sys);
    dialog.DoModal();
}

void CParaObjView::OnClearRecipe() {
    m_sys.m_RecipeObjects.clear();
    // The list goes to all objects whichever group was shown, while the tree's selection stays
    // where it was.
    ShowAll();
}

// ---- commands and menus ----

bool CParaObjView::OnUpdateReadWrite(int id) const {
    // The link state and the id decide alone, which is why the frame refreshes its toolbar just
    // when m_bOnline changes.
    return objCommandEnabled(id, m_sys.m_bOnline != 0);
}

// Ids for the same action share a handler, so a button and its menu entry cannot drift apart. The
// map is static and built on the first call; it holds member pointers and no view, so it serves
// any instance.
bool CParaObjView::OnCommand(int id) {
    using Handler = void (CParaObjView::*)();
    using namespace objcmd;
    // The command table of the page: menu, toolbar, accelerator and button ids.
    static const std::map<int, Handler> handlers = {
        {kCheckAll, &CParaObjView::OnCheckAllOnPage},
        {kUncheckAll, &CParaObjView::OnUncheckAllOnPage},
        {kReadChecked, &CParaObjView::OnReadChecked},
        {kReadButton, &CParaObjView::OnReadChecked},
        {kWriteChecked, &CParaObjView::OnWriteChecked},
        {kWriteButton, &CParaObjView::OnWriteChecked},
        {kStoreButton, &CParaObjView::OnStoreParameters},
        {kRestoreButton, &CParaObjView::OnRestoreParameters},
        {kOpenRecipe, &CParaObjView::OnOpenRecipe},
        {kOpenRecipeButton, &CParaObjView::OnOpenRecipe},
        {kSaveRecipe, &CParaObjView::OnSaveRecipe},
        {kSaveRecipeButton, &CParaObjView::OnSaveRecipe},
        {kCustomGroups, &CParaObjView::OnCustomGroups},
        {kEditFunctionCodes, &CParaObjView::OnEditFunctionCodes},
        {kDeleteGroup, &CParaObjView::OnDeleteGroup},
        {kRenameGroup, &CParaObjView::OnRenameGroup},
        {kCompare, &CParaObjView::OnCompare},
        {kClearRecipe, &CParaObjView::OnClearRecipe},
        {kDeleteCode, &CParaObjView::OnDeleteFunctionCode},
        {kModifyCode, &CParaObjView::OnModifyFunctionCode},
        {kNothing, &CParaObjView::OnNothing},
    };
    return runCommand(handlers, id);
}

QMenu* CParaObjView::BuildListMenu() {
    // The entries depend on the link state at this moment, so a menu kept from an earlier call
    // could show outdated enables.
    return buildPopupMenu(this, objListMenuEntries(m_sys.m_bOnline != 0));
}

QMenu* CParaObjView::BuildTreeMenu() {
    return buildPopupMenu(this, objTreeMenuEntries());
}
