/*
 * Lets the user choose a folder from a tree or type its path, and stores it through the callbacks
 * of a Face. The public constructor fills the Face for the stream folder; the protected one builds
 * the window from any Face and then runs OnInitDialog. Selecting in the tree updates the edit, and
 * OnOK takes the path from the edit, so typed text wins over the tree.
 */
#include "CNewScopeContiPathDlg.h"

#include "CDirTreeCtrl.h"
#include "CSysParam.h"
#include "DialogButtons.h"
#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>

CNewScopeContiPathDlg::CNewScopeContiPathDlg(std::string folder, const ScopeSettingsLayout& layout, QWidget* parent)
    : CNewScopeContiPathDlg(
          Face{IDD, "连续采样文件路径设置", [folder = std::move(folder)] { return folder; },
               [layout](const std::string& folder) {
                   // The layout is captured by value, so the callback does not depend on the
                   // caller's object staying alive.
                   return SaveStreamFolder(CSysParam::GetAppDir(), layout, folder);
               },
               ScopeSettingsPath(CSysParam::GetAppDir(), layout), "IDS_NewScopeContiPathDlg_1",
               "IDS_NewScopeContiPathDlg_2"},
          parent) {}

CNewScopeContiPathDlg::CNewScopeContiPathDlg(Face face, QWidget* parent) : Window(parent), m_face(std::move(face)) {
    setWindowTitle(QString::fromUtf8(m_face.caption));
    auto* box = new QVBoxLayout(this);
    box->addWidget(AddControl(kPathEdit, new QLineEdit));
    m_Tree = AddControl(kTree, new CDirTreeCtrl);
    m_Tree->setMinimumSize(360, 320);
    box->addWidget(m_Tree);
    box->addWidget(addDialogButtons(
        *this, "设 定", "关 闭", [this] { OnOK(); }, [this] { reject(); }));
    OnInitDialog();
}

void CNewScopeContiPathDlg::OnInitDialog() {
    TranslateDialog(this, m_face.templateId);
    m_strPath = m_face.load();
    SetDlgItemText(kPathEdit, m_strPath);
    m_Tree->ShowFolderTree("", false);
    m_Tree->SelectPath(m_strPath);
    // Connected only after the initial selection, so that selecting the starting folder does not
    // run OnTreeSelChanged and replace the loaded path.
    connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
}

void CNewScopeContiPathDlg::OnTreeSelChanged() {
    // The current item can be null, for example when the tree is emptied; the last path is then
    // kept.
    if (QTreeWidgetItem* item = m_Tree->currentItem()) {
        m_strPath = m_Tree->GetItemPath(item);
        SetDlgItemText(kPathEdit, m_strPath);
    }
}

void CNewScopeContiPathDlg::OnOK() {
    m_strPath = GetDlgItemText(kPathEdit);
    // Set before the save is tried, so it is true even when the write fails.
    m_bStored = true;
    if (!m_face.save(m_strPath)) {
        platform::messageBox(FileWriteErrorText(m_face.file, errno), LoadLangString(m_face.doneCaption),
                             platform::MsgButtons::Ok, platform::MsgIcon::Warning, this);
        return;
    }
    platform::messageBox(LoadLangString(m_face.doneText), LoadLangString(m_face.doneCaption),
                         platform::MsgButtons::Ok, platform::MsgIcon::None, this);
}
