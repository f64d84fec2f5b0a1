#include "CDlgRunJog.h"

#include "CMainFrame.h"

void CDlgRunJog::reject() {
    KillTimer(1);
    StandInDialog::reject();
    CMainFrame* frame = MainFrame();
    if (frame && frame->m_pJogDlg == this) {
        frame->m_pJogDlg = nullptr;
        deleteLater();
    }
}
