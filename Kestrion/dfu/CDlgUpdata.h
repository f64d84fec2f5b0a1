#pragma once

#include "DfuUpgradeLogic.h"
#include "platform/ui/Window.h"

#include <QDialog>

class CTextProgressCtrl;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The firmware upgrade window "固件升级": a thin face over DfuUpgradeLogic. Created once by the
// main frame, modeless; closing only hides it, and every command shows it and runs
// OnInitDialog again.
class CDlgUpdata : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 422;
    static constexpr int IDC_DEVICES = 1992;
    static constexpr int IDC_FILE_NAME = 1993;
    static constexpr int IDC_SELECT_FILE = 1994;
    static constexpr int IDC_UPGRADE = 1995;
    static constexpr int IDC_DEVICE_PATHS = 1996;
    static constexpr int IDC_PROGRESS = 1997;
    static constexpr int kTimerPoll = 1;
    static constexpr int kPollMs = 300;

    CDlgUpdata();
    ~CDlgUpdata() override;

    // Makes the window modeless, owned by owner when one is given, and runs OnInitDialog.
    void Create(QWidget* owner);
    // Device notifications (once), the 300 ms timer 1 and a fresh device list.
    void OnInitDialog();
    // Title, labels and buttons in the active language.
    void Retranslate();

    void OnSelectFile();
    void OnUpgrade();
    void OnDeviceChange(bool arrived, const std::string& path);
    void OnSelChangeDevice(int index);
    // Cancel or the close box: asks while an operation runs; closes (hides) unless refused.
    void OnCancel();
    // Timer 1 follows the running operation.
    void OnTimer(int id) override;

    DfuUpgradeLogic& Logic() { return m_logic; }
    CTextProgressCtrl* Progress() const { return m_progress; }

protected:
    void reject() override;

private:
    // Shows the logic's state.
    void updateControls();

    DfuUpgradeLogic m_logic;
    QComboBox* m_devices = nullptr;
    QLabel* m_devicesLabel = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_fileName = nullptr;
    QPushButton* m_selectFile = nullptr;
    QPushButton* m_upgrade = nullptr;
    QListWidget* m_paths = nullptr;
    CTextProgressCtrl* m_progress = nullptr;
    int m_hotplugId = 0; // 0 until subscribed
};
