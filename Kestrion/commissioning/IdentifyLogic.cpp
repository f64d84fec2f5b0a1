/*
 * Runs the drive's identifications by register access and shows their progress through the
 * IdentifyFace it is given. A start writes a command and sets one of two running flags; while a
 * flag is set, OnTimer polls the matching status and result registers. The angle and resistance
 * runs share one flag, one status register and one refresh count, and m_angleMode decides which
 * fields they fill. Register addresses are worked out anew for each operation, so they follow the
 * current axis. The starts rely on the run state that ShowDriveStatus last cached.
 */
#include "IdentifyLogic.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ToolWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kCaption = "DIS";
constexpr int kEnableSettleMs = 50;
constexpr int kStopSettleMs = 1000;
constexpr int kAccessCheckTicks = 5;
constexpr unsigned long kEnable = 1;
constexpr int kReady = 1;

std::string fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace

// The braces fill the struct in declaration order, so a member added or moved there must be
// matched in both lists. On a multi-axis drive inertiaStatus and pairStatus are the same register,
// 0x8B09 plus the axis offset.
IdentifyRegisters IdentifyRegisters::of(const CSysParam& sys) {
    if (!sys.m_bMultiAxis)
        return {0x170D, 0x1708, 0x1709, 0xF709, 0x170A, 0x1809, 0x032C, 0x032D, 0x032E, 0x0104};
    const unsigned o = static_cast<unsigned>(sys.m_nAxisOffset.load());
    return {0x8B0D + o, 0x8B08 + o, 0x8B09 + o, 0x8B09 + o, 0x8B0A + o,
            0x8C09 + o, 0x8233 + o, 0x8234 + o, 0x8235 + o, 0x8304 + o};
}

// With doneAllowed false, status 2 gets the same text as status 0. A status above 3 gives an empty
// text, which blanks the field it is put in.
std::string identifyStatusText(unsigned long status, bool doneAllowed) {
    switch (status) {
    case 0:
        return LoadLangString("IDS_QirDisDlg_1");
    case 1:
        return LoadLangString("IDS_QirDisDlg_2");
    case 2:
        return LoadLangString(doneAllowed ? "IDS_QirDisDlg_3" : "IDS_QirDisDlg_1");
    case 3:
        return LoadLangString("IDS_QirDisDlg_4");
    default:
        return {};
    }
}

IdentifyLogic::IdentifyLogic(CSysParam& sys, IdentifyFace& face)
    : m_sys(sys), m_face(face), m_access(sys, failure_policy::kQirDisDlg) {
    // These callbacks look at m_writtenField when they run, so they know a field just while
    // write() is under way with one; otherwise the name and the value text are empty.
    m_access.setRefusalFields(
        {[this](unsigned) { return m_writtenField ? m_face.fieldName(m_writtenField) : ""; },
         [this](unsigned, unsigned long value) { return fieldText(m_writtenField, value); },
         [this](unsigned, unsigned long held) {
             // The inertia setting has no member, as its value lives in the edit alone: member
             // stays null for it and just the text is replaced.
             const int id = m_writtenField;
             unsigned long* member = id == IDC_SPEED ? &m_speed
                                     : id == IDC_ACC ? &m_acc
                                     : id == IDC_DEC ? &m_dec
                                                     : nullptr;
             if (member)
                 *member = held & 0xFFFF;
             if (id)
                 m_face.setText(id, fieldText(id, held));
         }});
}

// The field is set for the length of this one call and cleared afterwards, so that a later write
// without a field is not blamed on an old one.
bool IdentifyLogic::write(unsigned reg, unsigned long value, int field) {
    m_writtenField = field;
    const bool ok = m_access.WriteRegisterRetry(reg, value);
    m_writtenField = 0;
    return ok;
}

// A held value of 115 reads "1.15" for the inertia setting and "115" for the other fields.
std::string IdentifyLogic::fieldText(int field, unsigned long value) const {
    if (field == IDC_INERTIA_SETTING) // hundredths on the drive
        return fixed(static_cast<double>(value & 0xFFFF) / 100.0, 2);
    return field ? std::to_string(value & 0xFFFF) : std::string();
}

void IdentifyLogic::box(const char* key, const std::string& caption, platform::MsgIcon icon) {
    platform::messageBox(LoadLangString(key), caption, platform::MsgButtons::Ok, icon, m_face.owner());
}

// The owner is set first so that messages from the accesses below have a parent window. The
// settings read here go to the members only; InitFromDrive also puts them in the edits.
void IdentifyLogic::InitDialog() {
    m_access.setOwner(m_face.owner());
    m_ticks = 0;
    ShowDriveStatus();
    write(IdentifyRegisters::of(m_sys).enable, kEnable);
    readSettings();
}

void IdentifyLogic::InitFromDrive() {
    ShowDriveStatus();
    write(IdentifyRegisters::of(m_sys).enable, kEnable);
    readSettings();
    showSettings();
}

