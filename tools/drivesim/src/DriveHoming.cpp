// Homing of the simulated drive: started over communication (start method 3 and a non-zero
// write to the start register while the servo runs), the axis moves to 0 at the low search
// speed and the status word then reports homing done. Servo off or a fault aborts the move.

#include "DriveModel.h"

#include <cmath>

namespace drivesim {

namespace {
constexpr unsigned kRegStartMethod = 0x0B00;
constexpr unsigned kRegLowSpeed = 0x0B05;
constexpr unsigned kRegRamp = 0x0B06;
constexpr unsigned kRegCommStart = 0x170C;
constexpr std::uint16_t kStartOverCommunication = 3;
constexpr std::uint16_t kHomingDone = 0x0002; // bit 1 of the status word
constexpr std::uint16_t kStateRunning = 2;
} // namespace

bool DriveModel::homingWrite(unsigned address, std::uint16_t value) {
    if (m_multiAxis || address != kRegCommStart)
        return false;
    m_regs[address] = value;
    if (value == 0 || m_regs[kRegStartMethod] != kStartOverCommunication ||
        m_regs[runStateRegister(0)] != kStateRunning || m_motion.empty())
        return true;
    MotionSettings s = motionSettings(0);
    s.runMode = 1; // once, to position 1
    s.positionMode = 0;
    s.position1 = 0;
    s.runRpm = m_regs[kRegLowSpeed];
    s.runAccMs = m_regs[kRegRamp];
    s.runDecMs = m_regs[kRegRamp];
    s.waitMs = 0;
    m_regs[kRegHomingStatus] &= static_cast<std::uint16_t>(~kHomingDone);
    m_homing = true;
    updateCompensationState();
    m_motion[0].run(s);
    return true;
}

void DriveModel::advanceHoming() {
    if (!m_homing || m_motion.empty())
        return;
    const AxisMotion& motion = m_motion[0];
    if (m_regs[runStateRegister(0)] != kStateRunning) {
        m_homing = false; // servo off or a fault: the move ends unhomed
        return;
    }
    if (motion.running())
        return;
    m_homing = false;
    if (std::lround(motion.position()) == 0)
        m_regs[kRegHomingStatus] |= kHomingDone;
    updateCompensationState();
}

} // namespace drivesim
