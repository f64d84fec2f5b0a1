#pragma once

#include "ScopeAcquisition.h"
#include "ScopeIntake.h"
#include "ScopePageView.h"

#include <array>
#include <memory>

// The six-channel scope page: the scope page with six source slots on form 178 and
// config/scope.ini, which runs the single shot and the stream through its engines; the workers
// reach it only by blocking messages.
class CNewScopeView : public ScopePageView {
public:
    static constexpr int kTemplateId = 178;

    static const std::array<SlotIds, 6>& Slots() { return ScopeSlotTable(); }
    static ScopePageForm Form();

    explicit CNewScopeView(CSysParam& sys, QWidget* parent = nullptr);
    ~CNewScopeView() override;

    // Starts a single shot, or stops the one running.
    void OnSingleShot() override;
    // Starts the stream, or stops the one running; a stop writes the window to the stream folder.
    void OnContinuousSampling() override;
    // One frame of the stream: s held values per lost frame, then the frame's samples; a full
    // window goes to a file in the stream folder and the traces start again.
    void OnStreamFrame(int good, int lost);
    // Reads the stream folder from the settings file again, as after it was chosen anew.
    void ReloadStreamFolder();
    void OnStreamFolder() override;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    bool streamRunning() const override;
    void stopAcquisition() override;
    const SampleSet& streamSamples() const override;
    void afterClose() override;
    void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) override;
    std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() override;

private:
    class Events;
    void OnSingleShotDone();
    void OnBlockProgress(int blocks);
    void OnCaptureFailed();
    CaptureSetup captureSetup() const;

    std::unique_ptr<Events> m_events;
    std::unique_ptr<SingleShotEngine> m_singleShot;
    SlotShows m_captureSlots;
    int m_capturePoints = 0;
    int m_captureKind = 0;
    std::string m_failureKey;
    unsigned long m_failureCode = 0;
};
