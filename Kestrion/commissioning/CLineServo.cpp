/*
 * Sets up a wizard window with five titled steps by handing WizardWindow a fixed layout and the
 * direct-drive step plan, both in the constructor. After that it only forwards: the state display
 * and the page of the current step are the work of the step object that Steps() returns.
 */
#include "CLineServo.h"

#include "CVeltraneApp.h"

namespace {
// Built on the first call and kept for the life of the program, so the returned reference stays
// valid for every wizard.
const WizardWindow::Layout& directDriveLayout() {
    static const WizardWindow::Layout layout{CLineServo::IDD,
                                             "直驱调试向导",
                                             {{CLineServo::IDC_STEP_PARAMETERS, "参数设置"},
                                              {CLineServo::IDC_STEP_TRIAL, "试运行"},
                                              {CLineServo::IDC_STEP_INERTIA, "负载质量辨识"},
                                              {CLineServo::IDC_STEP_TUNING, "调谐"},
                                              {CLineServo::IDC_STEP_SAVE, "参数保存"}},
                                             CLineServo::IDC_NEXT,
                                             CLineServo::IDC_PREV,
                                             CLineServo::IDC_PLACEHOLDER,
                                             QColor(0, 0, 0)}; // black statics
    return layout;
}
} // namespace

CLineServo::CLineServo(QWidget* parent) : CLineServo(theApp().m_SysParam, parent) {}

CLineServo::CLineServo(CSysParam& sys, QWidget* parent)
    : WizardWindow(sys, parent, directDriveLayout(), WizardSteps::directDrivePlan()) {}

void CLineServo::ShowDriveState() {
    Steps().ShowDriveState();
}

void CLineServo::ShowCurrentStep() {
    Steps().ShowStep(CurrentStep());
}
