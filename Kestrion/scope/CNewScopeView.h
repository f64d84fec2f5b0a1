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
    void OnStreamFrame(int good, int lost) override;
    // Reads the stream folder from the settings file again, as after it was chosen anew.
    void ReloadStreamFolder();
    void OnStreamFolder() override;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    bool streamRunning() const override;
    void stopAcquisition() override;
    void afterClose() override;
    void runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) override;
    std::unique_ptr<CNewScopeCursorDlg> makeCursorDialog() override;

    void OnSingleShotDone() override;
    void OnCaptureFailed() override;
    void captureEnded() override;

private:
    CaptureSetup captureSetup() const;
    void startStream();
    void stopStream();
    bool saveStreamWindow();

    std::unique_ptr<SingleShotEngine> m_singleShot;
    std::unique_ptr<StreamEngine> m_stream;
    std::unique_ptr<StreamIntake> m_intake;
    std::vector<int> m_StreamLockList;
    SlotShows m_streamSlots;
    unsigned m_streamPeriod = 1;
    SlotShows m_captureSlots;
    int m_capturePoints = 0;
    int m_captureKind = 0;
};
