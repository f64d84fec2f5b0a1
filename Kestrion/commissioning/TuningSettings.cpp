/*
 * Builds the six motion fields on a tuning page and carries their values between drive, members
 * and fields. Values come in through refresh (drive to members) and show (members to fields), and
 * go out through take (fields to members) and write (members to drive). Since write sends the
 * members, typed text reaches the drive only after take has accepted it. The position members stay
 * in the page's unit: on a linear motor refresh and write convert them, each with a scale it has
 * just read.
 */
#include "TuningSettings.h"

#include "CSysParam.h"
#include "LangText.h"
#include "LinearScale.h"
#include "RegisterAccess.h"
#include "ToolWindow.h"

#include "platform/UserInterface.h"

#include <QLabel>
#include <QLineEdit>
#include <climits>
#include <cstdint>
#include <utility>

namespace {
constexpr int kFieldH = 26;
constexpr int kRowGap = 6;
} // namespace

TuningSettings::TuningSettings(CSysParam& sys, RegisterAccess& access, ToolPage& page)
    : m_sys(sys), m_access(access), m_page(page) {}

// The labels must come in the order of kIds: minimum, maximum, acceleration, deceleration, wait,
// speed. A label's id is its field's plus 10000 (minimum: 11732), which is how take and write find
// the name for a message.
void TuningSettings::addFields(const QRect& area, const char* const (&labels)[6]) {
    static constexpr int kIds[6] = {IDC_MIN, IDC_MAX, IDC_ACC, IDC_DEC, IDC_WAIT, IDC_SPEED};
    // The units of the positions and the speed have ids of their own because refresh sets their
    // texts, which stay empty until then. The three "ms" units are fixed and get the field's id
    // plus 20000.
    static constexpr int kUnits[6] = {IDC_UNIT_MIN,
                                      IDC_UNIT_MAX,
                                      IDC_ACC + 2 * kLabelIdBase,
                                      IDC_DEC + 2 * kLabelIdBase,
                                      IDC_WAIT + 2 * kLabelIdBase,
                                      IDC_UNIT_SPEED};
    static constexpr const char* kUnitTexts[6] = {"", "", "ms", "ms", "ms", ""};
    // For an area 400 wide: label 180, edit 400 - 180 - 46 - 8 = 166, unit at 180 + 166 + 6 = 352,
    // ending at 398. Rows follow each other every 32 pixels.
    const int labelW = area.width() * 45 / 100;
    const int unitW = 46;
    const int editW = area.width() - labelW - unitW - 8;
    for (int i = 0; i < 6; ++i) {
        const int y = area.top() + i * (kFieldH + kRowGap);
        m_page.AddControl(kIds[i] + kLabelIdBase, new QLabel(QString::fromUtf8(labels[i]), &m_page))
            ->setGeometry(area.left(), y, labelW, kFieldH);
        m_page.AddControl(kIds[i], new QLineEdit(&m_page))
            ->setGeometry(area.left() + labelW, y, editW, kFieldH);
        m_page.AddControl(kUnits[i], new QLabel(QString::fromUtf8(kUnitTexts[i]), &m_page))
            ->setGeometry(area.left() + labelW + editW + 6, y, unitW, kFieldH);
    }
}

// A multi-axis drive counts as not linear even when its linear motor flag is 1, so its positions
// pass through unconverted.
bool TuningSettings::Linear() const {
    return !m_sys.m_bMultiAxis && m_sys.m_bLinearMotor == 1;
}

// After false the members can be a mix: the positions are already the drive's when one of the last
// four reads fails. Callers should show the values only after true.
bool TuningSettings::refresh() {
    unsigned long scale = 0, max = 0, min = 0;
    // These three go into locals first, so a failure here leaves members and unit labels
    // untouched.
    if (!m_access.ReadRegisterRetry(kRegScale, scale) || !m_access.ReadDoubleRegisterRetry(kRegMax, max) ||
        !m_access.ReadDoubleRegisterRetry(kRegMin, min))
        return false;
    const float s = linear_scale::factor(scale);
    const bool linear = Linear();
    const auto position = [&](unsigned long raw) -> long long {
        // The register pair holds a signed number: raw 0xFFFFFF9C is -100 counts. Going through 32
        // bits first gives the same result where unsigned long is 64 bits wide.
        const auto counts = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return linear ? linear_scale::toMm(counts, s) : counts;
    };
    m_max = position(max);
    m_min = position(min);
    const char* const positionUnit = linear ? "mm" : "unit";
    m_page.SetDlgItemText(IDC_UNIT_MIN, positionUnit);
    m_page.SetDlgItemText(IDC_UNIT_MAX, positionUnit);
    m_page.SetDlgItemText(IDC_UNIT_SPEED, linear ? "mm/s" : "rpm");
    return m_access.ReadRegisterRetry(kRegAcc, m_acc) && m_access.ReadRegisterRetry(kRegDec, m_dec) &&
           m_access.ReadRegisterRetry(kRegWait, m_wait) && m_access.ReadRegisterRetry(kRegSpeed, m_speed);
}

void TuningSettings::show() {
    m_page.SetDlgItemText(IDC_MIN, std::to_string(m_min));
    m_page.SetDlgItemText(IDC_MAX, std::to_string(m_max));
    m_page.SetDlgItemText(IDC_ACC, std::to_string(m_acc));
    m_page.SetDlgItemText(IDC_DEC, std::to_string(m_dec));
    m_page.SetDlgItemText(IDC_WAIT, std::to_string(m_wait));
    m_page.SetDlgItemText(IDC_SPEED, std::to_string(m_speed));
}

