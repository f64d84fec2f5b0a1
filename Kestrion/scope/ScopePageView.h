#pragma once

#include "BitTraceChoice.h"
#include "CVScope.h"
#include "ScopeAcquisition.h"
#include "ScopeCatalogue.h"
#include "ScopeIntake.h"
#include "ScopePageLogic.h"
#include "ScopeSettings.h"
#include "SamplingProtocol.h"
#include "TriggerSetup.h"
#include "WaveParams.h"
#include "platform/ui/Window.h"

#include <QWidget>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <span>

class AcquisitionEvents;
class CSysParam;
class CNewScopeCursorDlg;
class CNewScopeParDlg;
class OBJSET;
class CTipComboBox;
class CColourPicker;
class QLineEdit;
class QProgressBar;
class QScrollBar;

// What tells the two scope pages apart: the form's template, its slots, its settings file, and
// the process-wide stores its bit and trigger choices live in.
struct ScopePageForm {
    int templateId;
    std::span<const ScopeSlotIds> slotIds;
    ScopeSettingsLayout settings;
    bool linearCatalogue; // the catalogue of a linear motor's drive when it reports one
    BitSelection* bitStore; // the stored bits of each bit word
    // The traces chosen for slots 3 onwards (index slot - 2).
    std::span<BitTraceSelection> traceChoices;
    // The trigger words the trigger dialog returned; the layout change clears them.
    std::span<std::uint16_t> triggerWords;
    // The language key of the page's title (its window and the Window list).
    const char* titleKey;
};

// A scope page: the plot above a row of group boxes (layout and presets, the source slots, time
// axis, settings and run). It keeps the page's settings, catalogues and traces, handles its
// channel controls, time base and scroll bar, its file commands and tool windows. The faces
// (six- and four-channel) add their acquisitions and their trigger dialog.
class ScopePageView : public platform::ui::Window<QWidget> {
public:
    using SlotIds = ScopeSlotIds;
    static constexpr int kScrollBarId = 1179;
    static constexpr int kLayoutListId = 1184;
    static constexpr int kTimeDivListId = 1231;
    static constexpr int kBackColourId = 1234;
    static constexpr int kPeriodEditId = 1235;
    static constexpr int kTickLabelId = 1236;

    ScopePageView(CSysParam& sys, const ScopePageForm& form, const std::function<CVScope*(QWidget*)>& makePlot,
              QWidget* parent);
    ~ScopePageView() override;

    const ScopePageForm& Form() const { return m_form; }
    int SlotCount() const { return static_cast<int>(m_form.slotIds.size()); }
    // The page's title in the language in force: the wave file it shows, else its own.
    std::string FrameTitle() const;

    void OnInitialUpdate();
    // Reloads both catalogues and refills the source lists in the language in force.
    void InitChannelControls();
    void LayoutControls();
    // Single shot and stream of the page (the run buttons).
    virtual void OnSingleShot() {}
    virtual void OnContinuousSampling() {}
    const std::string& StreamFolder() const { return m_strStreamFolder; }
    // Gives source slot 3 onwards (as the form numbers them) the traced bits of the bit word it
    // shows, their names and colours in ascending bit order (left empty: the bit word's names and
    // the slot's colour). The DI or DO trace the slot feeds takes them at once when it holds
    // samples; the next capture takes them in any case.
    void SetSlotBitSelection(int slot, std::bitset<16> mask, std::vector<std::string> names = {},
                             std::vector<std::uint32_t> colors = {});
    // Presets 1181 (position), 1182 (speed) and 1183 (torque) for the layout chosen.
    void OnPreset(int preset);
    // The period edit keeps 1 .. 9999 when it loses the focus.
    void OnPeriodKillFocus();
    // Hides or shows the trace of source slot 0.. by its hide button's text.
    void OnHideChannel(int slot);
    // Auto scale, and the range one tenth of its span up or down, of source slot 0..
    void OnAutoScale(int slot);
    void OnRangeUp(int slot);
    void OnRangeDown(int slot);
    // The time-per-division box: the whole record, or the nearest whole samples of the entry.
    void OnTimeDivChanged();
    // A scroll bar action (QAbstractSlider::SliderAction) moves the time window as the page's
    // steps say: a tenth of the window a line, half a window a page.
    void OnScrollAction(int action);
    // The page's update rule for a toolbar command.
    bool IsCommandEnabled(int id) const;
    // The toolbar's enables and checks by those rules, now (the frame also runs it on a timer).
    void UpdateCommandState();
    // Stops what runs and saves the settings. Run before the view goes.
    void ClosePage();
    // Ends a running stream or single shot of this page as its stop buttons end it: the stop is
    // written and a stream's window saved. Nothing when none runs.
    void EndCapture();
    // The toolbar's and the form's commands.
    void OnCommand(int id);

