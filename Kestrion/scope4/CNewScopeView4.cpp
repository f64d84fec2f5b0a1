#include "CNewScopeView4.h"

#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg4.h"
#include "CNewTrigerDlg4.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "DriveFamily.h"
#include "LangText.h"
#include "SampleDecoding4.h"
#include "StreamAcquisition4.h"
#include "ScopeCatalogue4.h"
#include "ScopePageState4.h"
#include "TriggerSetup4.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

ScopePageForm CNewScopeView4::Form() {
    return {kTemplateId,
            Slots(),
            kFourChannelSettings,
            true,
            &scope4::g_ScopeBitSelection4,
            scope4::g_TraceSelection4,
            scope4::g_TriggerWords4,
            kTitleKey};
}

CNewScopeView4::CNewScopeView4(CSysParam& sys, QWidget* parent)
    : ScopePageView(sys, Form(), [](QWidget* p) { return new CVScope4(p); }, parent),
      m_singleShot(std::make_unique<SingleShotEngine>(m_sys, pageEvents(), scope4::g_DecodedSamples,
                                                      scope4::g_bSingleShotRun, scope4::FourChannelAcquisition())) {
    m_stream = std::make_unique<scope4::ContinuousSamplingThread4>(m_sys, pageEvents());
}

CNewScopeView4::~CNewScopeView4() {
    ClosePage();
}

void CNewScopeView4::StoreSelections() {
    for (int k = 0; k < 4; ++k)
        scope4::g_nChannelSel[static_cast<size_t>(k)] = m_sources[static_cast<size_t>(k)]->currentIndex();
    scope4::g_nCycleCount = m_periodEdit->text().toInt();
}

void CNewScopeView4::storeSelections(ScopeSettings&) {
    StoreSelections();
}

void CNewScopeView4::settingsLoaded(const ScopeSettings& settings) {
    scope4::g_nCycleCount = settings.cycleCount;
    std::copy_n(settings.channelSel.begin(), 4, scope4::g_nChannelSel.begin());
}

void CNewScopeView4::layoutApplied() {
    scope4::g_nLayoutKind = m_layoutKind;
    scope4::g_nSingleShotPoints = ReadScopePoints(CSysParam::GetAppDir(), m_form.settings, m_layoutItem);
}

int CNewScopeView4::singleShotPoints() const {
    return scope4::g_nSingleShotPoints;
}

bool CNewScopeView4::streamRunning() const {
    return scope4::g_bStreamRun.load() == 1;
}

// ---- single shot ----

void CNewScopeView4::OnSingleSampling() {
    if (m_bCapturing)
        stopSingleShot();
    else
        startSingleShot();
}

CaptureSetup CNewScopeView4::captureSetup() const {
    CaptureSetup setup = controlSetup();
    // The four-channel trigger words are w4..w9, then w11 and w12: the shared block's places.
    std::copy(scope4::g_TriggerWords4.begin(), scope4::g_TriggerWords4.end(), setup.trigger.begin());
    setup.points = scope4::g_nSingleShotPoints;
    return setup;
}

