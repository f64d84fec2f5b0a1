#pragma once

// Every tool window of the main frame, as a table: the command that opens it and the pointer
// the frame keeps. Tests that walk the tools take them from here, so a new tool is added once.

#include "CDebWizard.h"
#include "CDiDoMoni.h"
#include "CDlgCorrect.h"
#include "CDlgHoming.h"
#include "CDlgParamRealData.h"
#include "CDlgRunJog.h"
#include "CDlgSearch.h"
#include "CDlgTryRun.h"
#include "CDlgUpdata.h"
#include "CLineServo.h"
#include "CMainFrame.h"
#include "CQirDisDlg.h"
#include "CQirErrDlg.h"

#include <QWidget>
#include <functional>
#include <vector>

struct Tool {
    const char* name;
    std::function<void(CMainFrame&)> open;
    std::function<QWidget*(CMainFrame&)> window;
    std::function<void(CMainFrame&)> forget; // deletes it, as if never made
};

template <class T> Tool tool(const char* name, void (CMainFrame::*open)(), T* CMainFrame::*member) {
    return {name, [open](CMainFrame& f) { (f.*open)(); }, [member](CMainFrame& f) { return (f.*member); },
            [member](CMainFrame& f) {
                delete (f.*member);
                f.*member = nullptr;
            }};
}

inline std::vector<Tool> allTools() {
    return {tool("JOG", &CMainFrame::OnJog, &CMainFrame::m_pJogDlg),
            tool("identification", &CMainFrame::OnIdentify, &CMainFrame::m_pIdentifyDlg),
            tool("trial run", &CMainFrame::OnTryRun, &CMainFrame::m_pTryRunDlg),
            tool("faults", &CMainFrame::OnFaultInfo, &CMainFrame::m_pErrDlg),
            tool("compensation", &CMainFrame::OnCorrect, &CMainFrame::m_pCorrectDlg),
            tool("homing", &CMainFrame::OnHoming, &CMainFrame::m_pHomingDlg),
            tool("function-code search", &CMainFrame::OnSearch, &CMainFrame::m_pSearchDlg),
            tool("DI/DO", &CMainFrame::OnDiDo, &CMainFrame::m_pDiDoDlg),
            tool("linear wizard", &CMainFrame::OnLineWizard, &CMainFrame::m_pLineWizard),
            tool("rotary wizard", &CMainFrame::OnRotaryWizard, &CMainFrame::m_pDebWizard),
            tool("upgrade", &CMainFrame::OnUpgrade, &CMainFrame::m_pUpdataDlg),
            tool("real-time data", &CMainFrame::OnRealData, &CMainFrame::m_pRealDataDlg)};
}
