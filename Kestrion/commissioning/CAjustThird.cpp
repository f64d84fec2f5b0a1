/*
 * Jogs the axis while a button is held, shows speed, current and position, and collects the lowest
 * and highest position reached, which can be written as the stroke range. Button notifications
 * arrive in OnMessage and go to OnJog, which replaces a limit register for the time of the jog and
 * writes the kept value back on release. tick polls the feedback, widens the range and hands over
 * to overCurrent when a jog draws too much. RefreshUnits must have succeeded before a jog, because
 * it reads the limits to put back and the reference for the current check.
 */
#include "CAjustThird.h"

#include "CJOGButton.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamListIO.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>
#include <cstdio>

namespace {
using Icon = platform::MsgIcon;
constexpr const char* kNotice = "IDS_RegisterAccess_3";
constexpr int kRunning = 2;
constexpr int kCommandSettleMs = 30;
constexpr double kOverCurrentShare = 0.7;
constexpr int kStrokeMarginMm = 10;
constexpr int kLabelIdBase = 10000; // labels carry their field's id plus this, for translation
constexpr int kForwardIcon = 405, kReverseIcon = 404;
constexpr platform::ui::COLORREF kYellow = platform::ui::makeColorRef(255, 255, 0);

std::string number(double value, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

// Turns the recorded range into the counts the drive takes. Without a linear motor the positions
// are counts already and pass unchanged. On a linear motor each end is first pulled in by 10 mm: 0
// to 500 mm with a raw scale of 100, that is 1.0, gives 10000 to 490000. On false, low and high
// are left untouched.
bool strokeRangeCounts(int minPos, int maxPos, bool linear, unsigned long scaleRaw, long& low, long& high) {
    if (!linear) {
        low = minPos;
        high = maxPos;
        return true;
    }
    const float scale = static_cast<float>(scaleRaw) * 0.01f;
    // A raw scale of 0 would lead to a division by zero below.
    if (!(scale > 0))
        return false;
    const float lo = static_cast<float>(minPos + kStrokeMarginMm) * 1000.0f / scale;
    const float hi = static_cast<float>(maxPos - kStrokeMarginMm) * 1000.0f / scale;
    // A travel of 20 mm or less leaves nothing between the margins: 0 to 15 mm would become 10 to
    // 5. The 2.1e9 bound keeps both ends within a signed 32-bit register, whose maximum is
    // 2147483647, and comes before the casts, which are undefined for values out of range.
    if (!(lo < hi) || std::fabs(lo) > 2.1e9f || std::fabs(hi) > 2.1e9f)
        return false;
    low = static_cast<long>(lo);
    high = static_cast<long>(hi);
    return true;
}

CAjustThird::CAjustThird(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_sys(sys), m_access(sys, failure_policy::kAjustThird) {
    // Labels sit on the dark boxes, so they are drawn light.
    const auto label = [this](int id, const char* text, QRect rect) {
        auto* l = AddControl(id, new QLabel(QString::fromUtf8(text), this));
        l->setGeometry(rect);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(palette);
    };
    const auto field = [this, &label](int id, const char* text, int x, int y) {
        label(id + kLabelIdBase, text, QRect(x, y, 90, 26));
        auto* edit = AddControl(id, new QLineEdit(this));
        edit->setReadOnly(true);
        edit->setGeometry(x + 92, y, 120, 26);
    };
    const auto button = [this](int id, const char* text, QRect rect, auto handler) {
        auto* b = AddControl(id, new QPushButton(QString::fromUtf8(text), this));
        b->setGeometry(rect);
        // command goes ahead of the handler, so a click also resumes the polling that overCurrent
        // stopped.
        connect(b, &QPushButton::clicked, this, [this, handler] {
            command();
            (this->*handler)();
        });
    };

    // The three dark-grey raised boxes frame the jog, feedback and stroke areas.
    const QRect boxes[] = {{8, 8, 380, 150}, {400, 8, 398, 150}, {8, 168, 790, 150}};
    for (int i = 0; i < 3; ++i) {
        auto* box = AddControl(IDC_BOX_FIRST + i, new QFrame(this));
        box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        box->setLineWidth(2);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, QColor(105, 105, 105));
        box->setPalette(palette);
        box->setGeometry(boxes[i]);
        // The frames are siblings of the controls, not their parents, so disabling them does not
        // disable what lies on top. lower keeps them behind the controls whatever the order of
        // creation.
        box->setEnabled(false);
        box->lower();
    }

    label(IDC_SPEED_SLIDER + kLabelIdBase, "点动速度:", QRect(20, 20, 90, 26));
    m_slider = AddControl(IDC_SPEED_SLIDER, new QSlider(Qt::Horizontal, this));
    m_slider->setRange(0, kSpeedMax);
    m_slider->setGeometry(112, 20, 180, 26);
    // sliderMoved comes only from dragging; a position set by code sends nothing to the drive
    // through this path.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int position) {
        command();
        OnSpeedMoved(position);
    });
    auto* speed = AddControl(IDC_JOG_SPEED, new QLineEdit(this));
    speed->setReadOnly(true);
    speed->setGeometry(300, 20, 60, 26);
    label(IDC_UNIT_FIRST + 2, "", QRect(300, 48, 60, 20));
    button(IDC_SPEED_UP, "＋", QRect(112, 54, 50, 28), &CAjustThird::OnSpeedUp);
    button(IDC_SPEED_DOWN, "-", QRect(170, 54, 50, 28), &CAjustThird::OnSpeedDown);

