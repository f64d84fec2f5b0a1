/*
 * Fits the shared folder dialog to the wave files: the lambdas handed to the base class load and
 * store the folder setting, both starting from the program folder.
 */
#include "CScopePathSetDlg.h"

#include "CDirTreeCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "WaveChannelTable.h"

#include "platform/UserInterface.h"

CScopePathSetDlg::CScopePathSetDlg(QWidget* parent)
    : CNewScopeContiPathDlg(
          Face{IDD, "示波器文件路径设置", [] { return WaveFolderSetting(CSysParam::GetAppDir()); },
               [](const std::string& folder) { return SaveWaveFolder(CSysParam::GetAppDir(), folder); },
               WavePathFile(CSysParam::GetAppDir()), "IDS_ScopePathSetDlg_1", "IDS_ScopePathSetDlg_2"},
          parent) {}

// Success changes the tree silently; a failed selection shows the message and leaves the dialog
// open.
void CScopePathSetDlg::CheckPath() {
    if (!m_Tree->SelectPath(GetDlgItemText(kPathEdit)))
        platform::messageBox(LoadLangString("IDS_ScopePathSetDlg_3"), LoadLangString("IDS_ScopePathSetDlg_4"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Information, this);
}
