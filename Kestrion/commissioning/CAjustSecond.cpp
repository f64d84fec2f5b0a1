/*
 * Finds the load ratio by an identification run or takes one typed by the user, and writes it to
 * the drive in hundredths. A run goes from OnStartIdent through takeEntries and writeSettings to
 * the start command; from then on tick feeds the ratio read from the drive to m_Samples until that
 * reports a result or a failure. m_bIdentifying separates ticks that sample from those that only
 * show the position. RefreshUnits has to come first, as it starts the timer and reads the scale
 * that turns counts into millimetres on a linear motor.
 */
#include "CAjustSecond.h"

#include "CStateButton.h"
#include "CSysParam.h"
#include "LangText.h"
#include "LinearScale.h"
#include "ToolStyle.h"

#include "platform/UserInterface.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
using Icon = platform::MsgIcon;
constexpr const char* kNotice = "IDS_RegisterAccess_3";
constexpr int kRunning = 2;
constexpr int kFault = 3;
constexpr int kCheckStyle = 0x2;
constexpr int kLabelIdBase = 10000; // labels carry their field's id plus this, for translation
constexpr unsigned kRegPrepare = 0xEC0F;
constexpr unsigned kRegPositionMode = 0xEC14;
constexpr unsigned kRegSpeedWrite = 0xEC17;
constexpr unsigned kRegAccWrite = 0xEC18;
constexpr unsigned kRegDecWrite = 0xEC19;
constexpr unsigned kRegMaxWrite = 0xEC15;
constexpr unsigned kRegMinWrite = 0xEC1B;
constexpr unsigned kRegRunMode = 0xEC13;
constexpr unsigned long kCyclicRun = 2;
constexpr unsigned kRegIdentifyMode = 0x1400;

// snprintf cuts the text at 47 characters, so a very large value is shortened instead of running
// past the buffer.
std::string format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void box(const char* key, Icon icon, void* owner) {
    platform::messageBox(LoadLangString(key), LoadLangString(kNotice), platform::MsgButtons::Ok, icon, owner);
}
} // namespace