// All six fields are checked into locals before a member changes, so one bad field leaves every
// member as it was. Checking stops at the first bad field, so the user gets one message at a time.
bool TuningSettings::take() {
    long long min = 0, max = 0, acc = 0, dec = 0, wait = 0, speed = 0;
    void* owner = m_page.window();
    const auto field = [&](int id, long long low, long long high, long long& out) {
        return takeInteger(m_page, id, id + kLabelIdBase, low, high, out, owner);
    };
    // Positions may use the whole signed 32-bit range, in mm or counts; the other four must fit a
    // 16-bit register.
    if (!field(IDC_MIN, INT32_MIN, INT32_MAX, min) || !field(IDC_MAX, INT32_MIN, INT32_MAX, max) ||
        !field(IDC_ACC, 0, 65535, acc) || !field(IDC_DEC, 0, 65535, dec) ||
        !field(IDC_WAIT, 0, 65535, wait) || !field(IDC_SPEED, 0, 65535, speed))
        return false;
    m_min = min;
    m_max = max;
    m_acc = static_cast<unsigned long>(acc);
    m_dec = static_cast<unsigned long>(dec);
    m_wait = static_cast<unsigned long>(wait);
    m_speed = static_cast<unsigned long>(speed);
    return true;
}

// The scale is read again here rather than kept from refresh, so the conversion follows what the
// drive holds now. Off a linear motor the members are sent as they are and targets.scale is not
// read.
bool TuningSettings::write(const Targets& targets) {
    long long max = m_max, min = m_min;
    float s = 0;
    if (Linear()) {
        // Millimetres to counts, without margin.
        unsigned long value = 0;
        const bool read = m_access.ReadRegisterRetry(targets.scale, value);
        s = linear_scale::factor(value);
        // Both positions are converted before the first write, so a failure on the minimum cannot
        // leave a new maximum on the drive.
        if (!read || !linear_scale::toCounts(m_max, s, max) || !linear_scale::toCounts(m_min, s, min)) {
            platform::messageBox(LoadLangString("IDS_TuningSettings_1"),
                                 LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Warning, m_page.window());
            return false;
        }
    }
    // A refused setting is named by its field and shows what the drive holds (a position in mm
    // on a linear motor, by the scale the write used).
    const auto mm = [this, s](unsigned long raw) -> long long {
        const auto counts = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return Linear() ? linear_scale::toMm(counts, s) : counts;
    };
    // Installed before the first write, so that a refusal of any of them finds its field. The
    // functions hold copies of targets and of the scale, and so do not depend on this call's
    // locals. An empty string means there is no field name or no special value text for that
    // register.
    m_access.setRefusalFields({[this, targets](unsigned reg) {
                                   const int id = fieldOf(targets, reg);
                                   return id ? fieldName(m_page, id, id + kLabelIdBase) : std::string();
                               },
                               [targets, mm](unsigned reg, unsigned long value) {
                                   return reg == targets.max || reg == targets.min ? std::to_string(mm(value))
                                                                                   : std::string();
                               },
                               [this, targets, mm](unsigned reg, unsigned long held) {
                                   switch (fieldOf(targets, reg)) {
                                   case IDC_MAX:
                                       m_max = mm(held);
                                       break;
                                   case IDC_MIN:
                                       m_min = mm(held);
                                       break;
                                   case IDC_ACC:
                                       // Keeps the low 16 bits, so the member stays within the 0
                                       // to 65535 that take accepts for this field.
                                       m_acc = held & 0xFFFF;
                                       break;
                                   case IDC_DEC:
                                       m_dec = held & 0xFFFF;
                                       break;
                                   case IDC_WAIT:
                                       m_wait = held & 0xFFFF;
                                       break;
                                   case IDC_SPEED:
                                       m_speed = held & 0xFFFF;
                                       break;
                                   default:
                                       // A register that feeds no field changes nothing, so the
                                       // fields are not rewritten.
                                       return;
                                   }
                                   show();
                               }});
    // Negative positions go out as 32-bit two's complement: -5 becomes 0xFFFFFFFB. Without the
    // mask a 64-bit unsigned long would carry extra high bits.
    const auto u32 = [](long long v) { return static_cast<unsigned long>(v) & 0xFFFFFFFFUL; };
    // The chain stops at the first failure but takes nothing back: if the minimum fails, the new
    // maximum has already been written.
    return m_access.WriteDoubleRegisterRetry(targets.max, u32(max)) &&
           m_access.WriteDoubleRegisterRetry(targets.min, u32(min)) &&
           m_access.WriteRegisterRetry(targets.acc, m_acc) &&
           m_access.WriteRegisterRetry(targets.dec, m_dec) &&
           m_access.WriteRegisterRetry(targets.wait, m_wait) &&
           m_access.WriteRegisterRetry(targets.speed, m_speed);
}

// Compares against the addresses of this targets set, since each caller may write to different
// registers. 0 can mean "none" because no field has that id; the scale register is not in the
// list, as it is only read.
int TuningSettings::fieldOf(const Targets& targets, unsigned reg) {
    for (auto [r, id] : {std::pair{targets.max, int(IDC_MAX)}, std::pair{targets.min, int(IDC_MIN)},
                         std::pair{targets.acc, int(IDC_ACC)}, std::pair{targets.dec, int(IDC_DEC)},
                         std::pair{targets.wait, int(IDC_WAIT)}, std::pair{targets.speed, int(IDC_SPEED)}})
        if (r == reg)
            return id;
    return 0;
}
