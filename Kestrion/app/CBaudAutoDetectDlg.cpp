/*
 * Runs the serial port search on a worker thread behind a modal box. The first show starts two
 * timers: one launches the worker once, the other polls until the search has ended and then calls
 * finish, which joins the thread, applies the outcome and closes. Progress travels as a message
 * packed by packProgress and unpacked in OnMessage. Cancelling a running search only asks it to
 * stop; the box then closes through the same polling path.
 */
#include "CBaudAutoDetectDlg.h"

#include "CBaudAutoDetectDlg1.h"
#include "CSysParam.h"
#include "LangText.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kStartDelayMs = 50;
constexpr int kDonePollMs = 100;

// WM_PORTSEARCH_PROGRESS: wParam = port << 16 | station tried << 8 | station shown, lParam = baud.
WPARAM packProgress(int port, int stationTried, int stationShown) {
    // Port 3, station tried 18 and station shown 17 give 0x31211. The masks keep a station from
    // spilling into its neighbour's bits.
    return static_cast<WPARAM>(port) << 16 | static_cast<WPARAM>(stationTried & 0xFF) << 8 |
           static_cast<WPARAM>(stationShown & 0xFF);
}

// The longest status line the search shows, so the dialog does not grow while it runs.
QString widestStatus() {
    return QString::fromStdString(FormatLangString("IDS_BaudAutoDetectDlg_8", 99, 115200, 247));
}

} // namespace

CBaudAutoDetectDlg::CBaudAutoDetectDlg(CSysParam& sys) : CBaudAutoDetectDlg(sys, false) {}

CBaudAutoDetectDlg::CBaudAutoDetectDlg(CSysParam& sys, bool quiet) : m_search(sys, quiet) {
    setWindowTitle("串口搜索");

    m_progress = AddControl(IDC_PROGRESS, new QProgressBar);
    m_progress->setRange(PortSearch::kFirstStation, PortSearch::kLastStation);
    m_progress->setTextVisible(false);
    m_status = AddControl(IDC_STATUS, new QLabel);
    auto* hint =
        AddControl(IDC_HINT, new QLabel("搜索过程可能需要较长时间，如不需要请点击取消搜索然后手动连接。"));
    hint->setWordWrap(true);
    auto* start = AddControl(IDC_START, new QPushButton("开始搜索"));
    start->setVisible(false);
    auto* cancel = AddControl(IDC_CANCEL, new QPushButton("取消搜索"));
    for (auto* button : {start, cancel})
        button->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CBaudAutoDetectDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    TranslateDialog(this, IDD);
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(widestStatus()));
}

CBaudAutoDetectDlg::~CBaudAutoDetectDlg() {
    // The dialog closes only after the worker ended, so this join returns at once.
    if (m_worker.joinable()) {
        m_search.requestStop();
        m_worker.join();
    }
}

void CBaudAutoDetectDlg::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    // Show events can repeat; a second start would assign to a std::thread that is still joinable,
    // which ends the program.
    if (m_initialised)
        return;
    m_initialised = true;
    SetTimer(kTimerStart, kStartDelayMs);
    SetTimer(kTimerDone, kDonePollMs);
}

// QDialog would reject on Escape and press the default button on Enter; both keys are swallowed
// here, so neither stops the search.
void CBaudAutoDetectDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        Window::keyPressEvent(event);
    }
}

// Runs on the worker thread and touches no widget itself; it hands progress over as a message.
void CBaudAutoDetectDlg::BaudSearchThreadProc(CBaudAutoDetectDlg* dlg) {
    dlg->m_search.run([dlg](int port, int stationTried, int stationShown, int baud) {
        dlg->SendMessage(WM_PORTSEARCH_PROGRESS, packProgress(port, stationTried, stationShown),
                         static_cast<LPARAM>(baud));
    });
}

void CBaudAutoDetectDlg::OnTimer(int id) {
    if (id == kTimerStart) {
        // Killing the timer makes the start happen once. prepare runs before the thread exists, so
        // it cannot overlap with run.
        KillTimer(kTimerStart);
        if (m_search.stopRequested())
            return;
        m_search.prepare();
        m_worker = std::thread(BaudSearchThreadProc, this);
    } else if (id == kTimerDone && m_search.ended()) {
        finish();
    }
}

LRESULT CBaudAutoDetectDlg::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PORTSEARCH_PROGRESS)
        return 0;
    m_progress->setValue(static_cast<int>(wParam >> 8 & 0xFF));
    SetDlgItemText(IDC_STATUS, FormatLangString("IDS_BaudAutoDetectDlg_8", static_cast<int>(wParam >> 16),
                                                static_cast<int>(lParam), static_cast<int>(wParam & 0xFF)));
    return 0;
}

void CBaudAutoDetectDlg::reject() {
    m_search.requestStop();
    // Before the worker started there is nothing to wait for; else timer 2 closes the dialog
    // once the worker has ended.
    if (!m_worker.joinable()) {
        KillTimer(kTimerStart);
        KillTimer(kTimerDone);
        QDialog::done(Rejected);
    }
}

void CBaudAutoDetectDlg::finish() {
    // A further tick would join a thread already joined, which throws. The outcome is applied
    // after the join, when the worker no longer touches the search. A search cancelled while
    // running comes through here too and also ends with Accepted.
    KillTimer(kTimerDone);
    m_worker.join();
    m_search.applyOutcome();
    QDialog::done(Accepted);
}

// Sets the hook that CSysParam holds for starting a search. Either dialog is modal and local to
// the call, so the hook returns only after the box has closed.
void InstallPortSearchDialogs(CSysParam& sys) {
    sys.m_portSearch = [](CSysParam& s, bool silent) {
        if (silent) {
            CBaudAutoDetectDlg1 dlg(s);
            dlg.DoModal();
        } else {
            CBaudAutoDetectDlg dlg(s);
            dlg.DoModal();
        }
    };
}