CAjustSecond::CAjustSecond(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_sys(sys), m_access(sys, failure_policy::kAjustSecond) {
    AddControl(1859, new QGroupBox(QString::fromUtf8("提示"), this))->setGeometry(8, 0, 380, 320);
    const char* const hints[] = {"选择1:运行并进行负载质量比辨识\n\n操作:点击【启动辨识】按钮,"
                                 "待辨识完成后选择是否写入辨识值并进入下一步",
                                 "选择2:使用已知负载质量比\n\n操作:设定好将要写入的值,"
                                 "点击【负载质量比写入】按钮,提示写入成功后进入下一步"};
    for (int i = 0; i < 2; ++i) {
        auto* hint = AddControl(1860 + i, new QLabel(QString::fromUtf8(hints[i]), this));
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        hint->setGeometry(20, 28 + i * 146, 356, 132);
    }

    auto* identify =
        AddControl(IDC_IDENTIFY, new QRadioButton(QString::fromUtf8("进行负载质量比辨识"), this));
    identify->setGeometry(404, 6, 196, 26);
    auto* known = AddControl(IDC_KNOWN, new QRadioButton(QString::fromUtf8("使用已知负载质量比"), this));
    known->setGeometry(604, 6, 196, 26);
    connect(identify, &QRadioButton::clicked, this, [this] { OnChoice(true); });
    connect(known, &QRadioButton::clicked, this, [this] { OnChoice(false); });

    // A unitId of 0 makes a field without a unit label.
    const auto field = [this](int id, const char* label, int unitId, const char* unit, int y) {
        AddControl(id + kLabelIdBase, new QLabel(QString::fromUtf8(label), this))
            ->setGeometry(404, y, 146, 26);
        AddControl(id, new QLineEdit(this))->setGeometry(552, y, 130, 26);
        if (unitId)
            AddControl(unitId, new QLabel(QString::fromUtf8(unit), this))->setGeometry(688, y, 90, 26);
    };
    field(IDC_SPEED, "最大辨识速度", IDC_UNIT_SPEED, "", 38);
    field(IDC_ACC, "加减速时间", IDC_ACC + 2 * kLabelIdBase, "ms", 70);
    field(IDC_MAX, "辨识绝对位置max", IDC_UNIT_MAX, "", 102);
    field(IDC_MIN, "辨识绝对位置min", IDC_UNIT_MIN, "", 134);
    field(IDC_POSITION, "当前位置:", IDC_UNIT_POSITION, "", 166);
    field(IDC_IDENTIFIED, "辨识值:", 0, "", 198);
    field(IDC_SET_VALUE, "设定值:", 0, "", 230);
    Control<QLineEdit>(IDC_POSITION)->setReadOnly(true);
    Control<QLineEdit>(IDC_IDENTIFIED)->setEnabled(false);

    m_start = AddControl(IDC_START, new CStateButton(this));
    m_start->PreSubclassWindow(kCheckStyle);
    m_start->setText(QString::fromStdString(LoadLangString("IDS_AjustSecond_6")));
    m_start->setGeometry(404, 274, 190, 40);
    colourRunButton(m_start);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStartIdent(); });
    auto* write = AddControl(IDC_WRITE_RATIO, new QPushButton(QString::fromUtf8("负载质量比写入"), this));
    write->setGeometry(604, 274, 190, 40);
    connect(write, &QPushButton::clicked, this, [this] { OnWriteRatio(); });

    // setChecked does not emit clicked, so OnChoice has to be called by hand to enable the
    // matching controls.
    identify->setChecked(true);
    OnChoice(true);
    m_access.setOwner(window());
    // When the drive refuses a write, the first callback names the field by its label, the second
    // turns a value into the field's text and the third puts the value the drive holds on the
    // page. A register without a field gives an empty name.
    m_access.setRefusalFields({[this](unsigned reg) {
                                   const int id = fieldOf(reg);
                                   return id ? fieldName(*this, id, id + kLabelIdBase) : std::string();
                               },
                               [this](unsigned reg, unsigned long value) { return fieldText(reg, value); },
                               [this](unsigned reg, unsigned long held) { showHeld(reg, held); }});
    FinishCreate();
}

// Acceleration and deceleration share one field, because writeSettings sends the same entry to
// both registers.
int CAjustSecond::fieldOf(unsigned reg) {
    switch (reg) {
    case kRegSpeedWrite:
        return IDC_SPEED;
    case kRegAccWrite:
    case kRegDecWrite:
        return IDC_ACC;
    case kRegMaxWrite:
        return IDC_MAX;
    case kRegMinWrite:
        return IDC_MIN;
    case kRegRatio:
        return IDC_SET_VALUE;
    default:
        return 0;
    }
}

// An empty result means that no special format applies; showHeld then prints the plain number. A
// ratio of 250 becomes "2.50".
std::string CAjustSecond::fieldText(unsigned reg, unsigned long value) const {
    switch (fieldOf(reg)) {
    case IDC_SET_VALUE: // hundredths on the drive
        return format("%.2f", static_cast<double>(value & 0xFFFF) / 100.0);
    case IDC_MAX:
    case IDC_MIN:
        return std::to_string(heldPosition(value));
    default:
        return {};
    }
}

long long CAjustSecond::heldPosition(unsigned long value) const {
    // The two casts read the low 32 bits as a signed number whatever the width of unsigned long:
    // 0xFFFFFFFF becomes -1.
    const auto counts = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return Linear() ? linear_scale::toMm(counts, m_fLinearScale) : counts;
}

