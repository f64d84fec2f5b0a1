#pragma once

#include "InertiaSampling.h"
#include "RegisterAccess.h"
#include "ToolWindow.h"

class CStateButton;
class CSysParam;

// The load-inertia step of both commissioning wizards: runs the drive's identification between
// two absolute positions and samples the identified ratio on timer 2 until it changes, then
// offers to write it; or writes a known ratio.
class CAjustSecond : public ToolPage {
public:
    static constexpr int IDD = 346;
    enum : int {
        IDC_IDENTIFY = 1100,
        IDC_KNOWN = 1101,
        IDC_START = 1856,
        IDC_WRITE_RATIO = 1790,
        IDC_IDENTIFIED = 1858,
        IDC_SET_VALUE = 1857,
        IDC_SPEED = 1887,
        IDC_ACC = 1031,
        IDC_MAX = 1888,
        IDC_MIN = 1889,
        IDC_POSITION = 1890,
        IDC_UNIT_POSITION = 1915,
        IDC_UNIT_SPEED = 1947,
        IDC_UNIT_MAX = 1948,
        IDC_UNIT_MIN = 1949,
    };
    static constexpr int kPollTimer = 2;
    static constexpr int kTimerMs = 300;
    static constexpr unsigned kRegSpeed = 0x0C17;
    static constexpr unsigned kRegAcc = 0x0C18;
    static constexpr unsigned kRegMax = 0x0C15; // 32-bit
    static constexpr unsigned kRegMin = 0x0C1B; // 32-bit
    static constexpr unsigned kRegScale = 0x002A;
    static constexpr unsigned kRegScaleAlias = 0xE02A;
    static constexpr unsigned kRegRatioShown = 0x1807;
    static constexpr unsigned kRegRatio = 0xE104;
    static constexpr unsigned kRegPosition = 0x180F;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned long kRunStart = 0x1205;
    static constexpr unsigned long kRunStop = 0x1206;
    static constexpr double kRatioMax = 655.35;

    CAjustSecond(CSysParam& sys, QWidget* host);

    // Starts timer 2, reads the settings and shows them; the wizards call it on every show.
    void RefreshUnits();
    // The start button was clicked: its check state already toggled.
    void OnStartIdent();
    void OnWriteRatio();
    void OnChoice(bool identify);
    void OnTimer(int id) override;

    bool Linear() const;
    CStateButton* StartButton() const { return m_start; }
    int m_bIdentifying = 0;
    float m_fLinearScale = 0;
    InertiaSampling m_Samples;

private:
    void showStart(bool running);
    bool takeEntries();
    bool writeSettings();
    // Ends an identification: the run stops and the sampling ends. False when the stop failed.
    bool stopRun(bool show);
    void tick();
    // The field a register written takes its value from (0: none), and what it shows of a value.
    static int fieldOf(unsigned reg);
    std::string fieldText(unsigned reg, unsigned long value) const;
    // A position register's 32-bit value in the field's unit: mm on a linear motor, else counts.
    long long heldPosition(unsigned long value) const;
    // After the drive refused a write: the field and its member show what the drive holds.
    void showHeld(unsigned reg, unsigned long held);

    CSysParam& m_sys;
    RegisterAccess m_access;
    CStateButton* m_start = nullptr;
    long long m_speed = 0, m_acc = 0, m_max = 0, m_min = 0;
};
