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
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// A worker's failure, handed to the page like its other events.
constexpr unsigned kMsgCaptureFailed = WM_SCOPE_SINGLESHOT_DONE + 100;
// The step after a capture's last event: the worker is let go, then waited for.
constexpr unsigned kMsgCaptureEnded = WM_SCOPE_SINGLESHOT_DONE + 101;
// The step after a stream lost its link: stopped as the stop button does, then said.
constexpr unsigned kMsgStreamLost = WM_SCOPE_SINGLESHOT_DONE + 102;
// The worker's failure that means the stream's data overflowed, not that the link is gone.
constexpr const char* kStreamOverflowKey = "IDS_NewScopeView_79";

} // namespace

// Hands each worker event to the page with a blocking send, so the sample set is read only
// while the worker waits.
class CNewScopeView::Events : public AcquisitionEvents {
public:
    explicit Events(CNewScopeView& view) : m_view(view) {}
    void onBlockProgress(int blocks) override { m_view.SendMessage(WM_SCOPE_BLOCK_PROGRESS, WPARAM(blocks)); }
    void onCaptureDone() override { m_view.SendMessage(WM_SCOPE_SINGLESHOT_DONE); }
    void onStreamFrame(int good, int lost) override {
        m_view.SendMessage(WM_SCOPE_STREAM_FRAME, WPARAM(good), LPARAM(lost));
    }
    void onFailure(const std::string& key, unsigned long code) override {
        m_view.m_failureKey = key;
        m_view.m_failureCode = code;
        m_view.SendMessage(kMsgCaptureFailed);
    }

private:
    CNewScopeView& m_view;
};

ScopePageForm CNewScopeView::Form() {
    return {kTemplateId, Slots(), kSixChannelSettings, false, &g_ScopeBitSelection, g_SlotTraceSel, g_wTriggerWords};
}

CNewScopeView::CNewScopeView(CSysParam& sys, QWidget* parent)
    : ScopePageView(sys, Form(), [](QWidget* p) { return new CVScope(p); }, parent) {
    m_events = std::make_unique<Events>(*this);
    m_singleShot = std::make_unique<SingleShotEngine>(m_sys, *m_events);
    m_stream = std::make_unique<StreamEngine>(m_sys, *m_events);
}

CNewScopeView::~CNewScopeView() {
    ClosePage();
}

void CNewScopeView::OnSingleShot() {
    if (m_singleShot->running()) {
        m_singleShot->stop([this] { serveEvents(); });
        SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
        setCaptureLock(false);
        m_Progress->hide();
        return;
    }
    ShowSampleRate();
    CaptureSetup setup = captureSetup();
    setup.trigger = g_wTriggerWords;
    const PreparedCapture prepared =
        PrepareSingleShot(m_sys, setup, m_ChannelCatalogue, m_BitWordList,
                          m_layoutItem == kLayoutCount - 1 ? kSixChannelSettings.defaultCount2
                                                           : kSixChannelSettings.defaultCount);
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setText(QString::number(prepared.period));
        m_periodEdit->setFocus();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    m_periodEdit->setText(QString::number(prepared.period));
    m_captureSlots = slotShows();
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_captureSlots[k].text;
    m_fileRecord = false;
    m_capturePoints = prepared.points;
    m_captureKind = LayoutKindOfItem(m_layoutItem);
    m_Plot->m_Traces.resetAll(); // a capture starts on empty traces
    m_Plot->m_bCompare = 0;
    m_Plot->m_bReadout = 0;
    m_Plot->m_dSamplePeriod = prepared.period * m_dTickMs;
    // The range follows this capture's block count.
    m_Progress->setRange(0, 2 * prepared.points / kSampleBlockBytes);
    m_Progress->setValue(0);
    m_Progress->show();
    m_wConfigBlock = prepared.block;
    m_tCapture = std::time(nullptr);
    setCaptureLock(true);
    if (!m_singleShot->start(prepared, [this] { serveEvents(); })) {
        setCaptureLock(false);
        m_Progress->hide();
        return;
    }
    closeCaptureDialogs(true);
    showPlainCaption();
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_44"));
}