// Tries all three registers even after a failure, and a member whose read failed becomes 0 instead
// of keeping an old value. OnReadSettings does the opposite.
bool IdentifyLogic::readSettings() {
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    bool all = true;
    for (auto [reg, member] : {std::pair{r.speed, &m_speed}, {r.acc, &m_acc}, {r.dec, &m_dec}}) {
        unsigned long value = 0;
        const bool ok = read(reg, value);
        *member = ok ? value : 0;
        all = all && ok;
    }
    return all;
}

void IdentifyLogic::showSettings() {
    m_face.setText(IDC_SPEED, std::to_string(m_speed));
    m_face.setText(IDC_ACC, std::to_string(m_acc));
    m_face.setText(IDC_DEC, std::to_string(m_dec));
}

// Keeps the state in m_runState, which OnInertiaStart and startPair test before they send a
// command. The range check guards the array index against states outside 0 to 3.
void IdentifyLogic::ShowDriveStatus() {
    m_runState = m_sys.m_nRunState;
    static const char* const kStates[] = {"noReady", "Ready", "Run", "Error"};
    m_face.setText(IDC_RUN_STATE, m_runState >= 0 && m_runState <= 3 ? kStates[m_runState] : "Others");
}

// All or nothing: the values wait in an array until the third read succeeds, so a failure leaves
// members and edits as they were.
void IdentifyLogic::OnReadSettings() {
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    unsigned long values[3] = {};
    const unsigned regs[3] = {r.speed, r.acc, r.dec};
    for (int i = 0; i < 3; ++i)
        if (!read(regs[i], values[i]))
            return;
    m_speed = values[0];
    m_acc = values[1];
    m_dec = values[2];
    showSettings();
    box("IDS_QirDisDlg_5", kCaption);
}

// All three edits must hold 0 to 65535 before anything is written. The writes then stop at the
// first failure, so the speed may already be on the drive when the acceleration is refused; the
// message needs all three.
void IdentifyLogic::OnWriteSettings() {
    long long values[3] = {};
    const int ids[3] = {IDC_SPEED, IDC_ACC, IDC_DEC};
    for (int i = 0; i < 3; ++i)
        if (!m_face.takeInteger(ids[i], 0, 65535, values[i]))
            return;
    m_speed = static_cast<unsigned long>(values[0]);
    m_acc = static_cast<unsigned long>(values[1]);
    m_dec = static_cast<unsigned long>(values[2]);
    m_sys.EnsureParamWriteAccess();
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    if (write(r.speed, m_speed, IDC_SPEED) && write(r.acc, m_acc, IDC_ACC) && write(r.dec, m_dec, IDC_DEC))
        box("IDS_QirDisDlg_6", kCaption);
}

void IdentifyLogic::OnInertiaStart(bool forward) {
    if (m_runState != kReady) {
        box("IDS_QirDisDlg_7", kCaption);
        m_inertiaRunning = false;
        return;
    }
    using namespace identify_command;
    // A start that got through clears the other run's flag, so the timer polls one kind of run at
    // a time.
    if (write(IdentifyRegisters::of(m_sys).command, forward ? kInertiaForward : kInertiaReverse)) {
        m_inertiaRunning = true;
        m_pairRunning = false;
    } else {
        m_inertiaRunning = false;
    }
}

void IdentifyLogic::OnInertiaStop() {
    if (!write(IdentifyRegisters::of(m_sys).command, identify_command::kStop))
        return;
    // The wait comes before the refresh so that the fields show what the drive reports after the
    // stop has had time to act.
    sleepMs(kStopSettleMs);
    refreshInertia();
}

void IdentifyLogic::OnReadInertiaSetting() {
    unsigned long value = 0;
    if (!read(IdentifyRegisters::of(m_sys).inertiaSetting, value))
        return;
    m_face.setText(IDC_INERTIA_SETTING, fixed(static_cast<double>(value) / 100.0, 2));
    box("IDS_QirDisDlg_5", kCaption);
}

void IdentifyLogic::OnWriteInertiaSetting() {
    // Hundredths on the drive, rounded to the nearest: 1.15 is 115, not 114.
    const std::string text = m_face.text(IDC_INERTIA_SETTING);
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // An empty text leaves end at start, and "1.15x" leaves a character behind; both are refused.
    // strtod also accepts "nan", for which both range comparisons are false, so isfinite has to
    // catch it. The maximum of 655.35 becomes 65535, the largest 16-bit value.
    if (end == start || *end != '\0' || !std::isfinite(value) || value < 0 || value > kInertiaSettingMax) {
        platform::messageBox(FormatLangString("IDS_QirDisDlg_10", kInertiaSettingMax), kCaption,
                             platform::MsgButtons::Ok, platform::MsgIcon::Warning, m_face.owner());
        return;
    }
    if (write(IdentifyRegisters::of(m_sys).inertiaSetting,
              static_cast<unsigned long>(std::llround(value * 100)), IDC_INERTIA_SETTING))
        box("IDS_QirDisDlg_6", kCaption);
}

