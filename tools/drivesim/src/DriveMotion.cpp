// The moving part of the simulated drive: servo, jog and position runs per axis, the feedback
// registers they drive and the single-axis 0xE000 register alias.

#include "DriveModel.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {

constexpr unsigned kRegServo = 0x3D52;
constexpr unsigned kRegMotion = 0x3D53;
constexpr std::uint16_t kServoOn = 0x8081;
constexpr std::uint16_t kJogStop = 0x1101;
constexpr std::uint16_t kJogForward = 0x1102;
constexpr std::uint16_t kJogReverse = 0x1103;
constexpr std::uint16_t kRunStart = 0x1205;
constexpr std::uint16_t kRunStop = 0x1206;

constexpr std::uint16_t kStateReady = 1;
constexpr std::uint16_t kStateRunning = 2;

constexpr unsigned kAliasBase = 0xE000;
// The motion settings: the jog and run parameters from their base on.
constexpr unsigned kSingleMotionBase = 0x0C00;
constexpr unsigned kMultiMotionBase = 0x8700;
constexpr unsigned kSingleCountsPerRev = 0x001B; // 32-bit
constexpr unsigned kMultiCountsPerRev = 0x8010;  // per axis
constexpr unsigned kSingleFeedback = 0x1800;
constexpr unsigned kMultiFeedback = 0x8C00;
constexpr unsigned kFeedbackSpeed = 0x01;    // rpm, signed
constexpr unsigned kFeedbackCurrent = 0x05;  // 0.01 A, signed
constexpr unsigned kFeedbackPosition = 0x0F; // counts, 32-bit
constexpr double kDefaultCountsPerRev = 131072;
constexpr double kAmpsPerRpmPerS = 0.0005; // the current that acceleration takes

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;

} // namespace

unsigned DriveModel::unalias(unsigned address) const {
    // A single-axis drive answers at 0xE000 plus the register too: 0xF800 becomes 0x1800. Lower
    // addresses, and any address of a multi-axis drive, come back unchanged, which handleAliased
    // takes as the sign that no alias was used.
    return !m_multiAxis && address >= kAliasBase ? address - kAliasBase : address;
}

MotionSettings DriveModel::motionSettings(int axis) const {
    // Each axis has its own block 0x1000 apart: axis 2 of a multi-axis drive has o = 0x2000 and
    // its settings from 0xA700 on.
    const unsigned o = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
    const unsigned b = (m_multiAxis ? kMultiMotionBase : kSingleMotionBase) + o;
    const auto r32 = [&](unsigned a) {
        // 32-bit values lie low word first: the words 0x0000, 0x0002 make 131072. The cast to a
        // signed type lets positions be negative.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_regs[a & 0xFFFF]) |
                                         static_cast<std::uint32_t>(m_regs[(a + 1) & 0xFFFF]) << 16);
    };
    MotionSettings s;
    s.jogRpm = m_regs[b + 0x10];
    s.jogAccMs = m_regs[b + 0x11];
    s.jogDecMs = m_regs[b + 0x12];
    s.runMode = m_regs[b + 0x13];
    s.positionMode = m_regs[b + 0x14];
    s.position1 = r32(b + 0x15);
    s.runRpm = m_regs[b + 0x17];
    s.runAccMs = m_regs[b + 0x18];
    s.runDecMs = m_regs[b + 0x19];
    s.waitMs = m_regs[b + 0x1A];
    s.position2 = r32(b + 0x1B);
    const std::int32_t cpr = r32((m_multiAxis ? kMultiCountsPerRev : kSingleCountsPerRev) + o);
    // A zero or negative register falls back to the default, so the motion code gets a positive
    // divisor or factor whatever was written.
    s.countsPerRev = cpr > 0 ? cpr : kDefaultCountsPerRev;
    return s;
}

bool DriveModel::motionWrite(unsigned address, std::uint16_t value) {
    // Nothing is stored before this test, so on false the caller can still treat the write as one
    // to an ordinary register.
    if (address != kRegServo && address != kRegMotion)
        return false;
    m_regs[address] = value;
    // The servo and motion registers have one address for the whole drive. On a multi-axis drive
    // they act on the current axis, so the axis has to be selected before the command is written.
    const int axis = m_multiAxis ? m_axis : 0;
    // A reference into m_regs: assigning to state changes the run state register itself, which
    // advanceMotion and motionState read to tell whether the axis is enabled.
    std::uint16_t& state = m_regs[runStateRegister(axis)];
    AxisMotion& motion = m_motion[static_cast<std::size_t>(axis)];
    if (address == kRegServo) {
        // Only a ready drive switches on, and only a running one off; otherwise it is stored.
        if (value == kServoOn && state == kStateReady)
            state = kStateRunning;
        else if (value == 0 && state == kStateRunning) {
            state = kStateReady;
            motion.halt();
        }
        return true;
    }
    // A motion command to an axis that is not running stays readable in its register but moves
    // nothing, and switching the servo on later does not replay it.
    if (state != kStateRunning)
        return true;
    switch (value) {
    case kJogForward:
    case kJogReverse:
        motion.jog(value == kJogForward ? 1 : -1, motionSettings(axis));
        break;
    case kJogStop:
        motion.stopJog();
        break;
    case kRunStart:
        motion.run(runSettings(axis));
        break;
    case kRunStop:
        // Cleared before the stop, so that advanceTrialRun finds no cycles left and does not take
        // the stopped run for one that needs its next leg.
        m_trialCyclesLeft = 0;
        motion.stopRun();
        break;
    default:
        break;
    }
    return true;
}

