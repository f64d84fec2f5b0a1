/*
 * Builds and runs the window of a commissioning wizard, while WizardSteps decides what happens in
 * it. Button clicks and timer ticks go to m_steps, which acts on the window through the WizardFace
 * overrides: showing pages, checking step buttons, setting the servo and run-state controls. Page
 * calls pass through forPage, which turns a WizardPage key into its typed slot; a page not yet
 * made is skipped or reads as null. The constructor makes the controls, and OnInitDialog then
 * gives the step and servo buttons their colours and texts.
 */
#include "WizardWindow.h"

#include "CAjustFirst.h"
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
#include "LangText.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <type_traits>

namespace {
constexpr unsigned kCheckStyle = 0xB; // owner-drawn check button
constexpr int kMargin = 12;
constexpr int kStepW = 112, kStepH = 36, kStepGap = 24;
constexpr int kArrow = 18; // the arrows between the step buttons
const char* const kArrowIcon = ":/icons/icon345.svg";
constexpr int kPageTop = kMargin + kStepH + 10;
constexpr int kBottomH = 34;
constexpr int kServoIcon = 191;
const platform::ui::COLORREF kOver = platform::ui::makeColorRef(192, 255, 255);
const platform::ui::COLORREF kServoFace = platform::ui::makeColorRef(207, 207, 207);
const platform::ui::COLORREF kServoOnFace = platform::ui::makeColorRef(255, 128, 128);
const platform::ui::COLORREF kStepFace = platform::ui::makeColorRef(255, 255, 255);
const platform::ui::COLORREF kStepChecked = platform::ui::makeColorRef(72, 209, 204);
} // namespace

// m_steps is built before the page slots and control pointers declared after it, so it must not
// call back into the window until this body has run. m_layout is a copy, but its button texts are
// plain pointers and have to stay valid until OnInitDialog has read them.
WizardWindow::WizardWindow(CSysParam& sys, QWidget* parent, const Layout& layout, const WizardPlan& plan)
    : ToolDialog(layout.templateId, layout.caption), m_sys(sys), m_layout(layout), m_steps(sys, *this, plan) {
    // Passing Qt::Dialog keeps this a window of its own; setParent without flags would embed it in
    // the parent as a child widget.
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);

    for (size_t i = 0; i < m_layout.stepButtons.size(); ++i) {
        const int id = m_layout.stepButtons[i].id;
        auto* button = AddControl(id, new CStateButton(this));
        button->PreSubclassWindow(kCheckStyle);
        // Buttons are 112 wide with 24 between them, so they start at x = 12, 148, 284 and so on.
        button->setGeometry(kMargin + static_cast<int>(i) * (kStepW + kStepGap), kMargin, kStepW, kStepH);
        m_stepButtons.push_back(button);
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_steps.OnStepButton(id); });
        if (i == 0)
            continue;
        // An arrow in the gap before each step button but the first shows the order of the steps.
        auto* arrow = new QLabel(this);
        arrow->setPixmap(QIcon(kArrowIcon).pixmap(kArrow, kArrow));
        // The arrow is centred in the gap: for the button at x = 148 it starts at 148 - 21 = 127
        // and ends at 145, 3 pixels clear of both neighbours.
        arrow->setGeometry(button->x() - (kStepGap + kArrow) / 2, kMargin + (kStepH - kArrow) / 2, kArrow,
                           kArrow);
    }
    // The bottom row starts at 440 - 12 - 34 = 394. The placeholder spans from 58 down to 386,
    // which leaves 8 pixels above that row.
    const int bottom = kHeight - kMargin - kBottomH;
    auto* next = AddControl(m_layout.nextId, new QPushButton(QString::fromUtf8("下一步>>"), this));
    auto* prev = AddControl(m_layout.prevId, new QPushButton(QString::fromUtf8("<<上一步"), this));
    next->setGeometry(kWidth - kMargin - 110, bottom, 110, kBottomH);
    prev->setGeometry(kWidth - kMargin - 230, bottom, 110, kBottomH);
    connect(next, &QPushButton::clicked, this, [this] { m_steps.OnNext(); });
    connect(prev, &QPushButton::clicked, this, [this] { m_steps.OnPrev(); });
    m_placeholder = AddControl(m_layout.placeholderId, new QGroupBox(this));
    m_placeholder->setGeometry(kMargin, kPageTop, kWidth - 2 * kMargin, bottom - kPageTop - 8);
    m_servo = AddControl(WizardSteps::IDC_SERVO, new CStateButton(this));
    m_servo->PreSubclassWindow(kCheckStyle);
    m_servo->setGeometry(kMargin, bottom, 120, kBottomH);
    connect(m_servo, &QAbstractButton::clicked, this, [this] { m_steps.OnServoEnable(); });
    m_runState = AddControl(WizardSteps::IDC_RUN_STATE, new QLabel(this));
    m_runState->setGeometry(kMargin + 132, bottom, 160, kBottomH);
    QPalette palette = m_runState->palette();
    palette.setColor(QPalette::WindowText, m_layout.staticText);
    m_runState->setPalette(palette);
}

WizardWindow::~WizardWindow() = default;