// Member and field change together, so both hold the drive's value after a refusal. The set ratio
// has no member and only its field changes.
void CAjustSecond::showHeld(unsigned reg, unsigned long held) {
    const int id = fieldOf(reg);
    if (!id)
        return;
    const std::string text = fieldText(reg, held);
    switch (id) {
    case IDC_SPEED:
        m_speed = static_cast<long long>(held & 0xFFFF);
        break;
    case IDC_ACC:
        m_acc = static_cast<long long>(held & 0xFFFF);
        break;
    case IDC_MAX:
        m_max = heldPosition(held);
        break;
    case IDC_MIN:
        m_min = heldPosition(held);
        break;
    default:
        break;
    }
    // Speed and time have no text from fieldText, so a held 3000 is printed as it is.
    SetDlgItemText(id, text.empty() ? std::to_string(held & 0xFFFF) : text);
}

bool CAjustSecond::Linear() const {
    // With m_bMultiAxis set the page works in counts and rpm even if m_bLinearMotor is 1.
    return !m_sys.m_bMultiAxis && m_sys.m_bLinearMotor == 1;
}

void CAjustSecond::OnChoice(bool identify) {
    GetDlgItem(IDC_SET_VALUE)->setEnabled(!identify);
    GetDlgItem(IDC_WRITE_RATIO)->setEnabled(!identify);
    GetDlgItem(IDC_START)->setEnabled(identify);
}

void CAjustSecond::showStart(bool running) {
    m_start->SetCheck(running ? 1 : 0);
    m_start->setText(
        QString::fromStdString(LoadLangString(running ? "IDS_AjustSecond_7" : "IDS_AjustSecond_6")));
}

void CAjustSecond::RefreshUnits() {
    // Started ahead of the reads, so the position is polled even when one of them fails.
    SetTimer(kPollTimer, kTimerMs);
    unsigned long speed = 0, acc = 0, scale = 0, max = 0, min = 0;
    // The comma expressions store a value as soon as it is read, and the chain ends at the first
    // failure. A failure halfway thus leaves the earlier members updated while the fields keep
    // their old text. The two positions stay raw until all reads are through.
    const bool read = m_access.ReadRegisterRetry(kRegSpeed, speed) && (m_speed = speed, true) &&
                      m_access.ReadRegisterRetry(kRegAcc, acc) && (m_acc = acc, true) &&
                      m_access.ReadRegisterRetry(kRegScale, scale) &&
                      (m_fLinearScale = linear_scale::factor(scale), true) &&
                      m_access.ReadDoubleRegisterRetry(kRegMax, max) &&
                      m_access.ReadDoubleRegisterRetry(kRegMin, min);
    if (!read)
        return;
    const bool linear = Linear();
    // heldPosition converts with m_fLinearScale, so the scale must have been read before this
    // point.
    m_max = heldPosition(max);
    m_min = heldPosition(min);
    SetDlgItemText(IDC_UNIT_POSITION, linear ? "mm" : "unit");
    SetDlgItemText(IDC_UNIT_SPEED, linear ? "mm/s" : "rpm");
    SetDlgItemText(IDC_UNIT_MAX, linear ? "mm" : "unit");
    SetDlgItemText(IDC_UNIT_MIN, linear ? "mm" : "unit");
    m_access.WriteRegisterRetry(kRegPrepare, 1);
    m_access.WriteRegisterRetry(kRegPositionMode, 0);
    SetDlgItemText(IDC_SPEED, std::to_string(m_speed));
    SetDlgItemText(IDC_ACC, std::to_string(m_acc));
    SetDlgItemText(IDC_MAX, std::to_string(m_max));
    SetDlgItemText(IDC_MIN, std::to_string(m_min));
    SetDlgItemText(IDC_IDENTIFIED, "0");
}

