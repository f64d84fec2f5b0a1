#include "CDebWizard.h"

#include "CAjustFivth.h"
#include "CAjustFourth.h"
#include "CAjustFourth2.h"
#include "CAjustMode.h"
#include "CAjustSecond.h"
#include "CAjustThird.h"
#include "CDebW1.h"
#include "CDebW2.h"
#include "CDebW3.h"
#include "CStateButton.h"
#include "CVeltraneApp.h"
#include "LangText.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <type_traits>

namespace {
constexpr unsigned kCheckStyle = 0xB; // owner-drawn check button
constexpr int kMargin = 12;
constexpr int kStepW = 124, kStepH = 36, kStepGap = 8;
constexpr int kPageTop = kMargin + kStepH + 10;
constexpr int kBottomH = 34;
constexpr int kServoIcon = 191;
const char* const kStepTexts[6] = {"电机类型", "参数设置", "试运行", "负载质量辨识", "调谐", "参数保存"};
const platform::ui::COLORREF kOver = platform::ui::makeColorRef(192, 255, 255);
const platform::ui::COLORREF kServoFace = platform::ui::makeColorRef(207, 207, 207);
const platform::ui::COLORREF kServoOnFace = platform::ui::makeColorRef(255, 128, 128);
const platform::ui::COLORREF kStepFace = platform::ui::makeColorRef(255, 255, 255);
const platform::ui::COLORREF kStepChecked = platform::ui::makeColorRef(72, 209, 204);
} // namespace

CDebWizard::CDebWizard(QWidget* parent) : CDebWizard(theApp().m_SysParam, parent) {}

CDebWizard::CDebWizard(CSysParam& sys, QWidget* parent)
    : ToolDialog(IDD, "旋转调试向导"), m_sys(sys), m_steps(sys, *this) {
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);

    for (int i = 0; i < 6; ++i) {
        auto* button = AddControl(WizardSteps::IDC_STEP_TYPE + i, new CStateButton(this));
        button->PreSubclassWindow(kCheckStyle);
        button->setGeometry(kMargin + i * (kStepW + kStepGap), kMargin, kStepW, kStepH);
        m_stepButtons[i] = button;
        const int id = WizardSteps::IDC_STEP_TYPE + i;
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_steps.OnStepButton(id); });
    }
    const int bottom = kHeight - kMargin - kBottomH;
    auto* next = AddControl(WizardSteps::IDC_NEXT, new QPushButton(QString::fromUtf8("下一步>>"), this));
    auto* prev = AddControl(WizardSteps::IDC_PREV, new QPushButton(QString::fromUtf8("<<上一步"), this));
    next->setGeometry(kWidth - kMargin - 110, bottom, 110, kBottomH);
    prev->setGeometry(kWidth - kMargin - 230, bottom, 110, kBottomH);
    connect(next, &QPushButton::clicked, this, [this] { m_steps.OnNext(); });
    connect(prev, &QPushButton::clicked, this, [this] { m_steps.OnPrev(); });
    m_placeholder = AddControl(WizardSteps::IDC_PLACEHOLDER, new QGroupBox(this));
    m_placeholder->setGeometry(kMargin, kPageTop, kWidth - 2 * kMargin, bottom - kPageTop - 8);
    m_servo = AddControl(WizardSteps::IDC_SERVO, new CStateButton(this));
    m_servo->PreSubclassWindow(kCheckStyle);
    m_servo->setGeometry(kMargin, bottom, 120, kBottomH);
    connect(m_servo, &QAbstractButton::clicked, this, [this] { m_steps.OnServoEnable(); });
    m_runState = AddControl(WizardSteps::IDC_RUN_STATE, new QLabel(this));
    m_runState->setGeometry(kMargin + 132, bottom, 160, kBottomH);
    // Static texts are blue on the wizard's background.
    QPalette blue = m_runState->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_runState->setPalette(blue);
}

CDebWizard::~CDebWizard() = default;

