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
    // The page's title (its window, the Window list, a start refused while it samples).
    static constexpr const char* kTitleKey = "IDS_MainFrm_10";

    static const std::array<SlotIds, 6>& Slots() { return ScopeSlotTable(); }
    static ScopePageForm Form();

    explicit CNewScopeView(CSysParam& sys, QWidget* parent = nullptr);
    ~CNewScopeView() override;

    // Starts a single shot, or stops the one running.
    void OnSingleShot() override;
    // Starts the stream, or stops the one running; a stop writes the window to the stream folder.
    void OnContinuousSampling() override;
    // Reads the stream folder from the settings file again, as after it was chosen anew.
    void ReloadStreamFolder();
    void OnStreamFolder() override;

protected:
    bool streamRunning() const override;
    bool singleShotRunning() const override;
    void stopSingleShot() override;
    const char* singleShotStopKey() const override { return "IDS_NewScopeView_44"; }
    void stopAcquisition() override;
    const SampleSet& streamSamples() const override;
    void afterClose() override;
    void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) override;
    std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() override;

    void OnSingleShotDone() override;
    void OnCaptureFailed() override;
    void captureEnded() override;

private:
    CaptureSetup captureSetup() const;

    std::unique_ptr<SingleShotEngine> m_singleShot;
    SlotShows m_captureSlots;
    int m_capturePoints = 0;
    int m_captureKind = 0;
};
