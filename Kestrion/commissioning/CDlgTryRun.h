#pragma once

#include "RegisterAccess.h"
#include "ToolWindow.h"

#include <cstdint>

class CSysParam;
class CStateButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The trial run: the drive runs a test move by itself (once, back and forth, or cyclically) with
// the settings written here; the dialog switches the servo, starts and stops the move and shows
// the position and speed. Closing it switches the servo and the trial-run enable off; a dialog
// the main frame holds is then forgotten and deleted, and the next command builds a new one.
class CDlgTryRun : public ToolDialog {
public:
    static constexpr int IDD = 307;
    enum : int {
        IDC_RUN_MODE = 1719,
        IDC_SERVO = 1724,
        IDC_START = 1728,
        IDC_DISTANCE = 1733,
        IDC_ACC = 1735,
        IDC_DEC = 1736,
        IDC_ABSOLUTE = 1737,
        IDC_RELATIVE = 1738,
        IDC_WAIT = 1739,
        IDC_SPEED = 1740,
        IDC_COMP_END = 1770,
        IDC_COMP_START = 1771,
        IDC_COMP_STEP = 1772,
        IDC_FB_POSITION = 1798,
        IDC_FB_SPEED = 1799,
        IDC_CYCLES = 1800,
        IDC_REVERSAL_WAIT = 1801,
        IDC_SPEED_UNIT = 1999,
    };
    static constexpr int kTimerId = 8;
    static constexpr int kTimerMs = 500;
    static constexpr int kAccessCheckEvery = 5;
    // Settings are read at their address and written at address + 0xE000.
    static constexpr unsigned kWriteAlias = 0xE000;
    static constexpr unsigned kRegCompStart = 0x0D02;
    static constexpr unsigned kRegCompEnd = 0x0D04;
    static constexpr unsigned kRegCompStep = 0x0D06;
    static constexpr unsigned kRegDistance = 0x0C15;
    static constexpr unsigned kRegAcc = 0x0C18;
    static constexpr unsigned kRegDec = 0x0C19;
    static constexpr unsigned kRegWait = 0x0C1A;
    static constexpr unsigned kRegSpeed = 0x0C17;
    static constexpr unsigned kRegCycles = 0x0D0C;
    static constexpr unsigned kRegReversalWait = 0x0D0D;
    static constexpr unsigned kRegRunMode = 0x0C13;
    static constexpr unsigned kRegPositionMode = 0x0C14;
    static constexpr unsigned kRegMotionMode = 0x0C0F;
    static constexpr unsigned kRegEnable = 0x0D0E;
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned kServoOn = 0x8081;
    static constexpr unsigned kRunStart = 0x1205;
    static constexpr unsigned kRunStop = 0x1206;
    static constexpr unsigned kSingleFeedback = 0x1800;
    static constexpr unsigned kMultiFeedback = 0x8C00;
    static constexpr unsigned kFbSpeed = 0x01;
    static constexpr unsigned kFbPosition = 0x0F;

    explicit CDlgTryRun(QWidget* parent = nullptr);
    CDlgTryRun(CSysParam& sys, QWidget* parent);
    ~CDlgTryRun() override;

    // Reads the settings, sets the run mode to cyclic and the position mode to relative, enables
    // the trial run (not while the drive runs) and starts the timer.
    void InitFromDrive();
    void OnStartStop();
    void OnServo();
    void OnPositionMode(bool absolute);
    void OnRunModeChanged();

    // The members behind the controls.
    std::int32_t m_compStart = 0;
    std::int32_t m_compEnd = 0;
    std::int32_t m_compStep = 0;
    std::int32_t m_distance = 0;
    unsigned m_acc = 0;
    unsigned m_dec = 0;
    unsigned m_wait = 0;
    unsigned m_speed = 0;
    unsigned m_cycles = 0;
    unsigned m_reversalWait = 0;
    int m_tick = 0;

    // The run modes, the start and servo buttons' states named again.
    void Retranslate() override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool takeValues();
    void putValues();
    bool writeSettings();
    // The field a setting's register (read or write address) is typed in; 0: none.
    static int fieldOf(unsigned reg);
    // After the drive refused a setting: its field and member hold what the drive holds.
    void showHeld(unsigned reg, unsigned long held);
    void setStart(bool checked);
    unsigned feedback(unsigned offset) const;
    QLineEdit* addField(int id, const char* label, int x, int y, const char* unit = nullptr,
                        bool readOnly = false);

    CSysParam& m_sys;
    RegisterAccess m_access;
    CStateButton* m_servo = nullptr;
    CStateButton* m_start = nullptr;
    QComboBox* m_runMode = nullptr;
    QRadioButton* m_absolute = nullptr;
    QRadioButton* m_relative = nullptr;
};