void WizardWindow::OnInitDialog() {
    m_servo->SetIcon(kServoIcon);
    m_servo->SetColor(CStateButton::kFaceOver, kOver);
    m_servo->SetColor(CStateButton::kFaceOut, kServoFace);
    m_servo->SetColor(CStateButton::kFaceFocus, kServoFace);
    m_servo->SetColor(CStateButton::kFacePressed, kServoOnFace);
    // The same string setServo shows for an unchecked button.
    m_servo->setText(QString::fromStdString(LoadLangString("IDS_DebWizard_3")));
    for (size_t i = 0; i < m_stepButtons.size(); ++i) {
        CStateButton* button = m_stepButtons[i];
        button->SetColor(CStateButton::kFaceOver, kOver);
        button->SetColor(CStateButton::kFaceOut, kStepFace);
        button->SetColor(CStateButton::kFaceFocus, kStepFace);
        button->SetColor(CStateButton::kFacePressed, kStepChecked);
        button->setText(QString::fromUtf8(m_layout.stepButtons[i].text));
    }
}

// m_stepButtons runs parallel to m_layout.stepButtons, as the constructor fills one from the other
// in order, so an index found in the layout also fits the button. An unknown id gives null, which
// callers have to check.
CStateButton* WizardWindow::StepButton(int id) const {
    for (size_t i = 0; i < m_stepButtons.size(); ++i)
        if (m_layout.stepButtons[i].id == id)
            return m_stepButtons[i];
    return nullptr;
}

QWidget* WizardWindow::Placeholder() const {
    return m_placeholder;
}

// fn is instantiated for every slot type, so it has to compile for all of them; callers guard
// calls that only some pages offer with if constexpr. WizardPage::None calls nothing. The
// const_cast lets the const Page() share this switch with the methods that create pages.
template <class Fn> void WizardWindow::forPage(WizardPage page, Fn&& fn) const {
    auto& self = const_cast<WizardWindow&>(*this);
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
    case WizardPage::First:
        fn(self.m_first);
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

QWidget* WizardWindow::Page(WizardPage page) const {
    QWidget* widget = nullptr;
    forPage(page, [&](auto& slot) { widget = slot.page(); });
    return widget;
}

// The page is made if needed, placed, given its units and only then shown, so that it does not
// appear with stale units. Placing is repeated on each entry. LoadPhaseFindingMode runs last, and
// only for page types that have it.
void WizardWindow::showPage(WizardPage page, bool refresh) {
    forPage(page, [&](auto& slot) {
        auto* shown = slot.ensure([this, &slot] {
            using PageType = std::remove_pointer_t<decltype(slot.page())>;
            return new PageType(m_sys, this);
        });
        placeOverPlaceholder(shown, m_placeholder);
        if (refresh)
            refreshUnits(page);
        shown->show();
        if constexpr (requires { shown->LoadPhaseFindingMode(); })
            shown->LoadPhaseFindingMode();
    });
}

void WizardWindow::hidePage(WizardPage page) {
    if (QWidget* shown = Page(page))
        shown->hide();
}

// Does nothing for page types without a kPollTimer. created() is checked first because page() is
// null until the page has been made.
void WizardWindow::stopPageTimer(WizardPage page) {
    forPage(page, [](auto& slot) {
        using PageType = std::remove_pointer_t<decltype(slot.page())>;
        if constexpr (requires { PageType::kPollTimer; }) {
            if (slot.created())
                slot.page()->KillTimer(PageType::kPollTimer);
        }
    });
}

void WizardWindow::refreshUnits(WizardPage page) {
    forPage(page, [](auto& slot) {
        if constexpr (requires { slot.page()->RefreshUnits(); }) {
            if (slot.created())
                slot.page()->RefreshUnits();
        }
    });
}

void WizardWindow::resetStrokeRange() {
    if (m_third.created())
        m_third.page()->ResetStrokeRange();
}

void WizardWindow::setStepChecked(int buttonId, bool checked) {
    if (CStateButton* button = StepButton(buttonId))
        button->SetCheck(checked ? 1 : 0);
}

bool WizardWindow::servoChecked() const {
    return m_servo->GetCheck() != 0;
}

// With withText false only the check changes and the caption stays as it was.
void WizardWindow::setServo(bool checked, bool withText) {
    m_servo->SetCheck(checked ? 1 : 0);
    if (withText)
        m_servo->setText(
            QString::fromStdString(LoadLangString(checked ? "IDS_DebWizard_2" : "IDS_DebWizard_3")));
}

// The base class goes first, then the two texts that depend on state are set again: the servo
// caption from its current check, and the run state only if one is already displayed, so an empty
// label stays empty.
void WizardWindow::Retranslate() {
    ToolDialog::Retranslate();
    setServo(m_servo->GetCheck() != 0, true);
    if (!m_runState->text().isEmpty())
        m_steps.ShowDriveState();
}

void WizardWindow::setRunStateText(const std::string& text) {
    m_runState->setText(QString::fromStdString(text));
}

void WizardWindow::OnTimer(int id) {
    if (id == WizardSteps::kStatusTimer)
        m_steps.OnStatusTimer();
    else if (id == WizardSteps::kReconnectTimer)
        m_steps.OnReconnectTimer();
}

// Both timers are stopped before the steps are cancelled, as their ticks would otherwise go on
// reaching m_steps behind a hidden window. hide() does not destroy the window, so the pages made
// so far are kept.
void WizardWindow::OnClose() {
    KillTimer(WizardSteps::kStatusTimer);
    KillTimer(WizardSteps::kReconnectTimer);
    m_steps.OnCancel();
    hide();
}

void WizardWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kBackground.paint(painter, rect());
}
