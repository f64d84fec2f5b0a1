#pragma once

#include "RegisterAccess.h"

#include "platform/UserInterface.h"

#include <string>

class CSysParam;

// The identification registers of the drive: fixed on a single-axis drive, those of the current
// axis on a multi-axis one.
struct IdentifyRegisters {
    unsigned enable, command, inertiaStatus, pairStatus, inertia, angle;
    unsigned speed, acc, dec, inertiaSetting;
    static IdentifyRegisters of(const CSysParam& sys);
};

// The text of an identification status. A "done" (2) still masked after a start reads as running.
std::string identifyStatusText(unsigned long status, bool doneAllowed = true);

// Values of the identification command register.
namespace identify_command {
constexpr unsigned long kStop = 0;
constexpr unsigned long kInertiaForward = 0x1300;
constexpr unsigned long kInertiaReverse = 0x1301;
constexpr unsigned long kResistance = 0x1400;
constexpr unsigned long kAngle = 0x1500;
} // namespace identify_command

// What the identification dialog's logic asks of its window.
class IdentifyFace {
public:
    virtual ~IdentifyFace() = default;
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, const std::string& text) = 0;
    virtual bool takeInteger(int id, long long min, long long max, long long& out) = 0;
    // A field's name in messages, as its label reads.
    virtual std::string fieldName(int id) const = 0;
    virtual void* owner() = 0;
};

// The identification dialog without its widgets: the three runs, their status refresh on
// timer 4, the offer of the identified resistance and inductance, and the settings.
class IdentifyLogic {
public:
    enum : int {
        IDC_SPEED = 1743,
        IDC_ACC = 1744,
        IDC_DEC = 1745,
        IDC_INERTIA_VALUE = 1746,
        IDC_INERTIA_SETTING = 1747,
        IDC_INERTIA_STATUS = 1117,
        IDC_ANGLE = 1118,
        IDC_ANGLE_STATUS = 1119,
        IDC_RL_STATUS = 1120,
        IDC_RUN_STATE = 1717,
        IDC_READ_SETTINGS = 1090,
        IDC_WRITE_SETTINGS = 1091,
        IDC_INERTIA_FORWARD = 1179,
        IDC_INERTIA_STOP = 1180,
        IDC_INERTIA_REVERSE = 1181,
        IDC_ANGLE_START = 1182,
        IDC_ANGLE_STOP = 1183,
        IDC_READ_INERTIA = 1184,
        IDC_WRITE_INERTIA = 1185,
        IDC_RL_START = 1187,
        IDC_RL_STOP = 1188,
    };
    static constexpr int kTimerId = 4;
    static constexpr int kTimerMs = 200;
    // Refreshes after a start during which a "done" is still shown as running.
    static constexpr int kMaskedRefreshes = 26;
    static constexpr unsigned kRegResistance = 0x3D0C;
    static constexpr unsigned kRegInductance = 0x3D0D;
    static constexpr unsigned kRegMotorResistance = 0xE031;
    static constexpr unsigned kRegMotorInductance = 0xE032;
    static constexpr double kInertiaSettingMax = 655.35;

    IdentifyLogic(CSysParam& sys, IdentifyFace& face);

    void InitDialog();
    void InitFromDrive();
    void ShowDriveStatus();
    void OnTimer();
    void OnClose() { m_ticks = 0; }

    void OnReadSettings();
    void OnWriteSettings();
    void OnInertiaStart(bool forward);
    void OnInertiaStop();
    void OnReadInertiaSetting();
    void OnWriteInertiaSetting();
    void OnAngleStart();
    void OnResistanceStart();
    // The stop of the angle and of the resistance identification.
    void OnPairStop();

    bool InertiaRunning() const { return m_inertiaRunning; }
    bool PairRunning() const { return m_pairRunning; }

private:
    bool read(unsigned reg, unsigned long& value) { return m_access.ReadRegisterRetry(reg, value); }
    // field: the edit the value was typed in, which a refusal names and shows the drive's value in.
    bool write(unsigned reg, unsigned long value, int field = 0);
    std::string fieldText(int field, unsigned long value) const;
    void box(const char* key, const std::string& caption, platform::MsgIcon icon = platform::MsgIcon::None);
    bool readSettings();
    void showSettings();
    void startPair(unsigned long command);
    void refreshInertia();
    void refreshPair();
    void offerResistance();

    CSysParam& m_sys;
    IdentifyFace& m_face;
    RegisterAccess m_access;
    int m_writtenField = 0; // the field of the write under way
    unsigned long m_speed = 0, m_acc = 0, m_dec = 0;
    int m_runState = 0;
    bool m_inertiaRunning = false;
    bool m_pairRunning = false;
    bool m_angleMode = false;
    bool m_offered = false;
    bool m_doneAllowed = false;
    int m_refreshes = 0;
    int m_ticks = 0;
};
