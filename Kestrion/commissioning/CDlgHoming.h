#pragma once

#include "RegisterAccess.h"
#include "ToolWindow.h"

#include <string>
#include <vector>

class CSysParam;
class CStateButton;
class QComboBox;

// The homing settings: start method, mode, limit handling, search speeds and ramp, and the
// communication start value; the servo toggle and the drive's homing-done flag. The main frame
// makes it once, owns it and shows it again at each command; closing only hides it.
class CDlgHoming : public ToolDialog {
public:
    static constexpr int IDD = 309;
    enum : int {
        IDC_SERVO = 1724,
        IDC_START_METHOD = 1756,
        IDC_MODE = 1757,
        IDC_READ = 1789,
        IDC_WRITE = 1790,
        IDC_LIMIT = 1791,
        IDC_HIGH_SPEED = 1792,
        IDC_LOW_SPEED = 1793,
        IDC_RAMP = 1794,
        IDC_COMM_START = 1795,
        IDC_STATUS = 1797,
        IDC_FOCUS = 2001,
    };
    static constexpr int kTimerId = 1;
    static constexpr unsigned kRegStartMethod = 0x0B00;
    static constexpr unsigned kRegMode = 0x0B01;
    static constexpr unsigned kRegLimit = 0x0B02;
    static constexpr unsigned kRegHighSpeed = 0x0B04;
    static constexpr unsigned kRegLowSpeed = 0x0B05;
    static constexpr unsigned kRegRamp = 0x0B06;
    static constexpr unsigned kRegCommStart = 0x170C;
    static constexpr unsigned kRegMotionMode = 0x0C0F;
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned kRegStatus = 0x378F;
    static constexpr unsigned kServoOn = 0x8081;
    static constexpr unsigned kHomingDone = 0x0002; // bit 1 of the status word

    explicit CDlgHoming(QWidget* parent = nullptr);
    CDlgHoming(CSysParam& sys, QWidget* parent);

    // ToolDialog::Create, then Enter in the dialog writes the settings.
    void Create(QWidget* owner);

    // Reads the seven settings into the controls; a setting whose read fails keeps what it
    // showed. True when every read worked.
    bool ReadHomingParams();
    void OnRead();
    void OnWrite();
    void OnComboChanged(int comboId);
    void OnServo();

    // The four numbers behind the edits.
    unsigned m_highSpeed = 0;
    unsigned m_lowSpeed = 0;
    unsigned m_ramp = 0;
    unsigned m_commStart = 0;

    // The three lists and the servo button's state named again.
    void Retranslate() override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool takeValues();
    void putValues();
    bool readOnce(unsigned reg, unsigned long& value);
    bool writeOnce(unsigned reg, unsigned long value);
    // Writes one setting once. A value the drive refuses is read back, the setting takes what
    // the drive holds, and the line saying so joins refusals.
    bool writeSetting(unsigned reg, unsigned long value, std::vector<std::string>& refusals);
    // The setting of a register (its edit's number or its list's choice) takes a value.
    void takeHeld(unsigned reg, unsigned long value);
    // The result box of a read or write: the refusals' lines, and the failure text for any
    // failure beside them (or the success text).
    void notify(const char* successKey, int failures, const std::vector<std::string>& refusals = {});
    // The control of a setting's register, 0 for none.
    static int fieldOf(unsigned reg);

    CSysParam& m_sys;
    RegisterAccess m_access;
    CStateButton* m_servo = nullptr;
    QComboBox* m_startMethod = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_limit = nullptr;
};
