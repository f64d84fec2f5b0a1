/*
 * Restarts the drive with one register write, then waits out a timed countdown on a progress bar.
 * OnReset checks the preconditions, writes and starts the timer; OnTimer moves the bar and ends
 * the wait. The countdown's end and an early close both pass through OnCancel, which restores a
 * lost link before the dialog ends.
 */
#include "CDlgSoftH0D00Reset.h"

#include "CMyProgressCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

constexpr unsigned long kSoftResetCommand = 8;
constexpr int kRunning = 2;
constexpr const char* kCaption = "IDS_DlgSoftH0D00Reset_301";

} // namespace

CDlgSoftH0D00Reset::CDlgSoftH0D00Reset(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    setWindowTitle(QString::fromUtf8("驱动器软复位"));
    auto* layout = new QVBoxLayout(this);
    auto* note = AddControl(IDC_NOTE, new QLabel(QString::fromUtf8("请等待5秒钟完成驱动器软复位!!!")));
    note->setWordWrap(true);
    m_progress = AddControl(IDC_PROGRESS, new CMyProgressCtrl);
    m_reset = AddControl(IDC_RESET, new QPushButton(QString::fromUtf8("复位")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_reset);
    layout->addWidget(note);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(340, 130);
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    OnInitDialog();
}

void CDlgSoftH0D00Reset::OnInitDialog() {
    TranslateDialog(this, IDD);
    m_nTicks = 0;
    m_progress->SetRange(0, kLastTick);
    m_progress->SetPos(0);
}

void CDlgSoftH0D00Reset::OnReset() {
    auto refuse = [](const std::string& text) {
        platform::messageBox(text, LoadLangString(kCaption), MsgButtons::Ok, MsgIcon::Warning);
    };
    // All three checks come before the write, so a refusal changes nothing and the button stays
    // usable.
    if (!m_sys.m_bOnline)
        return refuse(LoadLangString("IDS_DlgSoftH0D00Reset_1"));
    if (m_sys.m_bScopeSampling)
        return refuse(LoadLangString("IDS_DlgSoftH0D00Reset_302"));
    if (m_sys.m_nRunState == kRunning)
        return refuse(LoadLangString("IDS_DlgSoftH0D00Reset_8"));
    // The drive restarts at once and may never answer this write: its result tells nothing.
    m_sys.writeRegister(m_sys.m_nRegSoftReset, kSoftResetCommand, 1);
    SetTimer(kCountdownTimer, kCountdownPeriodMs);
    // Keeps a second reset from being sent while the countdown runs.
    m_reset->setEnabled(false);
    m_sys.WriteLog(LoadLangString("IDS_DlgSoftH0D00Reset_3"));
}

void CDlgSoftH0D00Reset::OnTimer(int id) {
    if (id != kCountdownTimer)
        return;
    // The position is shown before it is counted up: ticks one to six show 0 to 5, and the sixth
    // raises m_nTicks to 6, past kLastTick, which ends the countdown.
    m_progress->SetPos(m_nTicks);
    ++m_nTicks;
    if (m_nTicks <= kLastTick)
        return;
    // Stopped before the message box opens, since further ticks could otherwise arrive while it
    // waits for the user.
    KillTimer(kCountdownTimer);
    m_reset->setEnabled(true);
    m_nTicks = 0;
    platform::messageBox(LoadLangString("IDS_DlgSoftH0D00Reset_5"), LoadLangString(kCaption), MsgButtons::Ok,
                         MsgIcon::Information);
    OnCancel();
}

void CDlgSoftH0D00Reset::OnCancel() {
    // Needed here too, because the dialog can be closed in the middle of the countdown.
    KillTimer(kCountdownTimer);
    if (!m_sys.m_bOnline) {
        m_sys.RunPortSearchSilent();
        m_sys.ReopenPort();
    }
    // Cleared only after the search and the reopen, so the flag stays set while the link is being
    // restored.
    m_sys.m_softResetPending = 0;
    // The result is Rejected on every path, so DoModal's return value does not tell whether a
    // reset was sent.
    done(QDialog::Rejected);
}
