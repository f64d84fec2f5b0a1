#pragma once

#include "CVScope4.h"
#include "ScopeAcquisition.h"
#include "ScopeIntake.h"
#include "ScopePageView.h"

#include <memory>
#include <span>
#include <vector>

// The four-channel scope page: the scope page with four source slots on form 328 and
// config/scope4.ini. Channel 3 feeds the DI trace, channel 4 the DO trace. Button 1240 runs the
// single shot through the shared engine with the four-channel face; its worker reaches the page
// only by blocking messages.
class CNewScopeView4 : public ScopePageView {
public:
    static constexpr int kTemplateId = 328;
    // The page's own title, apart from the six-channel page's.
    static constexpr const char* kTitleKey = "IDS_MainFrm_19";
    // The controls a single shot may lock: those of this range that are enabled at its start.
    static constexpr int kFirstLockId = 1180;
    static constexpr int kLastLockId = 1239;

    static std::span<const SlotIds, 4> Slots() { return std::span<const SlotIds, 4>(ScopeSlotTable().data(), 4); }
    static ScopePageForm Form();

    explicit CNewScopeView4(CSysParam& sys, QWidget* parent = nullptr);
    ~CNewScopeView4() override;

    CVScope4& Plot4() { return static_cast<CVScope4&>(Plot()); }

    // The channel 3 / channel 4 rule again: the DI, DO or bit button, or the analogue controls.
    void OnObjectChanged3() { EnableChannelGroup(2, SlotInLayout(m_layoutItem, 2)); }
    void OnObjectChanged4() { EnableChannelGroup(3, SlotInLayout(m_layoutItem, 3)); }
    // Leaves zoom mode.
    void OnZoomOff() { OnZoomOut(); }
    // The layout, period and object choices into the process-wide state.
    void StoreSelections();
    // The stream folder dialog; the page keeps the folder set there for its life.
    void OnStreamFolder() override;

    // 1240: starts a single shot when none runs, else stops it. The page's state decides, not
    // the button's caption.
    void OnSingleSampling();
    void OnSingleShot() override { OnSingleSampling(); }
    // Reads the drive's sample rate and shows its tick in 1236 (nothing changes when it cannot
    // be read; a rate of 0 shows "Unknow" and keeps the tick).
    void ReadSampleRate() { ShowSampleRate(); }
    // Empties the four analogue and two digital traces and their reference copies.
    void ClearTraces();
    // The time-base list of the record shown: the whole record first, then 99 or 100 tenths.
    void FillTimeBaseCombo() { FillTimeDivCombo(); }
    bool Capturing() const { return m_bCapturing; }
    // The controls the running single shot locked.
    const std::vector<int>& SingleShotLockIds() const { return m_SingleShotLockIds; }
    unsigned m_nCycleCount = 0;
    // The stream (command 1241): starts it, or stops the one this page runs.
    void OnContinuousSampling() override;

protected:
    // The stream's start checks in this page's order, its samples, its channel rules.
    PreparedCapture prepareStream(const CaptureSetup& setup) override;
    const SampleSet& streamSamples() const override;
    void streamStarted() override;
    bool streamRunning() const override;
    bool singleShotRunning() const override { return m_bCapturing; }
    void stopSingleShot() override;
    const char* singleShotStopKey() const override { return "IDS_NewScopeView_50"; }
    void stopAcquisition() override;
    void afterClose() override;
    // The four-channel trigger dialog; OK gives g_TriggerWords4 its words.
    void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) override;
    std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() override;
    int singleShotPoints() const override;
    void layoutApplied() override;
    void settingsLoaded(const ScopeSettings& settings) override;
    void storeSelections(ScopeSettings& settings) override;
    // The capture is in: shown, the page idle, the automatic file written.
    void OnSingleShotDone() override;
    // The worker ended on an error: its message, then the page idle.
    void OnCaptureFailed() override;
    void captureEnded() override;

private:
    CaptureSetup captureSetup() const;
    void startSingleShot();
    // The page after a single shot, whichever way it ended: caption, locked controls, 1241,
    // progress bar and toolbar button as before the start.
    void showIdle();

    std::unique_ptr<SingleShotEngine> m_singleShot;
    bool m_bCapturing = false;
    std::vector<int> m_SingleShotLockIds;
    SlotShows m_captureSlots;
    int m_capturePoints = 0;
    int m_captureKind = 0;
};
