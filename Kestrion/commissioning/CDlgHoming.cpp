/*
 * Runs the dialog that reads and writes the drive's homing settings, switches its servo and shows
 * its homing status. Four number settings pass from the edits through members to registers, while
 * three choices live only in their combo boxes, where the selected index is the register value.
 * Reading fills members and combos from the drive; writing checks the edits first, then sends one
 * register after another and gathers the drive's refusals for a single message. The combos need
 * their entries before a read, because a value is checked against the list's length. Closing
 * switches the servo off and hides the window.
 */
#include "CDlgHoming.h"

#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "DriveRefusal.h"
#include "LangText.h"
#include "ToolStyle.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

namespace {
// The refusal text and the range check find a field's name through this offset, so a new field
// needs its label registered under the same sum.
constexpr int kLabelIdBase = 3000; // a field's label: its control's id + this
constexpr int kWidth = 600, kHeight = 400;
constexpr int kRowH = 24, kRowStep = 32, kFirstRow = 64;
constexpr int kLabelX = 16, kLabelW = 190, kFieldX = 210, kEditW = 100, kComboW = 370;
constexpr long long kWordMax = 0xFFFF;
constexpr int kStartMethods = 5, kModes = 9, kLimits = 6;
// First key numbers of three adjoining runs: 6 to 10, 11 to 19 and 20 to 25. A longer list would
// run into the keys of the next one.
constexpr int kFirstStartMethodKey = 6, kFirstModeKey = 11, kFirstLimitKey = 20;

// Row 3 lies at 64 + 3 * 32 = 160, which leaves 8 pixels between controls 24 high.
int rowY(int row) {
    return kFirstRow + row * kRowStep;
}

std::string key(int n) {
    return "IDS_DlgHoming_" + std::to_string(n);
}

// The order of the keys is the order of the combo entries and so fixes which register value each
// entry stands for; keys(6, 5) ends with IDS_DlgHoming_10.
std::vector<std::string> keys(int first, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(key(first + i));
    return result;
}

// Enter in any control writes the settings; Escape does nothing.
class EnterWrites : public QObject {
public:
    EnterWrites(CDlgHoming* dialog) : QObject(dialog), m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_dialog->OnWrite();
                // Returning true ends the key press here, so neither the filters installed earlier
                // nor the control itself gets it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CDlgHoming* m_dialog;
};
} // namespace

CDlgHoming::CDlgHoming(QWidget* parent) : CDlgHoming(theApp().m_SysParam, parent) {}

CDlgHoming::CDlgHoming(CSysParam& sys, QWidget* parent)
    : ToolDialog(IDD, "回零"), m_sys(sys), m_access(sys, failure_policy::kDlgHoming, this) {
    // The base is built without the parent. The Qt::Dialog flag has to be passed here, since
    // setParent without flags would embed the dialog in the parent as a plain child widget.
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);

    m_servo = AddControl(IDC_SERVO, makeServoButton(this, kLabelX));
    connect(m_servo, &QAbstractButton::clicked, this, [this] { OnServo(); });
    auto* focus = AddControl(IDC_FOCUS, new QLabel(this));
    focus->setGeometry(0, 0, 1, 1);
    focus->setFocusPolicy(Qt::StrongFocus);

    const auto label = [&](int id, const char* text, int row) {
        auto* l = AddControl(id + kLabelIdBase, new QLabel(QString::fromUtf8(text), this));
        l->setGeometry(kLabelX, rowY(row), kLabelW, kRowH);
    };
    const auto combo = [&](int id, const char* text, int row) {
        label(id, text, row);
        auto* c = AddControl(id, new QComboBox(this));
        c->setGeometry(kFieldX, rowY(row), kComboW, kRowH);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex. Filling the
        // lists or showing a value read from the drive therefore writes nothing back.
        connect(c, &QComboBox::activated, this, [this, id](int) { OnComboChanged(id); });
        return c;
    };
    const auto edit = [&](int id, const char* text, int row, const char* unit) {
        label(id, text, row);
        auto* e = AddControl(id, new QLineEdit(this));
        e->setGeometry(kFieldX, rowY(row), kEditW, kRowH);
        if (unit) {
            auto* u = new QLabel(QString::fromUtf8(unit), this);
            u->setGeometry(kFieldX + kEditW + 6, rowY(row), 80, kRowH);
        }
        return e;
    };
    m_startMethod = combo(IDC_START_METHOD, "回零方式:", 0);
    m_mode = combo(IDC_MODE, "回零模式:", 1);
    m_limit = combo(IDC_LIMIT, "限位处理:", 2);
    edit(IDC_HIGH_SPEED, "高速搜索零点速度:", 3, "rpm/min");
    edit(IDC_LOW_SPEED, "低速搜索零点速度:", 4, "rpm/min");
    edit(IDC_RAMP, "搜索零点时的加减速时间:", 5, "ms");
    edit(IDC_COMM_START, "通信启动零点回归:", 6, nullptr);
    edit(IDC_STATUS, "回零状态:", 7, nullptr)->setReadOnly(true);
    GetDlgItem(IDC_STATUS)->setFixedWidth(kComboW);

    auto* read = AddControl(IDC_READ, new CStateButton(this));
    read->setText(QString::fromUtf8("读取"));
    read->setGeometry(kWidth / 2 - 150, rowY(8) + 14, 120, 34);
    connect(read, &QAbstractButton::clicked, this, [this] { OnRead(); });
    auto* write = AddControl(IDC_WRITE, new CStateButton(this));
    write->setText(QString::fromUtf8("写入"));
    write->setGeometry(kWidth / 2 + 30, rowY(8) + 14, 120, 34);
    connect(write, &QAbstractButton::clicked, this, [this] { OnWrite(); });
    // Needs the four edits made above; they show the members' initial values until a read or a
    // write replaces them.
    putValues();
}

