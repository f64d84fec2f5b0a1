/*
 * Runs a trial move from a set of ten settings, with a servo toggle and a start button. Settings
 * travel from edits to members by takeValues and on to the drive by writeSettings; InitFromDrive
 * and putValues bring them back the other way. When the drive refuses a setting, showHeld puts the
 * held value into the member and the edits. Servo and run are reported to m_motionGuard, a start
 * before its write and a stop with its write's result. A timer polls position and speed while the
 * drive is online.
 */
#include "CDlgTryRun.h"

#include "CMainFrame.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "ForgetTool.h"
#include "LangText.h"
#include "ToolStyle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <limits>
#include <utility>

namespace {
constexpr unsigned kCheckStyle = 0xB; // owner-drawn check button
constexpr int kLabelIdBase = 3000;    // a field's label: its edit's id + this
constexpr int kWidth = 680, kHeight = 400;
// Row r starts at 64 + 32 * r. The start button, 16 below row 7, lies at 304 to 344 in a window
// 400 high.
constexpr int kRowH = 24, kRowStep = 32, kFirstRow = 64;
constexpr int kLabelW = 150, kEditW = 96, kUnitW = 70;
constexpr int kLeftX = 12, kRightX = 356;
// Times, speed and cycle count go into 16-bit registers as unsigned values; positions and
// distances are signed 32-bit values in double registers.
constexpr long long kWordMax = 0xFFFF;
constexpr long long kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();

int rowY(int row) {
    return kFirstRow + row * kRowStep;
}
} // namespace

CDlgTryRun::CDlgTryRun(QWidget* parent) : CDlgTryRun(theApp().m_SysParam, parent) {}

CDlgTryRun::CDlgTryRun(CSysParam& sys, QWidget* parent)
    : ToolDialog(IDD, "试运行"), m_sys(sys), m_access(sys, failure_policy::kDlgTryRun, this) {
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);

    m_servo = AddControl(IDC_SERVO, makeServoButton(this, kLeftX));
    connect(m_servo, &QAbstractButton::clicked, this, [this] { OnServo(); });

    m_absolute = AddControl(IDC_ABSOLUTE, new QRadioButton(QString::fromUtf8("绝对位置"), this));
    m_absolute->setGeometry(kRightX, 20, 120, kRowH);
    m_relative = AddControl(IDC_RELATIVE, new QRadioButton(QString::fromUtf8("相对位置"), this));
    m_relative->setGeometry(kRightX + 130, 20, 120, kRowH);
    auto* group = new QButtonGroup(this);
    group->addButton(m_absolute);
    group->addButton(m_relative);
    connect(m_absolute, &QAbstractButton::clicked, this, [this] { OnPositionMode(true); });
    connect(m_relative, &QAbstractButton::clicked, this, [this] { OnPositionMode(false); });

    addField(IDC_DISTANCE, "单次位移量:", kLeftX, rowY(0));
    addField(IDC_SPEED, "速度值:", kLeftX, rowY(1));
    // Made by hand because it needs an id, which the unit labels of addField lack: OnInitDialog
    // looks it up to give it the focus.
    auto* speedUnit = AddControl(IDC_SPEED_UNIT, new QLabel(QString::fromUtf8("rpm(mm/s)"), this));
    speedUnit->setGeometry(kLeftX + kLabelW + kEditW + 6, rowY(1), kUnitW + 16, kRowH);
    addField(IDC_ACC, "加速时间:", kLeftX, rowY(2), "ms");
    addField(IDC_DEC, "减速时间:", kLeftX, rowY(3), "ms");
    addField(IDC_WAIT, "等待时间:", kLeftX, rowY(4), "ms");
    addField(IDC_CYCLES, "往返运行次数:", kLeftX, rowY(5));
    addField(IDC_REVERSAL_WAIT, "换向等待时间:", kLeftX, rowY(6), "ms");
    addField(IDC_COMP_START, "精度补偿起始位置:", kRightX, rowY(0));
    addField(IDC_COMP_END, "精度补偿终点位置:", kRightX, rowY(1));
    addField(IDC_COMP_STEP, "精度补偿间隔:", kRightX, rowY(2));
    addField(IDC_FB_POSITION, "当前位置:", kRightX, rowY(3), nullptr, true);
    addField(IDC_FB_SPEED, "当前速度:", kRightX, rowY(4), nullptr, true);

    auto* modeLabel =
        AddControl(IDC_RUN_MODE + kLabelIdBase, new QLabel(QString::fromUtf8("运行模式:"), this));
    modeLabel->setGeometry(kRightX, rowY(5), 90, kRowH);
    m_runMode = AddControl(IDC_RUN_MODE, new QComboBox(this));
    m_runMode->setGeometry(kRightX + 90, rowY(5), 190, kRowH);
    // Qt emits activated only for the user's choice, so setCurrentIndex in InitFromDrive does not
    // write the run mode a second time.
    connect(m_runMode, &QComboBox::activated, this, [this](int) { OnRunModeChanged(); });

    m_start = AddControl(IDC_START, new CStateButton(this));
    m_start->PreSubclassWindow(kCheckStyle);
    m_start->setGeometry(kWidth / 2 - 80, rowY(7) + 16, 160, 40);
    connect(m_start, &QAbstractButton::clicked, this, [this] { OnStartStop(); });
    putValues();
    // A refused setting is named by its field, in a box captioned as this window.
    m_access.setRefusalFields({[this](unsigned reg) {
                                   // A register without an edit here, such as the servo's, gives 0
                                   // and therefore an empty name.
                                   const int id = fieldOf(reg);
                                   return id ? fieldName(*this, id, id + kLabelIdBase) : std::string();
                               },
                               {},
                               [this](unsigned reg, unsigned long held) { showHeld(reg, held); }});
    // Handed over as a function, so the title can be read when it is needed instead of being fixed
    // now.
    m_access.setRefusalCaption([this] { return windowTitle().toStdString(); });
}