    m_forward = AddControl(IDC_JOG_FORWARD, new CJOGButton(this));
    m_forward->setText(QString::fromUtf8("正转"));
    m_forward->setGeometry(40, 92, 140, 50);
    m_reverse = AddControl(IDC_JOG_REVERSE, new CJOGButton(this));
    m_reverse->setText(QString::fromUtf8("反转"));
    m_reverse->setGeometry(210, 92, 140, 50);
    for (auto [jog, icon] : {std::pair{m_forward, kForwardIcon}, {m_reverse, kReverseIcon}}) {
        jog->SetIcon(icon);
        jog->SetColor(0, kYellow);
        jog->SetColor(6, kYellow);
    }

    field(IDC_FB_SPEED, "速度反馈:", 416, 24);
    label(IDC_UNIT_FIRST + 3, "", QRect(634, 24, 80, 26));
    field(IDC_FB_CURRENT, "电流反馈:", 416, 66);
    label(IDC_FB_CURRENT + 2 * kLabelIdBase, "A", QRect(634, 66, 80, 26));
    field(IDC_FB_POSITION, "位置反馈:", 416, 108);
    label(IDC_UNIT_FIRST + 4, "", QRect(634, 108, 80, 26));

    field(IDC_MIN, "Min", 24, 190);
    label(IDC_UNIT_FIRST + 0, "", QRect(242, 190, 60, 26));
    field(IDC_MAX, "Max", 24, 240);
    label(IDC_UNIT_FIRST + 1, "", QRect(242, 240, 60, 26));
    button(IDC_SET_RANGE, "设定到行程范围", QRect(420, 188, 200, 34), &CAjustThird::OnSetStrokeRange);
    button(IDC_RESET_RANGE, "行程范围重置", QRect(420, 238, 200, 34), &CAjustThird::ResetStrokeRange);
    m_access.setOwner(window());
    // A jog speed the drive refuses is named by its slider and shows the drive's speed.
    m_access.setRefusalFields({[this](unsigned reg) {
                                   return reg == kRegJogSpeedWrite
                                              ? fieldName(*this, IDC_SPEED_SLIDER,
                                                          IDC_SPEED_SLIDER + kLabelIdBase)
                                              : std::string();
                               },
                               {},
                               [this](unsigned reg, unsigned long held) {
                                   if (reg != kRegJogSpeedWrite)
                                       return;
                                   const QSignalBlocker quiet(m_slider);
                                   m_slider->setValue(static_cast<int>(held & 0xFFFF));
                                   SetDlgItemText(IDC_JOG_SPEED, std::to_string(held & 0xFFFF));
                               }});
    FinishCreate();
}

bool CAjustThird::Linear() const {
    // With m_bMultiAxis set the page works in counts and rpm even if m_bLinearMotor is 1.
    return !m_sys.m_bMultiAxis && m_sys.m_bLinearMotor == 1;
}

