// Position-error compensation of the simulated drive: the enable and table command registers,
// the signed correction table and the state the drive reports for it.

#include "DriveModel.h"

namespace drivesim {

namespace {
constexpr unsigned kRegEnable = 0x0D00;
constexpr unsigned kRegState = 0x0D01;
constexpr unsigned kRegTableCommand = 0x0D0F;
constexpr unsigned kTableFirst = 0x7000;
constexpr unsigned kTableLast = 0x73E7; // 1000 points
constexpr std::uint16_t kZeroTable = 2;
constexpr std::uint16_t kStateDisabled = 0;
constexpr std::uint16_t kStateHomed = 2;
constexpr std::uint16_t kStateWaitingForHoming = 3;
constexpr std::uint16_t kHomingDone = 0x0002;
} // namespace

bool DriveModel::compensationWrite(unsigned address, std::uint16_t value) {
    if (m_multiAxis || (address != kRegEnable && address != kRegTableCommand))
        return false;
    m_regs[address] = value;
    if (address == kRegTableCommand && value == kZeroTable)
        for (unsigned a = kTableFirst; a <= kTableLast; ++a)
            m_regs[a] = 0;
    updateCompensationState();
    return true;
}

// Set on a change of the enable or of homing; a state set from a test stays until then.
void DriveModel::updateCompensationState() {
    if (m_multiAxis)
        return;
    if (m_regs[kRegEnable] == 0)
        m_regs[kRegState] = kStateDisabled;
    else
        m_regs[kRegState] = (m_regs[kRegHomingStatus] & kHomingDone) ? kStateHomed : kStateWaitingForHoming;
}

} // namespace drivesim