bool CAjustSecond::takeEntries() {
    // The entries go into locals first: one bad field leaves all four members as they were. Speed
    // and time are limited to unsigned 16 bits, the positions to signed 32 bits.
    long long speed = 0, acc = 0, max = 0, min = 0;
    if (!takeInteger(*this, IDC_SPEED, IDC_SPEED + kLabelIdBase, 0, 65535, speed, window()) ||
        !takeInteger(*this, IDC_ACC, IDC_ACC + kLabelIdBase, 0, 65535, acc, window()) ||
        !takeInteger(*this, IDC_MAX, IDC_MAX + kLabelIdBase, INT32_MIN, INT32_MAX, max, window()) ||
        !takeInteger(*this, IDC_MIN, IDC_MIN + kLabelIdBase, INT32_MIN, INT32_MAX, min, window()))
        return false;
    m_speed = speed;
    m_acc = acc;
    m_max = max;
    m_min = min;
    return true;
}

bool CAjustSecond::writeSettings() {
    // The counts go into locals and the members stay in the unit of the fields; converting the
    // members in place would scale them again at the next start.
    long long max = m_max, min = m_min;
    if (Linear()) {
        // Millimetres to counts; a scale that cannot be read, or 0, writes nothing.
        unsigned long value = 0;
        if (!m_access.ReadRegisterRetry(kRegScaleAlias, value))
            return false;
        const float s = linear_scale::factor(value);
        m_fLinearScale = s; // a refused position shows in mm by the scale of its write
        if (!linear_scale::toCounts(m_max, s, max) || !linear_scale::toCounts(m_min, s, min)) {
            box("IDS_AjustThird_5", Icon::Warning, window());
            return false;
        }
    }
    // The mask keeps the 32-bit pattern of a negative position where unsigned long has 64 bits: -1
    // goes out as 0xFFFFFFFF.
    const auto u = [](long long v) { return static_cast<unsigned long>(v) & 0xFFFFFFFFUL; };
    // Each write waits for the success of the one before it. After a failure the drive keeps the
    // settings already written, but the caller sends no start.
    return m_access.WriteRegisterRetry(kRegSpeedWrite, u(m_speed)) &&
           m_access.WriteRegisterRetry(kRegAccWrite, u(m_acc)) &&
           m_access.WriteRegisterRetry(kRegDecWrite, u(m_acc)) &&
           m_access.WriteDoubleRegisterRetry(kRegMaxWrite, u(max)) &&
           m_access.WriteDoubleRegisterRetry(kRegMinWrite, u(min)) &&
           m_access.WriteRegisterRetry(kRegRunMode, kCyclicRun) &&
           m_access.WriteRegisterRetry(kRegIdentifyMode, 0);
}

void CAjustSecond::OnStartIdent() {
    const bool starting = m_start->GetCheck() == 1;
    // Unless the drive is running, nothing is sent; the button, already toggled by the click, goes
    // back to idle, with a message only for a start.
    if (m_sys.m_nRunState != kRunning) {
        if (starting)
            box("IDS_AjustSecond_1", Icon::Warning, window());
        showStart(false);
        return;
    }
    if (!starting) {
        stopRun(false);
        return;
    }
    // The run starts only when every setting got through.
    if (!takeEntries() || !writeSettings()) {
        showStart(false);
        return;
    }
    // Cleared before the start command, so values from an earlier run cannot count towards this
    // one.
    m_Samples.reset();
    if (!m_access.WriteRegisterRetry(kRegMotion, kRunStart)) {
        showStart(false);
        return;
    }
    m_sys.m_motionGuard.started(MotionGuard::Run);
    // Set only once the start got through; from here on tick samples the ratio as well as showing
    // the position.
    m_bIdentifying = 1;
    showStart(true);
}

// The result tells tick whether the stop got through; it offers the ratio or reports a failed
// identification only then. fromTimer also keeps the write from showing a box of its own.
bool CAjustSecond::stopRun(bool fromTimer) {
    // A stop the user asked for stays on "停止" when it failed; one the timer makes ends the
    // sampling anyway, and the link owes the drive the stop.
    const bool ok = m_access.WriteRegisterRetry(kRegMotion, kRunStop, !fromTimer);
    m_sys.m_motionGuard.stopped(MotionGuard::Run, ok);
    if (ok || fromTimer) {
        m_bIdentifying = 0;
        m_Samples.reset();
        showStart(false);
    } else {
        showStart(true);
    }
    return ok;
}

