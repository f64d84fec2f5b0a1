// The main frame's link, drive, database, help, language and style commands. They arrive with
// the dialogs they run; until then the commands are routed here and do nothing.

#include "CMainFrame.h"

void CMainFrame::OnConnectPort() {}
void CMainFrame::OnDisconnectPort() {}
void CMainFrame::OnSysDisconnectPort() {}
void CMainFrame::OnFaultReset() {}
void CMainFrame::OnSelectAxis(int) {}
void CMainFrame::OnEmergencyStop() {}
void CMainFrame::OnSoftReset() {}
void CMainFrame::OnUserLogin() {}
void CMainFrame::OnOpenDatabase() {}
void CMainFrame::OnCreateDatabase() {}
void CMainFrame::OnRestoreDatabase() {}
void CMainFrame::OnSoftwareManual() {}
void CMainFrame::OnProductManual() {}
void CMainFrame::OnUpgradeGuide() {}
bool CMainFrame::SwitchLanguage(const std::string&) {
    return false;
}
void CMainFrame::OnStyleA() {}
void CMainFrame::OnStyleB() {}
void CMainFrame::OnStyleC() {}
void CMainFrame::OnStyleD() {}
