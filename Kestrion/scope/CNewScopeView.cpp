/*
 * Runs the captures of the six-channel page. A press of the single-shot button turns the controls
 * into a checked setup, locks the page and starts the engine; the engine's worker then reports
 * success or failure, and those handlers show the result, unlock the page and post the join of the
 * worker. Stopping or joining a worker that may still be sending keeps serving events, because the
 * worker blocks on its messages to the page. The slots, point count and layout of a capture are
 * fixed at its start and used again at its end.
 */
#include "CNewScopeView.h"

#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewTrigerDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
#include "WindowMessages.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

ScopePageForm CNewScopeView::Form() {
    return {kTemplateId,         Slots(),        kSixChannelSettings, false, &g_ScopeBitSelection,
            g_SlotTraceSel,      g_wTriggerWords, kTitleKey};
}

// The engines are made in the body, once the base is complete, since pageEvents() belongs to it.
CNewScopeView::CNewScopeView(CSysParam& sys, QWidget* parent)
    : ScopePageView(sys, Form(), [](QWidget* p) { return new CVScope(p); }, parent) {
    m_singleShot = std::make_unique<SingleShotEngine>(m_sys, pageEvents());
    m_stream = std::make_unique<StreamEngine>(m_sys, pageEvents());
}

// Closing has to start here: once the base destructor runs, virtual calls no longer reach this
// class's overrides and m_singleShot is already destroyed.
CNewScopeView::~CNewScopeView() {
    ClosePage();
}

// One command both starts and stops. Until the setup is found Ready nothing of the previous
// capture is touched, so a refused start leaves the plot as it was.
void CNewScopeView::OnSingleShot() {
    if (m_singleShot->running()) {
        stopSingleShot();
        return;
    }
    ShowSampleRate();
    CaptureSetup setup = captureSetup();
    setup.trigger = g_wTriggerWords;
    // The last layout item has its own default count; the other layouts share defaultCount.
    const PreparedCapture prepared =
        PrepareSingleShot(m_sys, setup, m_ChannelCatalogue, m_BitWordList,
                          m_layoutItem == kLayoutCount - 1 ? kSixChannelSettings.defaultCount2
                                                           : kSixChannelSettings.defaultCount);
    // The period was corrected: it is put into the field and focused, but no capture starts. The
    // user sees the new value and presses again.
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setText(QString::number(prepared.period));
        m_periodEdit->setFocus();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    m_periodEdit->setText(QString::number(prepared.period));
    // Taken now because the finished samples are drawn with these slots, whatever the page holds
    // by then.
    m_captureSlots = slotShows();
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_captureSlots[k].text;
    m_fileRecord = false;
    m_capturePoints = prepared.points;
    m_captureKind = LayoutKindOfItem(m_layoutItem);
    m_Plot->m_Traces.resetAll(); // a capture starts on empty traces
    m_Plot->m_bCompare = 0;
    m_Plot->m_bReadout = 0;
    // The period counts ticks: period 4 with a tick of 0.125 gives 0.5 between samples.
    m_Plot->m_dSamplePeriod = prepared.period * m_dTickMs;
    // The range follows this capture's block count.
    m_Progress->setRange(0, 2 * prepared.points / kSampleBlockBytes);
    m_Progress->setValue(0);
    m_Progress->show();
    m_wConfigBlock = prepared.block;
    m_tCapture = std::time(nullptr);
    // Locked before the start, so the controls cannot change under the capture; a failed start
    // undoes the lock and the progress bar.
    setCaptureLock(true);
    if (!m_singleShot->start(prepared, [this] { serveEvents(); })) {
        setCaptureLock(false);
        m_Progress->hide();
        return;
    }
    closeCaptureDialogs(true);
    showPlainCaption();
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString(singleShotStopKey()));
}

// The engine is null after afterClose(), and the page may still ask.
bool CNewScopeView::singleShotRunning() const {
    return m_singleShot && m_singleShot->running();
}

// serveEvents runs during the wait: the worker may be blocked in a message to this page and could
// not end if nobody answered it.
void CNewScopeView::stopSingleShot() {
    m_singleShot->stop([this] { serveEvents(); });
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
}

// The point count is read from the settings at each call, so a changed count applies to the next
// capture.
CaptureSetup CNewScopeView::captureSetup() const {
    CaptureSetup setup = controlSetup();
    setup.points = ReadScopePoints(CSysParam::GetAppDir(), kSixChannelSettings, m_layoutItem);
    return setup;
}

// ---- stream ----

void CNewScopeView::OnContinuousSampling() {
    toggleStream();
}

const SampleSet& CNewScopeView::streamSamples() const {
    return g_ScopeSamples;
}

// Runs inside the worker's blocking message. The samples are shown before the automatic save, and
// the join is only posted, since waiting here for a worker that waits for this handler would never
// end.
void CNewScopeView::OnSingleShotDone() {
    showCapture(g_ScopeSamples, m_captureSlots, m_capturePoints, m_captureKind);
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    autoSaveCapture();
    // The worker still waits in this event: it is joined once the event returned.
    postCaptureEnded();
    UpdateCommandState();
}

void CNewScopeView::OnCaptureFailed() {
    showCaptureFailure();
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    postCaptureEnded();
}

// The posted second half of a capture's end: the worker's message has been answered, so it can be
// joined.
void CNewScopeView::captureEnded() {
    m_singleShot->wait([this] { serveEvents(); });
}

bool CNewScopeView::streamRunning() const {
    return g_bStreamRun.load() == 1;
}

void CNewScopeView::stopAcquisition() {
    // A capture still running ends here: its worker is stopped and joined before the view goes.
    if (m_singleShot->running())
        m_singleShot->stop([this] { serveEvents(); });
    else
        m_singleShot->wait();
}

// The engines go first, then the shared run and polling flags are cleared, so a page opened later
// starts from an idle state.
void CNewScopeView::afterClose() {
    m_stream.reset();
    m_singleShot.reset();
    g_bStreamRun = 0;
    g_bSingleShotRun = 0;
    m_sys.m_bPollSuspended = 0;
    m_sys.m_nStreamState = 0;
    m_sys.m_bScopeSampling = 0;
}

void CNewScopeView::ReloadStreamFolder() {
    m_strStreamFolder = LoadScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings).streamFolder;
}

void CNewScopeView::OnStreamFolder() {
    CNewScopeContiPathDlg dlg(m_strStreamFolder, kSixChannelSettings, this);
    dlg.DoModal();
    // "设 定" stores the folder and leaves the dialog open: take it from the settings now.
    ReloadStreamFolder();
}

// Cancel leaves the earlier trigger words in force. Accepted words are picked up by the next
// OnSingleShot.
void CNewScopeView::runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) {
    CNewTrigerDlg dlg(m_sys, std::move(objects), depth, reset, this);
    if (dlg.DoModal() == QDialog::Accepted)
        g_wTriggerWords = dlg.m_wTriggerWords;
}

std::unique_ptr<CNewScopeCursorDlg> CNewScopeView::makeCursorDialog() {
    return std::make_unique<CNewScopeCursorDlg>(*m_Plot, this);
}
