// Scripted behaviour for the commissioning wizards' pages: the identified load mass ratio that
// changes some reads into a run between two positions, and the current of a jog that runs
// against a hard stop.

#include "DriveModel.h"

#include <algorithm>

namespace drivesim {

namespace {
constexpr unsigned kRegRatio = 0x1807; // identified load mass ratio, hundredths (single-axis)
constexpr std::uint8_t kReadHolding = 0x03;
} // namespace

void DriveModel::advanceScripts(const Frame& request, Clock::time_point now) {
    if (m_multiAxis || m_motion.empty())
        return;
    const MotionState state = motionState(0);
    // The ratio: counted from the start of a run, changed once the reads are used up.
    if (!state.running) {
        m_ratioReads = 0;
    } else if (request.size() >= 4 && request[1] == kReadHolding &&
               (static_cast<unsigned>(request[2]) << 8 | request[3]) == kRegRatio) {
        if (++m_ratioReads > m_config.inertiaReads && m_config.identifiedRatio != 0)
            m_regs[kRegRatio] = m_config.identifiedRatio;
    }
    // The stall: the load current climbs while a jog goes on and drops when it ends.
    if (m_config.stallAmps <= 0)
        return;
    if (!state.jogging) {
        m_stallSince.reset();
        setLoadCurrent(0, 0);
        return;
    }
    if (!m_stallSince)
        m_stallSince = now;
    const double share =
        m_config.stallMs <= 0
            ? 1.0
            : std::min(1.0, std::chrono::duration<double, std::milli>(now - *m_stallSince).count() /
                                m_config.stallMs);
    setLoadCurrent(0, m_config.stallAmps * share);
}

} // namespace drivesim
