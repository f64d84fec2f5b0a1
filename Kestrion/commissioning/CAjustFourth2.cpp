/*
 * Lets the user pick one rigidity level and run the axis cyclically to see what it does.
 * RefreshUnits fills the page from the drive and writes three preparation registers; a new level
 * goes to the drive as soon as it is picked. OnRun takes the edited settings, writes them and
 * starts or stops the motion. The run button's check state doubles as the page's record of a run,
 * so each path through OnRun ends in showRun, which brings button and text in line with the
 * outcome.
 */
#include "CAjustFourth2.h"

#include "CStateButton.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ToolStyle.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QLabel>

namespace {
constexpr int kRunning = 2;
constexpr int kCheckStyle = 0x2;
const char* const kFieldLabels[6] = {"绝对位置min", "绝对位置max", "加速时间：",
                                     "减速时间：",  "等待时间：",  "速度值："};
const TuningSettings::Targets kTargets{
    0xEC15, 0xEC1B, 0xEC18, 0xEC19, 0xEC1A, 0xEC17, CAjustFourth2::kRegScaleAlias};
} // namespace

CAjustFourth2::CAjustFourth2(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_settings(sys, m_access, *this), m_sys(sys),
      m_access(sys, failure_policy::kAjustFourth2) {
    m_settings.addFields(QRect(24, 16, 380, 0), kFieldLabels);

    AddControl(IDC_RIGIDITY + TuningSettings::kLabelIdBase, new QLabel(QString::fromUtf8("刚性设定:"), this))
        ->setGeometry(450, 16, 110, 26);
    m_rigidity = AddControl(IDC_RIGIDITY, new QComboBox(this));
    m_rigidity->setGeometry(566, 16, 120, 26);
    for (int level = 1; level <= kLevels; ++level)
        m_rigidity->addItem(QString::number(level));
    // Nothing is selected until RefreshUnits has read a level, so the box does not claim one the
    // drive may not hold.
    m_rigidity->setCurrentIndex(-1);
    // activated reports only a choice by the user; the setCurrentIndex in RefreshUnits therefore
    // does not write the level back to the drive.
    connect(m_rigidity, &QComboBox::activated, this, [this](int index) { OnRigidityChange(index); });
    auto* note = AddControl(
        1950, new QLabel(QString::fromUtf8("刚性越强，电机响应速度越快\n若刚性过大,易引起电机共振"), this));
    note->setWordWrap(true);
    note->setGeometry(450, 56, 330, 60);

    m_run = AddControl(IDC_RUN, new CStateButton(this));
    m_run->PreSubclassWindow(kCheckStyle);
    m_run->setGeometry(470, 150, 200, 44);
    colourRunButton(m_run);
    connect(m_run, &QAbstractButton::clicked, this, [this] { OnRun(); });
    showRun(false);
    m_access.setOwner(window());
    FinishCreate();
}

void CAjustFourth2::showRun(bool running) {
    m_run->SetCheck(running ? 1 : 0);
    m_run->setText(
        QString::fromStdString(LoadLangString(running ? "IDS_AjustFourth2_2" : "IDS_AjustFourth2_1")));
}

void CAjustFourth2::showEvent(QShowEvent* event) {
    ToolPage::showEvent(event);
    if (m_focusSet)
        return;
    m_focusSet = true;
    GetDlgItem(TuningSettings::IDC_UNIT_MIN)->setFocus(Qt::OtherFocusReason);
}

void CAjustFourth2::RefreshUnits() {
    if (!m_settings.refresh())
        return;
    unsigned long level = 0;
    // Levels count from 1 and the entries from 0: level 12 selects index 11, while 0 or 32 clears
    // the selection. A failed read leaves the selection as it was.
    if (m_access.ReadRegisterRetry(kRegRigidity, level))
        m_rigidity->setCurrentIndex(level >= 1 && level <= kLevels ? static_cast<int>(level) - 1 : -1);
    m_access.WriteRegisterRetry(kRegPrepare, 1);
    m_access.WriteRegisterRetry(kRegPositionMode, 0);
    m_access.WriteRegisterRetry(kRegGainMode, 1);
    m_settings.show();
}

void CAjustFourth2::OnRigidityChange(int index) {
    m_access.WriteRegisterRetry(kRegRigidityWrite, index >= 0 ? static_cast<unsigned long>(index) + 1 : 0);
}

void CAjustFourth2::OnRun() {
    const bool starting = m_run->GetCheck() == 1;
    // Unless the drive is running, neither a start nor a stop is sent. Only a start gets the
    // message; both put the button back to idle.
    if (m_sys.m_nRunState != kRunning) {
        if (starting)
            platform::messageBox(LoadLangString("IDS_AjustFourth2_3"),
                                 LoadLangString(failure_policy::kNotice), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Warning, window());
        showRun(false);
        return;
    }
    if (!starting) {
        // The stop always goes out; a stop that failed leaves the run shown as going.
        const bool stopped = m_access.WriteRegisterRetry(kRegMotion, kRunStop);
        m_sys.m_motionGuard.stopped(MotionGuard::Run, stopped);
        showRun(!stopped);
        return;
    }
    // The run starts only when every setting got through.
    if (!m_settings.take() || !m_settings.write(kTargets) ||
        !m_access.WriteRegisterRetry(kRegRunMode, kCyclicRun) ||
        !m_access.WriteRegisterRetry(kRegMotion, kRunStart)) {
        // The chain ends at its first failure, so settings written before it stay in the drive.
        // The click has already checked the button, which is why it must be cleared here.
        showRun(false);
        return;
    }
    m_sys.m_motionGuard.started(MotionGuard::Run);
    showRun(true);
}
