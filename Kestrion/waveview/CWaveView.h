#pragma once

#include "CVirtualScope.h"
#include "ScopeCatalogue.h"
#include "WaveCapture.h"
#include "WavePageLogic.h"
#include "WaveViewData.h"
#include "platform/ui/Window.h"

#include <QWidget>
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

class CSysParam;
class CScopeCursorDlg;
class CScopeParDlg;
class CColourPicker;
class CTipComboBox;
class QAction;
class QLineEdit;
class QProgressBar;
class QScrollBar;

// The form of the wave viewer page (template 102): the plot above a row of group boxes
// (presets, three channels, time axis, set-up and run). The rules it follows live in
// WavePageLogic; the view wires the controls to them and to the plot.
class CWaveView : public platform::ui::Window<QWidget> {
public:
    explicit CWaveView(CSysParam& sys, QWidget* parent = nullptr);
    ~CWaveView() override;

    void OnInitialUpdate();
    // The channel table of the language in force, into the three source lists, each at the
    // position the last closed page left (the first row past the table's end).
    void FillChannelCombos();
    void LayoutControls();
    // Stores the sources, the period and the colours for the next page; closes the cursor dialog.
    void ClosePage();

    // The enabling steps of the form.
    void EnableDisplayControls(bool on);
    void EnableAllControls(bool on);
    void EnableScaleControls(bool on);

    void OnCommand(int id);
    // The file commands: open a .csv or .txt recording, save as .csv or .bmp, compare with a
    // saved recording.
    void OnOpenWave();
    void OnSaveWave();
    void OnCompareWave();
    // The recording in the buffers on plot channels 1-3, with their lists, period and scroll bar.
    void ShowTraces();
    void OnZoomIn();
    void OnZoomOut();
    void OnCursor();
    void OnReadout();
    void OnCancelCompare();
    void OnPreset(int button);
    void OnSourceChanged(int channel);
    void OnAutoScale(int channel);
    void OnHide(int channel);
    void OnTraceUp(int channel);
    void OnTraceDown(int channel);
    void OnTimePerDiv();
    // The trigger dialog over the rows of the channels chosen; OK sets g_WaveTrigger.
    void OnTrigger();
    // Opens the parameter dialog over the page's records; nothing while it is open.
    void OnParameters();
    CScopeParDlg* ParDialog() const { return m_pParDlg.get(); }
    void OnHScroll(WaveScrollCode code, int thumb = 0);
    // The scroll bar for the window's samples per division: range 0 .. M - 1, page 10 n.
    void UpdateScrollPage(int samplesPerDiv);
    // The toolbar's update rule.
    bool IsCommandEnabled(int id) const {
        return WaveCommandEnabled(id, m_bHasData != 0, m_bCursorAllowed != 0, m_captureState);
    }
    // The pressed state of the toolbar's check buttons (2003, 2004, 2005), which the page sets;
    // setToolChecked shows it on the frame's toolbar.
    bool IsToolPressed(int id) const;
    std::function<void(int, bool)> setToolChecked;

    // The drive's recording (CWaveViewCapture.cpp): the run command starts one or stops the
    // running one; the fetch reports its progress and its end to the page's thread.
    void OnRun();
    // The period edit: 0 valid, 1 not a number, 2 outside 1-255; on 1 or 2 the edit gets the
    // focus with its whole text selected.
    int CheckPeriod();
    void OnCaptureProgress(int blocks);
    void OnCaptureEnd(unsigned long code);
    void ShowCaptureError(unsigned long code);
    WaveCaptureState CaptureState() const { return m_captureState; }

    CVirtualScope& Plot() { return *m_Plot; }
    CScopeCursorDlg* CursorDialog() const { return m_pCursorDlg.get(); }
    QScrollBar* ScrollBar() const { return m_ScrollBar; }
    QProgressBar* Progress() const { return m_Progress; }
    CTipComboBox* SourceCombo(int channel) const { return m_sources[static_cast<std::size_t>(channel)]; }
    CTipComboBox* PerDivCombo(int channel) const { return m_perDiv[static_cast<std::size_t>(channel)]; }
    CTipComboBox* TimeDivCombo() const { return m_TimeDivCombo; }
    // The page's title in the language in force: the wave file it shows, else its own.
    std::string FrameTitle() const;

    unsigned m_nPeriod = 1;
    std::uint32_t m_crCh1 = 0, m_crCh2 = 0, m_crCh3 = 0, m_crBack = 0;
    int m_bHasData = 0;
    int m_bCursorAllowed = 1;
    // The page's data for the trace and file routines, and its parts under the page's names.
    WaveViewData m_Data;
    ChannelCatalogue& m_ChannelTable = m_Data.table;
    std::time_t& m_tCapture = m_Data.captureTime;
    double& m_dBaseUnit = m_Data.baseUnit;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void readSampleFrequency();
    void showUnitLabel();
    void selectSources();
    // The page shows the wave file at path, and is titled by it.
    void setFrameTitle(const std::string& path);
    void applyColours();
    void enable(const std::vector<int>& ids, bool on);
    void refreshCursorDialog();
    void setChecked(int id, bool on);
    std::array<int, 3> sourcePositions() const;

    CSysParam& m_sys;
    CVirtualScope* m_Plot = nullptr;
    QScrollBar* m_ScrollBar = nullptr;
    QProgressBar* m_Progress = nullptr;
    std::array<CTipComboBox*, 3> m_sources{};
    std::array<CTipComboBox*, 3> m_perDiv{};
    std::array<CColourPicker*, 3> m_chPickers{};
    CColourPicker* m_BackPicker = nullptr;
    CTipComboBox* m_TimeDivCombo = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    std::unique_ptr<CScopeCursorDlg> m_pCursorDlg;
    std::unique_ptr<CScopeParDlg> m_pParDlg;
    std::map<int, bool> m_pressed;
    long m_frequency = -1; // the drive's sampling frequency as read at the start, -1 offline
    bool m_closed = false;
    std::string m_captionFile; // the wave file the page shows and is titled by, empty for none

    // The recording.
    class CaptureEvents;
    void startRecording();
    void stopRecording();
    void showIdleRecording();
    void serveCaptureEvents();
    void endCaptureOnClose();
    std::unique_ptr<CaptureEvents> m_captureEvents;
    std::unique_ptr<WaveCapture> m_capture;
    WaveCaptureState m_captureState = WaveCaptureState::Idle;
    // The drive's frequency and base unit as read at the start: a loaded file's replace them
    // on the page, a recording takes them back.
    long m_driveFrequency = -1;
    double m_driveBaseUnit = kWaveDefaultBaseUnit;
};

// Hands the fetch's events to the page with a blocking send: the worker waits until the page
// has handled them, so the buffers are read only while it waits.
class CWaveView::CaptureEvents : public WaveCaptureEvents {
public:
    explicit CaptureEvents(CWaveView& view) : m_view(view) {}
    void onCaptureProgress(int blocks) override;
    void onCaptureEnd(unsigned long code) override;

private:
    CWaveView& m_view;
};
