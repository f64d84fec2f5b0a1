/*
 * Builds the Qt widgets of a JOG page and passes events between them and m_logic. Clicks, axis
 * selections, jog button notifications and timer ticks go into the logic, which reads and changes
 * the controls through the JogFace overrides. addCommonControls has to run before showServo,
 * setAxisItems, axisText or endHeldJog, because the widget pointers these use start as null.
 */
#include "JogPage.h"

#include "CJOGButton.h"
#include "CStateButton.h"

#include "platform/ui/Window.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace platform::ui;

namespace {
// The servo's two pictures, by resource number: on and off.
const char* const kServoOnPicture = ":/icons/bitmap405.svg";
const char* const kServoOffPicture = ":/icons/bitmap404.svg";
constexpr int kServoPictureSize = 44;
} // namespace

JogPage::JogPage(int templateId, JogLogic::Kind kind, CSysParam& sys, QWidget* host)
    : ToolPage(templateId, host), m_logic(sys, kind, *this) {
    setAutoFillBackground(false);
}

QLabel* JogPage::addLabel(int id, const char* text, QRect rect) {
    auto* label = AddControl(id, new QLabel(QString::fromUtf8(text), this));
    label->setGeometry(rect);
    return label;
}

// Without a label text no label control is made. With one, edit 1729 gets label 4729, the id under
// which takeInteger, reportBadValue and fieldName look for the field's name.
QLineEdit* JogPage::addEdit(int id, const char* label, QRect labelRect, QRect editRect, bool readOnly) {
    if (label)
        addLabel(id + kLabelIdBase, label, labelRect);
    auto* edit = AddControl(id, new QLineEdit(this));
    edit->setGeometry(editRect);
    edit->setReadOnly(readOnly);
    return edit;
}

void JogPage::addCommonControls(QRect servo, QRect axisLabel, QRect axis, QRect forward, QRect reverse) {
    m_servo = AddControl(JogLogic::IDC_SERVO, new QPushButton(this));
    m_servo->setGeometry(servo);
    m_servo->setFlat(true);
    // Otherwise Enter pressed in a dialog's edit could click this button and switch the servo.
    m_servo->setAutoDefault(false);
    m_servo->setIconSize(QSize(kServoPictureSize, kServoPictureSize));
    // Sets the picture and m_servoOn together, so servoShownOn agrees with the button from the
    // start.
    showServo(false);
    QObject::connect(m_servo, &QAbstractButton::clicked, this, [this] { m_logic.OnServo(); });

    addLabel(JogLogic::IDC_AXIS + kLabelIdBase, "轴选择", axisLabel);
    m_axis = AddControl(JogLogic::IDC_AXIS, new QComboBox(this));
    m_axis->setGeometry(axis);
    m_axis->setEnabled(false);
    // Qt emits this signal for changes made by code as well as by the user; m_fillingAxes keeps
    // the former away from the logic.
    QObject::connect(m_axis, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_fillingAxes)
            m_logic.OnAxisSelected();
    });

    m_forward = AddControl(JogLogic::IDC_JOG_FORWARD, new CJOGButton(this));
    m_forward->setText(QString::fromUtf8("长按正转"));
    m_forward->setGeometry(forward);
    m_reverse = AddControl(JogLogic::IDC_JOG_REVERSE, new CJOGButton(this));
    m_reverse->setText(QString::fromUtf8("长按反转"));
    m_reverse->setGeometry(reverse);
}

void JogPage::ReadAndInit() {
    m_logic.ReadValues();
    m_logic.InitStateAndUnits();
}

void JogPage::ClosePage() {
    // The timer stops first, so that no later tick reaches the logic once the page has closed.
    KillTimer(JogLogic::kTimerId);
    m_logic.OnClosePage();
}

std::string JogPage::text(int id) const {
    return GetDlgItemText(id);
}

void JogPage::setText(int id, const std::string& text) {
    SetDlgItemText(id, text);
}

bool JogPage::takeInteger(int id, long long min, long long max, long long& out) {
    // The leading :: picks the free function; the bare name would find this member instead.
    return ::takeInteger(*this, id, id + kLabelIdBase, min, max, out, window());
}

void JogPage::reportBadValue(int id, long long min, long long max) {
    ::reportBadValue(*this, id, id + kLabelIdBase, min, max, window());
}

std::string JogPage::fieldName(int id) const {
    return ::fieldName(*this, id, id + kLabelIdBase);
}

void JogPage::showServo(bool on) {
    m_servoOn = on;
    m_servo->setIcon(QIcon(on ? kServoOnPicture : kServoOffPicture));
}

void JogPage::setAxisItems(const std::vector<std::string>& items, int selected, bool enabled) {
    // Clearing, adding the first item (index -1 becomes 0) and selecting each change the index, so
    // the flag must stay set until the selection is done.
    m_fillingAxes = true;
    m_axis->clear();
    for (const std::string& item : items)
        m_axis->addItem(QString::fromStdString(item));
    m_axis->setCurrentIndex(selected);
    m_axis->setEnabled(enabled);
    m_fillingAxes = false;
}

std::string JogPage::axisText() const {
    return m_axis->currentText().toStdString();
}

void JogPage::endHeldJog() {
    // Both buttons are asked, since the page keeps no note of which one is held.
    m_forward->EndPress();
    m_reverse->EndPress();
}

void JogPage::OnTimer(int id) {
    if (id == JogLogic::kTimerId)
        m_logic.OnTimer();
}

// The jog buttons report through WM_COMMAND, with the control id in the low word and the
// notification code in the high word. Both press and release must get through, as the logic needs
// the release to end the motion.
LRESULT JogPage::OnMessage(unsigned msg, WPARAM wParam, LPARAM) {
    const unsigned id = LOWORD(wParam);
    const unsigned code = HIWORD(wParam);
    if (msg == WM_COMMAND && (id == JogLogic::IDC_JOG_FORWARD || id == JogLogic::IDC_JOG_REVERSE) &&
        (code == CJOGButton::kNotifyPressed || code == CJOGButton::kNotifyReleased))
        m_logic.OnJog(static_cast<int>(id), code == CJOGButton::kNotifyPressed);
    return 0;
}
