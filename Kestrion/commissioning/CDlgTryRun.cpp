#include "CDlgTryRun.h"

#include "CMainFrame.h"

void CDlgTryRun::reject() {
    KillTimer(1);
    StandInDialog::reject();
    if (CMainFrame* frame = MainFrame())
        ForgetTool(this, frame->m_pTryRunDlg);
}
