// The scope page's continuous stream, shared by both faces: the start and the stop by state (the
// button's caption only shows it), the frames into the traces, the full windows and the stop's
// window into the stream folder.

#include "ScopePageView.h"

#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
#include "ScopeSettings.h"
#include "WaveParams.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>

bool ScopePageView::streaming() const {
    return m_stream && m_stream->streaming();
}

void ScopePageView::toggleStream() {
    if (streaming())
        stopStream();
    else
        startStream();
}

void ScopePageView::EndCapture() {
    stopStream();
    if (singleShotRunning())
        stopSingleShot();
    UpdateCommandState();
}

PreparedCapture ScopePageView::prepareStream(const CaptureSetup& setup) {
    return PrepareStream(m_sys, setup, m_ChannelCatalogue, m_BitWordList);
}

CaptureSetup ScopePageView::controlSetup() const {
    CaptureSetup setup;
    setup.period = m_periodEdit->text().toLongLong();
    setup.layoutItem = m_layoutItem;
    setup.pageTitleKey = m_form.titleKey;
    for (int k = 0; k < SlotCount(); ++k)
        setup.sources[static_cast<size_t>(k)] = m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    return setup;
}

std::vector<int> ScopePageView::streamLockIds() const {
    // The layout and its presets, each slot's object box and, from slot 3 on, its bit button, the
    // period and the trigger and single-shot commands.
    std::vector<int> ids = {kLayoutListId, kCmdPresetPosition, kCmdPresetSpeed, kCmdPresetTorque};
    for (std::size_t k = 0; k < m_form.slotIds.size(); ++k) {
        ids.push_back(m_form.slotIds[k].source);
        if (k >= 2)
            ids.push_back(m_form.slotIds[k].bits);
    }
    ids.insert(ids.end(), {kPeriodEditId, kCmdScopeTrigger, kCmdScopeSingleShot});
    return ids;
}

void ScopePageView::startStream() {
    if (!m_stream)
        return;
    ShowSampleRate();
    const CaptureSetup setup = controlSetup();
    const PreparedCapture prepared = prepareStream(setup);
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
    const auto texts = ApplyNullRule(setup.sources, kind, 4); // a stream carries slots 1-4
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
    streamStarted();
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

    m_StreamLockList = enabledOf(streamLockIds());
    enableControls(m_StreamLockList, false);
    SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_63"));
    // While streaming the grid stands still and carries no time labels.
    m_Plot->m_bFixedGrid = 1;
    m_Plot->update();
}

void ScopePageView::stopStream() {
    if (!streaming())
        return;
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

bool ScopePageView::saveStreamWindow() {
    // Files of one second get a suffix rather than replace each other.
    const std::string path = UniqueFileName(StreamFileName(m_strStreamFolder, std::time(nullptr)));
    return WriteWaveFile(path, currentDocument());
}

void ScopePageView::OnStreamFrame(int good, int lost) {
    if (!m_intake)
        return;
    const int c = m_Plot->GetMaxSampleCount();
    m_intake->onFrame(m_Plot->m_Traces, streamSamples(), m_streamSlots, good, lost,
                      [this] { return saveStreamWindow(); });
    m_Plot->m_dSamplePeriod = m_streamPeriod * m_dTickMs;
    m_Plot->SetViewWindow(c - 10 * m_nSamplesPerDiv, c);
    m_bWaveShown = 1;
    setScrollRange(m_nSamplesPerDiv);
}

void ScopePageView::streamWorkerEnded(const std::string& textKey, unsigned long code) {
    // The worker has ended: the page stops as its button stops it, window saved, then says why.
    stopStream();
    platform::messageBox(FormatText(LoadLangString(textKey), static_cast<int>(code)), {}, platform::MsgButtons::Ok,
                         platform::MsgIcon::Error, this);
}