void DriveModel::advanceMotion(Clock::time_point now) {
    // The axis states come into being at the first advance. Taking now as the last request keeps
    // the watchdog from measuring its time from the clock's epoch.
    if (m_motion.empty()) {
        m_motion.resize(static_cast<std::size_t>(m_axes));
        m_loadCurrent.assign(static_cast<std::size_t>(m_axes), 0.0);
        m_lastRequest = now;
    }
    for (int a = 0; a < m_axes; ++a) {
        AxisMotion& motion = m_motion[static_cast<std::size_t>(a)];
        // Read from the register at every advance, so a run state set from outside through setReg
        // or setRunState takes effect at the next one.
        const bool enabled = m_regs[runStateRegister(a)] == kStateRunning;
        motion.advance(now, enabled, m_lastRequest, m_config.watchdogMs);
        const unsigned b =
            (m_multiAxis ? kMultiFeedback + (static_cast<unsigned>(a) << 12) : kSingleFeedback);
        const auto speed = static_cast<std::int16_t>(std::lround(motion.speedRpm()));
        const double amps =
            motion.accelerationRpmPerS() * kAmpsPerRpmPerS + m_loadCurrent[static_cast<std::size_t>(a)];
        // In hundredths of an ampere: 1000 rpm/s without load gives 0.5 A and the register 50. 400
        // A would be 40000, which does not fit 16 signed bits, so it is held at 32767 rather than
        // wrapping to a negative current.
        const auto current = static_cast<std::int16_t>(std::clamp(std::lround(amps * 100), -32768L, 32767L));
        // Passing through the signed type first gives negative positions their two's complement
        // form: -1 is stored as 0xFFFF in both words, low word first.
        const auto position =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(motion.position())));
        m_regs[b + kFeedbackSpeed] = static_cast<std::uint16_t>(speed);
        m_regs[b + kFeedbackCurrent] = static_cast<std::uint16_t>(current);
        m_regs[b + kFeedbackPosition] = static_cast<std::uint16_t>(position & 0xFFFF);
        m_regs[b + kFeedbackPosition + 1] = static_cast<std::uint16_t>(position >> 16);
    }
    // These steps follow the loop so that they see every axis already moved on to now. The monitor
    // words come last and so reflect what the others changed.
    advanceHoming();
    advanceTrialRun();
    advanceTuning(now);
    updateMonitorWords();
}

MotionState DriveModel::motionState(int axis) const {
    MotionState s;
    // A negative axis stands for the current one. Numbers past the last axis are clamped to it
    // rather than refused.
    if (axis < 0)
        axis = m_multiAxis ? m_axis : 0;
    axis = std::clamp(axis, 0, m_axes - 1);
    // Before the first advance there are no axis states to read, so the caller gets the defaults.
    if (m_motion.empty())
        return s;
    const AxisMotion& motion = m_motion[static_cast<std::size_t>(axis)];
    s.speedRpm = motion.speedRpm();
    s.position = motion.position();
    s.jogging = motion.jogging();
    s.running = motion.running();
    s.servoOn = m_regs[runStateRegister(axis)] == kStateRunning;
    s.watchdogTrips = motion.watchdogTrips();
    return s;
}

void DriveModel::setLoadCurrent(int axis, double amps) {
    if (axis < 0)
        axis = m_multiAxis ? m_axis : 0;
    if (m_loadCurrent.empty())
        m_loadCurrent.assign(static_cast<std::size_t>(m_axes), 0.0);
    m_loadCurrent[static_cast<std::size_t>(std::clamp(axis, 0, m_axes - 1))] = amps;
}

// The order matters. The scripts set the load current that advanceMotion then puts into the
// feedback registers, and the request is served from registers that are up to date. It is noted
// last, so the watchdog judges the time up to now by the request before this one.
DriveModel::Response DriveModel::handle(const Frame& request, Clock::time_point now) {
    advanceScripts(request, now);
    advanceMotion(now);
    advanceIdentification(now);
    Response r = handleAliased(request, now);
    noteRequest(now);
    return r;
}

// Needs an advanceMotion before it, since m_motion is empty until the first one. The feedback
// registers show the new position only after the next advance.
void DriveModel::placeAxis(int axis, double counts) {
    if (axis < 0)
        axis = m_multiAxis ? m_axis : 0;
    m_motion[static_cast<std::size_t>(std::clamp(axis, 0, m_axes - 1))].place(counts);
}

// Requests through the alias reach the register A - 0xE000 and answer with the address asked.
DriveModel::Response DriveModel::handleAliased(const Frame& request, Clock::time_point now) {
    // Eight bytes are the shortest of these requests: station, function, two 16-bit fields and the
    // CRC.
    const bool registerRequest =
        request.size() >= 8 &&
        (request[1] == kReadHolding || request[1] == kWriteSingle || request[1] == kWriteMultiple);
    const unsigned address = request.size() >= 4 ? (unsigned(request[2]) << 8 | request[3]) : 0;
    if (!registerRequest || unalias(address) == address)
        return handleDirect(request, now);
    Frame inner = request;
    const unsigned real = unalias(address);
    inner[2] = static_cast<std::uint8_t>(real >> 8);
    inner[3] = static_cast<std::uint8_t>(real & 0xFF);
    Response r = handleDirect(inner, now);
    // A write's echo carries the address asked; error replies have no address to give back.
    if (request[1] != kReadHolding && r.frame.size() >= 8 && r.frame[1] == request[1] &&
        r.frame[2] == inner[2] && r.frame[3] == inner[3]) {
        r.frame[2] = request[2];
        r.frame[3] = request[3];
        // The CRC covers the two address bytes just put back, so it has to be made again.
        fixCrc(r.frame);
    }
    return r;
}

} // namespace drivesim
