#pragma once

#include <array>
#include <atomic>

class CModbusRTU;
class CSeriesPort;

// Keeps the drive from moving on when nobody watches it any more. The tools report every motion
// they command (a jog, a run, the servo switched on) and every stop they write. A stop whose write
// failed stays owed: the link routine writes it before its next request on the shared port, so
// that it is the first request the drive hears once it answers again, and at program end every
// motion still going or owed gets its stop before the port closes.
class MotionGuard {
public:
    enum Motion { Jog, Run, Servo, kMotionCount };

    // The stop of each motion: register and value.
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned kJogStop = 0x1101;
    static constexpr unsigned kRunStop = 0x1206;
    static constexpr unsigned kServoOff = 0;
    struct Stop {
        unsigned reg;
        unsigned value;
    };
    static Stop stopOf(Motion motion);

    void started(Motion motion) { m_state[motion] = kActive; }
    // The stop was written (ok) or its write failed and it is owed from now on.
    void stopped(Motion motion, bool ok) { m_state[motion] = ok ? kIdle : kOwed; }
    bool owes() const;
    bool owes(Motion motion) const { return m_state[motion] == kOwed; }
    bool active(Motion motion) const { return m_state[motion] == kActive; }

    // One attempt at each owed stop, with the link lock held by the caller. True when nothing is
    // owed afterwards.
    bool payOwed(CModbusRTU& modbus, CSeriesPort& port, unsigned char station);
    // Program end: every owed or still active motion gets its stop, each with up to `attempts`
    // attempts; the caller holds the link lock.
    void settle(CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int attempts);

private:
    enum State { kIdle, kActive, kOwed };
    std::array<std::atomic<int>, kMotionCount> m_state{};
};
