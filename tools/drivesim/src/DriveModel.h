#pragma once

#include "Motion.h"
#include "drivesim/DriveSim.h"
#include "drivesim/Sampling.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace drivesim {

// Registers of a single-axis drive, and the per-axis bases of a multi-axis one (a per-axis
// register is its base plus the axis number shifted left by 12).
inline constexpr unsigned kRegLinearMotor = 0x0001;
inline constexpr unsigned kRegSampleFrequency = 0x010B; // Hz
inline constexpr unsigned kRegBaudIndex = 0x0901;
inline constexpr unsigned kRegPassword = 0x0C07;
inline constexpr unsigned kRegAccess = 0x1500;
inline constexpr unsigned kRegSampleRate = 0x1613;
inline constexpr unsigned kRegScopeBlock = 0x1614; // word 0 the layout kind, word 10 the control
inline constexpr unsigned kRegScopeControl = 0x161E;
inline constexpr unsigned kRegScopeStatus = 0x161F;
inline constexpr unsigned kRegScopePos2 = 0x1620;      // second ring position; the first is block word 9
inline constexpr unsigned kRegScopeExtension = 0x1625; // configuration words 11-16
inline constexpr unsigned kRegAxis = 0x1700;           // current axis, vendor functions 0x73 / 0x76
inline constexpr unsigned kRegFaultReset = 0x1701;
inline constexpr unsigned kRegFactoryRestore = 0x1706; // 1: the parameters take their defaults
inline constexpr unsigned kRegSoftReset = 0x170E;
inline constexpr unsigned kRegRunState = 0x1800;
inline constexpr unsigned kRegVersion = 0x1826;
inline constexpr unsigned kRegFpgaVersion = 0x1828;
inline constexpr unsigned kRegHistoryIndex = 0x1829; // the record follows at +1 .. +8
inline constexpr unsigned kRegNonStdNo = 0x1832;
inline constexpr unsigned kRegFaultSummary = 0x2F80; // multi-axis; axis n's code at 0x2F80 + n
inline constexpr unsigned kRegFaultCode = 0x3782;
inline constexpr unsigned kRegHomingStatus = 0x378F; // bit 1: homing done
inline constexpr unsigned kRegDriveType = 0x3D06;
inline constexpr unsigned kRegWriteLock = 0x3D16;
inline constexpr unsigned kRegEmergencyStop = 0x3D50;
inline constexpr unsigned kRegRecordSetup = 0x6000; // lengthened 0x06 raw write
inline constexpr unsigned kRegRecordBlock = 0x6001; // 0x03 with the block index as count
inline constexpr unsigned kRegRecordStart = 0x6002;
inline constexpr unsigned kRegRecordDone = 0x6003;

inline constexpr unsigned kMultiBaudIndex = 0x8601;
inline constexpr unsigned kMultiPassword = 0x8707;
inline constexpr unsigned kMultiAccess = 0x8900;
inline constexpr unsigned kMultiSampleRate = 0x8A13;
inline constexpr unsigned kMultiScopeBlock = 0x8A14;
inline constexpr unsigned kMultiScopeControl = 0x8A1E;
inline constexpr unsigned kMultiScopeStatus = 0x8A1F;
inline constexpr unsigned kMultiScopePos2 = 0x8A20;
inline constexpr unsigned kMultiFaultReset = 0x8B01;
inline constexpr unsigned kMultiFactoryRestore = 0x8B06; // per axis
inline constexpr unsigned kMultiSoftReset = 0x8B0E;
inline constexpr unsigned kMultiSoftResetB = 0x8D0E; // the second register map's name for it
inline constexpr unsigned kMultiRunState = 0x8C00;
inline constexpr unsigned kMultiVersion = 0x8C26;
inline constexpr unsigned kMultiFpgaVersion = 0x8C28;
inline constexpr unsigned kMultiHistoryIndex = 0x8C29;
inline constexpr unsigned kMultiNonStdNo = 0x8C32;
// The program's second register map of a multi-axis drive names these for the password and the
// hidden-group access code; the drive takes both at either place.
inline constexpr unsigned kMultiPasswordB = 0x8A00;
inline constexpr unsigned kMultiAccessB = 0x8B00;

