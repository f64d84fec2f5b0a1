#pragma once

#include "CDBPARAMETER.h"
#include "RegisterAccess.h"
#include "ToolWindow.h"
#include "TuningSettings.h"

#include <string>
#include <vector>

class CMyListCtrl;
class CMyProgressCtrl;
class CStateButton;
class CSysParam;
class QComboBox;
class QSlider;

// The adaptive gain tuning step of both commissioning wizards: seven gain-related parameters, the
// tuning priority, a back-and-forth motion and the drive's adaptive tuning, whose progress,
// settling time and live values timer 1 shows. At the end the tuned values are kept as
// parameters or the values from before the tuning are put back. A second start runs the motion
// alone, and two buttons raise or lower the three loop gains by 10 %.
//
// The wizards hide the page without stopping its timer.
class CAjustFourth : public ToolPage {
public:
    static constexpr int IDD = 350;
    enum : int {
        IDC_LIST = 1716,
        IDC_PROGRESS = 1855,
        IDC_SETTLING = 1878,
        IDC_TUNE = 1728,
        IDC_MOTION = 1729,
        IDC_PRIORITY = 1757,
        IDC_GAIN_UP = 1967,
        IDC_GAIN_DOWN = 1968,
        IDC_SLIDER = 1889,
        IDC_SLIDER_TEXT = 1969,
        IDC_READ = 1712,
        IDC_WRITE = 1713,
    };
    static constexpr int kTuningTimer = 1;
    static constexpr int kTuningMs = 500;
    static constexpr int kProgressDone = 10;
    static constexpr int kSliderMin = 1;
    static constexpr int kSliderMax = 20;
    static constexpr int kSliderStart = 10;
    static constexpr unsigned kRegPrepare = 0x0C0F;
    static constexpr unsigned kRegPositionMode = 0x0C14;
    static constexpr unsigned kRegPriority = 0x1407;
    static constexpr unsigned kRegTuning = 0x1400;
    static constexpr unsigned kRegProgress = 0x1408;
    static constexpr unsigned kRegSettling = 0x1409;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned long kRunStart = 0x1205;
    static constexpr unsigned long kRunStop = 0x1206;
    static constexpr unsigned kRegGainMode = 0x0102;
    static constexpr unsigned kRegGainModeWrite = 0xE102;
    static constexpr unsigned kRegRigidity = 0x0103;
    static constexpr unsigned kRegRigidityWrite = 0xE103;
    static constexpr unsigned kRegGains[3] = {0x0200, 0x0201, 0x0202};
    static constexpr int kSettleMs = 50;

    CAjustFourth(CSysParam& sys, QWidget* host);
    // The list's headings and the tuning modes named again.
    void Retranslate() override;
    // The list shows the records of the database in use; filled anew (without ticks and kept
    // values) when another database was loaded.
    void SyncRecords() override;

    // Resets the fine-tuning slider, reads the settings and the priority and shows them; the
    // wizards call it on every show and after a reconnection.
    void RefreshUnits();
    void OnPriorityChange(int index);
    // The start buttons were clicked: their check state already toggled.
    void OnStartTuning();
    void OnStartMotion();
    void OnGainUp() { gainStep(true); }
    void OnGainDown() { gainStep(false); }
    void OnReadList();
    void OnWriteList();
    void OnTimer(int id) override;

    const std::vector<CDBPARAMETER>& Params() const { return m_Params; }
    CMyListCtrl* List() const { return m_list; }
    CMyProgressCtrl* Progress() const { return m_progress; }
    CStateButton* TuneButton() const { return m_tune; }
    CStateButton* MotionButton() const { return m_motion; }
    QSlider* Slider() const { return m_slider; }

    std::vector<CDBPARAMETER> m_Params;
    // The list's value texts kept at the last start of a tuning, put back when its result is
    // declined.
    std::vector<std::string> m_SavedValues;
    int m_bQuiet = 0; // while set, list reads and writes show no success message
    TuningSettings m_settings;

private:
    void fillList();
    void tick();
    void complete();
    void gainStep(bool up);
    // The start buttons' texts and checks; a running one disables the other and the gain buttons.
    void showTuning(bool running);
    void showMotion(bool running);
    // A start button's press while the drive is not running: the message (for a start) and the
    // button idle again; false then.
    bool driveRunsFor(CStateButton* button, void (CAjustFourth::*show)(bool));
    void keepValues();
    void checkAllRows();
    // Starts the motion after the settings got through; false leaves everything idle.
    bool startRun();
    // The stop of a run, always sent; false when it failed.
    bool stopRun();

    CSysParam& m_sys;
    RegisterAccess m_access;
    CMyListCtrl* m_list = nullptr;
    CMyProgressCtrl* m_progress = nullptr;
    CStateButton* m_tune = nullptr;
    CStateButton* m_motion = nullptr;
    QComboBox* m_priority = nullptr;
    QSlider* m_slider = nullptr;
};
