#include "CDlgRunJog.h"

#include "CMainFrame.h"

void CDlgRunJog::reject() {
    KillTimer(1);
    StandInDialog::reject();
    if (CMainFrame* frame = MainFrame())
        ForgetTool(this, frame->m_pJogDlg);
}
