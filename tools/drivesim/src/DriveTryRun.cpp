// The trial run of the simulated drive: while its enable is set, run mode 0 moves the single
// displacement out and back as many times as the back-and-forth count says, waiting the reversal
// time at each end.

#include "DriveModel.h"

#include <algorithm>

namespace drivesim {

namespace {
constexpr unsigned kRegCycles = 0x0D0C;
constexpr unsigned kRegReversalWait = 0x0D0D;
constexpr unsigned kRegEnable = 0x0D0E;
constexpr std::uint16_t kStateRunning = 2;
} // namespace

MotionSettings DriveModel::runSettings(int axis) {
    MotionSettings s = motionSettings(axis);
    m_trialCyclesLeft = 0;
    if (m_multiAxis || m_regs[kRegEnable] != 1 || s.runMode != 0)
        return s;
    s.positionMode = 1;
    s.position2 = -s.position1;
    s.waitMs = m_regs[kRegReversalWait];
    m_trialCyclesLeft = std::max<int>(m_regs[kRegCycles], 1) - 1;
    m_trialSettings = s;
    return s;
}

void DriveModel::advanceTrialRun() {
    if (m_trialCyclesLeft <= 0 || m_motion.empty())
        return;
    AxisMotion& motion = m_motion[0];
    if (m_regs[runStateRegister(0)] != kStateRunning) {
        m_trialCyclesLeft = 0;
        return;
    }
    if (motion.running())
        return;
    --m_trialCyclesLeft;
    motion.run(m_trialSettings);
}

} // namespace drivesim