inline constexpr std::uint16_t kAccessCode = 0x0B63;
inline constexpr std::uint16_t kSoftResetCommand = 8;
inline constexpr std::uint16_t kEmergencyStopOn = 0x5001;
inline constexpr int kRecordBlocks = 50;
inline constexpr int kRecordBlockBytesPerChannel = 40;
inline constexpr int kRecordBlockPoints = 20;
inline constexpr std::uint16_t kDefaultSampleFrequency = 8000;
inline constexpr int kSampleBlockBytes = 128;
inline constexpr int kHistoryRecords = 10;

// The CRC of all but the last two bytes of frame, written into those two, low byte first. A frame
// shorter than two bytes stays as it is.
void fixCrc(std::vector<std::uint8_t>& frame);

// Drive error codes.
inline constexpr int kErrNoWriteLock = 16;    // the drive has no write lock register
inline constexpr int kErrPassword = 25;       // wrong password, or a parameter write while locked
inline constexpr int kErrPasswordLocked = 26; // too many wrong passwords
inline constexpr int kErrAccess = 29;         // wrong access code
inline constexpr int kErrNotReady = 256;      // a recorded block asked for before the recording

struct ParamDatabase;

// The drive's registers, objects and sampling buffers, and what it does with one request. Not
// thread-safe: DriveSim serialises all use.
class DriveModel {
public:
    using Clock = std::chrono::steady_clock;
    using Frame = std::vector<std::uint8_t>;

    DriveModel(const Config& config, int typeCode);

    struct Response {
        Frame frame;            // with its CRC; empty: no reply
        bool softReset = false; // the drive goes silent after this reply
    };
    // One request with a good CRC, addressed to this drive.
    Response handle(const Frame& request, Clock::time_point now);
    // The exception and drive error forms of a reply to this request.
    Frame exceptionReply(const Frame& request, int code) const;
    Frame driveErrorReply(const Frame& request, int code) const;