CDlgTryRun::~CDlgTryRun() {
    // The program ends with the dialog open: a run it started is stopped by the motion guard
    // before the port closes.
    KillTimer(kTimerId);
}

// The label must get the edit's id plus kLabelIdBase, since takeValues and the refusal names look
// for it under that number. A null unit makes no unit label. In the left column the unit starts at
// 12 + 150 + 96 + 6 = 264 and ends at 334, before the right column at 356.
QLineEdit* CDlgTryRun::addField(int id, const char* label, int x, int y, const char* unit, bool readOnly) {
    auto* text = AddControl(id + kLabelIdBase, new QLabel(QString::fromUtf8(label), this));
    text->setGeometry(x, y, kLabelW, kRowH);
    auto* edit = AddControl(id, new QLineEdit(this));
    edit->setGeometry(x + kLabelW, y, kEditW, kRowH);
    edit->setReadOnly(readOnly);
    if (unit) {
        auto* u = new QLabel(QString::fromUtf8(unit), this);
        u->setGeometry(x + kLabelW + kEditW + 6, y, kUnitW, kRowH);
    }
    return edit;
}

// The position in this list is the number written to kRegRunMode, so entries cannot be reordered
// freely.
const std::vector<std::string> kRunModeKeys = {"IDS_DlgTryRun_1", "IDS_DlgTryRun_2", "IDS_DlgTryRun_3"};

void CDlgTryRun::OnInitDialog() {
    // Cleared first, so running this again would not double the entries.
    m_runMode->clear();
    for (const std::string& key : kRunModeKeys)
        m_runMode->addItem(QString::fromStdString(LoadLangString(key)));
    styleServoButton(m_servo);
    colourToolButton(m_start);
    setStart(false);
    SetTimer(kTimerId, kTimerMs);
    // Focus goes to a label, so keys typed right after opening do not land in a setting.
    if (QWidget* unit = GetDlgItem(IDC_SPEED_UNIT))
        unit->setFocus();
    m_tick = 0;
}

void CDlgTryRun::Retranslate() {
    ToolDialog::Retranslate();
    relabelList(m_runMode, kRunModeKeys);
    // Passing the button its own state loads the text in the new language and leaves the state
    // alone. The servo button is handled the same way.
    setStart(m_start->GetCheck() != 0);
    showServoState(m_servo, m_servo->GetCheck() != 0);
}

// The axis offset counts only in the multi-axis case; with a single axis it is ignored and the
// other base is used.
unsigned CDlgTryRun::feedback(unsigned offset) const {
    return m_sys.m_bMultiAxis ? kMultiFeedback + offset + static_cast<unsigned>(m_sys.m_nAxisOffset.load())
                              : kSingleFeedback + offset;
}

// Keeps check state and caption together. OnStartStop also uses it to undo the state the click has
// just given the button.
void CDlgTryRun::setStart(bool checked) {
    m_start->SetCheck(checked ? 1 : 0);
    m_start->setText(QString::fromStdString(LoadLangString(checked ? "IDS_DlgRunJog_7" : "IDS_DlgRunJog_8")));
}