void CAjustSecond::OnWriteRatio() {
    if (!m_sys.m_bOnline) {
        box("IDS_AjustSecond_2", Icon::None, window());
        return;
    }
    // Hundredths on the drive, rounded to the nearest: 0.29 is 29, not 28.
    const std::string text = GetDlgItemText(IDC_SET_VALUE);
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so what follows is checked: "1.5 "
    // passes, "1.5x" does not, and for an empty text end stays at the beginning.
    const double value = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // strtod also accepts "inf" and "nan", and a NaN would slip through both comparisons, hence
    // isfinite. The upper limit of 655.35 becomes 65535, the largest value 16 bits can hold.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < 0 || value > kRatioMax) {
        platform::messageBox(FormatLangString("IDS_AjustSecond_8", kRatioMax), LoadLangString(kNotice),
                             platform::MsgButtons::Ok, Icon::Warning, window());
        return;
    }
    // A refusal names the field and shows what the drive holds; any other failure says so too.
    if (m_access.WriteRegisterRetry(kRegRatio, static_cast<unsigned long>(std::llround(value * 100))))
        box("IDS_AjustSecond_3", Icon::Information, window());
}

void CAjustSecond::OnTimer(int id) {
    if (id == kPollTimer && m_sys.m_bOnline)
        tick();
}

void CAjustSecond::tick() {
    // Timer paths never show a box of their own: a failed read ends the tick.
    unsigned long counts = 0;
    if (!m_access.ReadDoubleRegisterRetry(kRegPosition, counts, false))
        return;
    const auto c = static_cast<std::int32_t>(static_cast<std::uint32_t>(counts));
    // The scaled value is cut to a whole number and then divided as an integer, so millimetres
    // lose their fraction: 12345 counts at a scale of 0.5 give 6172 and show as 6.
    SetDlgItemText(IDC_POSITION,
                   Linear()
                       ? format("%.f", static_cast<double>(static_cast<long long>(c * m_fLinearScale) / 1000))
                       : std::to_string(c));
    if (m_bIdentifying != 1)
        return;
    unsigned long raw = 0;
    if (!m_access.ReadRegisterRetry(kRegRatioShown, raw, false))
        return;
    const std::string shown = format("%.2f", static_cast<double>(raw) / 100.0);
    SetDlgItemText(IDC_IDENTIFIED, shown);
    // The sample is parsed back from the displayed text, so the sampling judges exactly the number
    // the user sees.
    switch (m_Samples.add(std::strtod(shown.c_str(), nullptr))) {
    case InertiaSampling::Step::Done:
        // The run has to end before the question is asked, and a failed stop drops the offer.
        // stopRun also clears m_bIdentifying, so a tick arriving while the box is open would not
        // sample again.
        if (!stopRun(true))
            return;
        // raw is already in hundredths, as kRegRatio expects, so on Yes it is written back without
        // conversion: 250 is shown as 2.50 and written as 250.
        if (platform::messageBox(FormatLangString("IDS_AjustSecond_4", static_cast<double>(raw) / 100.0),
                                 LoadLangString(kNotice), platform::MsgButtons::YesNo, Icon::Information,
                                 window()) == platform::MsgAnswer::Yes)
            m_access.WriteRegisterRetry(kRegRatio, raw);
        return;
    case InertiaSampling::Step::Failed:
        if (stopRun(true))
            box("IDS_AjustSecond_5", Icon::Warning, window());
        return;
    case InertiaSampling::Step::Continue:
        // A drive fault ends the run without a message, even though the sampling has not yet
        // reached a result.
        if (m_sys.m_nRunState == kFault)
            stopRun(true);
        return;
    }
}