void CDlgHoming::Create(QWidget* owner) {
    ToolDialog::Create(owner);
    // Installed after the tool layer's Enter filter, so it sees the key first.
    auto* filter = new EnterWrites(this);
    installEventFilter(filter);
    // The search goes through nested children too, but finds only widgets that exist by now; a
    // control added later would not write on Enter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(filter);
}

void CDlgHoming::Retranslate() {
    ToolDialog::Retranslate();
    // The same key ranges as in OnInitDialog, so an index keeps its meaning in the other language.
    relabelList(m_startMethod, keys(kFirstStartMethodKey, kStartMethods));
    relabelList(m_mode, keys(kFirstModeKey, kModes));
    relabelList(m_limit, keys(kFirstLimitKey, kLimits));
    showServoState(m_servo, m_servo->GetCheck() != 0);
}

void CDlgHoming::OnInitDialog() {
    const auto fill = [](QComboBox* c, int first, int count, int selected) {
        // Clearing first keeps a repeated initialisation from doubling the entries.
        c->clear();
        for (const std::string& k : keys(first, count))
            c->addItem(QString::fromStdString(LoadLangString(k)));
        c->setCurrentIndex(selected);
    };
    fill(m_startMethod, kFirstStartMethodKey, kStartMethods, 0);
    fill(m_mode, kFirstModeKey, kModes, 2);
    fill(m_limit, kFirstLimitKey, kLimits, 2);
    styleServoButton(m_servo);
    // The focus goes to the one-pixel label, so no edit or combo holds it when the dialog opens.
    GetDlgItem(IDC_FOCUS)->setFocus();
}

// Every access but the servo's is one attempt under the link lock.
bool CDlgHoming::readOnce(unsigned reg, unsigned long& value) {
    return static_cast<bool>(m_sys.readRegister(reg, value, 1));
}

bool CDlgHoming::writeOnce(unsigned reg, unsigned long value) {
    return static_cast<bool>(m_sys.writeRegister(reg, value, 1));
}

// Gives the control whose name a refusal quotes, or 0 for a register that has no field here.
int CDlgHoming::fieldOf(unsigned reg) {
    for (auto [r, id] : {std::pair{kRegHighSpeed, IDC_HIGH_SPEED}, std::pair{kRegLowSpeed, IDC_LOW_SPEED},
                         std::pair{kRegRamp, IDC_RAMP}, std::pair{kRegCommStart, IDC_COMM_START},
                         std::pair{kRegStartMethod, IDC_START_METHOD}, std::pair{kRegMode, IDC_MODE},
                         std::pair{kRegLimit, IDC_LIMIT}})
        if (r == reg)
            return static_cast<int>(id);
    return 0;
}