    // File commands of the toolbar.
    void OnOpenWave();
    void OnExportWave();
    void OnCompareWave();
    void OnCancelCompare();
    void OnPreviousWaveFile();
    void OnNextWaveFile();
    // Shows a wave file's traces; false after one box (the reader's reason, or that the file has
    // nothing to show), with nothing of the page changed.
    bool ParseWaveFile(const std::string& path);
    // Overlays a wave file of the same configuration as grey compare traces.
    bool LoadCompareFile(const std::string& path);

    CVScope& Plot() { return *m_Plot; }

    // The page's tool dialogs: cursors (2003), wave parameters (2007), object-dictionary
    // channels (32868), stream folder (2040), trigger (1239) and the bit-trace buttons of slots
    // 3 onwards (slot 2.., 0-based).
    void OnCursorDialog();
    void OnWaveParameters();
    void OnObjectDialog();
    virtual void OnStreamFolder() = 0;
    void OnTriggerSettings();
    void OnBitTraceButton(int slot);
    CNewScopeCursorDlg* CursorDialog() const { return m_pCursorDlg.get(); }
    CNewScopeParDlg* ParDialog() const { return m_pParDlg.get(); }
    OBJSET* ObjectDialog() const { return m_pObjDlg.get(); }
    std::string m_strStreamFolder;
    WaveBrowseList m_Browse;
    int m_bWaveShown = 0;
    double m_dTickMs = 0.125;
    std::array<std::uint32_t, 6> m_crChannel{};
    std::uint32_t m_crBackground = 0;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

    // Whether this page's stream runs (the toolbar rules read it).
    virtual bool streamRunning() const = 0;
    // Whether this page's single shot runs, and its stop as the page's button stops it.
    virtual bool singleShotRunning() const { return false; }
    virtual void stopSingleShot() {}
    // The language key of the single-shot button while a single shot runs.
    virtual const char* singleShotStopKey() const = 0;
    // Ends a running acquisition before the settings are saved, and what is left after.
    virtual void stopAcquisition() {}
    virtual void afterClose() {}
    // The sink the page's acquisition workers report to: each event reaches the page's thread
    // by a blocking send, so the worker goes on only after the page handled it.
    AcquisitionEvents& pageEvents();
    // Serves the events a worker may be blocked on while the page waits for it.
    void serveEvents();
    // The workers' events on the page's thread.
    void OnBlockProgress(int blocks);
    virtual void OnSingleShotDone() {}
    // One frame of the stream: s held values per lost frame, then the frame's samples; a full
    // window goes to a file in the stream folder and the traces start again.
    virtual void OnStreamFrame(int good, int lost);
    // A worker ended on an error: m_failureKey and m_failureCode say which. The worker still
    // waits in this event; a face that ends its capture here calls postCaptureEnded.
    virtual void OnCaptureFailed() {}
    // Queues the join of the single-shot worker for after the event it waits in.
    void postCaptureEnded();
    // Joins the single-shot worker once its last event returned.
    virtual void captureEnded() {}
    // The failure's message, formatted with its code.
    void showCaptureFailure();
    // Shows a decoded single shot of `points` points: zoom off, the traces filled from the sample
    // set as the slots say, the time list of the record and each slot's value entry.
    void showCapture(const SampleSet& samples, const SlotShows& shows, int points, int layoutKind);
    // Writes the record shown into the automatic file and adds it to the browse list.
    void autoSaveCapture();
    void setToolChecked(int id, bool on);
    // Runs the trigger dialog on the candidates with the depth and reset flag.
    virtual void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) = 0;
    virtual std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() = 0;
    // The point count of a single shot in the layout chosen.
    virtual int singleShotPoints() const;
    // After a layout choice took effect (m_layoutItem, m_layoutKind set).
    virtual void layoutApplied() {}
    // After the settings were read, and before they are written.
    virtual void settingsLoaded(const ScopeSettings&) {}
    virtual void storeSelections(ScopeSettings&) {}

    void setCaptureLock(bool locked);
    void enableControls(const std::vector<int>& ids, bool on);
    std::vector<int> enabledOf(const std::vector<int>& ids) const;
    SlotShow slotShow(int slot) const;
    SlotShows slotShows() const;
    void ShowSampleRate();
    void FillTimeDivCombo();
    // The scroll bar over the record, its page ten divisions of samplesPerDiv.
    void setScrollRange(int samplesPerDiv);
    void SelectScaleEntry(int slot, int from);
    void OnZoomIn();
    void OnZoomOut();
    void showPlainCaption();
    void closeCaptureDialogs(bool objectDialog);
    void refreshCursorDialog();
    WaveDocument currentDocument() const;
    void OnLayoutChanged();
    void EnableChannelGroup(int slot, bool on);

    // The page's stream, for both faces: toggleStream starts it or stops the one running, decided
    // by whether this page streams (the button's caption only shows it); OnStreamFrame adds a
    // frame to the traces and writes a full window to the stream folder; streamWorkerEnded stops
    // after the worker ended on an error, then tells it. The face creates m_stream over its own
    // sample set, decoder state and run flag, and may change the start checks.
    bool streaming() const;
    void toggleStream();
    void startStream();
    void stopStream();
    bool saveStreamWindow();
    void streamWorkerEnded(const std::string& textKey, unsigned long code);
    std::vector<int> streamLockIds() const;
    virtual PreparedCapture prepareStream(const CaptureSetup& setup);
    // What the controls hold for a start: the period as typed, the layout and each slot's object.
    CaptureSetup controlSetup() const;
    virtual const SampleSet& streamSamples() const = 0;
    // Once the stream runs and the zoom was left, before the controls are locked.
    virtual void streamStarted() {}
    std::unique_ptr<StreamEngine> m_stream;
    std::unique_ptr<StreamIntake> m_intake;
    std::vector<int> m_StreamLockList;
    SlotShows m_streamSlots;
    unsigned m_streamPeriod = 1;

    CSysParam& m_sys;
    ScopePageForm m_form;
    CVScope* m_Plot = nullptr;
    QScrollBar* m_scroll = nullptr;
    QProgressBar* m_Progress = nullptr;
    std::array<CTipComboBox*, 6> m_sources{};
    std::array<CColourPicker*, 6> m_colours{};
    CColourPicker* m_backColour = nullptr;
    CTipComboBox* m_layoutList = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    CTipComboBox* m_timeDiv = nullptr;
    int m_nSamplesPerDiv = 100;
    bool m_streamTimeList = false; // the time list holds the stream's entries
    std::array<int, 6> m_channelSel{};
    // The object of each entry of a slot's source list, in list order: its code and whether it
    // is a bit word (bit words and the catalogue share the small codes).
    struct SourceEntry {
        int code = 0;
        bool bitWord = false;
        bool operator==(const SourceEntry&) const = default;
    };
    std::array<std::vector<SourceEntry>, 6> m_sourceEntries;
    int m_layoutItem = 0;
    // The layout kind stored by the last layout choice (the stored mode while the page opens); a
    // choice that differs from it clears the trigger words.
    int m_layoutKind = 0;
    ChannelCatalogue m_ChannelCatalogue;
    BitWordList m_BitWordList;
    // The names bits could carry when the lists were last filled, for renaming them at a switch.
    BitNameBook m_bitNameBook;
    // The source of each slot for the record shown (a capture's or a file's), empty for none.
    std::array<std::string, 6> m_recordSources{};
    // The record shown was read from a file, with these parameter rows.
    bool m_fileRecord = false;
    std::vector<WaveParamRow> m_fileRecordParams;
    WaveParamLists m_waveParams;
    ConfigBlock m_wConfigBlock{};
    std::time_t m_tCapture = 0;
    std::unique_ptr<CNewScopeCursorDlg> m_pCursorDlg;
    std::unique_ptr<CNewScopeParDlg> m_pParDlg;
    std::unique_ptr<OBJSET> m_pObjDlg;
    std::string m_failureKey;
    std::string m_captionFile; // the wave file the page shows and is titled by, empty for none
    unsigned long m_failureCode = 0;

