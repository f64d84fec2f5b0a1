// Adaptive gain tuning of the simulated single-axis drive: written 1, the tuning flag (0x1400)
// follows a back-and-forth run; every tuningStepMs that the axis runs, the progress (0x1408)
// rises by one up to 10, the settling time (0x1409) shortens and the tuned parameters change.
// The flag reads 1 until the tool writes 0. The priority (0x1407), rigidity level (0x0103) and
// gain mode (0x0102) are parameters of the drive's database.

#include "DriveModel.h"

#include <algorithm>

namespace drivesim {

namespace {
constexpr unsigned kRegTuning = 0x1400;
constexpr unsigned kRegProgress = 0x1408;
constexpr unsigned kRegSettling = 0x1409;
constexpr unsigned kRegGainMode = 0x0102;
constexpr unsigned kRegRigidity = 0x0103;
constexpr unsigned kRegInertiaRatio = 0x0104;
constexpr unsigned kRegPositionGain = 0x0200;
constexpr unsigned kRegSpeedGain = 0x0201;
constexpr unsigned kRegSpeedIntegral = 0x0202;
constexpr unsigned kRegTorqueFilter = 0x0204;
constexpr int kSteps = 10;
constexpr std::uint16_t kRigidityMax = 31;
constexpr std::uint16_t kSettlingStartMs = 240;
constexpr std::uint16_t kSettlingStepMs = 20;
} // namespace

bool DriveModel::tuningWrite(unsigned address, std::uint16_t value, Clock::time_point now) {
    if (m_multiAxis || address != kRegTuning || value > 1)
        return false;
    if (value == 1 && m_regs[kRegTuning] != 1) {
        m_tuningSteps = 0;
        m_tuningRunMs = 0;
        m_tuningLast = now;
        m_regs[kRegProgress] = 0;
        m_regs[kRegSettling] = kSettlingStartMs;
    }
    m_regs[kRegTuning] = value;
    return true;
}

void DriveModel::advanceTuning(Clock::time_point now) {
    const Clock::time_point last = m_tuningLast;
    m_tuningLast = now;
    if (m_multiAxis || m_motion.empty() || m_regs[kRegTuning] != 1 || !motionState(0).running)
        return;
    m_tuningRunMs += std::chrono::duration<double, std::milli>(now - last).count();
    const int reached =
        std::min(kSteps, static_cast<int>(m_tuningRunMs / std::max(1, m_config.tuningStepMs)));
    while (m_tuningSteps < reached) {
        ++m_tuningSteps;
        tuneStep();
    }
    m_regs[kRegProgress] = static_cast<std::uint16_t>(m_tuningSteps);
}

void DriveModel::tuneStep() {
    // The drive takes over the gains and stiffens the loops a little with every step.
    m_regs[kRegGainMode] = 1;
    m_regs[kRegRigidity] = std::min<std::uint16_t>(kRigidityMax, m_regs[kRegRigidity] + 1);
    m_regs[kRegInertiaRatio] = static_cast<std::uint16_t>(m_regs[kRegInertiaRatio] + 5);
    m_regs[kRegPositionGain] = static_cast<std::uint16_t>(m_regs[kRegPositionGain] + 12);
    m_regs[kRegSpeedGain] = static_cast<std::uint16_t>(m_regs[kRegSpeedGain] + 8);
    m_regs[kRegSpeedIntegral] = static_cast<std::uint16_t>(std::max(15, m_regs[kRegSpeedIntegral] - 40));
    m_regs[kRegTorqueFilter] = static_cast<std::uint16_t>(std::max(0, m_regs[kRegTorqueFilter] - 2));
    m_regs[kRegSettling] = static_cast<std::uint16_t>(kSettlingStartMs - kSettlingStepMs * m_tuningSteps);
}

} // namespace drivesim
