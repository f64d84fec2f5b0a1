// The simulated drive's IO monitor words: the output-function bits follow the drive's state;
// the input bits (limits, home switch, jog inputs, emergency stop, fault reset) are left as set.

#include "DriveModel.h"

#include <cmath>

namespace drivesim {

namespace {
constexpr unsigned kRegInputs1 = 0x378A;
constexpr unsigned kRegOutputs = 0x378E;
constexpr std::uint16_t kServoEnabledBit = 1 << 1; // 0x378A
constexpr std::uint16_t kReadyBit = 1 << 1;        // 0x378E
constexpr std::uint16_t kFaultBit = 1 << 2;
constexpr std::uint16_t kPositionedBit = 1 << 4;
constexpr std::uint16_t kRotatingBit = 1 << 5;
constexpr std::uint16_t kStateReady = 1;
constexpr std::uint16_t kStateRunning = 2;
constexpr std::uint16_t kStateFault = 3;

void setBit(std::uint16_t& word, std::uint16_t bit, bool on) {
    word = static_cast<std::uint16_t>(on ? word | bit : word & ~bit);
}
} // namespace

void DriveModel::updateMonitorWords() {
    if (m_motion.empty())
        return;
    const int axis = m_multiAxis ? m_axis : 0;
    const std::uint16_t state = m_regs[runStateRegister(axis)];
    const AxisMotion& motion = m_motion[static_cast<std::size_t>(axis)];
    const bool rotating = std::lround(motion.speedRpm()) != 0;
    setBit(m_regs[kRegInputs1], kServoEnabledBit, state == kStateRunning);
    std::uint16_t& out = m_regs[kRegOutputs];
    setBit(out, kReadyBit, state == kStateReady || state == kStateRunning);
    setBit(out, kFaultBit, state == kStateFault);
    setBit(out, kRotatingBit, rotating);
    setBit(out, kPositionedBit,
           state == kStateRunning && !rotating && !motion.running() && !motion.jogging());
}

} // namespace drivesim