// Returns true only when the drive took the value. A refusal is read back and adds one line to
// refusals; another failure returns false and adds none, which is how notify tells the two apart.
// If 5000 is refused and the drive holds 3000, the line is built from both numbers, or with an
// empty held value when the read-back fails.
bool CDlgHoming::writeSetting(unsigned reg, unsigned long value, std::vector<std::string>& refusals) {
    const LinkResult r = m_sys.writeRegister(reg, value, 1);
    if (r)
        return true;
    if (!isDriveRefusal(r.error))
        return false;
    unsigned long held = 0;
    const bool readBack = readOnce(reg, held);
    if (readBack)
        takeHeld(reg, held);
    const int id = fieldOf(reg);
    refusals.push_back(refusedValueText(fieldName(*this, id, id + kLabelIdBase), std::to_string(value),
                                        r.error, readBack ? std::to_string(held) : std::string()));
    return false;
}

// A number goes only into its member, and its edit changes at the next putValues; a combo changes
// at once. An index the list does not have is dropped: with five entries, 0 to 4 are taken.
void CDlgHoming::takeHeld(unsigned reg, unsigned long value) {
    for (auto [r, member] : {std::pair{kRegHighSpeed, &m_highSpeed}, std::pair{kRegLowSpeed, &m_lowSpeed},
                             std::pair{kRegRamp, &m_ramp}, std::pair{kRegCommStart, &m_commStart}})
        if (r == reg)
            *member = static_cast<unsigned>(value);
    for (auto [r, combo] : {std::pair{kRegStartMethod, m_startMethod}, std::pair{kRegMode, m_mode},
                            std::pair{kRegLimit, m_limit}})
        if (r == reg && value < static_cast<unsigned long>(combo->count()))
            combo->setCurrentIndex(static_cast<int>(value));
}

bool CDlgHoming::takeValues() {
    long long v[4] = {};
    const int ids[4] = {IDC_HIGH_SPEED, IDC_LOW_SPEED, IDC_RAMP, IDC_COMM_START};
    for (int i = 0; i < 4; ++i)
        if (!takeInteger(*this, ids[i], ids[i] + kLabelIdBase, 0, kWordMax, v[i], this))
            return false;
    // The members change only after all four edits have passed, so one bad entry leaves the
    // earlier settings whole and nothing is written.
    m_highSpeed = static_cast<unsigned>(v[0]);
    m_lowSpeed = static_cast<unsigned>(v[1]);
    m_ramp = static_cast<unsigned>(v[2]);
    m_commStart = static_cast<unsigned>(v[3]);
    return true;
}

void CDlgHoming::putValues() {
    SetDlgItemText(IDC_HIGH_SPEED, std::to_string(m_highSpeed));
    SetDlgItemText(IDC_LOW_SPEED, std::to_string(m_lowSpeed));
    SetDlgItemText(IDC_RAMP, std::to_string(m_ramp));
    SetDlgItemText(IDC_COMM_START, std::to_string(m_commStart));
}

// Goes on after a failed register, so the others are still refreshed. A number that could not be
// read keeps its former member value, which putValues then shows in place of typed text. The
// result is false if one of the seven failed.
bool CDlgHoming::ReadHomingParams() {
    bool ok = true;
    unsigned long v = 0;
    for (auto [reg, member] : {std::pair{kRegHighSpeed, &m_highSpeed}, std::pair{kRegLowSpeed, &m_lowSpeed},
                               std::pair{kRegRamp, &m_ramp}, std::pair{kRegCommStart, &m_commStart}}) {
        if (readOnce(reg, v))
            *member = static_cast<unsigned>(v);
        else
            ok = false;
    }
    for (auto [reg, combo] : {std::pair{kRegStartMethod, m_startMethod}, std::pair{kRegMode, m_mode},
                              std::pair{kRegLimit, m_limit}}) {
        // A failed read, or a value the list does not have, leaves the combo as it was.
        if (readOnce(reg, v) && v < static_cast<unsigned long>(combo->count()))
            combo->setCurrentIndex(static_cast<int>(v));
        else
            ok = false;
    }
    putValues();
    return ok;
}

void CDlgHoming::notify(const char* successKey, int failures, const std::vector<std::string>& refusals) {
    const bool ok = failures == 0;
    // The success key also tells reading from writing, and so picks the matching failure text.
    const char* key =
        ok ? successKey
           : (successKey == std::string("IDS_DlgHoming_1") ? "IDS_RegisterAccess_1" : "IDS_RegisterAccess_2");
    // The refusals say what failed; the plain failure text stands for the failures beside them.
    std::string text;
    for (const std::string& line : refusals)
        text += (text.empty() ? "" : "\n") + line;
    // With three failures and two refusals, the two lines are followed by the plain text; with two
    // and two, the lines stand alone. Without failures only the success text appears.
    if (failures > static_cast<int>(refusals.size()) || ok)
        text += (text.empty() ? "" : "\n") + LoadLangString(key);
    platform::messageBox(text, LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                         ok ? platform::MsgIcon::Information : platform::MsgIcon::Warning, this);
}

