#include "CNewScopeContiPathDlg.h"

#include "CDirTreeCtrl.h"
#include "CIniFile.h"
#include "CSysParam.h"
#include "DialogButtons.h"
#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr char kSection[] = "NewScopeFilePath";
constexpr char kDefaultPath[] = "c:\\";
} // namespace

CNewScopeContiPathDlg::CNewScopeContiPathDlg(const ScopeSettingsLayout& layout, QWidget* parent)
    : Window(parent), m_layout(layout) {
    setWindowTitle(QString::fromUtf8("连续采样文件路径设置"));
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
    TranslateDialog(this, IDD);
    const CIniFile ini(ScopeSettingsPath(CSysParam::GetAppDir(), m_layout).c_str());
    m_strPath = ini.GetString(kSection, "path", kDefaultPath);
    SetDlgItemText(kPathEdit, m_strPath);
    m_Tree->ShowFolderTree("", false);
    m_Tree->SelectPath(m_strPath);
    connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
}

void CNewScopeContiPathDlg::OnTreeSelChanged() {
    if (QTreeWidgetItem* item = m_Tree->currentItem()) {
        m_strPath = m_Tree->GetItemPath(item);
        SetDlgItemText(kPathEdit, m_strPath);
    }
}

void CNewScopeContiPathDlg::OnOK() {
    m_strPath = GetDlgItemText(kPathEdit);
    SaveStreamFolder(CSysParam::GetAppDir(), m_layout, m_strPath);
    m_bStored = true;
    platform::messageBox(LoadLangString("IDS_NewScopeContiPathDlg_1"),
                         LoadLangString("IDS_NewScopeContiPathDlg_2"), platform::MsgButtons::Ok,
                         platform::MsgIcon::None, this);
}
