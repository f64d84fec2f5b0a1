/*
 * Serves a speed page and a position page with one set of members, m_kind choosing the fields and
 * registers. TakeValues moves the controls into the members, PutValues moves them back, and
 * ReadValues fills them from the drive. On a single-axis linear motor positions are kept in
 * millimetres and converted with m_lead, so readLead must have succeeded before they are written.
 * Jogs and runs start only after their settings got through, and starts and stops are reported to
 * the motion guard in CSysParam. OnTimer writes feedback straight to the controls, past the
 * members.
 */
#include "JogLogic.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ToolWindow.h"

#include "platform/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr unsigned kSingleParamRead = 0x0C00;
constexpr unsigned kSingleParamWrite = 0xEC00;
constexpr unsigned kMultiParam = 0x8700;
constexpr unsigned kSingleFeedback = 0x1800;
constexpr unsigned kMultiFeedback = 0x8C00;
// Offsets of the JOG parameters from their base.
constexpr unsigned kJogMode = 0x0F;
constexpr unsigned kJogSpeed = 0x10;
constexpr unsigned kJogAcc = 0x11;
constexpr unsigned kJogDec = 0x12;
constexpr unsigned kRunMode = 0x13;
constexpr unsigned kPositionMode = 0x14;
constexpr unsigned kPosition1 = 0x15;
constexpr unsigned kRunSpeed = 0x17;
constexpr unsigned kRunAcc = 0x18;
constexpr unsigned kRunDec = 0x19;
constexpr unsigned kRunWait = 0x1A;
constexpr unsigned kPosition2 = 0x1B;
// Offsets of the feedback values.
constexpr unsigned kFbSpeed = 0x01;
constexpr unsigned kFbInertia = 0x07;
constexpr unsigned kFbPosition = 0x0F;

constexpr long long kWordMax = 0xFFFF;
constexpr long long kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr int kRunModes = 3;
constexpr double kLeadScale = 0.01; // 0x002A holds the lead in hundredths

std::string notice() {
    return LoadLangString("IDS_RegisterAccess_3");
}

