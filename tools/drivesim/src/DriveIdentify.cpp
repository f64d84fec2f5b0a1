// The drive's identification runs: inertia (forward or reverse test move), initial electrical
// angle, and winding resistance and inductance. A run reports status 0 for the configured time,
// then 2 with its results (or 1 when it was told to fail); command 0 stops it.

#include "DriveModel.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

constexpr unsigned kRegIdentifyCommand = 0x1708;
constexpr unsigned kRegIdentifyStatus = 0x1709;
constexpr unsigned kRegIdentifiedInertia = 0x170A;
constexpr unsigned kRegIdentifyEnable = 0x170D;
constexpr unsigned kRegElectricalAngle = 0x1809;
constexpr unsigned kRegResistance = 0x3D0C; // single-axis drives only
constexpr unsigned kRegInductance = 0x3D0D;
// Multi-axis addresses are those of axis 0; each further axis lies 0x1000 higher, so the status of
// axis 2 is 0x8B09 + 0x2000 = 0xAB09.
constexpr unsigned kMultiIdentifyCommand = 0x8B08;
constexpr unsigned kMultiIdentifyStatus = 0x8B09;
constexpr unsigned kMultiIdentifiedInertia = 0x8B0A;
constexpr unsigned kMultiIdentifyEnable = 0x8B0D;
constexpr unsigned kMultiElectricalAngle = 0x8C09;

constexpr std::uint16_t kInertiaForward = 0x1300;
constexpr std::uint16_t kInertiaReverse = 0x1301;
constexpr std::uint16_t kResistanceRun = 0x1400;
constexpr std::uint16_t kAngleRun = 0x1500;
constexpr std::uint16_t kPhaseOrderRun = 0x1600;

// A run moves the status from 0 to 1 or 2; the value 3 is written only by storeIdentification().
constexpr std::uint16_t kRunning = 0;
constexpr std::uint16_t kFailed = 1;
constexpr std::uint16_t kDone = 2;
constexpr std::uint16_t kStored = 3;

// The inertia run's test move: a small swing about where it started.
constexpr double kSwingCounts = 2000;
constexpr double kSwingPeriodMs = 400;

bool isRun(std::uint16_t command) {
    return command == kInertiaForward || command == kInertiaReverse || command == kResistanceRun ||
           command == kAngleRun || command == kPhaseOrderRun;
}

} // namespace

// The list is sized on first use, one entry per axis, so until then advanceIdentification() and
// resetIdentification() have nothing to loop over. An axis out of range is clamped to the nearest
// valid one.
DriveModel::IdentifyRun& DriveModel::identifyRun(int axis) {
    if (m_identify.empty())
        m_identify.resize(static_cast<std::size_t>(m_axes));
    return m_identify[static_cast<std::size_t>(std::clamp(axis, 0, m_axes - 1))];
}

// Returns false for an address that is not an identification command or enable register, leaving
// the registers untouched; true means the write was dealt with here.
bool DriveModel::identifyWrite(unsigned address, std::uint16_t value, Clock::time_point now) {
    unsigned base = address;
    int axis = 0;
    if (m_multiAxis) {
        if (!perAxis(address, base, axis))
            return false;
        if (base != kMultiIdentifyCommand && base != kMultiIdentifyEnable)
            return false;
    } else if (address != kRegIdentifyCommand && address != kRegIdentifyEnable) {
        return false;
    }
    // The enable word is only stored; starting a run below does not consult it.
    m_regs[address] = value;
    if (base == kRegIdentifyEnable || base == kMultiIdentifyEnable)
        return true;
    const unsigned o = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
    const unsigned status = (m_multiAxis ? kMultiIdentifyStatus : kRegIdentifyStatus) + o;
    IdentifyRun& run = identifyRun(axis);
    // A command that arrives in mid-swing first puts the axis back. This has to come before home
    // is read again below, or the new run would swing about a displaced point.
    if (run.command == kInertiaForward || run.command == kInertiaReverse)
        placeAxis(axis, run.home);
    // Any value that is not a run code stops the run, not just 0. The status register and a
    // pending failNext keep their values.
    if (!isRun(value)) {
        run.command = 0;
        return true;
    }
    if (value == kInertiaForward || value == kInertiaReverse) {
        // Motion is brought up to now first, so that home is the current position and not that of
        // the last update.
        advanceMotion(now);
        run.home = motionState(axis).position;
    }
    run.command = value;
    run.doneAt = now + std::chrono::milliseconds(m_config.identifyMs);
    // Clears the result code of an earlier run, so a poll cannot take it for this one's.
    m_regs[status] = kRunning;
    return true;
}

