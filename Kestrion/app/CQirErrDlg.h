#pragma once

#include "StandIn.h"

#include <string>

// Stands in for the fault information dialog "Qir故障信息" until it is built; keeps the fault
// text and records the main frame's calls.
class CQirErrDlg : public StandInDialog {
public:
    static constexpr int IDD = 291;

    CQirErrDlg() : StandInDialog(IDD, "Qir故障信息") {}

    void SetFaultText(const std::string& text) {
        m_strFault = text;
        record("SetFaultText " + text);
    }
    void ShowCurrentView() { record("ShowCurrentView"); }
    void FillFaultAxes() { record("FillFaultAxes"); }
    void ShowCurrentFault() { record("ShowCurrentFault"); }

    std::string m_strFault;
};
