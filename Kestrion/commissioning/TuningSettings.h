#pragma once

#include <QRect>

class CSysParam;
class RegisterAccess;
class ToolPage;

// The back-and-forth motion of the two tuning pages: two absolute positions, acceleration,
// deceleration and wait time and speed, with their fields, unit labels, the refresh from the
// drive and the settings write. On a single-axis linear motor the positions are millimetres on
// the page and counts on the drive.
class TuningSettings {
public:
    enum : int {
        IDC_MIN = 1732,
        IDC_MAX = 1733,
        IDC_ACC = 1735,
        IDC_DEC = 1736,
        IDC_WAIT = 1739,
        IDC_SPEED = 1740,
        IDC_UNIT_SPEED = 1944,
        IDC_UNIT_MIN = 1948,
        IDC_UNIT_MAX = 1949,
    };
    static constexpr int kLabelIdBase = 10000; // labels carry their field's id plus this
    static constexpr unsigned kRegScale = 0x002A;
    static constexpr unsigned kRegMax = 0x0C15; // 32-bit
    static constexpr unsigned kRegMin = 0x0C1B; // 32-bit
    static constexpr unsigned kRegAcc = 0x0C18;
    static constexpr unsigned kRegDec = 0x0C19;
    static constexpr unsigned kRegWait = 0x0C1A;
    static constexpr unsigned kRegSpeed = 0x0C17;

    // Where the settings are written, in writing order: maximum and minimum (32-bit), then
    // acceleration, deceleration, wait time and speed.
    struct Targets {
        unsigned max, min, acc, dec, wait, speed;
        unsigned scale; // the scale read before a linear conversion
    };

    TuningSettings(CSysParam& sys, RegisterAccess& access, ToolPage& page);

    // The labelled fields and unit labels in a column from the top left of area.
    void addFields(const QRect& area, const char* const (&labels)[6]);
    bool Linear() const;
    // Reads the scale, the two positions (shown in mm on a linear motor, with the unit labels)
    // and the four other settings. False at the first failed read; nothing later is read.
    bool refresh();
    // The members into their fields.
    void show();
    // The fields into the members; a field that is no number in its range gets a message.
    bool take();
    // Converts the positions to counts on a linear motor and writes every setting, stopping at
    // the first failed write. A linear scale that cannot be read or is 0 refuses with a
    // message and writes nothing.
    bool write(const Targets& targets);

    long long m_min = 0, m_max = 0;
    unsigned long m_acc = 0, m_dec = 0, m_wait = 0, m_speed = 0;

private:
    // The field whose value a register of targets takes (0: none).
    static int fieldOf(const Targets& targets, unsigned reg);

    CSysParam& m_sys;
    RegisterAccess& m_access;
    ToolPage& m_page;
};