// Runs ahead of the button handlers, the slider and the jog notifications. overCurrent kills the
// timer and does not start it again, so the feedback comes back with the user's next action.
void CAjustThird::command() {
    SetTimer(kPollTimer, kTimerMs);
}

// The extremes start out crossed, so the next position read, say 1200, becomes both maximum and
// minimum. The fields, m_shownMin and m_shownMax keep the last displayed range until then, which
// keeps these placeholders out of OnSetStrokeRange.
void CAjustThird::ResetStrokeRange() {
    m_nMinPos = INT_MAX;
    m_nMaxPos = INT_MIN;
}

void CAjustThird::RefreshUnits() {
    unsigned long speed = 0, ref = 0, scale = 0, forward = 0, reverse = 0;
    // All five values are read before a member changes, so a failure leaves the kept limits, the
    // reference and the scale as one consistent set.
    if (!m_access.ReadRegisterRetry(kRegJogSpeed, speed) ||
        !m_access.ReadRegisterRetry(kRegCurrentRef, ref) || !m_access.ReadRegisterRetry(kRegScale, scale) ||
        !m_access.ReadRegisterRetry(kRegLimitForward, forward) ||
        !m_access.ReadRegisterRetry(kRegLimitReverse, reverse))
        return;
    m_nCurrentRef = ref;
    // These two are what OnJog and overCurrent write back, so they have to be read while no jog
    // has replaced the limits in the drive.
    m_nReg0507Value = forward;
    m_nReg0508Value = reverse;
    const bool linear = Linear();
    // The order follows the label ids given in the constructor: minimum, maximum, jog speed, speed
    // feedback, position feedback.
    const char* const units[] = {linear ? "mm" : "unit", linear ? "mm" : "unit", linear ? "mm/s" : "rpm",
                                 linear ? "mm/s" : "rpm", linear ? "mm" : "unit"};
    for (int i = 0; i < 5; ++i)
        SetDlgItemText(IDC_UNIT_FIRST + i, units[i]);
    // The raw scale is in hundredths: 50 stands for 0.5.
    m_fLinearScale = static_cast<float>(scale) * 0.01f;
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(static_cast<int>(speed));
    }
    SetDlgItemText(IDC_JOG_SPEED, std::to_string(speed));
    SetTimer(kPollTimer, kTimerMs);
}

void CAjustThird::setSpeed(int value) {
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(value); // the slider stops at its maximum; the value written need not
    }
    // The number field changes only when the write got through.
    if (m_access.WriteRegisterRetry(kRegJogSpeedWrite, static_cast<unsigned long>(value)))
        SetDlgItemText(IDC_JOG_SPEED, std::to_string(value));
}

void CAjustThird::OnSpeedUp() {
    setSpeed(m_slider->value() + kSpeedStep);
}

void CAjustThird::OnSpeedDown() {
    const int position = m_slider->value();
    // A step that would reach 0 or less is not taken; the present speed is written again instead.
    setSpeed(position > kSpeedStep ? position - kSpeedStep : position);
}

void CAjustThird::OnSpeedMoved(int position) {
    if (m_access.WriteRegisterRetry(kRegJogSpeedWrite, static_cast<unsigned long>(position)))
        SetDlgItemText(IDC_JOG_SPEED, std::to_string(position));
}

platform::ui::LRESULT CAjustThird::OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                             platform::ui::LPARAM) {
    if (msg != platform::ui::WM_COMMAND)
        return 0;
    // Runs for each WM_COMMAND, whichever control sent it, before the notification is looked at.
    command();
    // The low word carries the control's id and the high word its notification code. Pressed and
    // released both matter, as the axis is to move only while the button is held.
    const unsigned id = platform::ui::LOWORD(wParam);
    const unsigned code = platform::ui::HIWORD(wParam);
    if ((id == IDC_JOG_FORWARD || id == IDC_JOG_REVERSE) &&
        (code == CJOGButton::kNotifyPressed || code == CJOGButton::kNotifyReleased))
        OnJog(static_cast<int>(id), code == CJOGButton::kNotifyPressed);
    return 0;
}