// ---- members and controls ----

bool CDlgTryRun::takeValues() {
    // The ten values are collected here and reach the members only when all of them were accepted.
    // If the speed is rejected, the distance already parsed into v[3] is dropped too, and the
    // members stay as they were.
    long long v[10] = {};
    const auto take = [&](int id, long long min, long long max, long long& out) {
        return takeInteger(*this, id, id + kLabelIdBase, min, max, out, this);
    };
    if (!take(IDC_COMP_START, kInt32Min, kInt32Max, v[0]) ||
        !take(IDC_COMP_END, kInt32Min, kInt32Max, v[1]) || !take(IDC_COMP_STEP, kInt32Min, kInt32Max, v[2]) ||
        !take(IDC_DISTANCE, kInt32Min, kInt32Max, v[3]) || !take(IDC_ACC, 0, kWordMax, v[4]) ||
        !take(IDC_DEC, 0, kWordMax, v[5]) || !take(IDC_WAIT, 0, kWordMax, v[6]) ||
        !take(IDC_SPEED, 0, kWordMax, v[7]) || !take(IDC_CYCLES, 0, kWordMax, v[8]) ||
        !take(IDC_REVERSAL_WAIT, 0, kWordMax, v[9]))
        return false;
    // The ranges asked for above fit the member types, so these casts lose nothing.
    m_compStart = static_cast<std::int32_t>(v[0]);
    m_compEnd = static_cast<std::int32_t>(v[1]);
    m_compStep = static_cast<std::int32_t>(v[2]);
    m_distance = static_cast<std::int32_t>(v[3]);
    m_acc = static_cast<unsigned>(v[4]);
    m_dec = static_cast<unsigned>(v[5]);
    m_wait = static_cast<unsigned>(v[6]);
    m_speed = static_cast<unsigned>(v[7]);
    m_cycles = static_cast<unsigned>(v[8]);
    m_reversalWait = static_cast<unsigned>(v[9]);
    return true;
}

// Overwrites the ten edits, so text typed but not yet taken by takeValues is lost.
void CDlgTryRun::putValues() {
    SetDlgItemText(IDC_COMP_START, std::to_string(m_compStart));
    SetDlgItemText(IDC_COMP_END, std::to_string(m_compEnd));
    SetDlgItemText(IDC_COMP_STEP, std::to_string(m_compStep));
    SetDlgItemText(IDC_DISTANCE, std::to_string(m_distance));
    SetDlgItemText(IDC_ACC, std::to_string(m_acc));
    SetDlgItemText(IDC_DEC, std::to_string(m_dec));
    SetDlgItemText(IDC_WAIT, std::to_string(m_wait));
    SetDlgItemText(IDC_SPEED, std::to_string(m_speed));
    SetDlgItemText(IDC_CYCLES, std::to_string(m_cycles));
    SetDlgItemText(IDC_REVERSAL_WAIT, std::to_string(m_reversalWait));
}

// ---- opening ----

void CDlgTryRun::InitFromDrive() {
    // Reading stops at the first failure. Settings read before it keep their new values, the
    // others their old ones, and putValues shows that mixture. Run mode, position mode and enable
    // are written only when all ten reads worked.
    unsigned long v = 0;
    const auto read32 = [&](unsigned reg, std::int32_t& member) {
        if (!m_access.ReadDoubleRegisterRetry(reg, v, true))
            return false;
        // Taken through 32 unsigned bits to recover the sign: 0xFFFFFFFE becomes -2.
        member = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    };
    const auto read16 = [&](unsigned reg, unsigned& member) {
        if (!m_access.ReadRegisterRetry(reg, v, true))
            return false;
        member = static_cast<unsigned>(v);
        return true;
    };
    if (!read32(kRegCompStart, m_compStart) || !read32(kRegCompEnd, m_compEnd) ||
        !read32(kRegCompStep, m_compStep) || !read32(kRegDistance, m_distance) || !read16(kRegAcc, m_acc) ||
        !read16(kRegDec, m_dec) || !read16(kRegWait, m_wait) || !read16(kRegSpeed, m_speed) ||
        !read16(kRegCycles, m_cycles) || !read16(kRegReversalWait, m_reversalWait)) {
        putValues();
        return;
    }
    if (!m_access.WriteRegisterRetry(kRegRunMode, 2, true)) {
        putValues();
        return;
    }
    // The list moves to entry 2 only after the drive has accepted mode 2.
    m_runMode->setCurrentIndex(2);
    // Checks the relative button and also writes the position mode to the drive.
    OnPositionMode(false);
    if (m_sys.m_nRunState != 2)
        m_access.WriteRegisterRetry(kRegEnable, 1, true);
    // OnInitDialog starts this timer too, but OnTimer stops it when the drive is offline; this
    // gets polling going again.
    SetTimer(kTimerId, kTimerMs);
    putValues();
}

