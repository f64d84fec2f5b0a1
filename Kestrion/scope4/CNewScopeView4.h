#pragma once

#include "CVScope4.h"
#include "ScopePageView.h"

#include <span>

// The four-channel scope page: the scope page with four source slots on form 328 and
// config/scope4.ini. Channel 3 feeds the DI trace, channel 4 the DO trace; the run buttons
// start nothing yet.
class CNewScopeView4 : public ScopePageView {
public:
    static constexpr int kTemplateId = 328;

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

    // The stream (command 1241): starts it, or stops the one this page runs.
    void OnContinuousSampling() override;

protected:
    // The stream's start checks in this page's order, its samples, its channel rules.
    PreparedCapture prepareStream(const CaptureSetup& setup) override;
    const SampleSet& streamSamples() const override;
    void streamStarted() override;
    bool streamRunning() const override;
    void afterClose() override;
    // The four-channel trigger dialog; OK gives g_TriggerWords4 its words.
    void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) override;
    std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() override;
    int singleShotPoints() const override;
    void layoutApplied() override;
    void settingsLoaded(const ScopeSettings& settings) override;
    void storeSelections(ScopeSettings& settings) override;
};
