#pragma once

#include "RegisterAccess.h"

#include <cstdint>
#include <string>
#include <vector>

class CSysParam;

// What the JOG pages' logic asks of its window: the controls by id, and the few that are more
// than a text.
class JogFace {
public:
    virtual ~JogFace() = default;
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, const std::string& text) = 0;
    // Takes an integer from an edit within [min, max]; false (after one message naming the field)
    // when its text is not such a number.
    virtual bool takeInteger(int id, long long min, long long max, long long& out) = 0;
    // The message takeInteger shows, for a value the logic found out of range itself.
    virtual void reportBadValue(int id, long long min, long long max) = 0;
    // A field's name in messages, as its label reads.
    virtual std::string fieldName(int id) const = 0;
    virtual void showServo(bool on) = 0;
    virtual bool servoShownOn() const = 0;
    virtual void setAxisItems(const std::vector<std::string>& items, int selected, bool enabled) = 0;
    virtual std::string axisText() const = 0;
    // Position page only.
    virtual int runMode() const { return 0; }
    virtual void setRunMode(int) {}
    virtual bool absoluteChecked() const { return true; }
    virtual void setAbsolute(bool) {}
    virtual bool startChecked() const { return false; }
    virtual void setStart(bool /*checked*/, const std::string& /*text*/) {}
    virtual void enableJogButtons(bool) {}
    // Ends a jog button's press that is still held: its release reaches the logic first.
    virtual void endHeldJog() = 0;
    virtual void* owner() = 0;
};

// The speed and position JOG pages without their widgets: the members behind the controls, the
// register sequences of every button and the timer's display.
class JogLogic {
public:
    enum Kind { Speed, Position };

    // Control ids of the templates.
    enum : int {
        IDC_SERVO = 1724,
        IDC_JOG_FORWARD = 1725,
        IDC_JOG_REVERSE = 1727,
        IDC_START = 1728,
        IDC_SPEED_CMD = 1729,
        IDC_ACC = 1730,
        IDC_DEC = 1731,
        IDC_FB_POSITION = 1734,
        IDC_RUN_ACC = 1735,
        IDC_RUN_DEC = 1736,
        IDC_WAIT = 1739,
        IDC_RUN_SPEED = 1740,
        IDC_RUN_MODE = 1719,
        IDC_AXIS = 1754,
        IDC_INERTIA = 1824,
        IDC_POS1 = 1110,
        IDC_POS2 = 1111,
        IDC_FB_SPEED = 1952,
        IDC_MAX = 1954,
        IDC_MIN = 1955,
        IDC_RESET_RANGE = 1956,
        IDC_SET_RANGE = 1957,
        IDC_ABSOLUTE = 1958,
        IDC_RELATIVE = 1959,
        IDC_UNIT_SPEED = 1918,
        IDC_UNIT_FB_SPEED_SPD = 1953,
        IDC_UNIT_FB_SPEED_POS = 1916,
        IDC_UNIT_FB_POSITION = 1915,
        IDC_UNIT_POS1 = 1917,
        IDC_UNIT_POS2 = 1919,
        IDC_UNIT_MAX = 1921,
        IDC_UNIT_MIN = 1922,
    };
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned kRegAxisSelect = 0x1700;
    static constexpr unsigned kRegLead = 0x002A;
    static constexpr unsigned kServoOn = 0x8081;
    static constexpr unsigned kJogStop = 0x1101;
    static constexpr unsigned kJogForward = 0x1102;
    static constexpr unsigned kJogReverse = 0x1103;
    static constexpr unsigned kRunStart = 0x1205;
    static constexpr unsigned kRunStop = 0x1206;
    static constexpr int kTimerId = 1;
    static constexpr int kTimerMs = 500;
    static constexpr int kCommandSettleMs = 30;
    static constexpr int kAxisSettleMs = 300;
    static constexpr int kAccessCheckEvery = 5;

    JogLogic(CSysParam& sys, Kind kind, JogFace& face);

    // The page's routines of register access (see RegisterAccess).
    bool ReadRegisterRetry(unsigned reg, unsigned long& value, bool show);
    bool WriteRegisterRetry(unsigned reg, unsigned long value, bool show);
    bool ReadDoubleRegisterRetry(unsigned reg, unsigned long& value, bool show);
    bool WriteDoubleRegisterRetry(unsigned reg, unsigned long value, bool show);

    // Members from the controls (false, after one message, when a text is no valid number) and
    // back.
    bool TakeValues();
    void PutValues();

    // Reading the page's values when it is shown, then its servo state, axis list and units.
    void ReadValues();
    void InitStateAndUnits();

    void OnServo();
    void OnJog(int buttonId, bool pressed);
    void OnAxisSelected();
    void OnTimer();
    // Leaving the page for good (its host closes): the held jog ends, the servo goes off.
    void OnClosePage();

    // Position page.
    void OnResetRange();
    void OnSetRunPositions();
    void OnPositionMode(bool absolute);
    void OnRunModeChanged();
    void OnStartStop();

    // Register of a JOG parameter at offset 0x0F..0x1C: read address, or the address a write goes to.
    unsigned paramRead(unsigned offset) const;
    unsigned paramWrite(unsigned offset) const;
    unsigned feedback(unsigned offset) const;
    bool linear() const;
    // Positions on a linear drive: counts to millimetres as stored in a member, and back.
    long long countsToMm(long long counts) const;
    long long mmToCounts(long long mm) const;

    Kind kind() const { return m_kind; }

    // The members behind the controls.
    unsigned m_speed = 0; // jog speed (1729) or run speed (1740)
    unsigned m_acc = 0;
    unsigned m_dec = 0;
    unsigned m_wait = 0;
    std::int32_t m_pos1 = 0;
    std::int32_t m_pos2 = 0;
    int m_fbSpeed = 0;
    std::int32_t m_fbPosition = 0;
    std::int32_t m_shownMax = 0; // edit 1954
    std::int32_t m_shownMin = 0; // edit 1955
    long long m_rangeMax = kRangeMaxStart;
    long long m_rangeMin = kRangeMinStart;
    int m_runMode = 0;
    int m_positionMode = 0;
    double m_lead = 0; // millimetres per 1000 counts, from 0x002A
    bool m_leadKnown = false;
    int m_tick = 0;

    static constexpr long long kRangeMaxStart = -2147483648LL;
    static constexpr long long kRangeMinStart = 2147483647LL;

private:
    bool readLead();
    bool refuseWithoutLead();
    // A motion command with retries and no box; the guard hears of it.
    bool writeMotion(unsigned command);
    void writeJogStop();
    void trackRange(long long shown);
    std::string positionText(std::int32_t counts) const;
    // The field whose value a register written takes (0: none).
    int fieldOf(unsigned reg) const;
    // After a write the drive refused: the field of that register shows what the drive holds.
    void showHeld(unsigned reg, unsigned long held);

    CSysParam& m_sys;
    Kind m_kind;
    JogFace& m_face;
    RegisterAccess m_access;
};