// The outcome goes to the motion guard either way, so a stop that failed is reported as such.
// Callers that show a box of their own pass false.
bool CAjustThird::writeJogStop(bool show) {
    const bool ok = m_access.WriteRegisterRetry(kRegMotion, kJogStop, show);
    m_sys.m_motionGuard.stopped(MotionGuard::Jog, ok);
    return ok;
}

// Each direction has its own limit register. A press writes kJogLimit there, a release stops the
// jog and writes back the value RefreshUnits kept.
void CAjustThird::OnJog(int buttonId, bool pressed) {
    const bool forward = buttonId == IDC_JOG_FORWARD;
    const unsigned keptReg = forward ? kRegLimitForward : kRegLimitReverse;
    const unsigned long kept = forward ? m_nReg0507Value : m_nReg0508Value;
    if (!pressed) {
        // The stop goes out before the old limit returns, and the limit is written back even if
        // the stop failed.
        writeJogStop(true);
        m_access.WriteRegisterRetry(keptReg, kept);
        m_bJogActive = 0;
        sleepMs(kCommandSettleMs);
        return;
    }
    // Nothing moves unless the preparation got through; then the limit goes back and one box
    // says why, instead of a box per failed write.
    const unsigned limitReg = forward ? kRegLimitForwardWrite : kRegLimitReverse;
    if (!m_access.WriteRegisterRetry(limitReg, kJogLimit, false) ||
        !m_access.WriteRegisterRetry(kRegJogPrepare, 0, false)) {
        writeJogStop(false);
        m_access.WriteRegisterRetry(keptReg, kept, false);
        platform::messageBox(LoadLangString("IDS_RegisterAccess_2"), "JOG", platform::MsgButtons::Ok,
                             Icon::None, window());
        return;
    }
    // Flag and guard are set ahead of the command, so the current check in tick and the guard
    // already cover the jog if the write reports a failure although the drive acted on it.
    m_bJogActive = 1;
    m_sys.m_motionGuard.started(MotionGuard::Jog);
    const unsigned long jog = forward ? kJogForward : kJogReverse;
    if (m_sys.m_nRunState == kRunning)
        m_access.WriteRegisterRetry(kRegMotion, jog);
    m_access.WriteRegisterRetry(kRegMotion, jog);
    sleepMs(kCommandSettleMs);
}

void CAjustThird::OnTimer(int id) {
    if (id == kPollTimer && m_sys.m_bOnline)
        tick();
}

void CAjustThird::tick() {
    // Timer paths never show a box: a failed read ends the tick.
    unsigned long speed = 0, current = 0, counts = 0;
    if (!m_access.ReadRegisterRetry(kRegSpeed, speed, false))
        return;
    // The low 16 bits are a signed speed: 0xFF9C shows as -100.
    SetDlgItemText(IDC_FB_SPEED, std::to_string(static_cast<std::int16_t>(speed & 0xFFFF)));
    if (!m_access.ReadRegisterRetry(kRegCurrent, current, false))
        return;
    // The current comes in hundredths of an ampere: 325 shows as 3.25.
    SetDlgItemText(IDC_FB_CURRENT, number(static_cast<double>(current) / 100.0, "%.2f"));
    if (!m_access.ReadDoubleRegisterRetry(kRegPosition, counts, false))
        return;
    const auto signedCounts = static_cast<std::int32_t>(static_cast<std::uint32_t>(counts));
    double p = signedCounts;
    // On a linear motor p keeps thousandths of a millimetre, which the extremes below need: 12345
    // counts at a scale of 0.5 give 6.172, although the field shows 6.
    if (Linear())
        p = std::trunc(static_cast<double>(signedCounts) * m_fLinearScale) / 1000.0;
    SetDlgItemText(IDC_FB_POSITION, Linear() ? number(p, "%.f") : std::to_string(signedCounts));
    if (p >= m_nMaxPos) {
        m_nMaxPos = static_cast<int>(p);
        // The shown copy is what OnSetStrokeRange uses; unlike m_nMaxPos it survives
        // ResetStrokeRange.
        m_shownMax = m_nMaxPos;
        SetDlgItemText(IDC_MAX, number(m_nMaxPos, "%.f"));
    }
    // The minimum moves only down, as the maximum moves only up.
    if (p < m_nMinPos) {
        // floor keeps the stored minimum at or below p: -6.172 is stored as -7. Cut to -6 it would
        // still lie above p, and the same position would count as a new minimum on each tick.
        m_nMinPos = static_cast<int>(std::floor(p));
        m_shownMin = m_nMinPos;
        SetDlgItemText(IDC_MIN, number(m_nMinPos, "%.f"));
    }
    // Both currents are compared raw, so they must be in the same unit. With a reference of 300
    // the jog ends from 210 upwards, and only while a jog is active, not in other motion.
    if (m_bJogActive == 1 &&
        static_cast<double>(current) >= kOverCurrentShare * static_cast<double>(m_nCurrentRef))
        overCurrent();
}

