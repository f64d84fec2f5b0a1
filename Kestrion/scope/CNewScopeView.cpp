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

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// The step after a stream lost its link: stopped as the stop button does, then said.
constexpr unsigned kMsgStreamLost = WM_SCOPE_SINGLESHOT_DONE + 102;
// The worker's failure that means the stream's data overflowed, not that the link is gone.
constexpr const char* kStreamOverflowKey = "IDS_NewScopeView_79";

} // namespace

ScopePageForm CNewScopeView::Form() {
    return {kTemplateId, Slots(), kSixChannelSettings, false, &g_ScopeBitSelection, g_SlotTraceSel, g_wTriggerWords};
}

CNewScopeView::CNewScopeView(CSysParam& sys, QWidget* parent)
    : ScopePageView(sys, Form(), [](QWidget* p) { return new CVScope(p); }, parent) {
    m_singleShot = std::make_unique<SingleShotEngine>(m_sys, pageEvents());
    m_stream = std::make_unique<StreamEngine>(m_sys, pageEvents());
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
    if (m_stream->streaming())
        stopStream();
    else
        startStream();
}

void CNewScopeView::startStream() {
    ShowSampleRate();
    const CaptureSetup setup = captureSetup();
    const PreparedCapture prepared = PrepareStream(m_sys, setup, m_ChannelCatalogue, m_BitWordList);
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setText(QString::number(prepared.period));
        m_periodEdit->setFocus();
        m_periodEdit->selectAll();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    // The stream's files record the parameters as they are now.
    TakeWaveParamSnapshot(m_sys, m_waveParams.snapshotParams);
    // The traces the frames go to, before the first frame can come.
    const int kind = LayoutKindOfItem(m_layoutItem);
    m_streamSlots = slotShows();
    const auto texts = ApplyNullRule(setup.sources, kind, 4);
    for (size_t k = 0; k < texts.size(); ++k)
        if (texts[k] != m_streamSlots[k].text) {
            m_streamSlots[k].text = texts[k];
            m_streamSlots[k].code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, texts[k]);
        }
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_streamSlots[k].text;
    m_fileRecord = false;
    m_intake = std::make_unique<StreamIntake>(kind);
    m_streamPeriod = prepared.period;
    if (!m_stream->start(prepared, [this] { serveEvents(); })) {
        m_intake.reset();
        return;
    }
    m_periodEdit->setText(QString::number(prepared.period));
    m_wConfigBlock = {};
    std::copy_n(prepared.block.begin(), 4, m_wConfigBlock.begin());
    OnZoomOut();
    closeCaptureDialogs(false);
    showPlainCaption();
    m_Plot->m_bReadout = 0;
    m_Plot->m_bCompare = 0;
    m_Plot->m_Traces.resetAll();
    m_Plot->m_dSamplePeriod = m_streamPeriod * m_dTickMs;
    m_tCapture = std::time(nullptr);

    const QSignalBlocker block(m_timeDiv);
    m_timeDiv->clear();
    for (const std::string& entry : StreamTimeDivEntries(m_Plot->m_dSamplePeriod))
        m_timeDiv->addItem(QString::fromStdString(entry));
    const auto& counts = StreamSamplesPerDivision();
    const auto at = std::find(counts.begin(), counts.end(), m_nSamplesPerDiv);
    m_timeDiv->setCurrentIndex(at == counts.end() ? -1 : static_cast<int>(at - counts.begin()));
    m_streamTimeList = true;

    m_StreamLockList = enabledOf({kLayoutListId, 1181, 1182, 1183, 1192, 1203, 1208, 1215, 1219, 1226, 1910,
                                  1917, 1924, 1925, kPeriodEditId, kCmdScopeTrigger, kCmdScopeSingleShot});
    enableControls(m_StreamLockList, false);
    SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_63"));
    // While streaming the grid stands still and carries no time labels.
    m_Plot->m_bFixedGrid = 1;
    m_Plot->update();
}

void CNewScopeView::stopStream() {
    // The worker's last frames are taken while it ends, so the file holds them.
    m_stream->stop([this] { serveEvents(); });
    SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_58"));
    enableControls(m_StreamLockList, true);
    saveStreamWindow();
    m_stream->sendStop();
    m_intake.reset();
    m_Plot->m_bFixedGrid = 0;
    m_Plot->update();
    UpdateCommandState();
}

bool CNewScopeView::saveStreamWindow() {
    // Files of one second get a suffix rather than replace each other.
    const std::string path = UniqueFileName(StreamFileName(m_strStreamFolder, std::time(nullptr)));
    return WriteWaveFile(path, currentDocument());
}

void CNewScopeView::OnStreamFrame(int good, int lost) {
    if (!m_intake)
        return;
    const int c = m_Plot->GetMaxSampleCount();
    m_intake->onFrame(m_Plot->m_Traces, g_ScopeSamples, m_streamSlots, good, lost,
                      [this] { return saveStreamWindow(); });
    m_Plot->m_dSamplePeriod = m_streamPeriod * m_dTickMs;
    m_Plot->SetViewWindow(c - 10 * m_nSamplesPerDiv, c);
    m_bWaveShown = 1;
    setScrollRange(m_nSamplesPerDiv);
}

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
    showCaptureFailure();
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    postCaptureEnded();
}

void CNewScopeView::captureEnded() {
    m_singleShot->wait([this] { serveEvents(); });
}

LRESULT CNewScopeView::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kMsgStreamLost:
        if (m_stream->streaming())
            stopStream();
        showCaptureFailure();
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
    // A stream ends as its stop button ends it, so its window is saved too.
    if (m_stream->streaming())
        stopStream();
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
