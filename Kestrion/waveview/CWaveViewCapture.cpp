// The wave viewer page's recording: the run command with its checks, the set-up and the start,
// the page while the drive's recording is fetched, and the fetch's progress and end.

#include "CWaveView.h"

// The tip combo box's header needs the item view complete.
#include <QAbstractItemView>

#include "CScopeCursorDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
#include "WaveRecordingFile.h"
#include "WindowMessages.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

using platform::ui::WPARAM;

void CWaveView::CaptureEvents::onCaptureProgress(int blocks) {
    m_view.SendMessage(WM_WAVE_CAPTURE_PROGRESS, WPARAM(blocks));
}

void CWaveView::CaptureEvents::onCaptureEnd(unsigned long code) {
    m_view.SendMessage(WM_WAVE_CAPTURE_END, WPARAM(code));
}

namespace {

void showBox(const std::string& text, const char* captionKey, QWidget* owner) {
    platform::messageBox(text, LoadLangString(captionKey), platform::MsgButtons::Ok, platform::MsgIcon::None, owner);
}

} // namespace

void CWaveView::OnRun() {
    // A running recording is stopped whatever the link does: a drive that answers "not ready"
    // for ever could not be stopped otherwise.
    if (m_captureState == WaveCaptureState::Running) {
        stopRecording();
        return;
    }
    if (m_sys.m_bOnline.load() != 1) {
        showBox(LoadLangString("IDS_WaveView_16"), "IDS_WaveView_17", this);
        return;
    }
    // The last fetch has not reported its end yet: a second one would fill the same buffers.
    if (m_captureState == WaveCaptureState::Stopping)
        return;
    startRecording();
}

int CWaveView::CheckPeriod() {
    unsigned period = 0;
    const int result = CheckWavePeriodText(m_periodEdit->text().toStdString(), &period);
    if (result == 0) {
        m_nPeriod = period;
        return 0;
    }
    m_periodEdit->setFocus();
    m_periodEdit->selectAll(); // the edit scrolls to show it
    return result;
}

void CWaveView::startRecording() {
    const std::array<int, 3> positions = sourcePositions();
    std::array<std::string, kWaveChannels> names;
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = m_sources[k]->currentText().toStdString();
    const std::optional<WaveCaptureJob> job = WaveCaptureJobOf(m_ChannelTable, names);
    // Without a channel whose code is not 0 the drive records nothing that could be fetched.
    const bool chosen = std::any_of(positions.begin(), positions.end(), [](int p) { return p > 0; });
    if (!chosen || !job || job->recordedChannels() == 0) {
        showBox(LoadLangString("IDS_WaveView_19"), "IDS_WaveView_20", this);
        return;
    }
    switch (CheckPeriod()) {
    case 1:
        showBox(LoadLangString("IDS_WaveView_21"), "IDS_WaveView_22", this);
        return;
    case 2:
        showBox(LoadLangString("IDS_WaveView_23"), "IDS_WaveView_24", this);
        return;
    default:
        break;
    }

    const WaveStartResult started = WriteWaveCaptureStart(m_sys, BuildWaveCaptureSetup(m_nPeriod, *job, g_WaveTrigger));
    if (started.step == WaveStartResult::SetupFailed) {
        showBox(FormatText(LoadLangString("IDS_WaveView_25"), static_cast<int>(started.error)), "IDS_WaveView_26", this);
        return;
    }
    if (started.step == WaveStartResult::StartFailed) {
        showBox(FormatText(LoadLangString("IDS_WaveView_27"), static_cast<int>(started.error)), "IDS_WaveView_28", this);
        return;
    }

    OnZoomOut();
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->OnCancel();
    if (IsToolPressed(wave::kCmdReadout))
        m_Plot->m_bShowReadout = 0;
    if (m_Plot->m_bCompare) {
        m_Plot->m_bCompare = 0;
        for (int k = CVirtualScope::kChannels; k < CVirtualScope::kChannels + kWaveChannels; ++k)
            m_Plot->Trace(k).ResetSamples();
    }
    EnableDisplayControls(false);
    enable(WaveSetupControls(), false);
    m_bHasData = 0;
    SetDlgItemText(wave::kCmdRun, LoadLangString("IDS_WaveView_29"));
    m_tCapture = std::time(nullptr);
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_WaveView_30")));
    m_Progress->setValue(0);
    m_Progress->show();

    // What the traces show when the fetch ends: these sources and period, on the drive's time
    // base even when a loaded file's replaced it on the page.
    m_Data.sourcePos = positions;
    m_Data.traceNames = TraceNamesOf(m_ChannelTable, positions);
    m_Data.period = static_cast<int>(m_nPeriod);
    m_dBaseUnit = m_driveBaseUnit;
    m_Data.sampleTime = m_Data.period * m_driveBaseUnit;
    m_frequency = m_driveFrequency;
    showUnitLabel();

    if (!m_capture) {
        m_captureEvents = std::make_unique<CaptureEvents>(*this);
        m_capture = std::make_unique<WaveCapture>(m_sys, *m_captureEvents);
    }
    m_capture->start(*job, [this] { serveCaptureEvents(); });
    m_captureState = WaveCaptureState::Running;
    setChecked(wave::kCmdRun, true);
    m_Plot->update();
}

void CWaveView::showIdleRecording() {
    m_Progress->hide();
    SetDlgItemText(wave::kCmdRun, LoadLangString("IDS_WaveView_18"));
    EnableAllControls(true);
    setChecked(wave::kCmdRun, false);
    if (IsToolPressed(wave::kCmdReadout))
        m_Plot->m_bShowReadout = 1;
}

void CWaveView::stopRecording() {
    // The page looks idle at once; the worker skips the blocks left, tells the drive and reports
    // its end, and until then the run button waits.
    m_capture->stop();
    m_captureState = WaveCaptureState::Stopping;
    showIdleRecording();
    EnableDlgItem(wave::kCmdRun, false);
}

void CWaveView::OnCaptureProgress(int blocks) {
    if (m_closed)
        return;
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_WaveView_84")));
    m_Progress->setValue(blocks);
}

void CWaveView::OnCaptureEnd(unsigned long code) {
    m_captureState = WaveCaptureState::Idle;
    if (m_closed)
        return;
    // After a failure the points fetched stay in the buffers but are not shown.
    if (code != 0) {
        ShowCaptureError(code);
    } else {
        ShowTraces();
        // The drive's parameters as they stand at this recording, which a save writes from now
        // on; until here a save writes the shown recording's.
        TakeRecordingParameters(m_sys, m_Data);
    }
    showIdleRecording();
    EnableDlgItem(wave::kCmdRun, true);
    m_Plot->update();
}

void CWaveView::ShowCaptureError(unsigned long code) {
    if (const auto keys = WaveCaptureErrorKeys(code))
        showBox(LoadLangString(keys->text), keys->caption, this);
}

void CWaveView::serveCaptureEvents() {
    // The worker may be waiting in a blocking send while the page waits for it.
    QCoreApplication::processEvents();
}

void CWaveView::endCaptureOnClose() {
    if (!m_capture)
        return;
    m_capture->stop();
    m_capture->wait([this] { serveCaptureEvents(); });
    m_captureState = WaveCaptureState::Idle;
}