// ---- buttons ----

void CDlgTryRun::OnServo() {
    // The click has already switched the button, so its state is the wish to carry out.
    const bool on = m_servo->GetCheck() != 0;
    showServoState(m_servo, on);
    if (on) {
        // Reported before the write: if the answer is lost the servo may be on all the same, and
        // the guard must know of it.
        m_sys.m_motionGuard.started(MotionGuard::Servo);
        m_access.WriteRegisterRetry(kRegServo, kServoOn, true);
    } else {
        // The guard is given the result of the write, so a failed switch-off is not passed on as a
        // success.
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, m_access.WriteRegisterRetry(kRegServo, 0, true));
    }
}

int CDlgTryRun::fieldOf(unsigned reg) {
    static constexpr std::pair<unsigned, int> kFields[] = {{kRegCompStart, IDC_COMP_START},
                                                           {kRegCompEnd, IDC_COMP_END},
                                                           {kRegCompStep, IDC_COMP_STEP},
                                                           {kRegDistance, IDC_DISTANCE},
                                                           {kRegAcc, IDC_ACC},
                                                           {kRegDec, IDC_DEC},
                                                           {kRegWait, IDC_WAIT},
                                                           {kRegSpeed, IDC_SPEED},
                                                           {kRegCycles, IDC_CYCLES},
                                                           {kRegReversalWait, IDC_REVERSAL_WAIT}};
    // Each register matches at its plain address, used for reading, and at that address plus
    // kWriteAlias, used by writeSettings. Without the second test a refused write would find no
    // field.
    for (const auto& [r, id] : kFields)
        if (reg == r || reg == r + kWriteAlias)
            return id;
    return 0;
}

void CDlgTryRun::showHeld(unsigned reg, unsigned long held) {
    // Both readings of the held value are prepared and the field picks one: 0xFFFFFFFF is -1 as a
    // position and 65535 as a word.
    const auto position = static_cast<std::int32_t>(static_cast<std::uint32_t>(held));
    const auto word = static_cast<unsigned>(held & 0xFFFF);
    switch (fieldOf(reg)) {
    case IDC_COMP_START:
        m_compStart = position;
        break;
    case IDC_COMP_END:
        m_compEnd = position;
        break;
    case IDC_COMP_STEP:
        m_compStep = position;
        break;
    case IDC_DISTANCE:
        m_distance = position;
        break;
    case IDC_ACC:
        m_acc = word;
        break;
    case IDC_DEC:
        m_dec = word;
        break;
    case IDC_WAIT:
        m_wait = word;
        break;
    case IDC_SPEED:
        m_speed = word;
        break;
    case IDC_CYCLES:
        m_cycles = word;
        break;
    case IDC_REVERSAL_WAIT:
        m_reversalWait = word;
        break;
    // Not one of the ten settings, so the edits are left alone.
    default:
        return;
    }
    // Rewrites all edits from the members. What the user typed survives because writeSettings runs
    // after takeValues has stored it.
    putValues();
}

bool CDlgTryRun::writeSettings() {
    // A setting the drive refuses shows what the drive holds (see showHeld).
    const auto w32 = [&](unsigned reg, std::int32_t member) {
        // The cast to 32 unsigned bits comes first, because a negative value widened directly
        // could fill a 64-bit long: -1 goes out as 0xFFFFFFFF.
        return m_access.WriteDoubleRegisterRetry(reg + kWriteAlias, static_cast<std::uint32_t>(member), true);
    };
    const auto w16 = [&](unsigned reg, unsigned member) {
        return m_access.WriteRegisterRetry(reg + kWriteAlias, member, true);
    };
    // Stops at the first write that reports failure. The settings before it have then been sent
    // and those after it have not.
    return w32(kRegDistance, m_distance) && w32(kRegCompStep, m_compStep) &&
           w32(kRegCompStart, m_compStart) && w32(kRegCompEnd, m_compEnd) && w16(kRegAcc, m_acc) &&
           w16(kRegDec, m_dec) && w16(kRegWait, m_wait) && w16(kRegCycles, m_cycles) &&
           w16(kRegReversalWait, m_reversalWait) && w16(kRegSpeed, m_speed);
}