void DriveModel::advanceIdentification(Clock::time_point now) {
    for (int axis = 0; axis < static_cast<int>(m_identify.size()); ++axis) {
        IdentifyRun& run = m_identify[static_cast<std::size_t>(axis)];
        if (run.command == 0)
            continue;
        const bool inertia = run.command == kInertiaForward || run.command == kInertiaReverse;
        const unsigned o = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
        if (now < run.doneAt) {
            if (inertia) {
                // The swing is computed from the time left, so it closes in on home as the run
                // ends. Forward with 100 ms left gives sin(pi/2) = 1, home + 2000; with 300 ms
                // left, home - 2000. Reverse mirrors this.
                const double leftMs = std::chrono::duration<double, std::milli>(run.doneAt - now).count();
                const double sign = run.command == kInertiaForward ? 1 : -1;
                placeAxis(axis,
                          run.home + sign * kSwingCounts * std::sin(2 * M_PI * leftMs / kSwingPeriodMs));
            }
            continue;
        }
        const unsigned status = (m_multiAxis ? kMultiIdentifyStatus : kRegIdentifyStatus) + o;
        if (inertia)
            placeAxis(axis, run.home);
        // The flag is used up by the first run to reach its end, and the result registers then
        // keep their old values.
        if (run.failNext) {
            run.failNext = false;
            m_regs[status] = kFailed;
        } else {
            m_regs[status] = kDone;
            if (inertia)
                m_regs[(m_multiAxis ? kMultiIdentifiedInertia : kRegIdentifiedInertia) + o] =
                    m_config.identifiedInertia;
            if (run.command == kAngleRun)
                m_regs[(m_multiAxis ? kMultiElectricalAngle : kRegElectricalAngle) + o] =
                    m_config.identifiedAngle;
            // On a multi-axis drive this run ends as done without writing results, as the phase
            // order run does on either type.
            if (run.command == kResistanceRun && !m_multiAxis) {
                m_regs[kRegResistance] = m_config.identifiedResistance;
                m_regs[kRegInductance] = m_config.identifiedInductance;
            }
        }
        // Marks the axis idle, so the results are written once per run; the command register still
        // shows the last command.
        run.command = 0;
    }
}

// Drops runs in progress and clears their command registers, but leaves status, results and a
// pending failNext alone.
void DriveModel::resetIdentification() {
    for (int axis = 0; axis < static_cast<int>(m_identify.size()); ++axis) {
        const unsigned o = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
        m_identify[static_cast<std::size_t>(axis)].command = 0;
        m_regs[(m_multiAxis ? kMultiIdentifyCommand : kRegIdentifyCommand) + o] = 0;
    }
}

// A negative axis means the selected one on a multi-axis drive, otherwise axis 0. The flag may be
// set before or during a run.
void DriveModel::failNextIdentification(int axis) {
    identifyRun(axis < 0 ? (m_multiAxis ? m_axis : 0) : axis).failNext = true;
}

// Puts the stored code in the status register, where it stays until the next run starts.
void DriveModel::storeIdentification(int axis) {
    if (axis < 0)
        axis = m_multiAxis ? m_axis : 0;
    const unsigned o = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
    m_regs[(m_multiAxis ? kMultiIdentifyStatus : kRegIdentifyStatus) + o] = kStored;
}

} // namespace drivesim