private:
    class Events;
    void buildForm(const std::function<CVScope*(QWidget*)>& makePlot);
    void loadSettings();
    void saveSettings();
    void applyColours();
    void FillScaleCombos();
    // Sets the hide buttons' texts by whether their traces are shown.
    void showHideTexts();
    // Sets the run buttons' texts by whether their stream and single shot run.
    void showRunTexts();
    // The page shows the wave file at path, and is titled by it.
    void showFileCaption(const std::string& path);
    void browseTo(const std::string& name, bool next);
    // The entry of slot's source list that shows the object of that name (exact name first),
    // -1 for none.
    int sourceEntry(int slot, const std::string& name) const;
    // Channel slot shows samples of its source: named, coloured, auto-scaled, its value list.
    void showChannel(int slot, const std::vector<double>& samples, int code);
    // After the catalogues were loaded again (a language switch): the traces, the record's
    // sources and the bits chosen to trace take their names in the language now loaded.
    void renameShownObjects(const ChannelCatalogue& before, const BitWordList& beforeWords,
                            const BitNameBook& beforeBits);

    // Turns the enabled scale controls off until OnZoomOut (m_ScaleLockList: the ones it lets go).
    void lockScaleControls();
    // Widens the layout box and the slot boxes so that every entry of their lists shows whole,
    // and makes the page's least size hold them.
    void fitBoxes();
    int m_layoutBoxWidth = 0;
    int m_slotBoxWidth = 0;
    bool m_sideColumn = false; // the time axis and run boxes stand beside the plot

    std::vector<int> m_ScaleLockList;
    bool m_scaleLocked = false;
    BitSelection m_bitSelectionRead; // the bit selection file as this page read it
    std::unique_ptr<Events> m_events;
    bool m_closed = false;
};
