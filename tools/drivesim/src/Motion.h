#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace drivesim {

// What one axis is told to do, as its motion registers hold it. Speeds in rpm, times in ms,
// positions in encoder counts. A ramp time is the time the axis takes for 1000 rpm.
struct MotionSettings {
    double jogRpm = 0;
    double jogAccMs = 0;
    double jogDecMs = 0;
    int runMode = 0;      // 0 to position 1 then 2, once; 1 to position 1 once; 2 between them until stopped
    int positionMode = 0; // 0 absolute, 1 relative to where each segment starts
    std::int32_t position1 = 0;
    std::int32_t position2 = 0;
    double runRpm = 0;
    double runAccMs = 0;
    double runDecMs = 0;
    double waitMs = 0;
    double countsPerRev = 131072;
};

// The motion of one axis, advanced in steps of a millisecond from the last time it was advanced.
class AxisMotion {
public:
    using Clock = std::chrono::steady_clock;

    void jog(int direction, const MotionSettings& settings);
    void stopJog();
    void run(const MotionSettings& settings);
    void stopRun();
    // Servo off, a fault or a soft reset: the axis stands at once.
    void halt();
    // Puts the axis at a position, standing.
    void place(double counts) {
        halt();
        m_position = counts;
    }
    // Moves the axis on to `to`. While enabled is false (the servo is not running) it stands.
    // With a watchdog (ms, 0 none), a jog ramps down once no request came for that long after
    // lastRequest.
    void advance(Clock::time_point to, bool enabled, Clock::time_point lastRequest, int watchdogMs);

    double speedRpm() const { return m_speed; }
    double position() const { return m_position; }
    double accelerationRpmPerS() const { return m_accel; }
    bool jogging() const { return m_jogDir != 0; }
    bool running() const { return m_running; }
    int watchdogTrips() const { return m_watchdogTrips; }

private:
    void step(double dtS);
    double rampRate(double ms) const; // rpm per second

    bool m_started = false;
    Clock::time_point m_time{};
    double m_speed = 0;      // rpm
    double m_position = 0;   // counts
    double m_accel = 0;      // rpm/s of the last step
    int m_jogDir = 0;        // +1 or -1 while a jog is held
    bool m_stopping = false; // a jog or run ramps down to standstill
    double m_decMs = 0;      // the ramp of that stop
    bool m_running = false;
    std::vector<std::int64_t> m_targets; // the run's remaining segment ends; cycle refills it
    double m_waitLeftMs = 0;
    MotionSettings m_settings;
    int m_watchdogTrips = 0;
};

} // namespace drivesim