void CNewScopeView4::startSingleShot() {
    // A capture that has just ended is let go first: one worker at a time.
    m_singleShot->wait([this] { serveEvents(); });
    ReadSampleRate();
    const CaptureSetup setup = captureSetup();
    const PreparedCapture prepared =
        PrepareSingleShot(m_sys, setup, m_ChannelCatalogue, m_BitWordList,
                          m_layoutItem == kLayoutCount - 1 ? kFourChannelSettings.defaultCount2
                                                           : kFourChannelSettings.defaultCount,
                          scope4::FourChannelAcquisition());
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setFocus();
        m_periodEdit->selectAll();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    // A period of 10000 or more was held to 9999 (and said so): the edit shows what is sent.
    m_periodEdit->setText(QString::number(prepared.period));
    m_nCycleCount = prepared.period;
    scope4::SamplingRun& run = scope4::SingleShotRun();
    static_cast<SamplingThreadParam&>(run) = prepared.param;
    run.target = &pageEvents();

    // The channels the layout leaves out show nothing, whatever their boxes hold.
    m_captureSlots = slotShows();
    const auto texts = ApplyNullRule(setup.sources, prepared.param.kind, SlotCount());
    for (int k = 0; k < SlotCount(); ++k) {
        SlotShow& show = m_captureSlots[static_cast<size_t>(k)];
        if (texts[static_cast<size_t>(k)] != show.text)
            show = SlotShow{texts[static_cast<size_t>(k)], 0, show.color, {}, {}, {}};
    }
    m_capturePoints = prepared.points;
    m_captureKind = prepared.param.kind;
    if (!m_singleShot->start(prepared, [this] { serveEvents(); }))
        return; // the write's message was shown; the page stays idle
    m_bCapturing = true;
    m_wConfigBlock = prepared.block;
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_captureSlots[k].text;
    m_fileRecord = false;

    OnZoomOff();
    closeCaptureDialogs(true);
    m_Plot->m_bReadout = 0;
    m_Plot->m_bCompare = 0;
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString(singleShotStopKey()));
    ClearTraces();
    m_SingleShotLockIds.clear();
    for (int id = kFirstLockId; id <= kLastLockId; ++id) {
        QWidget* w = GetDlgItem(id);
        // A group box holds other controls (the run box holds 1240 itself): its controls are
        // listed on their own.
        if (w && w->isEnabled() && !qobject_cast<QGroupBox*>(w))
            m_SingleShotLockIds.push_back(id);
    }
    enableControls(m_SingleShotLockIds, false);
    enableControls({kCmdScopeStream}, false);
    setToolChecked(kCmdScopeSingleShot, true);
    m_tCapture = std::time(nullptr);
    m_Plot->m_dSamplePeriod = m_nCycleCount * m_dTickMs;
    showPlainCaption();
    // The bar's range is this capture's block count.
    m_Progress->setRange(0, 2 * prepared.points / kSampleBlockBytes);
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_NewScopeView_51")));
    m_Progress->setValue(0);
    m_Progress->show();
    UpdateCommandState();
}

void CNewScopeView4::stopSingleShot() {
    m_Progress->hide();
    // The stop is written, the worker ends at its next check and is joined, the flags clear.
    m_singleShot->stop([this] { serveEvents(); });
    m_Plot->update();
    showIdle();
}

void CNewScopeView4::showIdle() {
    m_bCapturing = false;
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    enableControls(m_SingleShotLockIds, true);
    enableControls({kCmdScopeStream}, true);
    m_Progress->hide();
    setToolChecked(kCmdScopeSingleShot, false);
    UpdateCommandState();
}

void CNewScopeView4::ClearTraces() {
    m_Plot->m_Traces.resetAll();
}

void CNewScopeView4::OnSingleShotDone() {
    m_Plot->m_dSamplePeriod = m_nCycleCount * m_dTickMs;
    showCapture(scope4::g_DecodedSamples, m_captureSlots, m_capturePoints, m_captureKind);
    showIdle();
    autoSaveCapture();
    // The worker still waits in this event: it is joined once the event returned.
    postCaptureEnded();
}

void CNewScopeView4::OnCaptureFailed() {
    showCaptureFailure();
    showIdle();
    postCaptureEnded();
}

void CNewScopeView4::captureEnded() {
    m_singleShot->wait([this] { serveEvents(); });
}

void CNewScopeView4::stopAcquisition() {
    // A capture still running ends here: its worker is stopped and joined before the view goes.
    if (m_bCapturing)
        m_singleShot->stop([this] { serveEvents(); });
    else
        m_singleShot->wait([this] { serveEvents(); });
    m_bCapturing = false;
}

void CNewScopeView4::afterClose() {
    // What this page ran has ended and its engine cleared the shared flags it set; another
    // scope's capture or stream, and the drive's sampling for it, are left alone.
    m_stream.reset();
    scope4::g_bStreamRun = 0;
    scope4::g_bSingleShotRun = 0;
}

void CNewScopeView4::OnStreamFolder() {
    // The dialog stores the folder in the six-channel scope's settings; this page keeps its own
    // settings' folder and takes the one set here for as long as it is open.
    CNewScopeContiPathDlg dlg(m_strStreamFolder, kSixChannelSettings, this);
    dlg.DoModal();
    if (dlg.m_bStored)
        m_strStreamFolder = dlg.m_strPath;
}

void CNewScopeView4::runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) {
    CNewTrigerDlg4 dlg(m_sys, std::move(objects), depth, reset, this);
    if (dlg.DoModal() == QDialog::Accepted)
        scope4::g_TriggerWords4 = dlg.Words();
}

std::unique_ptr<CNewScopeCursorDlg> CNewScopeView4::makeCursorDialog() {
    return std::make_unique<CNewScopeCursorDlg4>(Plot4(), this);
}