CaptureSetup CNewScopeView::captureSetup() const {
    CaptureSetup setup;
    setup.period = m_periodEdit->text().toLongLong();
    setup.layoutItem = m_layoutItem;
    for (int k = 0; k < 6; ++k)
        setup.sources[static_cast<size_t>(k)] =
            m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    setup.points = ReadScopePoints(CSysParam::GetAppDir(), kSixChannelSettings, m_layoutItem);
    return setup;
}

// ---- stream ----

void CNewScopeView::OnContinuousSampling() {
    toggleStream();
}

void CNewScopeView::OnStreamFrame(int good, int lost) {
    takeStreamFrame(good, lost);
}

const SampleSet& CNewScopeView::streamSamples() const {
    return g_ScopeSamples;
}

void CNewScopeView::OnSingleShotDone() {
    OnZoomOut();
    OnSingleShotData(m_Plot->m_Traces, g_ScopeSamples, m_captureSlots, m_capturePoints, m_captureKind);
    m_bWaveShown = 1;
    FillTimeDivCombo();
    for (int k = 0; k < 6; ++k)
        SelectScaleEntry(k, 1);
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    WaveDocument doc = currentDocument();
    AutoSaveWave(m_sys, m_waveParams, doc, m_Browse, std::time(nullptr));
    // The worker still waits in this event: it is joined once the event returned.
    PostMessage(kMsgCaptureEnded);
    UpdateCommandState();
}

void CNewScopeView::OnBlockProgress(int blocks) {
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_NewScopeView_66")) + " %p%");
    m_Progress->setValue(blocks);
}

void CNewScopeView::OnCaptureFailed() {
    if (m_stream && m_stream->streaming() && m_failureKey != kStreamOverflowKey) {
        // The worker still waits in this event: the stream is stopped once it returned.
        PostMessage(kMsgStreamLost);
        return;
    }
    if (m_stream && m_stream->streaming()) {
        // The stream's worker has ended; the page streams on until the user stops it.
        platform::messageBox(LoadLangString(m_failureKey), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, this);
        return;
    }
    platform::messageBox(FormatText(LoadLangString(m_failureKey), static_cast<int>(m_failureCode)), {},
                         platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    PostMessage(kMsgCaptureEnded);
}

LRESULT CNewScopeView::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SCOPE_SINGLESHOT_DONE:
        OnSingleShotDone();
        return 0;
    case WM_SCOPE_BLOCK_PROGRESS:
        OnBlockProgress(static_cast<int>(wParam));
        return 0;
    case WM_SCOPE_STREAM_FRAME:
        OnStreamFrame(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case kMsgCaptureFailed:
        OnCaptureFailed();
        return 0;
    case kMsgCaptureEnded:
        m_singleShot->wait([this] { serveEvents(); });
        return 0;
    case kMsgStreamLost:
        if (m_stream->streaming())
            stopStream();
        platform::messageBox(FormatText(LoadLangString(m_failureKey), static_cast<int>(m_failureCode)), {},
                             platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
        return 0;
    default:
        return ScopePageView::OnMessage(msg, wParam, lParam);
    }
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
    CNewScopeContiPathDlg dlg(kSixChannelSettings, this);
    dlg.DoModal();
    // "设 定" stores the folder and leaves the dialog open: take it from the settings now.
    ReloadStreamFolder();
}

void CNewScopeView::runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) {
    CNewTrigerDlg dlg(m_sys, std::move(objects), depth, reset, this);
    if (dlg.DoModal() == QDialog::Accepted)
        g_wTriggerWords = dlg.m_wTriggerWords;
}

std::unique_ptr<CNewScopeCursorDlg> CNewScopeView::makeCursorDialog() {
    return std::make_unique<CNewScopeCursorDlg>(*m_Plot, this);
}