std::string printf1(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

JogLogic::JogLogic(CSysParam& sys, Kind kind, JogFace& face)
    : m_sys(sys), m_kind(kind), m_face(face),
      m_access(sys, kind == Speed ? failure_policy::kDlgSpdMode : failure_policy::kDlgPosMode) {
    // A local of the constructor, so the callback below captures it by copy; a reference would
    // dangle once the constructor returns.
    const auto position = [this](unsigned reg) {
        return reg == paramWrite(kPosition1) || reg == paramWrite(kPosition2);
    };
    m_access.setRefusalFields(
        {[this](unsigned reg) {
             const int id = fieldOf(reg);
             return id ? m_face.fieldName(id) : std::string();
         },
         [this, position](unsigned reg, unsigned long value) {
             if (!position(reg) || !linear())
                 return std::string();
             // Going through 32 bits restores the sign: 0xFFFFFFFF is -1, whatever the width of
             // unsigned long.
             return std::to_string(countsToMm(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
         },
         [this](unsigned reg, unsigned long held) { showHeld(reg, held); }});
}

// This and the three wrappers below set the owner at each access, because the constructor does
// not, so a message gets the window the face reports at that moment.
bool JogLogic::ReadRegisterRetry(unsigned reg, unsigned long& value, bool show) {
    m_access.setOwner(m_face.owner());
    return m_access.ReadRegisterRetry(reg, value, show);
}
bool JogLogic::WriteRegisterRetry(unsigned reg, unsigned long value, bool show) {
    m_access.setOwner(m_face.owner());
    return m_access.WriteRegisterRetry(reg, value, show);
}
bool JogLogic::ReadDoubleRegisterRetry(unsigned reg, unsigned long& value, bool show) {
    m_access.setOwner(m_face.owner());
    return m_access.ReadDoubleRegisterRetry(reg, value, show);
}
bool JogLogic::WriteDoubleRegisterRetry(unsigned reg, unsigned long value, bool show) {
    m_access.setOwner(m_face.owner());
    return m_access.WriteDoubleRegisterRetry(reg, value, show);
}

int JogLogic::fieldOf(unsigned reg) const {
    // Both addresses of a parameter have to match, since OnJog on the position page writes the
    // speed at its paramRead address while OnStartStop uses paramWrite. On a single-axis drive the
    // speed offset 0x10 is therefore found at 0x0C10 and at 0xEC10.
    const auto is = [&](unsigned offset) { return reg == paramRead(offset) || reg == paramWrite(offset); };
    if (m_kind == Speed) {
        if (is(kJogSpeed))
            return IDC_SPEED_CMD;
        if (is(kJogAcc))
            return IDC_ACC;
        if (is(kJogDec))
            return IDC_DEC;
        return 0;
    }
    // The position page jogs and runs at the speed of its one speed field.
    if (is(kJogSpeed) || is(kRunSpeed))
        return IDC_RUN_SPEED;
    if (is(kRunAcc))
        return IDC_RUN_ACC;
    if (is(kRunDec))
        return IDC_RUN_DEC;
    if (is(kRunWait))
        return IDC_WAIT;
    if (is(kPosition1))
        return IDC_POS1;
    if (is(kPosition2))
        return IDC_POS2;
    return 0;
}

// Puts the value the drive holds into the member behind the refused field, then redraws the page
// from the members. A register without a field changes nothing. Held positions arrive in counts
// and are turned into millimetres for a linear motor, as the members expect.
void JogLogic::showHeld(unsigned reg, unsigned long held) {
    const auto word = static_cast<unsigned>(held & 0xFFFF);
    const auto position = [&] {
        const std::int32_t counts = static_cast<std::int32_t>(static_cast<std::uint32_t>(held));
        return linear() ? static_cast<std::int32_t>(countsToMm(counts)) : counts;
    };
    switch (fieldOf(reg)) {
    case IDC_SPEED_CMD:
    case IDC_RUN_SPEED:
        m_speed = word;
        break;
    case IDC_ACC:
    case IDC_RUN_ACC:
        m_acc = word;
        break;
    case IDC_DEC:
    case IDC_RUN_DEC:
        m_dec = word;
        break;
    case IDC_WAIT:
        m_wait = word;
        break;
    case IDC_POS1:
        m_pos1 = position();
        break;
    case IDC_POS2:
        m_pos2 = position();
        break;
    default:
        return;
    }
    PutValues();
}

// ---- registers and units ----

unsigned JogLogic::paramRead(unsigned offset) const {
    // The axis offset is loaded at each call, so the same parameter offset leads to another
    // register once the axis has changed.
    return m_sys.m_bMultiAxis ? kMultiParam + offset + static_cast<unsigned>(m_sys.m_nAxisOffset.load())
                              : kSingleParamRead + offset;
}

unsigned JogLogic::paramWrite(unsigned offset) const {
    // Multi-axis drives use one address for reading and writing; single-axis ones read at 0x0C00
    // and write at 0xEC00 plus the offset.
    return m_sys.m_bMultiAxis ? paramRead(offset) : kSingleParamWrite + offset;
}

unsigned JogLogic::feedback(unsigned offset) const {
    return m_sys.m_bMultiAxis ? kMultiFeedback + offset + static_cast<unsigned>(m_sys.m_nAxisOffset.load())
                              : kSingleFeedback + offset;
}

bool JogLogic::linear() const {
    // A multi-axis drive counts as not linear even when the linear flag is set, so its positions
    // stay in counts.
    return !m_sys.m_bMultiAxis && m_sys.m_bLinearMotor;
}

long long JogLogic::countsToMm(long long counts) const {
    // Truncates towards zero twice. With m_lead at 2.5, 12345 counts give 30862.5, then 30862,
    // then 30 mm; -12345 gives -30.
    return static_cast<long long>(std::trunc(static_cast<double>(counts) * m_lead)) / 1000;
}

long long JogLogic::mmToCounts(long long mm) const {
    // With m_lead at 2.5, 30 mm become 12000 counts. The result can exceed 32 bits, so callers
    // check the range before they narrow it. The test for 0 avoids a division by zero.
    return m_lead == 0 ? 0 : static_cast<long long>(std::trunc(static_cast<double>(mm) * 1000.0 / m_lead));
}

std::string JogLogic::positionText(std::int32_t counts) const {
    if (linear())
        return printf1("%.f", std::trunc(static_cast<double>(counts) * m_lead) / 1000.0);
    return std::to_string(counts);
}

bool JogLogic::readLead() {
    unsigned long value = 0;
    // A failed read or a lead of 0 leaves no factor to scale with: nothing in millimetres is
    // written until a good read.
    m_leadKnown = ReadRegisterRetry(kRegLead, value, true) && value != 0;
    // A register value of 250 gives 2.5. After a failed read m_lead keeps its old value, so
    // m_leadKnown, not m_lead, tells whether it may be used for writing.
    if (m_leadKnown)
        m_lead = static_cast<double>(value) * kLeadScale;
    return m_leadKnown;
}

bool JogLogic::refuseWithoutLead() {
    // True means refused, and the user has been told. Motors that are not linear need no lead and
    // pass.
    if (!linear() || m_leadKnown)
        return false;
    platform::messageBox(LoadLangString("IDS_DlgRunJog_9"), notice(), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning, m_face.owner());
    return true;
}

// ---- members and controls ----

bool JogLogic::TakeValues() {
    // Everything is parsed into locals and stored only after the last field was accepted, so a
    // false return leaves the members untouched. The position fields start from their members
    // because the speed page has no controls for them and must not reset them.
    long long speed = 0, acc = 0, dec = 0, wait = m_wait, pos1 = m_pos1, pos2 = m_pos2, max = m_shownMax,
              min = m_shownMin;
    if (m_kind == Speed) {
        if (!m_face.takeInteger(IDC_SPEED_CMD, 0, kWordMax, speed) ||
            !m_face.takeInteger(IDC_ACC, 0, kWordMax, acc) || !m_face.takeInteger(IDC_DEC, 0, kWordMax, dec))
            return false;
    } else {
        if (!m_face.takeInteger(IDC_RUN_SPEED, 0, kWordMax, speed) ||
            !m_face.takeInteger(IDC_RUN_ACC, 0, kWordMax, acc) ||
            !m_face.takeInteger(IDC_RUN_DEC, 0, kWordMax, dec) ||
            !m_face.takeInteger(IDC_WAIT, 0, kWordMax, wait) ||
            !m_face.takeInteger(IDC_POS1, kInt32Min, kInt32Max, pos1) ||
            !m_face.takeInteger(IDC_POS2, kInt32Min, kInt32Max, pos2) ||
            !m_face.takeInteger(IDC_MAX, kInt32Min, kInt32Max, max) ||
            !m_face.takeInteger(IDC_MIN, kInt32Min, kInt32Max, min))
            return false;
        // An index outside the list is pulled into 0 to 2, so -1 becomes 0. The position mode is 0
        // for absolute and 1 otherwise, as on the drive.
        m_runMode = std::clamp(m_face.runMode(), 0, kRunModes - 1);
        m_positionMode = m_face.absoluteChecked() ? 0 : 1;
    }
    m_speed = static_cast<unsigned>(speed);
    m_acc = static_cast<unsigned>(acc);
    m_dec = static_cast<unsigned>(dec);
    m_wait = static_cast<unsigned>(wait);
    m_pos1 = static_cast<std::int32_t>(pos1);
    m_pos2 = static_cast<std::int32_t>(pos2);
    m_shownMax = static_cast<std::int32_t>(max);
    m_shownMin = static_cast<std::int32_t>(min);
    return true;
}

void JogLogic::PutValues() {
    m_face.setText(IDC_FB_SPEED, std::to_string(m_fbSpeed));
    m_face.setText(IDC_FB_POSITION, std::to_string(m_fbPosition));
    if (m_kind == Speed) {
        m_face.setText(IDC_SPEED_CMD, std::to_string(m_speed));
        m_face.setText(IDC_ACC, std::to_string(m_acc));
        m_face.setText(IDC_DEC, std::to_string(m_dec));
        return;
    }
    m_face.setText(IDC_RUN_SPEED, std::to_string(m_speed));
    m_face.setText(IDC_RUN_ACC, std::to_string(m_acc));
    m_face.setText(IDC_RUN_DEC, std::to_string(m_dec));
    m_face.setText(IDC_WAIT, std::to_string(m_wait));
    m_face.setText(IDC_POS1, std::to_string(m_pos1));
    m_face.setText(IDC_POS2, std::to_string(m_pos2));
    m_face.setText(IDC_MAX, std::to_string(m_shownMax));
    m_face.setText(IDC_MIN, std::to_string(m_shownMin));
    m_face.setRunMode(m_runMode);
    m_face.setAbsolute(m_positionMode == 0);
}

// ---- showing a page ----

void JogLogic::ReadValues() {
    // Picks up fields this method does not read from the drive, such as the maximum and minimum
    // that trackRange writes straight to the controls. Without it PutValues would set them back to
    // older values.
    TakeValues();
    unsigned long v = 0;
    // Returns false on failure without touching the member, so the chains below stop there and
    // later members keep what they had.
    const auto read16 = [&](unsigned reg, unsigned& member) {
        if (!ReadRegisterRetry(reg, v, true))
            return false;
        member = static_cast<unsigned>(v);
        return true;
    };
    const auto read32 = [&](unsigned reg, std::int32_t& member) {
        if (!ReadDoubleRegisterRetry(reg, v, true))
            return false;
        member = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    };
    if (m_kind == Speed) {
        // The lead is read last and for a linear motor only; the position is converted once that
        // read succeeded.
        if (read16(paramRead(kJogSpeed), m_speed) && read16(paramRead(kJogAcc), m_acc) &&
            read16(paramRead(kJogDec), m_dec) && read32(feedback(kFbPosition), m_fbPosition) && linear() &&
            readLead())
            m_fbPosition = static_cast<std::int32_t>(countsToMm(m_fbPosition));
        PutValues();
        return;
    }
    bool ok = read32(paramRead(kPosition1), m_pos1) && read32(paramRead(kPosition2), m_pos2) &&
              read32(feedback(kFbPosition), m_fbPosition);
    // Conversion is in place, so it must happen once per read. It waits until all three positions
    // and the lead are in, which keeps counts and millimetres from being mixed; without a lead the
    // remaining reads are skipped.
    if (ok && linear()) {
        ok = readLead();
        if (ok) {
            m_pos1 = static_cast<std::int32_t>(countsToMm(m_pos1));
            m_pos2 = static_cast<std::int32_t>(countsToMm(m_pos2));
            m_fbPosition = static_cast<std::int32_t>(countsToMm(m_fbPosition));
        }
    }
    // Any value other than 0 or 1 keeps the present mode, and a failure here does not hold up the
    // reads that follow.
    if (ok && ReadRegisterRetry(paramRead(kPositionMode), v, true) && (v == 0 || v == 1))
        m_positionMode = static_cast<int>(v);
    unsigned mode = 0;
    if (ok && read16(paramRead(kRunAcc), m_acc) && read16(paramRead(kRunDec), m_dec) &&
        read16(paramRead(kRunWait), m_wait) && read16(paramRead(kRunSpeed), m_speed) &&
        read16(paramRead(kRunMode), mode))
        m_runMode = std::clamp(static_cast<int>(mode), 0, kRunModes - 1);
    PutValues();
}

void JogLogic::InitStateAndUnits() {
    m_face.setAxisItems({}, -1, false);
    unsigned long servo = 0;
    // A failed read shows the servo as off.
    m_face.showServo(ReadRegisterRetry(kRegServo, servo, true) && servo == kServoOn);
    if (m_sys.m_bMultiAxis) {
        // The upper limit of 6 matches the digits OnAxisSelected accepts. The items are numbered
        // from 1, while m_nCurAxis counts from 0 and so serves as the list index.
        const int axes = std::clamp(m_sys.m_nAxisVariant.load(), 2, 6);
        std::vector<std::string> items;
        for (int n = 1; n <= axes; ++n)
            items.push_back(FormatLangString("IDS_DlgRunJog_10", n));
        m_face.setAxisItems(items, m_sys.m_nCurAxis, true);
    } else {
        const std::string speedUnit = linear() ? "mm/s" : "rpm";
        const std::string positionUnit = linear() ? "mm" : "unit";
        m_face.setText(IDC_UNIT_SPEED, speedUnit);
        m_face.setText(m_kind == Speed ? IDC_UNIT_FB_SPEED_SPD : IDC_UNIT_FB_SPEED_POS, speedUnit);
        m_face.setText(IDC_UNIT_FB_POSITION, positionUnit);
        if (m_kind == Position)
            for (int id : {IDC_UNIT_POS1, IDC_UNIT_POS2, IDC_UNIT_MAX, IDC_UNIT_MIN})
                m_face.setText(id, positionUnit);
    }
    PutValues();
}

// ---- servo, jog and axis ----

void JogLogic::OnServo() {
    const int state = m_sys.m_nRunState;
    // State 3 blocks switching on only, so a servo shown as on can still be switched off.
    if (state == 3 && !m_face.servoShownOn()) {
        platform::messageBox(LoadLangString("IDS_DlgRunJog_1"), notice(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning, m_face.owner());
        return;
    }
    if (state == 0) {
        platform::messageBox(LoadLangString("IDS_DlgRunJog_2"), notice(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning, m_face.owner());
        return;
    }
    unsigned long value = 0;
    if (!ReadRegisterRetry(kRegServo, value, true))
        return;
    unsigned long next = value;
    // The register, not the button, decides the direction: 0 turns into kServoOn and kServoOn into
    // 0. Any other value is written back unchanged, and the guard is told of a change only if that
    // value is one of the two.
    if (value == 0) {
        m_face.showServo(true);
        next = kServoOn;
    } else if (value == kServoOn) {
        m_face.showServo(false);
        next = 0;
    }
    // One attempt, its result only told to the guard.
    const bool ok = static_cast<bool>(m_sys.writeRegister(kRegServo, next, 1));
    // A start is reported whatever the write returned, while a stop passes its result on.
    if (next == kServoOn)
        m_sys.m_motionGuard.started(MotionGuard::Servo);
    else if (next == 0)
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, ok);
}

bool JogLogic::writeMotion(unsigned command) {
    return WriteRegisterRetry(kRegMotion, command, false);
}

void JogLogic::writeJogStop() {
    // The guard learns whether the stop got through, and the settle time follows only a stop that
    // did.
    const bool ok = writeMotion(kJogStop);
    m_sys.m_motionGuard.stopped(MotionGuard::Jog, ok);
    if (ok)
        sleepMs(kCommandSettleMs);
}

void JogLogic::OnJog(int buttonId, bool pressed) {
    // Releasing sends the stop without any condition, even when the press was refused and no jog
    // began.
    if (!pressed) {
        writeJogStop();
        return;
    }
    // Nothing moves unless every setting of the jog got through; a refused value writes nothing.
    if (!TakeValues())
        return;
    bool ok = false;
    // The jog mode is 0 here and 1 in OnStartStop, so each start has to write it again. The speed
    // page sends its own ramps; the position page sends just the mode and the speed. The chain
    // ends at the first failure.
    if (m_kind == Speed)
        ok = WriteRegisterRetry(paramWrite(kJogMode), 0, true) &&
             WriteRegisterRetry(paramWrite(kJogSpeed), m_speed, true) &&
             WriteRegisterRetry(paramWrite(kJogAcc), m_acc, true) &&
             WriteRegisterRetry(paramWrite(kJogDec), m_dec, true);
    else
        ok = WriteRegisterRetry(paramRead(kJogMode), 0, true) &&
             WriteRegisterRetry(paramRead(kJogSpeed), m_speed, true);
    if (!ok) {
        writeJogStop();
        return;
    }
    // Reported before the command goes out, so the motor does not move while the guard knows
    // nothing of it.
    m_sys.m_motionGuard.started(MotionGuard::Jog);
    if (writeMotion(buttonId == IDC_JOG_REVERSE ? kJogReverse : kJogForward))
        sleepMs(kCommandSettleMs);
}

void JogLogic::OnAxisSelected() {
    if (!m_sys.m_bOnline)
        return;
    const std::string item = m_face.axisText();
    // The axis number is the last character of the item, so the list text must end in a single
    // digit from 1 to 6. The test for empty comes first because back() on an empty string is
    // undefined.
    if (item.empty() || item.back() < '1' || item.back() > '6')
        return;
    const int n = item.back() - '0';
    if (n - 1 == m_sys.m_nCurAxis) {
        platform::messageBox(LoadLangString("IDS_DlgRunJog_3"), notice(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning, m_face.owner());
        return;
    }
    // The servo is switched off before the axis register is written, so the command goes out while
    // the old axis is still selected.
    m_sys.m_motionGuard.stopped(MotionGuard::Servo, WriteRegisterRetry(kRegServo, 0, true));
    const bool selected = static_cast<bool>(m_sys.writeAxisRegister(
        kRegAxisSelect, static_cast<unsigned long>(n - 1), RegisterAccess::kAttempts));
    if (!selected) {
        platform::messageBox(FormatLangString("IDS_DlgRunJog_5", n), notice(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning, m_face.owner());
        return;
    }
    m_face.showServo(false);
    const auto announce = [&] {
        platform::messageBox(FormatLangString("IDS_DlgRunJog_4", n), notice(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information, m_face.owner());
    };
    // The pages differ in whether the message or the wait comes first. Both have waited by the
    // time ReadValues runs, so it reads after the drive had time to change axis.
    if (m_kind == Speed) {
        announce();
        sleepMs(kAxisSettleMs);
    } else {
        sleepMs(kAxisSettleMs);
        announce();
    }
    ReadValues();
}

// ---- the timer ----

void JogLogic::trackRange(long long shown) {
    // Two separate tests instead of an else, so one sample can move both ends of the range.
    if (shown >= m_rangeMax)
        m_rangeMax = shown;
    if (shown < m_rangeMin)
        m_rangeMin = shown;
    m_face.setText(IDC_MAX, printf1("%.f", static_cast<double>(m_rangeMax)));
    m_face.setText(IDC_MIN, printf1("%.f", static_cast<double>(m_rangeMin)));
}

void JogLogic::OnTimer() {
    if (!m_sys.m_bOnline) {
        // Going offline drops the range, so extremes from before the break do not carry over to
        // the next connection.
        if (m_kind == Position)
            OnResetRange();
        return;
    }
    unsigned long v = 0;
    // Any failed read ends the tick: the fields not yet reached keep their text and m_tick does
    // not advance, so the access check counts complete refreshes.
    if (!ReadRegisterRetry(feedback(kFbSpeed), v, false))
        return;
    // The speed is a signed 16-bit value: 65436 is shown as -100.
    m_face.setText(IDC_FB_SPEED, std::to_string(static_cast<std::int16_t>(v)));
    if (m_kind == Position) {
        if (!ReadRegisterRetry(feedback(kFbInertia), v, false))
            return;
        m_face.setText(IDC_INERTIA, printf1("%.2f", static_cast<double>(v) / 100.0));
    }
    if (!ReadDoubleRegisterRetry(feedback(kFbPosition), v, false))
        return;
    const auto counts = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    m_face.setText(IDC_FB_POSITION, positionText(counts));
    // The range is kept in the unit on show, millimetres for a linear motor and counts otherwise,
    // which is what OnSetRunPositions expects when it takes the fields back.
    if (m_kind == Position)
        trackRange(linear() ? countsToMm(counts) : counts);
    // The write-lock check of the tools: quiet, since a timer must never raise boxes.
    if (++m_tick % kAccessCheckEvery == 0)
        m_sys.EnsureParamWriteAccessQuiet();
}

void JogLogic::OnClosePage() {
    // A held jog is ended before the servo is switched off. Offline nothing is written to the
    // servo register, but the button still goes back to off.
    m_face.endHeldJog();
    if (m_sys.m_bOnline)
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, WriteRegisterRetry(kRegServo, 0, false));
    m_face.showServo(false);
}

// ---- position page ----

void JogLogic::OnResetRange() {
    // The fields keep their old texts until trackRange next writes them.
    m_rangeMax = kRangeMaxStart;
    m_rangeMin = kRangeMinStart;
}

void JogLogic::OnSetRunPositions() {
    if (!TakeValues() || refuseWithoutLead())
        return;
    // Kept in 64 bits because millimetres can exceed the drive's range. With a lead of 0.01, 30000
    // mm would be 3000000000 counts, above 2147483647, and the limits reported are -21474 and
    // 21474 mm. Both values are checked before either is written.
    long long first = m_shownMax, second = m_shownMin;
    if (linear()) {
        first = mmToCounts(m_shownMax);
        second = mmToCounts(m_shownMin);
        if (first < kInt32Min || first > kInt32Max) {
            m_face.reportBadValue(IDC_MAX, countsToMm(kInt32Min), countsToMm(kInt32Max));
            return;
        }
        if (second < kInt32Min || second > kInt32Max) {
            m_face.reportBadValue(IDC_MIN, countsToMm(kInt32Min), countsToMm(kInt32Max));
            return;
        }
    }
    // The positions are read back after writing, so the page shows what the drive holds and not
    // what was sent.
    unsigned long v1 = 0, v2 = 0;
    if (!WriteDoubleRegisterRetry(paramWrite(kPosition2),
                                  static_cast<unsigned long>(static_cast<std::uint32_t>(second)), true) ||
        !WriteDoubleRegisterRetry(paramWrite(kPosition1),
                                  static_cast<unsigned long>(static_cast<std::uint32_t>(first)), true) ||
        !ReadDoubleRegisterRetry(paramWrite(kPosition1), v1, true) ||
        !ReadDoubleRegisterRetry(paramWrite(kPosition2), v2, true))
        return;
    m_pos1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(v1));
    m_pos2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(v2));
    if (linear()) {
        m_pos1 = static_cast<std::int32_t>(countsToMm(m_pos1));
        m_pos2 = static_cast<std::int32_t>(countsToMm(m_pos2));
    }
    // The range comes from feedback positions, which are absolute, so control, member and drive
    // are all set to absolute mode.
    m_face.setAbsolute(true);
    m_positionMode = 0;
    if (!WriteRegisterRetry(paramWrite(kPositionMode), 0, true))
        return;
    PutValues();
    platform::messageBox(LoadLangString("IDS_DlgRunJog_6"), notice(), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, m_face.owner());
}

void JogLogic::OnPositionMode(bool absolute) {
    m_face.setAbsolute(absolute);
    m_positionMode = absolute ? 0 : 1;
    WriteRegisterRetry(paramWrite(kPositionMode), absolute ? 0 : 1, true);
}

void JogLogic::OnRunModeChanged() {
    // The mode goes out only when all fields are valid, because TakeValues stores m_runMode after
    // it has accepted the rest.
    if (TakeValues())
        WriteRegisterRetry(paramWrite(kRunMode), static_cast<unsigned long>(m_runMode), true);
}

void JogLogic::OnStartStop() {
    const std::string startText = LoadLangString("IDS_DlgRunJog_8");
    const std::string stopText = LoadLangString("IDS_DlgRunJog_7");
    // The button has already changed when this runs, so unchecked means that the user asked for a
    // stop.
    if (!m_face.startChecked()) {
        // The stop goes out whatever else failed; until it got through the run counts as going.
        const bool stopped = WriteRegisterRetry(kRegMotion, kRunStop, true);
        m_sys.m_motionGuard.stopped(MotionGuard::Run, stopped);
        if (stopped) {
            m_face.setStart(false, startText);
            m_face.enableJogButtons(true);
        } else {
            m_face.setStart(true, stopText);
        }
        return;
    }
    // A run starts only with every setting written; otherwise the button goes back.
    const auto refuse = [&] {
        m_face.setStart(false, startText);
        m_face.enableJogButtons(true);
    };
    if (!TakeValues() || refuseWithoutLead()) {
        refuse();
        return;
    }
    // Both positions are converted and checked before the first write, so one out of range leaves
    // the drive's settings alone. For other motors the members are counts already and fit in 32
    // bits.
    long long first = m_pos1, second = m_pos2;
    if (linear()) {
        first = mmToCounts(m_pos1);
        second = mmToCounts(m_pos2);
        for (auto [id, counts] : {std::pair{int(IDC_POS1), first}, std::pair{int(IDC_POS2), second}}) {
            if (counts < kInt32Min || counts > kInt32Max) {
                m_face.reportBadValue(id, countsToMm(kInt32Min), countsToMm(kInt32Max));
                refuse();
                return;
            }
        }
    }
    // Stops at the first failure, and the start command is then not sent, though settings already
    // written stay on the drive. The run mode and the position mode are not in this list;
    // OnRunModeChanged and OnPositionMode write them when they change.
    const bool written =
        WriteDoubleRegisterRetry(paramWrite(kPosition1), static_cast<std::uint32_t>(first), true) &&
        WriteDoubleRegisterRetry(paramWrite(kPosition2), static_cast<std::uint32_t>(second), true) &&
        WriteRegisterRetry(paramRead(kJogMode), 1, true) &&
        WriteRegisterRetry(paramWrite(kRunAcc), m_acc, true) &&
        WriteRegisterRetry(paramWrite(kRunDec), m_dec, true) &&
        WriteRegisterRetry(paramWrite(kRunWait), m_wait, true) &&
        WriteRegisterRetry(paramWrite(kRunSpeed), m_speed, true);
    if (!written) {
        refuse();
        return;
    }
    m_face.setStart(true, stopText);
    // Jogging is locked out before the run starts, as both use the same motion register and the
    // same mode parameter.
    m_face.enableJogButtons(false);
    m_sys.m_motionGuard.started(MotionGuard::Run);
    if (!WriteRegisterRetry(kRegMotion, kRunStart, true))
        refuse();
}
