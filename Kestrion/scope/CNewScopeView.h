#pragma once

#include "CVScope.h"
#include "ScopeAcquisition.h"
#include "ScopeCatalogue.h"
#include "ScopeIntake.h"
#include "ScopePageLogic.h"
#include "WaveParams.h"
#include "platform/ui/Window.h"

#include <QWidget>
#include <array>
#include <bitset>
#include <initializer_list>
#include <memory>

class CSysParam;
class CNewScopeCursorDlg;
class CNewScopeParDlg;
class OBJSET;
class CTipComboBox;
class CColourPicker;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

// The form of the six-channel scope page: the plot above a row of control groups (layout and
// presets, six source slots, time axis, run buttons). It owns the page's settings and
// catalogues and runs the single shot through its engine; the workers reach it only by blocking
// messages.
class CNewScopeView : public platform::ui::Window<QWidget> {
public:
    static constexpr int kTemplateId = 178;
    static constexpr int kScrollBarId = 1179;
    static constexpr int kLayoutListId = 1184;
    static constexpr int kTimeDivListId = 1231;
    static constexpr int kBackColourId = 1234;
    static constexpr int kPeriodEditId = 1235;
    static constexpr int kTickLabelId = 1236;

    // The controls of one source slot.
    struct SlotIds {
        int box, colour, hide, autoScale, value, down, up, source, bits;
        const char* title;
        const char* bitsText;
    };
    static const std::array<SlotIds, 6>& Slots();

    explicit CNewScopeView(CSysParam& sys, QWidget* parent = nullptr);
    ~CNewScopeView() override;

    void OnInitialUpdate();
    // Reloads both catalogues and refills the six source lists in the language in force.
    void InitChannelControls();
    void LayoutControls();
    // Starts a single shot, or stops the one running.
    void OnSingleShot();
    // Starts the stream, or stops the one running; a stop writes the window to the stream folder.
    void OnContinuousSampling();
    // One frame of the stream: s held values per lost frame, then the frame's samples; a full
    // window goes to a file in the stream folder and the traces start again.
    void OnStreamFrame(int good, int lost);
    // Reads the stream folder from the settings file again, as after it was chosen anew.
    void ReloadStreamFolder();
    const std::string& StreamFolder() const { return m_strStreamFolder; }
    // Gives source slot 3, 4, 5 or 6 (as the form numbers them) the traced bits of the bit word it
    // shows, their names and colours in ascending bit order (left empty: the bit word's names and
    // the slot's colour). The DI or DO trace the slot feeds takes them at once when it holds
    // samples; the next capture takes them in any case.
    void SetSlotBitSelection(int slot, std::bitset<16> mask, std::vector<std::string> names = {},
                             std::vector<std::uint32_t> colors = {});
    // Presets 1181 (position), 1182 (speed) and 1183 (torque) for the layout chosen.
    void OnPreset(int preset);
    // The period edit keeps 1 .. 9999 when it loses the focus.
    void OnPeriodKillFocus();
    // Hides or shows the trace of source slot 0-5 by its hide button's text.
    void OnHideChannel(int slot);
    // The page's update rule for a toolbar command.
    bool IsCommandEnabled(int id) const;
    // Stops a running capture and waits for its worker; saves the settings. Run before the view
    // goes.
    void ClosePage();

    // File commands of the toolbar.
    void OnOpenWave();
    void OnExportWave();
    void OnCompareWave();
    void OnCancelCompare();
    void OnPreviousWaveFile();
    void OnNextWaveFile();
    // Shows a wave file's traces; false after the reader's message.
    bool ParseWaveFile(const std::string& path);
    // Overlays a wave file of the same configuration as grey compare traces.
    bool LoadCompareFile(const std::string& path);

    CVScope& Plot() { return *m_Plot; }

