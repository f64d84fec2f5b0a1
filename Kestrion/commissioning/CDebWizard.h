#pragma once

#include "WizardWindow.h"

// The rotary commissioning wizard "旋转调试向导": seven steps, each a page made on first entry and
// placed over the placeholder 1929, with step buttons, Next and Previous, a servo toggle, the
// drive's run state and an automatic reconnection. The main frame makes it once and starts its
// timers 1 and 2 on every open; closing only hides it.
class CDebWizard : public WizardWindow {
public:
    static constexpr int IDD = 374;

    explicit CDebWizard(QWidget* parent = nullptr);
    CDebWizard(CSysParam& sys, QWidget* parent);

protected:
    // Styles the buttons and shows the drive-type step.
    void OnInitDialog() override;
};
