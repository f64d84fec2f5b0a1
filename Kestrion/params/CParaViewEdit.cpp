// The parameter page's edits of the database: adding, modifying and deleting codes, deleting and
// renaming groups, and the custom group.

#include "CDlgParamCustom.h"
#include "CDlgParamNewFunction.h"
#include "CDlgParamUserLogin.h"
#include "CMainFrame.h"
#include "CParaView.h"
#include "CSysParam.h"
#include "LabelEditDelegate.h"
#include "LangText.h"
#include "MainFrameCommands.h"
#include "ParamDbEdit.h"
#include "ParamTransfer.h"

#include "platform/UserInterface.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using platform::MsgAnswer;
using platform::MsgButtons;

namespace {

// The administrator commands ask for the login first; false when it was not given.
bool adminLoggedIn(CSysParam& sys) {
    // The result comes from m_bAdminLogin as it stands after the dialog, not from what DoModal
    // returns, so a dialog closed without logging in gives false. While the flag stays set, later
    // commands pass without asking.
    if (!sys.m_bAdminLogin) {
        CDlgParamUserLogin login(sys);
        login.DoModal();
    }
    return sys.m_bAdminLogin != 0;
}

} // namespace

void CParaView::OnAddFunctionCode() {
    if (!adminLoggedIn(m_sys))
        return;
    const MsgAnswer answer = platform::messageBox(FormatLangString("IDS_ParaView_55", m_sys.m_strDbFile),
                                                  LoadLangString("IDS_ParaView_56"), MsgButtons::YesNo);
    // Only Yes sends the new-database command; after any other answer the code is added to the
    // database already in use.
    if (answer == MsgAnswer::Yes)
        if (CMainFrame* frame = MainFrame())
            frame->SendMessage(platform::ui::WM_COMMAND, platform::ui::WPARAM(kCmdNewDatabase));
    // OnModifyFunctionCode opens the same dialog class with 0 here, so the flag has to be set
    // before the dialog is built.
    m_bAddCode = 1;
    CDlgParamNewFunction dialog(m_sys, this);
    dialog.DoModal();
}

void CParaView::OnModifyFunctionCode() {
    if (!adminLoggedIn(m_sys))
        return;
    if (m_List->m_RClickParam.NUM.empty()) {
        platform::messageBox(LoadLangString("IDS_ParaView_57"));
        return;
    }
    m_bAddCode = 0;
    CDlgParamNewFunction dialog(m_sys, this);
    dialog.DoModal();
}

void CParaView::OnDeleteFunctionCode() {
    if (!adminLoggedIn(m_sys))
        return;
    // A copy, so the code the user confirms is the one deleted and then used to pick the group,
    // whatever happens to m_RClickParam while the boxes are open.
    const CDBPARAMETER record = m_List->m_RClickParam;
    if (record.NUM.empty())
        return;
    const std::string caption = FormatLangString("IDS_ParaView_58", record.NUM);
    if (platform::messageBox(FormatLangString("IDS_ParaView_59", m_sys.m_strDbFile, record.NUM), caption,
                             MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    if (!deleteCodeFromDatabase(m_sys, record.NUM))
        return;
    {
        // No transfer worker reads the tables while they change.
        std::lock_guard lock(m_sys.m_Lock);
        // The reload comes first because TakeEditedTable hands m_ParamList to the list. The block
        // ends before the closing message, so the lock is not held while the user reads it.
        reloadTables(m_sys, kReloadParams | kReloadGroups | kReloadObjGroups | kReloadCustoms);
        TakeEditedTable();
        BuildGroupTree();
        // The first three characters of a code are its group's key: a code "ABC12" would list
        // group "ABC". The deleted code's former group is shown again without it.
        FillParamList(record.NUM.substr(0, 3));
    }
    platform::messageBox(LoadLangString("IDS_ParaView_60"), caption);
}

void CParaView::OnDeleteGroup() {
    if (!adminLoggedIn(m_sys))
        return;
    const TreeItemData data = ItemData(m_Tree->currentItem());
    if (!m_Tree->currentItem() || data.kind != TreeItemKind::Group)
        return;
    const std::string& group = data.groupNo;
    const std::string caption = FormatLangString("IDS_ParaView_76", group);
    if (platform::messageBox(FormatLangString("IDS_ParaView_77", m_sys.m_strDbFile, group), caption,
                             MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    if (!deleteGroupFromDatabase(m_sys, group))
        return;
    {
        std::lock_guard lock(m_sys.m_Lock);
        reloadTables(m_sys, kReloadParams | kReloadGroups | kReloadCustoms);
        TakeEditedTable();
        BuildGroupTree();
        // The group that was listed may be the one just deleted, so the list is reset instead of
        // being filled by group as after a code's deletion.
        ResetParamList();
    }
    platform::messageBox(LoadLangString("IDS_ParaView_78"), caption);
}

void CParaView::OnRenameGroup() {
    if (!adminLoggedIn(m_sys))
        return;
    QTreeWidgetItem* item = m_Tree->currentItem();
    if (!item || ItemData(item).kind != TreeItemKind::Group)
        return;
    // Stored before the editor opens: OnTreeEndLabelEdit takes the group number from this label
    // and checks the typed text against it.
    m_strOldLabel = item->text(0).toStdString();
    LabelEditDelegate::editLabel(m_Tree, item, renameSelection(m_strOldLabel),
                                 [this](const std::string& text) { return OnTreeEndLabelEdit(text); });
}

int CParaView::OnTreeEndLabelEdit(const std::string& newText) {
    // The number is taken from the old label, so the database statement names the group being
    // renamed whatever was typed.
    const std::string group = groupOfLabel(m_strOldLabel);
    switch (checkRenamedLabel(m_strOldLabel, newText)) {
    case RenameCheck::GroupChanged:
        platform::messageBox(LoadLangString("IDS_ParaView_81") + group);
        return 0;
    case RenameCheck::NoName:
        platform::messageBox(LoadLangString("IDS_ParaView_82"));
        return 0;
    // Refusing an unchanged label leaves the same text in the tree and skips both the database and
    // the message.
    case RenameCheck::Unchanged:
        return 0;
    case RenameCheck::Accept:
        break;
    }
    const std::string name = nameOfLabel(newText);
    // A label whose statement failed would show a name the database does not hold.
    if (!renameGroupInDatabase(m_sys, group, name))
        return 0;
    {
        std::lock_guard lock(m_sys.m_Lock);
        // Only the group table is read again. The tree is not rebuilt, since returning 1 keeps the
        // typed label on its item.
        reloadTables(m_sys, kReloadGroups);
    }
    platform::messageBox(name, group + LoadLangString("IDS_ParaView_83"));
    return 1;
}

void CParaView::TakeEditedTable() {
    if (!m_List)
        return;
    // The old rows are moved out before SetParams replaces them; keepSetValues then carries their
    // set values over to the new rows.
    const std::vector<CDBPARAMETER> shown = std::move(m_List->m_Params);
    m_List->SetParams(m_sys.m_ParamList);
    keepSetValues(m_List->m_Params, shown);
}

void CParaView::OnCustomGroups() {
    CDlgParamCustom dialog(m_sys, this, this);
    dialog.DoModal();
}
