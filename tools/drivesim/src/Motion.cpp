/*
 * Simulates one axis that ramps to a jog speed or runs through a list of target positions. The
 * jog, run and stop calls just set state; advance() then walks the axis's own clock up to the
 * caller's time in fixed steps, and step() picks a target speed, limits the change by the ramp and
 * adds up the position. Starting a jog or a run cancels the other and a pending stop but keeps the
 * speed, so the axis ramps on from where it is.
 */
#include "Motion.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {
constexpr double kStepS = 0.001;
constexpr double kInstantRate = 1e9; // rpm/s of a ramp time of 0
} // namespace

// Spreads 1000 rpm over the ramp time: 200 ms gives 1000 / 0.2 = 5000 rpm/s, which step() applies
// as 5 rpm per millisecond.
double AxisMotion::rampRate(double ms) const {
    return ms <= 0 ? kInstantRate : 1000.0 / (ms / 1000.0);
}

void AxisMotion::jog(int direction, const MotionSettings& settings) {
    m_settings = settings;
    m_running = false;
    m_targets.clear();
    m_stopping = false;
    m_jogDir = direction < 0 ? -1 : 1;
}

void AxisMotion::stopJog() {
    if (m_jogDir == 0)
        return;
    m_jogDir = 0;
    m_stopping = true;
    m_decMs = m_settings.jogDecMs;
}

void AxisMotion::run(const MotionSettings& settings) {
    m_settings = settings;
    m_jogDir = 0;
    m_stopping = false;
    m_running = true;
    m_waitLeftMs = 0;
    m_targets.clear();
    // From position 1000, relative moves of 500 and -200 give the targets 1500 and 1300: the
    // second counts from the first target, not from the start.
    const auto start = static_cast<std::int64_t>(std::llround(m_position));
    const bool relative = settings.positionMode == 1;
    const std::int64_t first = relative ? start + settings.position1 : settings.position1;
    m_targets.push_back(first);
    if (settings.runMode != 1)
        m_targets.push_back(relative ? first + settings.position2 : settings.position2);
}

void AxisMotion::stopRun() {
    if (!m_running)
        return;
    m_running = false;
    m_targets.clear();
    m_stopping = true;
    m_decMs = m_settings.runDecMs;
}

void AxisMotion::halt() {
    m_jogDir = 0;
    m_running = false;
    m_stopping = false;
    m_targets.clear();
    m_speed = 0;
    m_accel = 0;
}

void AxisMotion::advance(Clock::time_point to, bool enabled, Clock::time_point lastRequest, int watchdogMs) {
    if (!m_started) {
        m_started = true;
        m_time = to;
        return;
    }
    if (!enabled) {
        halt();
        // Time spent disabled is dropped here, or the axis would make up for it once enabled.
        m_time = std::max(m_time, to);
        return;
    }
    const auto step = std::chrono::microseconds(1000);
    const auto deadline = lastRequest + std::chrono::milliseconds(watchdogMs);
    // A remainder under 1 ms stays between m_time and to and counts in the next call.
    while (m_time + step <= to) {
        m_time += step;
        if (watchdogMs > 0 && m_jogDir != 0 && m_time >= deadline) {
            ++m_watchdogTrips;
            stopJog();
        }
        this->step(kStepS);
    }
}

void AxisMotion::step(double dtS) {
    const double before = m_speed;
    double target = 0;
    double rate = kInstantRate;
    if (m_jogDir != 0) {
        target = m_jogDir * m_settings.jogRpm;
        rate = rampRate(std::fabs(target) >= std::fabs(m_speed) ? m_settings.jogAccMs : m_settings.jogDecMs);
    } else if (m_running && m_waitLeftMs > 0) {
        m_waitLeftMs -= dtS * 1000;
        target = 0;
        if (m_waitLeftMs > 0) {
            m_accel = 0;
            return;
        }
    } else if (m_running && !m_targets.empty()) {
        const double cpr = m_settings.countsPerRev > 0 ? m_settings.countsPerRev : 131072;
        const double left = static_cast<double>(m_targets.front()) - m_position;
        const double decRate = rampRate(m_settings.runDecMs);
        // The fastest speed from which the axis can still stop at the target.
        const double decCounts = decRate / 60.0 * cpr;
        // This is v = sqrt(2 * a * d): with one revolution left and 5000 rpm/s (83.3 rev/s²) it
        // allows 12.9 rev/s, about 775 rpm.
        const double brakeRpm = std::sqrt(2.0 * decCounts * std::fabs(left)) * 60.0 / cpr;
        const double stepCounts = std::fabs(m_speed) / 60.0 * cpr * dtS;
        if (std::fabs(left) <= std::max(1.0, stepCounts)) {
            m_position = static_cast<double>(m_targets.front());
            m_speed = 0;
            m_accel = 0;
            m_targets.erase(m_targets.begin());
            if (m_targets.empty() && m_settings.runMode == 2)
                run(m_settings);
            else if (m_targets.empty())
                m_running = false;
            // Must follow run(), which sets the wait to 0; in mode 2 the pause would otherwise be
            // lost between cycles.
            m_waitLeftMs = m_running ? m_settings.waitMs : 0;
            return;
        }
        const double sign = left < 0 ? -1.0 : 1.0;
        target = sign * std::min(m_settings.runRpm, brakeRpm);
        rate = std::fabs(target) >= std::fabs(m_speed) && target * m_speed >= 0
                   ? rampRate(m_settings.runAccMs)
                   : decRate;
    } else if (m_stopping) {
        target = 0;
        rate = rampRate(m_decMs);
    }
    const double maxChange = rate * dtS;
    m_speed += std::clamp(target - m_speed, -maxChange, maxChange);
    // The clamp lands exactly on 0 in the last step of the ramp, so the comparison needs no
    // tolerance.
    if (m_stopping && m_jogDir == 0 && !m_running && m_speed == 0)
        m_stopping = false;
    const double cpr = m_settings.countsPerRev > 0 ? m_settings.countsPerRev : 131072;
    m_position += (before + m_speed) / 2.0 / 60.0 * cpr * dtS;
    m_accel = (m_speed - before) / dtS;
}

} // namespace drivesim