void CAjustThird::overCurrent() {
    // The jog ends before anyone is asked, so that the motor does not push on while the box is up.
    KillTimer(kPollTimer);
    writeJogStop(false);
    m_bJogActive = 0;
    if (platform::messageBox(LoadLangString("IDS_AjustThird_1"), LoadLangString(kNotice),
                             platform::MsgButtons::YesNo, Icon::Warning,
                             window()) != platform::MsgAnswer::Yes) {
        // Without a Yes the phase order stays as it is and only the limits go back. Both are
        // written, since this method does not know which direction was jogged.
        m_access.WriteRegisterRetry(kRegLimitForwardWrite, m_nReg0507Value);
        m_access.WriteRegisterRetry(kRegLimitReverseWrite, m_nReg0508Value);
        return;
    }
    unsigned long order = 0;
    const bool orderRead = m_access.ReadRegisterRetry(kRegPhaseOrder, order);
    // The phase order is touched only once the servo-off command got through; a failure ends the
    // sequence here.
    if (!m_access.WriteRegisterRetry(kRegServo, 0))
        return;
    m_sys.m_motionGuard.stopped(MotionGuard::Servo, true);
    // The order is swapped between 0 and 4: 0 becomes 4 and 4 becomes 0. Another value, or a
    // failed read, is left alone, as there is no counterpart to swap to.
    if (orderRead && (order == 0 || order == 4))
        m_access.WriteRegisterRetry(kRegPhaseOrderWrite, order == 0 ? 4 : 0);
    m_access.WriteRegisterRetry(kRegLimitForwardWrite, m_nReg0507Value);
    m_access.WriteRegisterRetry(kRegLimitReverseWrite, m_nReg0508Value);
    offerSoftReset("IDS_AjustThird_2");
}

void CAjustThird::offerSoftReset(const char* question) {
    param_list::askSoftReset(
        m_sys, {{question, kNotice, Icon::Question}, {"IDS_AjustThird_3", kNotice, Icon::Information}},
        window());
}

void CAjustThird::OnSetStrokeRange() {
    const bool linear = Linear();
    unsigned long scale = 0;
    bool scaleRead = true;
    // The scale is read anew for the conversion instead of using the one kept for the display;
    // other motors need none.
    if (linear)
        scaleRead = m_access.ReadRegisterRetry(kRegScale, scale);
    long low = 0, high = 0;
    // The displayed range is used, so what is written matches what the user sees, apart from the
    // margins on a linear motor.
    if (!scaleRead || !strokeRangeCounts(m_shownMin, m_shownMax, linear, scale, low, high)) {
        platform::messageBox(LoadLangString("IDS_AjustThird_5"), LoadLangString(kNotice),
                             platform::MsgButtons::Ok, Icon::Warning, window());
        return;
    }
    // The maximum is written only after the minimum got through, and the success message needs
    // both. The mask keeps the 32-bit pattern of a negative end: -5000 goes out as 0xFFFFEC78.
    if (m_access.WriteDoubleRegisterRetry(kRegStrokeMin, static_cast<unsigned long>(low) & 0xFFFFFFFFUL) &&
        m_access.WriteDoubleRegisterRetry(kRegStrokeMax, static_cast<unsigned long>(high) & 0xFFFFFFFFUL))
        platform::messageBox(LoadLangString("IDS_AjustThird_4"), LoadLangString(kNotice),
                             platform::MsgButtons::Ok, Icon::Information, window());
}
