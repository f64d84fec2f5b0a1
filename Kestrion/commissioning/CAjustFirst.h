#pragma once

#include "DebParamPage.h"
#include "RegisterAccess.h"

class QComboBox;

// Step 0 of the direct-drive wizard: fifteen motor parameters to read, write, load and save, the
// phase-finding mode, and three identifications inside the drive (initial electrical angle,
// resistance and inductance, phase order) whose status timer 4 polls.
class CAjustFirst : public DebParamPage {
public:
    static constexpr int IDD = 343;
    enum : int {
        IDC_LIST = 1716,
        IDC_ANGLE = 1118,
        IDC_ANGLE_STATUS = 1119,
        IDC_RL_STATUS = 1120,
        IDC_ORDER_STATUS = 1121,
        IDC_ANGLE_START = 1182,
        IDC_ANGLE_STOP = 1183,
        IDC_RL_START = 1187,
        IDC_RL_STOP = 1188,
        IDC_ORDER_START = 1189,
        IDC_ORDER_STOP = 1190,
        IDC_PHASE_MODE = 1902,
    };
    static constexpr int kTimerId = 4;
    static constexpr int kPollTimer = kTimerId; // the timer a wizard stops when it leaves the step
    static constexpr int kTimerMs = 300;
    static constexpr unsigned kRegIdentifyEnable = 0x170D;
    static constexpr unsigned kRegIdentifyCommand = 0x1708;
    static constexpr unsigned kRegPhaseMode = 0x0331;
    static constexpr unsigned kRegPhaseModeWrite = 0xE331;
    static constexpr unsigned kRegCustomMotor = 0x0002; // 32-bit; 0 marks the motor as custom
    static constexpr unsigned long kPhaseOrderRun = 0x1600;

    enum IdentKind { None = 0, Angle = 1, Resistance = 2, PhaseOrder = 3 };

    CAjustFirst(CSysParam& sys, QWidget* host);
    // The list's headings and the phase-finding modes named again.
    void Retranslate() override;

    // Selects the drive's phase-finding mode in the combo; the wizard calls it on every show.
    void LoadPhaseFindingMode();
    void OnReadParams();
    void OnWriteParams();
    void OnStartIdentification(IdentKind kind);
    // The stop of every identification: command 0, then one status refresh.
    void OnStopIdentification();
    void OnPhaseFindingModeChange(int index);
    void PollIdentification() { poll(false); }
    void OnTimer(int id) override;

    const std::vector<CDBPARAMETER>& Params() const { return Records(0); }

    int m_nIdentKind = None;
    int m_bPolling = 0;

private:
    void poll(bool fromButton);
    void offerIdentifiedWinding();
    // After a successful write: asks for the soft reset that makes the drive take the changes.
    void offerSoftReset();

    CSysParam& m_sys;
    RegisterAccess m_access;
    QComboBox* m_phaseMode = nullptr;
};
