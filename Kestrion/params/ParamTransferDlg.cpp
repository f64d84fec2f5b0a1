#include "ParamTransferDlg.h"

#include "CMyProgressCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ParamTransferDlg::ParamTransferDlg(CSysParam& sys, const Ids& ids) : m_sys(sys), m_ids(ids) {
    m_ListBox = AddControl(IDC_LIST, new QListWidget);
    m_status = AddControl(ids.status, new QLabel("信息栏"));
    m_Progress = AddControl(ids.progress, new CMyProgressCtrl);
    m_button = AddControl(ids.button, new QPushButton("确定"));
    m_check = AddControl(ids.autoClose, new QCheckBox("1秒自动关闭"));
    m_button->setAutoDefault(false);
    m_status->setWordWrap(true);
    // A report line (a refusal names the value, why and what the drive holds) is wrapped onto
    // as many lines as it takes, never cut at the list's edge.
    m_ListBox->setWordWrap(true);
    m_ListBox->setResizeMode(QListView::Adjust);
    m_ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_button, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_check, &QCheckBox::clicked, this, [this] { OnAutoClose(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_check);
    bottom->addStretch();
    bottom->addWidget(m_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ListBox, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_Progress);
    layout->addLayout(bottom);
    resize(460, 320);
}

ParamTransferDlg::~ParamTransferDlg() {
    // The dialog closes only after "run finished"; this covers a dialog destroyed unshown or
    // torn down with its parent. The worker stops before its next request.
    if (m_worker.joinable()) {
        m_bStop.request();
        m_worker.join();
    }
}

void ParamTransferDlg::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void ParamTransferDlg::OnInitDialog() {
    TranslateDialog(this, m_ids.templateId);
    m_check->setChecked(m_sys.m_bAutoClose != 0);
    m_doneText = m_button->text();
    if (ButtonStartKey())
        m_button->setText(QString::fromStdString(LoadLangString(ButtonStartKey())));
    m_nCountdown = kCountdownTicks;
    m_bDone = false;
    m_bStop.clear();
    SetTimer(m_ids.timer, kTimerMs);
    m_Progress->SetRange(0, static_cast<int>(static_cast<std::uint16_t>(m_Params.size())));
    m_ListBox->clear();

    // The worker's reports are queued to this thread; it never waits for the dialog.
    TransferSink sink;
    sink.progress = [this](int done) { m_Progress->SetPos(done); };
    sink.failureLine = [this](const std::string& line) {
        platform::ui::postToThreadOf(this,
                                     [this, line] { m_ListBox->addItem(QString::fromStdString(line)); });
    };
    sink.status = [this](const std::string& text) {
        platform::ui::postToThreadOf(this, [this, text] { m_status->setText(QString::fromStdString(text)); });
    };
    m_worker = std::thread([this, sink, records = m_Params] {
        TransferOutcome outcome = RunWorker(records, sink, m_bStop);
        platform::ui::postToThreadOf(
            this, [this, outcome = std::move(outcome)]() mutable { runFinished(std::move(outcome)); });
    });
}

void ParamTransferDlg::runFinished(TransferOutcome outcome) {
    m_worker.join();
    m_outcome = std::move(outcome);
    m_bDone = true;
    m_button->setEnabled(true);
    // Nothing is left to cancel: the button only closes the dialog now, and has the focus, so
    // that the user sees what Enter and Escape do.
    m_button->setText(m_doneText);
    m_button->setFocus(Qt::OtherFocusReason);
    OnRunFinished();
    // A stop was asked for: the dialog goes as soon as the worker has.
    if (m_bStop.requested())
        closeNow();
}

void ParamTransferDlg::OnTimer(int /*id*/) {
    // The failure lines stay in view: only a clean run closes by itself.
    const bool clean = m_outcome.failures == 0 && m_outcome.rangeErrors == 0;
    if (!m_bDone || !m_sys.m_bAutoClose || !clean || m_closing)
        return;
    if (m_nCountdown > 0) {
        --m_nCountdown;
        m_button->setText(QString::fromStdString(LoadLangString(CountdownKey())));
    }
    if (m_nCountdown == 0) {
        m_button->setText(QString::fromStdString(LoadLangString(ClosingKey())));
        closeNow();
    }
}

void ParamTransferDlg::OnCancel() {
    if (m_bDone) {
        m_bStop.request();
        closeNow();
        return;
    }
    if (m_bStop.requested())
        return; // already stopping: "run finished" closes the dialog
    const platform::MsgAnswer answer =
        platform::messageBox(LoadLangString(CancelTextKey()), LoadLangString(CancelCaptionKey()),
                             platform::MsgButtons::OkCancel, platform::MsgIcon::Question, this);
    if (answer != platform::MsgAnswer::Ok || m_bDone) {
        if (m_bDone && answer == platform::MsgAnswer::Ok)
            closeNow();
        return;
    }
    m_bStop.request();
    m_button->setEnabled(false);
}

void ParamTransferDlg::OnAutoClose() {
    m_sys.m_bAutoClose = m_check->isChecked() ? 1 : 0;
    m_sys.m_Config.WriteInt("Dialog", "Close1s", m_sys.m_bAutoClose);
    if (m_sys.m_bAutoClose)
        m_nCountdown = kCountdownTicks;
}

std::vector<std::string> ParamTransferDlg::FailureLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_ListBox->count(); ++i)
        lines.push_back(m_ListBox->item(i)->text().toStdString());
    return lines;
}

void ParamTransferDlg::closeNow() {
    if (m_closing)
        return;
    m_closing = true;
    KillTimer(m_ids.timer);
    QDialog::done(Accepted);
    OnClosed();
}

void ParamTransferDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}

void ParamTransferDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // A running transfer is stopped only through the button and its question; a finished
        // one closes as its button does.
        event->accept();
        if (m_bDone)
            OnCancel();
        return;
    default:
        Window::keyPressEvent(event);
    }
}