void CDlgTryRun::OnStartStop() {
    // The click has already switched the button: checked asks for a start, unchecked for a stop.
    const bool start = m_start->GetCheck() != 0;
    if (!start) {
        // The settings and the motion mode go out as before a start, but the stop goes out
        // whatever they gave; until it got through the run counts as going.
        if (takeValues() && writeSettings())
            m_access.WriteRegisterRetry(kRegMotionMode, 1, true);
        const bool stopped = m_access.WriteRegisterRetry(kRegMotion, kRunStop, true);
        m_sys.m_motionGuard.stopped(MotionGuard::Run, stopped);
        // If the stop did not get through, the button returns to checked, so the next click asks
        // for a stop again.
        setStart(!stopped);
        return;
    }
    // A run starts only with every setting and the motion mode written.
    setStart(true);
    // Checked from left to right: a bad entry means nothing is written, and a failed write means
    // the start command is not sent.
    if (!takeValues() || !writeSettings() || !m_access.WriteRegisterRetry(kRegMotionMode, 1, true)) {
        setStart(false);
        return;
    }
    // Registered before the start command, since a command whose answer is lost may still have set
    // the drive moving. A failed write resets the button but leaves the run registered with the
    // guard.
    m_sys.m_motionGuard.started(MotionGuard::Run);
    if (!m_access.WriteRegisterRetry(kRegMotion, kRunStart, true))
        setStart(false);
}

void CDlgTryRun::OnPositionMode(bool absolute) {
    // Two calls work in either direction because the buttons form an exclusive group: checking one
    // unchecks the other, and unchecking the one already off changes nothing.
    m_absolute->setChecked(absolute);
    m_relative->setChecked(!absolute);
    // The drive takes 0 for absolute and 1 for relative.
    m_access.WriteRegisterRetry(kRegPositionMode, absolute ? 0 : 1, true);
}

void CDlgTryRun::OnRunModeChanged() {
    const int mode = m_runMode->currentIndex();
    // The index is -1 when nothing is chosen. An entry that takeValues rejects also holds back the
    // mode; accepted entries reach the members but are not sent here.
    if (mode >= 0 && takeValues())
        m_access.WriteRegisterRetry(kRegRunMode, static_cast<unsigned long>(mode), true);
}

// ---- the timer ----

void CDlgTryRun::OnTimer(int id) {
    if (id != kTimerId)
        return;
    // Offline the servo button is cleared and polling ends until SetTimer is called again.
    if (!m_sys.m_bOnline) {
        m_servo->SetCheck(0);
        KillTimer(kTimerId);
        return;
    }
    unsigned long v = 0;
    // A failed read ends this pass; the last value stays on show and the next tick tries again.
    if (!m_access.ReadDoubleRegisterRetry(feedback(kFbPosition), v, false))
        return;
    SetDlgItemText(IDC_FB_POSITION, std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
    if (!m_access.ReadRegisterRetry(feedback(kFbSpeed), v, false))
        return;
    // The speed is a signed 16-bit value: 65436 is shown as -100.
    SetDlgItemText(IDC_FB_SPEED, std::to_string(static_cast<std::int16_t>(v)));
    // Counts only passes in which both reads worked; each kAccessCheckEvery-th one renews the
    // check of write access.
    if (++m_tick % kAccessCheckEvery == 0)
        m_sys.EnsureParamWriteAccessQuiet();
}

// ---- closing ----

void CDlgTryRun::OnClose() {
    if (m_sys.m_bOnline) {
        // The servo goes off before the enable register is cleared, and the guard learns whether
        // the write worked.
        const bool off = m_access.WriteRegisterRetry(kRegServo, 0, true);
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, off);
        // Switching the servo off ends a run as well.
        if (off && m_sys.m_motionGuard.active(MotionGuard::Run))
            m_sys.m_motionGuard.stopped(MotionGuard::Run, true);
    }
    showServoState(m_servo, false);
    setStart(false);
    // Undoes the enable of InitFromDrive and decides whether the window closes. On failure it
    // stays open with its timer untouched, so closing can be tried again.
    if (!m_access.WriteRegisterRetry(kRegEnable, 0, true))
        return;
    KillTimer(kTimerId);
    m_tick = 0;
    hide();
    // Must stay last: the dialog may be deleted through this call, so no member is used after it.
    if (CMainFrame* frame = MainFrame())
        ForgetTool(this, frame->m_pTryRunDlg);
}

void CDlgTryRun::paintEvent(QPaintEvent*) {
    paintToolBackground(this);
}