    int typeCode() const { return m_typeCode; }
    bool multiAxis() const { return m_multiAxis; }
    std::uint16_t reg(unsigned address) const { return m_regs[address & 0xFFFF]; }
    void setReg(unsigned address, std::uint16_t value) { m_regs[address & 0xFFFF] = value; }
    // Limits are compared signed when isSigned, else unsigned.
    void defineParameter(unsigned address, int width, long long min, long long max, long long value,
                         bool hidden, bool isSigned);
    // Defines the codes and objects of the model's parameter database, as defineParameter and
    // defineObject do, but for the registers the model provides itself (ownsRegister).
    void defineCodes(const ParamDatabase& database);
    // A register whose behaviour the model itself provides: the type code, versions, the baud
    // index it reports from its configuration, password, access code, write lock, axis and
    // command registers, sampling, run state, fault and fault history registers.
    bool ownsRegister(unsigned address) const;
    void defineObject(unsigned index, unsigned subIndex, int width, std::uint32_t value);
    std::uint32_t object(unsigned index, unsigned subIndex) const;
    int currentAxis() const { return m_axis; }
    void raiseFault(int code, int axis);
    void setRunState(int state, int axis);
    void setFaultHistory(int axis, std::vector<FaultRecord> records);
    void setWriteLock(bool locked);
    // Fixed bytes for every capture and stream, instead of what the written setup makes.
    void setCaptureData(std::vector<std::uint8_t> bytes) {
        m_capture = std::move(bytes);
        m_captureFixed = true;
    }
    void fireTrigger(Clock::time_point now);
    void setSecondRingPosition(long position) { m_secondRing = position; }
    void setUnreadable(unsigned address, bool unreadable);
    void setStreamSequenceStart(std::uint8_t sequence) { m_streamSequenceStart = sequence; }
    void injectStreamFault(const StreamFault& fault) { m_streamFaults.push_back(fault); }
    void clearStreamFaults() { m_streamFaults.clear(); }
    void setRecordingData(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> recordingSetup() const { return m_recordSetup; }
    void resetAfterSoftReset();
    // Identification (DriveIdentify.cpp): the next run of an axis fails; an axis reports its
    // identified values stored.
    void failNextIdentification(int axis);
    void storeIdentification(int axis);

    // A stream of the given kind (-1: the plain test stream of setCaptureData's bytes or a
    // counting pattern), one frame per interval, never faster than the line.
    void startStream(double intervalMs, int kind = -1);
    void stopStream() { m_streaming = false; }
    bool streaming() const { return m_streaming; }
    // The time the frame just taken occupies: its interval, 0 within a burst.
    double streamIntervalMs() const { return m_burstLeft > 0 ? 0.0 : m_streamIntervalMs; }
    // The bytes of the next frame (with garbage before it, when a fault says so); empty for a
    // frame lost on the line.
    Frame nextStreamFrame();

    // Motion (DriveMotion.cpp): every request and every look moves the axes on to `now` first.
    void advanceMotion(Clock::time_point now);
    void noteRequest(Clock::time_point now) { m_lastRequest = now; }
    MotionState motionState(int axis) const;
    void setLoadCurrent(int axis, double amps);
    void placeAxis(int axis, double counts);

private:
    struct Parameter {
        int width;
        long long min, max;
        bool hidden;
        bool isSigned;
        long long value; // what the parameter starts with and a factory restore puts back
    };
    struct Object {
        int width;
        std::uint32_t value;
        std::uint32_t initial; // what a restore of the object memory puts back
    };
    struct Failure {
        bool exception; // else a drive error frame
        int code;
    };
    using Result = std::optional<Failure>;

    Response handleDirect(const Frame& request, Clock::time_point now);
    Response handleAliased(const Frame& request, Clock::time_point now);
    Frame readRegisters(const Frame& request, Clock::time_point now);
    Frame readRecordedBlock(const Frame& request, Clock::time_point now);
    Response writeSingle(const Frame& request, Clock::time_point now);
    Response writeMultiple(const Frame& request, Clock::time_point now);
    Frame readObject(const Frame& request);
    Frame writeObject(const Frame& request);
    Frame samplingBlock(const Frame& request);
    void startCapture(unsigned block, unsigned axisOffset, Clock::time_point now);
    void startSampledStream(unsigned block, unsigned axisOffset);
    SamplingCodes slotCodes(unsigned block) const;
    Result readWord(unsigned address, Clock::time_point now, std::uint16_t& value) const;
    Result writeWord(unsigned address, std::uint16_t value, Clock::time_point now, bool& softReset);
    // Words written from first on, after the limits of the parameters they touch were checked.
    Result writeWords(unsigned first, const std::vector<std::uint16_t>& words, Clock::time_point now,
                      bool& softReset);
    // The limits of the parameters that words written from first on touch.
    Result checkParameters(unsigned first, const std::vector<std::uint16_t>& words) const;
    bool perAxis(unsigned address, unsigned& base, int& axis) const;
    int historyAxis(unsigned address, unsigned& offset) const;
    // The fault code of an axis (of the drive, on a single-axis one), and the summary with it.
    void setFaultCode(int axis, std::uint16_t code);
    void updateFaultSummary();
    // Puts the parameters of an axis (all of a single-axis drive) back to their start values.
    void restoreFactoryValues(int axis);
    unsigned runStateRegister(int axis) const;
    bool locked() const { return m_regs[kRegWriteLock] == 1 && !m_unlocked; }
    Frame finish(Frame body) const; // body with its CRC appended
    Frame failureReply(const Frame& request, const Failure& failure) const;

    int m_typeCode;
    bool m_multiAxis;
    int m_axes;
    const Config m_config;
    std::array<std::uint16_t, 0x10000> m_regs{};
    std::map<unsigned, Parameter> m_parameters;
    std::map<std::uint32_t, Object> m_objects;
    std::vector<std::vector<FaultRecord>> m_history; // per axis, most recent first
    int m_axis = 0;
    bool m_unlocked = false;
    bool m_restoreObjects = false; // "rest" was written: objects go back at the next soft reset
    int m_wrongPasswords = 0;
    bool m_hiddenAccess = false;
    bool m_emergencyStop = false;

    std::vector<std::uint8_t> m_capture;
    bool m_captureFixed = false; // set by setCaptureData: serve those bytes as they are
    bool m_capturing = false;
    unsigned m_captureStatusRegister = kRegScopeStatus;
    Clock::time_point m_captureReady{};
    long m_secondRing = kRingAuto;
    std::vector<unsigned> m_unreadable;
    bool m_streaming = false;
    double m_streamIntervalMs = 0;
    int m_streamKind = -1;
    SamplingCodes m_streamCodes{};
    long m_streamFrame = 0;
    std::uint8_t m_streamSequenceStart = 0;
    std::size_t m_streamOffset = 0;
    std::vector<StreamFault> m_streamFaults;
    int m_burstLeft = 0;

    // Motion (DriveMotion.cpp).
    MotionSettings motionSettings(int axis) const;
    // A write to the servo or the motion command register; false for any other register.
    bool motionWrite(unsigned address, std::uint16_t value);
    // The address of a single-axis register on its 0xE000 alias, taken back to the register.
    unsigned unalias(unsigned address) const;
    std::vector<AxisMotion> m_motion;
    // Homing (DriveHoming.cpp): a write to the communication start register; the move's end.
    bool homingWrite(unsigned address, std::uint16_t value);
    void advanceHoming();
    bool m_homing = false;
    // Compensation (DriveCompensation.cpp): the enable and table command registers.
    bool compensationWrite(unsigned address, std::uint16_t value);
    void updateCompensationState();
    // IO monitor words (DriveDiDo.cpp), after every advance.
    void updateMonitorWords();
    // Trial run (DriveTryRun.cpp): the settings of a run start, and the further back-and-forth
    // cycles.
    MotionSettings runSettings(int axis);
    void advanceTrialRun();
    int m_trialCyclesLeft = 0;
    MotionSettings m_trialSettings;
    std::vector<double> m_loadCurrent;
    Clock::time_point m_lastRequest{};

    std::vector<std::uint8_t> m_recordSetup;
    std::vector<std::uint8_t> m_recording;
    bool m_recordingGiven = false;   // setRecordingData: serve those bytes, else the codes' samples
    bool m_recordingStarted = false; // from the start (0x6002) to the end (0x6003) or a new set-up
    Clock::time_point m_recordingReadyAt{};

    // Identification (DriveIdentify.cpp).
    struct IdentifyRun {
        std::uint16_t command = 0; // 0 idle
        Clock::time_point doneAt{};
        bool failNext = false;
        double home = 0; // where an inertia run started: the motor swings about it
    };
    // A write to an identification register; false for any other register.
    bool identifyWrite(unsigned address, std::uint16_t value, Clock::time_point now);
    void advanceIdentification(Clock::time_point now);
    // Scripted behaviour of the identification pages (DriveScripts.cpp): the load-inertia run's
    // ratio and the current of a stalled jog.
    void advanceScripts(const Frame& request, Clock::time_point now);
    int m_ratioReads = 0;
    std::optional<Clock::time_point> m_stallSince;
    void resetIdentification();
    // Adaptive gain tuning (DriveTuning.cpp): a write to the tuning flag; the progress of a run.
    bool tuningWrite(unsigned address, std::uint16_t value, Clock::time_point now);
    void advanceTuning(Clock::time_point now);
    void tuneStep();
    int m_tuningSteps = 0;
    double m_tuningRunMs = 0;
    Clock::time_point m_tuningLast{};
    IdentifyRun& identifyRun(int axis);
    std::vector<IdentifyRun> m_identify;
};

} // namespace drivesim