    // The page's tool dialogs: cursors (2003), wave parameters (2007), object-dictionary
    // channels (32868), stream folder (2040), trigger (1239) and the bit-trace buttons of slots
    // 3 to 6 (slot 2-5, 0-based).
    void OnCursorDialog();
    void OnWaveParameters();
    void OnObjectDialog();
    void OnStreamFolder();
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

private:
    class Events;
    void buildForm();
    void loadSettings();
    void saveSettings();
    void applyColours();
    void OnSingleShotDone();
    void OnBlockProgress(int blocks);
    void OnCaptureFailed();
    void OnCommand(int id);
    void setCaptureLock(bool locked);
    void setScrollRange();
    // The time-per-division list of the record shown, and its choice.
    void FillTimeDivCombo();
    void OnTimeDivChanged();
    // The value-per-division lists: the fixed 1-2-5 list, and the entry of a channel's range.
    void FillScaleCombos();
    // The slots the chosen layout uses, and a slot's controls by what its source feeds.
    void OnLayoutChanged();
    // The tick label and milliseconds per tick from the drive's sample rate, when online.
    void ShowSampleRate();
    // Zoom mode on or off; the scale controls and the scroll bar rest while it is on.
    void OnZoomIn();
    void OnZoomOut();
    void EnableChannelGroup(int slot, bool on);
    void SelectScaleEntry(int slot, int from);
    SlotShows slotShows() const;
    void serveEvents();
    CaptureSetup captureSetup() const;
    SlotShow slotShow(int slot) const;
    void startStream();
    void stopStream();
    bool saveStreamWindow();
    // Sets the hide buttons' texts by whether their traces are shown.
    void showHideTexts();
    void enableControls(const std::vector<int>& ids, bool on);
    std::vector<int> enabledOf(std::initializer_list<int> ids) const;
    void showPlainCaption();
    void setCaption(const std::string& text);
    void leaveZoom();
    void browseTo(const std::string& name, bool next);
    WaveDocument currentDocument() const;
    // The entry of slot's source list that shows the object of that name (exact name first),
    // -1 for none.
    int sourceEntry(int slot, const std::string& name) const;
    // Channel slot shows samples of its source: named, coloured, auto-scaled, its value list.
    void showChannel(int slot, const std::vector<double>& samples, int code);

    CSysParam& m_sys;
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
    std::vector<int> m_ScaleLockList;
    std::vector<int> m_StreamLockList;
    std::unique_ptr<StreamEngine> m_stream;
    std::unique_ptr<StreamIntake> m_intake;
    SlotShows m_streamSlots;
    unsigned m_streamPeriod = 1;
    bool m_streamTimeList = false; // the time list holds the stream's entries
    std::array<int, 6> m_channelSel{};
    int m_layoutItem = 0;
    // The layout kind stored by the last layout choice (the stored mode while the page opens); a
    // choice that differs from it clears the trigger words.
    int m_layoutKind = 0;
    ChannelCatalogue m_ChannelCatalogue;
    BitWordList m_BitWordList;
    BitSelection m_bitSelectionRead; // the bit selection file as this page read it
    std::unique_ptr<Events> m_events;
    std::unique_ptr<SingleShotEngine> m_singleShot;
    SlotShows m_captureSlots;
    int m_capturePoints = 0;
    // The source of each slot for the record shown (a capture's or a file's), empty for none.
    std::array<std::string, 6> m_recordSources{};
    // The record shown was read from a file, with these parameter rows.
    bool m_fileRecord = false;
    std::vector<WaveParamRow> m_fileRecordParams;
    int m_captureKind = 0;
    WaveParamLists m_waveParams;
    ConfigBlock m_wConfigBlock{};
    std::time_t m_tCapture = 0;
    std::string m_failureKey;
    unsigned long m_failureCode = 0;
    std::unique_ptr<CNewScopeCursorDlg> m_pCursorDlg;
    std::unique_ptr<CNewScopeParDlg> m_pParDlg;
    std::unique_ptr<OBJSET> m_pObjDlg;
    void refreshCursorDialog();
    void closeCaptureDialogs(bool objectDialog);
    void setToolChecked(int id, bool on);
};
