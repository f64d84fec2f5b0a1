#pragma once

// The firmware upgrade window's logic, without widgets: the DFU device list and the check of the
// chosen device, the .dfu file, the two-stage run (erase, then download) polled by the window's
// timer, device changes and cancel. The window shows what Screen() holds after every call.

#include "DfuOperations.h"
#include "DfuRequests.h"

#include <string>
#include <vector>

class CImage;

// The four looks of the progress bar.
enum class UpgradeBarLook { Message, Ready, FileLoaded, Running };

struct UpgradeScreen {
    std::vector<std::string> descriptions; // the device combo box
    std::vector<std::string> paths;        // its hidden twin: entry i belongs to entry i
    int selection = -1;
    bool comboEnabled = true;
    bool selectFileEnabled = true;
    bool startEnabled = false;
    std::string fileName; // without its folder
    UpgradeBarLook look = UpgradeBarLook::Ready;
    std::string barText;
    bool showText = false;
    int position = 0;
};

class DfuUpgradeLogic {
public:
    DfuUpgradeLogic() = default;
    DfuUpgradeLogic(const DfuUpgradeLogic&) = delete;
    DfuUpgradeLogic& operator=(const DfuUpgradeLogic&) = delete;
    // Stops a running operation and frees what the window holds.
    ~DfuUpgradeLogic();

    const UpgradeScreen& Screen() const { return m_screen; }
    bool IsRunning() const { return m_hOperation != nullptr; }
    int Target() const { return m_nTarget; }

    // Each opening of the window: bar cleared, device list read again. A running operation is
    // left alone.
    void InitDialog();
    void RefreshDeviceList();
    // Checks the selected device; start is allowed only for a device whose memory map was read.
    void HandleSelectedDevice();
    // The user chose another device.
    void SelectDevice(int index);
    void OnSelectFile();
    void OnUpgrade();
    void StartUpgrade();
    // Timer 1: follows the operation and moves from erase to download.
    void OnTimer();
    // A DFU interface arrived or left (path as the device layer names it).
    void OnDeviceChange(bool arrived, const std::string& path);
    // True when the window may close; asks first while an operation runs.
    bool OnCancel();

private:
    // What a check of the target's image against the device's memory found: refused when nothing
    // of it lies there; text names the reason, or what the cut leaves out (empty when nothing).
    struct ImageFit {
        bool refused = false;
        std::string text;
    };

    // The memory map of the device for the current target; null when there is none.
    const MappingRecord* targetMapping() const;
    ImageFit fitOf(CImage* image) const;
    // The image of the file for the current target, or null; the caller destroys it.
    CImage* readTargetImage(const std::string& path) const;
    void showMessage(const std::string& text);
    void showProgressText(const std::string& text);
    bool canStart() const;
    // Stops the operation, frees its image and makes the controls usable again.
    void endOperation(DfuOperationRecord& record);
    void failRun(DfuResult code);
    void destroyKeptImage();
    // No file is loaded: none is named and the start is off.
    void forgetFile();

    UpgradeScreen m_screen;
    std::vector<DfuInterfaceClass> m_classes; // per listed device
    std::string m_strDevicePath;
    uint8_t m_DeviceDescriptor[18] = {};
    DfuFunctionalDescriptor m_DfuDescriptor;
    MappingRecord* m_pMapping = nullptr;
    int m_nMappingCount = 0;
    std::string m_strDfuFile;
    CImage* m_pDownloadImage = nullptr;
    CDownloadThread* m_hOperation = nullptr;
    DfuOperationRecord m_Record;
    int m_nTarget = 0;
    int m_bSkipBlank = 0;
    bool m_bImageOutside = false; // the loaded file holds nothing for the device's memory
};
