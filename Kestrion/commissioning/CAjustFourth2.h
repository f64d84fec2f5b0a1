#pragma once

#include "RegisterAccess.h"
#include "ToolWindow.h"
#include "TuningSettings.h"

class CStateButton;
class CSysParam;
class QComboBox;

// The fixed-rigidity tuning step of both commissioning wizards: sets the drive's rigidity level
// (1 to 31) and runs the axis back and forth between two absolute positions, so that the user
// can judge the response. It has no timer; leaving the step does not stop a run.
class CAjustFourth2 : public ToolPage {
public:
    static constexpr int IDD = 372;
    enum : int {
        IDC_RIGIDITY = 1903,
        IDC_RUN = 1728,
    };
    static constexpr int kLevels = 31;
    static constexpr unsigned kRegScaleAlias = 0xE02A;
    static constexpr unsigned kRegRigidity = 0x0103;
    static constexpr unsigned kRegRigidityWrite = 0xE103;
    static constexpr unsigned kRegPrepare = 0xEC0F;
    static constexpr unsigned kRegPositionMode = 0xEC14;
    static constexpr unsigned kRegGainMode = 0xE102;
    static constexpr unsigned kRegRunMode = 0xEC13;
    static constexpr unsigned long kCyclicRun = 2;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned long kRunStart = 0x1205;
    static constexpr unsigned long kRunStop = 0x1206;

    CAjustFourth2(CSysParam& sys, QWidget* host);

    // Reads the settings and the rigidity level from the drive and shows them; the wizards call
    // it on every show and after a reconnection.
    void RefreshUnits();
    void OnRigidityChange(int index);
    // The run button was clicked: its check state already toggled.
    void OnRun();

    CStateButton* RunButton() const { return m_run; }
    QComboBox* Rigidity() const { return m_rigidity; }
    TuningSettings m_settings;

protected:
    // The first show puts the focus on the minimum's unit label: no field starts with the caret.
    void showEvent(QShowEvent* event) override;

private:
    void showRun(bool running);

    CSysParam& m_sys;
    RegisterAccess m_access;
    CStateButton* m_run = nullptr;
    QComboBox* m_rigidity = nullptr;
    bool m_focusSet = false;
};
