/*
 * Configures the general WizardWindow as the rotary wizard: a fixed layout of captions and control
 * ids, plus the step plan from WizardSteps. Paging and step logic stay in the base class; this
 * class adds the choice of the first step.
 */
#include "CDebWizard.h"

#include "CVeltraneApp.h"

namespace {
// The layout is a function-local static, built on the first call and alive until the program ends,
// so the reference handed to the base constructor stays valid.
const WizardWindow::Layout& rotaryLayout() {
    static const WizardWindow::Layout layout{CDebWizard::IDD,
                                             "旋转调试向导",
                                             {{WizardSteps::IDC_STEP_TYPE, "电机类型"},
                                              {WizardSteps::IDC_STEP_PARAMETERS, "参数设置"},
                                              {WizardSteps::IDC_STEP_TRIAL, "试运行"},
                                              {WizardSteps::IDC_STEP_INERTIA, "负载质量辨识"},
                                              {WizardSteps::IDC_STEP_TUNING, "调谐"},
                                              {WizardSteps::IDC_STEP_SAVE, "参数保存"}},
                                             WizardSteps::IDC_NEXT,
                                             WizardSteps::IDC_PREV,
                                             WizardSteps::IDC_PLACEHOLDER,
                                             QColor(0, 0, 255)}; // blue statics
    return layout;
}
} // namespace

CDebWizard::CDebWizard(QWidget* parent) : CDebWizard(theApp().m_SysParam, parent) {}

CDebWizard::CDebWizard(CSysParam& sys, QWidget* parent)
    : WizardWindow(sys, parent, rotaryLayout(), WizardSteps::rotaryPlan()) {}

void CDebWizard::OnInitDialog() {
    WizardWindow::OnInitDialog();
    // Step 0 is shown after the base class has finished its own dialog setup.
    Steps().ShowStep(0);
}
