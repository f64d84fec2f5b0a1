#include "CDlgTryRun.h"

#include "CMainFrame.h"

void CDlgTryRun::reject() {
    KillTimer(1);
    StandInDialog::reject();
    CMainFrame* frame = MainFrame();
    if (frame && frame->m_pTryRunDlg == this) {
        frame->m_pTryRunDlg = nullptr;
        deleteLater();
    }
}