void CDlgHoming::OnRead() {
    // The edits are re-read from the drive: what was typed is not kept.
    notify("IDS_DlgHoming_1", ReadHomingParams() ? 0 : 1);
}

void CDlgHoming::OnWrite() {
    if (!takeValues())
        return;
    // A failed setting does not stop the rest; each one is tried and counted.
    int failures = 0;
    std::vector<std::string> refusals;
    for (auto [reg, value] : {std::pair{kRegHighSpeed, m_highSpeed}, std::pair{kRegLowSpeed, m_lowSpeed},
                              std::pair{kRegRamp, m_ramp}, std::pair{kRegCommStart, m_commStart}})
        failures += writeSetting(reg, value, refusals) ? 0 : 1;
    // A combo without a selection has index -1, which would become a huge unsigned number; it is
    // written as 0.
    for (auto [reg, combo] : {std::pair{kRegStartMethod, m_startMethod}, std::pair{kRegMode, m_mode},
                              std::pair{kRegLimit, m_limit}})
        failures +=
            writeSetting(reg, static_cast<unsigned long>(std::max(combo->currentIndex(), 0)), refusals) ? 0
                                                                                                        : 1;
    // A refused setting shows what the drive holds, not what was typed.
    putValues();
    notify("IDS_DlgHoming_2", failures, refusals);
}

// A choice goes to the drive at once, whereas typed numbers wait for OnWrite. Success stays
// silent, and a refusal has already set the combo to the held value if that could be read.
void CDlgHoming::OnComboChanged(int comboId) {
    const auto* combo = Control<QComboBox>(comboId);
    const unsigned reg = comboId == IDC_START_METHOD ? kRegStartMethod
                         : comboId == IDC_MODE       ? kRegMode
                                                     : kRegLimit;
    std::vector<std::string> refusals;
    if (combo && combo->currentIndex() >= 0)
        writeSetting(reg, static_cast<unsigned long>(combo->currentIndex()), refusals);
    if (!refusals.empty())
        notify("IDS_DlgHoming_2", 1, refusals);
}

void CDlgHoming::OnServo() {
    const bool on = m_servo->GetCheck() != 0;
    showServoState(m_servo, on);
    // Switching on sets the motion mode and tells the motion guard before the servo register is
    // written, so the guard knows of the motion first. Switching off writes first, because the
    // guard is handed the result of that write.
    if (on) {
        writeOnce(kRegMotionMode, 1);
        m_sys.m_motionGuard.started(MotionGuard::Servo);
        m_access.WriteRegisterRetry(kRegServo, kServoOn, true);
    } else {
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, m_access.WriteRegisterRetry(kRegServo, 0, true));
    }
}

void CDlgHoming::OnTimer(int) {
    // A dead link is not polled: the window shows what a failed read would give.
    unsigned long status = 0;
    // The link test comes first and skips the read. Status is cleared again in case a failed read
    // left something in it, so the homing bit counts as unset.
    if (!m_sys.m_bOnline || !readOnce(kRegStatus, status))
        status = 0;
    SetDlgItemText(IDC_STATUS,
                   LoadLangString((status & kHomingDone) ? "IDS_DlgHoming_3" : "IDS_DlgHoming_4"));
}

void CDlgHoming::OnClose() {
    // The servo is switched off whatever the button shows, and before the motion mode is reset
    // below.
    if (m_sys.m_bOnline)
        m_sys.m_motionGuard.stopped(MotionGuard::Servo, m_access.WriteRegisterRetry(kRegServo, 0, true));
    KillTimer(kTimerId);
    showServoState(m_servo, false);
    SetDlgItemText(IDC_STATUS, LoadLangString("IDS_DlgHoming_5"));
    writeOnce(kRegMotionMode, 0);
    // The window is only hidden, so the object keeps its settings, and the button and status text
    // were reset above for the next showing.
    hide();
}

void CDlgHoming::paintEvent(QPaintEvent*) {
    paintToolBackground(this);
}