void CDebWizard::OnInitDialog() {
    m_servo->SetIcon(kServoIcon);
    m_servo->SetColor(CStateButton::kFaceOver, kOver);
    m_servo->SetColor(CStateButton::kFaceOut, kServoFace);
    m_servo->SetColor(CStateButton::kFaceFocus, kServoFace);
    m_servo->SetColor(CStateButton::kFacePressed, kServoOnFace);
    m_servo->setText(QString::fromStdString(LoadLangString("IDS_DebWizard_3")));
    for (int i = 0; i < 6; ++i) {
        CStateButton* button = m_stepButtons[i];
        button->SetColor(CStateButton::kFaceOver, kOver);
        button->SetColor(CStateButton::kFaceOut, kStepFace);
        button->SetColor(CStateButton::kFaceFocus, kStepFace);
        button->SetColor(CStateButton::kFacePressed, kStepChecked);
        button->setText(QString::fromUtf8(kStepTexts[i]));
    }
    m_steps.ShowStep(0);
}

CStateButton* CDebWizard::StepButton(int id) const {
    const int index = id - WizardSteps::IDC_STEP_TYPE;
    return index >= 0 && index < 6 ? m_stepButtons[index] : nullptr;
}

QWidget* CDebWizard::Placeholder() const {
    return m_placeholder;
}

template <class Fn> void CDebWizard::forPage(WizardPage page, Fn&& fn) const {
    auto& self = const_cast<CDebWizard&>(*this);
    switch (page) {
    case WizardPage::DebW1:
        fn(self.m_w1);
        break;
    case WizardPage::DebW2:
        fn(self.m_w2);
        break;
    case WizardPage::DebW3:
        fn(self.m_w3);
        break;
    case WizardPage::Third:
        fn(self.m_third);
        break;
    case WizardPage::Second:
        fn(self.m_second);
        break;
    case WizardPage::Mode:
        fn(self.m_mode);
        break;
    case WizardPage::Fourth2:
        fn(self.m_fourth2);
        break;
    case WizardPage::Fourth:
        fn(self.m_fourth);
        break;
    case WizardPage::Fivth:
        fn(self.m_fivth);
        break;
    case WizardPage::None:
        break;
    }
}

QWidget* CDebWizard::Page(WizardPage page) const {
    QWidget* widget = nullptr;
    forPage(page, [&](auto& slot) { widget = slot.page(); });
    return widget;
}

void CDebWizard::showPage(WizardPage page, bool refresh) {
    forPage(page, [&](auto& slot) {
        auto* shown = slot.ensure([this, &slot] {
            using PageType = std::remove_pointer_t<decltype(slot.page())>;
            return new PageType(m_sys, this);
        });
        placeOverPlaceholder(shown, m_placeholder);
        if (refresh)
            refreshUnits(page);
        shown->show();
    });
}

void CDebWizard::hidePage(WizardPage page) {
    if (QWidget* shown = Page(page))
        shown->hide();
}

void CDebWizard::stopPageTimer(WizardPage page) {
    if (page == WizardPage::Third && m_third.created())
        m_third.page()->KillTimer(CAjustThird::kPollTimer);
    else if (page == WizardPage::Second && m_second.created())
        m_second.page()->KillTimer(CAjustSecond::kPollTimer);
}

void CDebWizard::refreshUnits(WizardPage page) {
    forPage(page, [](auto& slot) {
        if constexpr (requires { slot.page()->RefreshUnits(); }) {
            if (slot.created())
                slot.page()->RefreshUnits();
        }
    });
}

void CDebWizard::resetStrokeRange() {
    if (m_third.created())
        m_third.page()->ResetStrokeRange();
}

void CDebWizard::setStepChecked(int buttonId, bool checked) {
    if (CStateButton* button = StepButton(buttonId))
        button->SetCheck(checked ? 1 : 0);
}

bool CDebWizard::servoChecked() const {
    return m_servo->GetCheck() != 0;
}

void CDebWizard::setServo(bool checked, bool withText) {
    m_servo->SetCheck(checked ? 1 : 0);
    if (withText)
        m_servo->setText(
            QString::fromStdString(LoadLangString(checked ? "IDS_DebWizard_2" : "IDS_DebWizard_3")));
}

void CDebWizard::setRunStateText(const std::string& text) {
    m_runState->setText(QString::fromStdString(text));
}

void CDebWizard::OnTimer(int id) {
    if (id == WizardSteps::kStatusTimer)
        m_steps.OnStatusTimer();
    else if (id == WizardSteps::kReconnectTimer)
        m_steps.OnReconnectTimer();
}

void CDebWizard::OnClose() {
    KillTimer(WizardSteps::kStatusTimer);
    KillTimer(WizardSteps::kReconnectTimer);
    m_steps.OnCancel();
    hide();
}

void CDebWizard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kBackground.paint(painter, rect());
}