void IdentifyLogic::OnAngleStart() {
    m_angleMode = true;
    startPair(identify_command::kAngle);
}

void IdentifyLogic::OnResistanceStart() {
    // The result and motor registers used by offerResistance are fixed addresses without an axis
    // offset, so a multi-axis drive is turned away before anything is written.
    if (m_sys.m_bMultiAxis) {
        box("IDS_QirDisDlg_8", LoadLangString("IDS_RegisterAccess_3"), platform::MsgIcon::Warning);
        return;
    }
    m_angleMode = false;
    // Cleared at each start so that every resistance run can make its offer once.
    m_offered = false;
    startPair(identify_command::kResistance);
}

void IdentifyLogic::startPair(unsigned long command) {
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    if (!write(r.enable, kEnable))
        return;
    sleepMs(kEnableSettleMs);
    if (m_runState != kReady) {
        box("IDS_QirDisDlg_7", kCaption);
        m_pairRunning = false;
        return;
    }
    if (write(r.command, command)) {
        // Masking begins again with each start, so a done status left in the register by an
        // earlier run is not taken for the result of this one.
        m_refreshes = 0;
        m_doneAllowed = false;
        m_pairRunning = true;
        m_inertiaRunning = false;
    } else {
        m_pairRunning = false;
    }
}

void IdentifyLogic::OnPairStop() {
    if (!write(IdentifyRegisters::of(m_sys).command, identify_command::kStop))
        return;
    sleepMs(kStopSettleMs);
    refreshPair();
}

void IdentifyLogic::OnTimer() {
    if (!m_sys.m_bOnline)
        return;
    ShowDriveStatus();
    if (m_inertiaRunning)
        refreshInertia();
    if (m_pairRunning)
        refreshPair();
    // Ticks are counted only while online; at 200 ms a tick the check comes once a second.
    if (++m_ticks % kAccessCheckTicks == 0)
        m_sys.EnsureParamWriteAccessQuiet();
}

void IdentifyLogic::refreshInertia() {
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    unsigned long status = 0, inertia = 0;
    if (!m_access.ReadRegisterRetry(r.inertiaStatus, status, false))
        return;
    m_face.setText(IDC_INERTIA_STATUS, identifyStatusText(status));
    if (!m_access.ReadRegisterRetry(r.inertia, inertia, false))
        return;
    m_face.setText(IDC_INERTIA_VALUE, fixed(static_cast<double>(inertia) / 100.0, 2));
}

void IdentifyLogic::refreshPair() {
    // Counts before reading, so failed reads count too. Refreshes 1 to 26 after a start raise the
    // count, and the 27th lets a done through, about 5.4 s after the start at 200 ms each.
    if (m_refreshes >= kMaskedRefreshes || m_doneAllowed)
        m_doneAllowed = true;
    else
        ++m_refreshes;
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    unsigned long status = 0;
    if (!m_access.ReadRegisterRetry(r.pairStatus, status, false))
        return;
    const std::string text = identifyStatusText(status, m_doneAllowed);
    if (m_angleMode) {
        m_face.setText(IDC_ANGLE_STATUS, text);
        unsigned long angle = 0;
        if (!m_access.ReadRegisterRetry(r.angle, angle, false))
            return;
        // The drive holds tenths: 1234 is shown as 123.4.
        m_face.setText(IDC_ANGLE, fixed(static_cast<double>(angle) / 10.0, 1));
        return;
    }
    m_face.setText(IDC_RL_STATUS, text);
    if (status == 2 && !m_offered && m_doneAllowed)
        offerResistance();
}

void IdentifyLogic::offerResistance() {
    // Set before the reads and the question, so a refresh arriving while the box is open cannot
    // raise a second one. A failed read therefore also uses up the offer until the next resistance
    // start.
    m_offered = true;
    unsigned long inductance = 0, resistance = 0;
    if (!m_access.ReadRegisterRetry(kRegInductance, inductance, false) ||
        !m_access.ReadRegisterRetry(kRegResistance, resistance, false))
        return;
    // Scaling is for the question alone: 1234 is shown as 1.234 for the resistance and 567 as 5.67
    // for the inductance, while the raw values are what gets written on a yes.
    const std::string question = FormatLangString("IDS_QirDisDlg_9", static_cast<double>(resistance) / 1000.0,
                                                  static_cast<double>(inductance) / 100.0);
    if (platform::messageBox(question, LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::YesNo,
                             platform::MsgIcon::Question, m_face.owner()) != platform::MsgAnswer::Yes)
        return;
    if (write(kRegMotorResistance, resistance) && write(kRegMotorInductance, inductance))
        box("IDS_QirDisDlg_11", LoadLangString("IDS_RegisterAccess_3"), platform::MsgIcon::Information);
}
