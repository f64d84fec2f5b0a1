/*
 * Drives a firmware upgrade for a window that shows only m_screen. Choosing a device reads its
 * descriptors and memory map, and choosing a file checks the image for m_nTarget against that map;
 * both end in canStart, which decides whether the start button is on. StartUpgrade cuts two copies
 * of the image to the map, one for erasing and one for writing, and launches the erase. OnTimer
 * then polls the operation and relaunches it as a download with the second copy. A non-null
 * m_hOperation means a run is in progress, so it is cleared wherever a run ends and checked before
 * a new one begins.
 */
#include "DfuUpgradeLogic.h"

#include "DfuFiles.h"
#include "LangText.h"
#include "UsbDeviceApi.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kFileFilter = "Dfu Files (*.dfu)|*.dfu|All Files (*.*)|*.*||";

// Interface-class GUIDs the operation record carries.
constexpr uint8_t kGuidDfuMode[16] = {0xAB, 0x09, 0xE8, 0x3F, 0x91, 0xFB, 0xB5, 0x4C,
                                      0xA6, 0x43, 0x69, 0x67, 0x0D, 0x52, 0x36, 0x6E};
constexpr uint8_t kGuidRunTime[16] = {0x12, 0x99, 0x79, 0xCB, 0x29, 0x50, 0x0A, 0x42,
                                      0xAE, 0xB1, 0x34, 0xFC, 0x0A, 0x7D, 0x57, 0x26};

// Both bounds are inclusive and are compared with bcdDFUVersion as a plain number. A device that
// reports 0x0110 lies below the range and is turned away by HandleSelectedDevice.
constexpr int kFirstDfuVersion = 0x011A;
constexpr int kLastDfuVersion = 0x011F;

// "/home/fw/app.dfu" gives "app.dfu"; a path without a slash comes back whole.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bar shows one line: a message names this many ranges and marks the rest with "...".
constexpr size_t kShownRanges = 3;

// "0x08100000-0x081003FF, ..." with the last address of each range.
std::string rangesText(const std::vector<AddressRange>& ranges) {
    // The messages insert this text into a sentence, so an empty list still gives a visible mark.
    if (ranges.empty())
        return "-";
    std::string text;
    for (size_t i = 0; i < ranges.size() && i < kShownRanges; ++i) {
        // The longest entry is a separator of 2, two prefixes of 2, two numbers of 16 digits and a
        // dash: 39 characters and the terminator, which fits in 48.
        char range[48];
        // The end of a range is exclusive, so 1 is taken off for display: first 0x08100000 and end
        // 0x08100400 print as 0x08100000-0x081003FF. Entries after the first bring their own
        // leading comma.
        std::snprintf(range, sizeof range, "%s0x%08llX-0x%08llX", i ? ", " : "",
                      static_cast<unsigned long long>(ranges[i].first),
                      static_cast<unsigned long long>(ranges[i].end - 1));
        text += range;
    }
    if (ranges.size() > kShownRanges)
        text += ", ...";
    return text;
}

} // namespace

// Stopping hands back the record with the image the operation worked on. In the download stage
// that is the very image m_pDownloadImage points to, so it is left to destroyKeptImage; freeing it
// here too would free it twice. In the erase stage it is a separate copy that nothing else holds,
// so it is freed here.
DfuUpgradeLogic::~DfuUpgradeLogic() {
    if (m_hOperation) {
        DfuOperationRecord record;
        DfuStopOperation(m_hOperation, &record);
        if (record.image != m_pDownloadImage)
            DfuImageDestroy(&record.image);
        m_hOperation = nullptr;
    }
    destroyKeptImage();
    DfuDestroyMapping(&m_pMapping);
}

// Puts the bar into its message look. With a target of 0 or above the text is wrapped in a string
// that names the target, so callers pass the bare reason.
void DfuUpgradeLogic::showMessage(const std::string& text) {
    m_screen.look = UpgradeBarLook::Message;
    m_screen.barText = m_nTarget >= 0 ? FormatLangString("IDS_DlgUpdata_22", m_nTarget, text) : text;
    m_screen.showText = true;
}

// Leaves the look of the bar alone; callers that want another look set it themselves.
void DfuUpgradeLogic::showProgressText(const std::string& text) {
    m_screen.barText = text;
    m_screen.showText = true;
}

// Bit 0 of bmAttributes is the DFU flag for a device that accepts downloads. The result depends on
// the file name, the map, the running operation and m_bImageOutside, so callers update those first
// and ask afterwards.
bool DfuUpgradeLogic::canStart() const {
    // A start needs the memory map of the device it writes to: without it the image cannot be
    // cut to the device's sectors.
    return !m_hOperation && !m_screen.fileName.empty() && (m_DfuDescriptor.bmAttributes & 1) != 0 &&
           m_pMapping != nullptr && !m_bImageOutside;
}

// The map is an array with one record per target: with a count of 2, targets 0 and 1 are valid.
// The pointer leads into m_pMapping and is dead once DfuDestroyMapping has run, so it must not be
// kept across a device check.
const MappingRecord* DfuUpgradeLogic::targetMapping() const {
    if (!m_pMapping || m_nTarget < 0 || m_nTarget >= m_nMappingCount)
        return nullptr;
    return &m_pMapping[m_nTarget];
}

// The download keeps what lies in the device's writable sectors; the rest is cut off without a
// word, so it is said here, and an image the cut would leave empty is refused.
DfuUpgradeLogic::ImageFit DfuUpgradeLogic::fitOf(CImage* handle) const {
    const CImage* image = DfuImageObject(handle);
    const MappingRecord* record = targetMapping();
    // With no image or no map there is nothing to compare, and the answer is "not refused" with no
    // text. A file can therefore be accepted before a device is known; canStart still keeps the
    // start off until a map exists.
    if (!image || !record)
        return {};
    const std::vector<AddressRange> ranges = image->Ranges();
    if (ranges.empty())
        return {true, LoadLangString("IDS_DlgUpdata_13")};
    const std::vector<AddressRange> outside = image->OutsideOf(*record, kDfuOperationDownload);
    // When the part outside equals the whole image, nothing would be left to write. The message
    // then shows the image's ranges beside the device's writable ones.
    if (outside == ranges)
        return {true, FormatLangString("IDS_DlgUpdata_25", rangesText(ranges),
                                       rangesText(mappedRanges(*record, kDfuOperationDownload)))};
    if (outside.empty())
        return {};
    // Counts the bytes that will be cut: a range from 0x08100000 to an end of 0x08100400 adds
    // 1024. The image is still accepted, since part of it lies in the device's memory.
    unsigned long long bytes = 0;
    for (const AddressRange& r : outside)
        bytes += r.end - r.first;
    return {false, FormatLangString("IDS_DlgUpdata_26", bytes, rangesText(outside))};
}

// Reads the images one by one and stops at the first whose alternate setting equals m_nTarget. The
// images passed over are destroyed on the way, so the caller gets at most one to free. A file that
// cannot be opened and a file without a matching image both give null.
CImage* DfuUpgradeLogic::readTargetImage(const std::string& path) const {
    CImage* match = nullptr;
    CDFUFile* file = nullptr;
    uint8_t targets = 0;
    if (DfuFileOpen(path.c_str(), &file, nullptr, nullptr, nullptr, &targets) != kDfuSuccess)
        return nullptr;
    for (int n = 0; n < targets && !match; ++n) {
        CImage* image = nullptr;
        // A read error ends the search with match still null, so later images are not tried.
        if (DfuFileReadImage(file, n, &image) != kDfuSuccess)
            break;
        uint8_t alternate = 0;
        if (DfuImageGetAlternate(image, &alternate) == kDfuSuccess && alternate == m_nTarget)
            match = image;
        else
            DfuImageDestroy(&image);
    }
    DfuFileClose(file);
    return match;
}

// m_bImageOutside describes the loaded file, so it goes back to false together with the name.
void DfuUpgradeLogic::forgetFile() {
    m_strDfuFile.clear();
    m_screen.fileName.clear();
    m_bImageOutside = false;
    m_screen.startEnabled = false;
}

void DfuUpgradeLogic::destroyKeptImage() {
    if (m_pDownloadImage)
        DfuImageDestroy(&m_pDownloadImage);
    m_pDownloadImage = nullptr;
}

void DfuUpgradeLogic::InitDialog() {
    if (m_hOperation) {
        RefreshDeviceList();
        return;
    }
    // Cleared before the refresh, because the device check inside it may put a new text on the
    // bar.
    m_screen.showText = false;
    m_screen.position = 0;
    RefreshDeviceList();
}

// Rebuilds the list and selects its first entry. Devices in DFU mode are added before those in
// run-time mode, so one that is ready for an upgrade is preselected if there is one. The three
// vectors grow together, so one index serves the path, the description and the class.
void DfuUpgradeLogic::RefreshDeviceList() {
    m_screen.descriptions.clear();
    m_screen.paths.clear();
    m_classes.clear();
    std::vector<UsbInterfaceEntry> entries;
    UsbListDfuInterfaces(&entries);
    for (DfuInterfaceClass wanted : {DfuInterfaceClass::DfuMode, DfuInterfaceClass::RunTime}) {
        for (const UsbInterfaceEntry& e : entries) {
            if (e.interfaceClass != wanted)
                continue;
            m_screen.paths.push_back(e.path);
            m_screen.descriptions.push_back(e.description.empty() ? LoadLangString("IDS_DlgUpdata_6")
                                                                  : e.description);
            m_classes.push_back(e.interfaceClass);
        }
    }
    m_screen.selection = m_screen.descriptions.empty() ? -1 : 0;
    HandleSelectedDevice();
}

// Ignored during a run: the check would replace the device path and the map that belong to the
// operation.
void DfuUpgradeLogic::SelectDevice(int index) {
    if (index < 0 || index >= int(m_screen.descriptions.size()) || m_hOperation)
        return;
    m_screen.selection = index;
    HandleSelectedDevice();
}

void DfuUpgradeLogic::HandleSelectedDevice() {
    // Start goes off and the old map is freed first, so each early return below leaves a state in
    // which nothing can be started.
    m_screen.startEnabled = false;
    DfuDestroyMapping(&m_pMapping);
    m_nMappingCount = 0;
    if (m_screen.selection < 0)
        return;
    // Kept beyond this call: StartUpgrade copies the path into the operation record, and
    // OnDeviceChange compares it with the path of a device that left.
    m_strDevicePath = m_screen.paths[size_t(m_screen.selection)];
    CUsbDevice* device = nullptr;
    if (DfuOpen(m_strDevicePath.c_str(), &device) != kDfuSuccess) {
        // Other open failures stay silent; missing permission has a fix the user can apply.
        if (UsbLastOpenAccessDenied())
            showMessage(LoadLangString("IDS_DlgUpdata_24"));
        return;
    }
    if (DfuGetDeviceDescriptor(&device, m_DeviceDescriptor) != kDfuSuccess) {
        showMessage(LoadLangString("IDS_DlgUpdata_7"));
        DfuClose(&device);
        return;
    }
    // A fresh descriptor, so that no attribute or version of the device checked before can pass
    // for one of this device.
    m_DfuDescriptor = DfuFunctionalDescriptor();
    int interfaceNumber = 0;
    int alternates = 0;
    if (DfuGetDfuDescriptor(&device, &interfaceNumber, &alternates, &m_DfuDescriptor) != kDfuSuccess) {
        showMessage(LoadLangString("IDS_DlgUpdata_8"));
        DfuClose(&device);
        return;
    }
    DfuClose(&device);
    const int version = int(m_DfuDescriptor.bcdDFUVersion);
    // A version of 0 ends the check without a message; another version outside the range is named
    // as the reason.
    if (version < kFirstDfuVersion || version > kLastDfuVersion) {
        if (version != 0)
            showMessage(LoadLangString("IDS_DlgUpdata_9"));
        return;
    }
    // The map is read only in DFU mode. A run-time device skips this block and ends with the ready
    // look, but its start stays off because m_pMapping is null.
    if (m_classes[size_t(m_screen.selection)] == DfuInterfaceClass::DfuMode) {
        if (DfuCreateMapping(m_strDevicePath.c_str(), &m_pMapping, &m_nMappingCount) != kDfuSuccess) {
            m_pMapping = nullptr;
            m_nMappingCount = 0;
            showMessage(LoadLangString("IDS_DlgUpdata_10"));
            return;
        }
        // A file loaded before this device was checked is checked against its memory now.
        ImageFit fit;
        if (!m_strDfuFile.empty()) {
            CImage* image = readTargetImage(m_strDfuFile);
            fit = fitOf(image);
            DfuImageDestroy(&image);
        }
        // Must be set before canStart, which reads it.
        m_bImageOutside = fit.refused;
        m_screen.startEnabled = canStart();
        if (fit.refused) {
            showMessage(fit.text);
            return;
        }
        // Part of the image is outside: the start stays possible, and the bar says what will be
        // left out.
        if (!fit.text.empty()) {
            m_screen.look = UpgradeBarLook::Ready;
            showProgressText(fit.text);
            return;
        }
    }
    m_screen.look = UpgradeBarLook::Ready;
    showProgressText(" ");
}

void DfuUpgradeLogic::OnSelectFile() {
    platform::FileDialogRequest request;
    request.fileName = "*.dfu";
    request.filter = kFileFilter;
    request.defaultExt = "dfu";
    const std::string chosen = platform::userInterface().openFile(request);
    // A cancelled dialog keeps the file loaded before.
    if (chosen.empty())
        return;
    CDFUFile* file = nullptr;
    uint8_t targets = 0;
    if (DfuFileOpen(chosen.c_str(), &file, nullptr, nullptr, nullptr, &targets) != kDfuSuccess) {
        forgetFile();
        showMessage(LoadLangString("IDS_DlgUpdata_11"));
        return;
    }
    bool allRead = true;
    ImageFit fit;
    bool targetSeen = false; // the upgrade writes the first image of the target
    // Goes through the images of the whole file, not just the one to be written, so a damaged
    // image for another target refuses the file as well. Each image is destroyed at the end of its
    // pass; only the finding in fit outlives it.
    for (int n = 0; n < targets && allRead; ++n) {
        CImage* image = nullptr;
        if (DfuFileReadImage(file, n, &image) != kDfuSuccess) {
            showMessage(LoadLangString("IDS_DlgUpdata_12"));
            allRead = false;
            break;
        }
        uint8_t alternate = 0;
        int overlapping = 0;
        if (DfuImageGetAlternate(image, &alternate) != kDfuSuccess) {
            showMessage(LoadLangString("IDS_DlgUpdata_13"));
            allRead = false;
        } else if (DfuImageHasOverlaps(image, &overlapping) != kDfuSuccess || overlapping) {
            // Overlapping elements would write the same flash twice.
            showMessage(LoadLangString("IDS_DlgUpdata_12"));
            allRead = false;
        } else if (alternate == m_nTarget && !targetSeen) {
            // Marks the first image of the target. A second one for the same target is not
            // measured, which matches readTargetImage, where the first match is used.
            targetSeen = true;
            fit = fitOf(image);
        }
        DfuImageDestroy(&image);
    }
    DfuFileClose(file);
    // The start writes the image of the device's target: a file without one is refused here,
    // not by the start.
    if (allRead && !targetSeen) {
        showMessage(FormatLangString("IDS_DlgUpdata_27", m_nTarget));
        allRead = false;
    }
    if (allRead && fit.refused) {
        showMessage(fit.text);
        allRead = false;
    }
    if (!allRead) {
        // The file before is dropped with it: the window names no file it would not start.
        forgetFile();
        return;
    }
    // Adopted only now, so that a rejected file can never be started.
    m_strDfuFile = chosen;
    m_bImageOutside = false;
    // Has to come before canStart, which takes an empty name as "no file loaded".
    m_screen.fileName = fileNameOf(chosen);
    m_screen.startEnabled = canStart();
    m_screen.look = UpgradeBarLook::FileLoaded;
    const std::string loaded = LoadLangString("IDS_DlgUpdata_14");
    showProgressText(fit.text.empty() ? loaded : loaded + " " + fit.text);
}

void DfuUpgradeLogic::OnUpgrade() {
    if (m_screen.descriptions.empty())
        showMessage(LoadLangString("IDS_DlgUpdata_15"));
    else
        StartUpgrade();
}

// Prepares both stages at once but launches only the erase. Until the launch succeeds, each way
// out frees the images made here, so a failed start leaves no operation and no kept image behind.
void DfuUpgradeLogic::StartUpgrade() {
    if (m_hOperation)
        return;
    CImage* match = readTargetImage(m_strDfuFile);
    if (!match) {
        showMessage(LoadLangString("IDS_DlgUpdata_16"));
        return;
    }
    // The file is read again here and may have changed since it was checked.
    if (const ImageFit fit = fitOf(match); fit.refused) {
        DfuImageDestroy(&match);
        m_bImageOutside = true;
        m_screen.startEnabled = false;
        showMessage(fit.text);
        return;
    }
    m_Record = DfuOperationRecord();
    // Copies at most one byte less than the field holds, so the last byte stays as the fresh
    // record has it.
    std::strncpy(m_Record.path, m_strDevicePath.c_str(), sizeof m_Record.path - 1);
    std::memcpy(m_Record.guidA, kGuidDfuMode, sizeof m_Record.guidA);
    std::memcpy(m_Record.guidB, kGuidRunTime, sizeof m_Record.guidB);
    m_Record.operation = kDfuOperationErase;
    m_Record.skipBlank = uint32_t(m_bSkipBlank);
    // The record carries a bare pointer. After a successful launch the image is not freed here; it
    // comes back in the record when the operation is stopped.
    m_Record.image = match;

    destroyKeptImage();
    // Two copies are needed because the filters below cut them differently: one for the download,
    // the other for the erase. The copy kept here waits in m_pDownloadImage until the erase has
    // finished.
    DfuImageDuplicate(match, &m_pDownloadImage);
    // Both images must fit the device's map; an unfiltered image would be written over sectors
    // that were never erased or that may not be written.
    const bool mapped =
        m_pMapping && m_nTarget >= 0 && m_nTarget < m_nMappingCount && m_pDownloadImage &&
        DfuImageFilter(m_pDownloadImage, &m_pMapping[m_nTarget], kDfuOperationDownload, m_bSkipBlank) ==
            kDfuSuccess &&
        DfuImageFilter(match, &m_pMapping[m_nTarget], kDfuOperationErase, m_bSkipBlank) == kDfuSuccess;
    if (!mapped) {
        DfuImageDestroy(&match);
        destroyKeptImage();
        showMessage(LoadLangString("IDS_DlgUpdata_10"));
        return;
    }
    if (const DfuResult r = DfuLaunchOperation(&m_Record, &m_hOperation); r != kDfuSuccess) {
        // IsRunning and the guards go by this pointer, so it must be null after a failed launch
        // whatever the call left in it.
        m_hOperation = nullptr;
        DfuImageDestroy(&match);
        destroyKeptImage();
        failRun(r);
        return;
    }
    m_screen.position = 0;
    m_screen.barText.clear();
    m_screen.showText = true;
    m_screen.look = UpgradeBarLook::Running;
    // The device and file controls stay locked until the run ends, so the path, the map and the
    // file cannot be changed by the user in the middle of it.
    m_screen.comboEnabled = false;
    m_screen.selectFileEnabled = false;
    m_screen.startEnabled = false;
}

void DfuUpgradeLogic::endOperation(DfuOperationRecord& record) {
    DfuStopOperation(m_hOperation, &record);
    m_hOperation = nullptr;
    // In the download stage the record and m_pDownloadImage name the same image. The member is
    // dropped first, so that destroyKeptImage cannot free it again. When the erase stage is ended,
    // the kept copy survives this call and is freed by the next start, by OnCancel or by the
    // destructor.
    if (record.image == m_pDownloadImage)
        m_pDownloadImage = nullptr;
    DfuImageDestroy(&record.image);
    m_screen.comboEnabled = true;
    m_screen.selectFileEnabled = true;
    // Comes after m_hOperation was cleared; before that canStart would say no.
    m_screen.startEnabled = canStart();
}

void DfuUpgradeLogic::failRun(DfuResult code) {
    // Target 0 again, so that the next start finds its image.
    m_nTarget = 0;
    // The refresh writes its own text to the bar, so the error is shown after it.
    RefreshDeviceList();
    showMessage(FormatLangString("IDS_DlgUpdata_23", code));
}

void DfuUpgradeLogic::OnTimer() {
    if (!m_hOperation)
        return;
    DfuOperationRecord record;
    // An unreadable status changes nothing; the next tick asks again.
    if (DfuGetOperationStatus(m_hOperation, &record) != kDfuSuccess)
        return;
    if (record.errorCode != kDfuSuccess) {
        endOperation(record);
        failRun(record.errorCode);
        return;
    }
    const bool download = record.operation == kDfuOperationDownload;
    m_screen.barText =
        FormatLangString(download ? "IDS_DlgUpdata_17" : "IDS_DlgUpdata_18", int(record.percent));
    m_screen.position = record.percent;
    if (record.percent < 100)
        return;
    // The erase has reached 100 percent. Its operation is stopped and its image freed, then the
    // same record goes out again with the kept image and the download code, so the path and the
    // GUIDs carry over from the first stage.
    if (!download) {
        DfuStopOperation(m_hOperation, &record);
        m_hOperation = nullptr;
        DfuImageDestroy(&record.image);
        record.image = m_pDownloadImage;
        record.operation = kDfuOperationDownload;
        if (const DfuResult r = DfuLaunchOperation(&record, &m_hOperation); r != kDfuSuccess) {
            m_hOperation = nullptr;
            destroyKeptImage();
            // endOperation is not used on this path because the erase is already stopped, so the
            // controls are unlocked by hand.
            m_screen.comboEnabled = true;
            m_screen.selectFileEnabled = true;
            failRun(r);
        }
        return;
    }
    endOperation(record);
    m_screen.position = 100;
    showProgressText(LoadLangString("IDS_DlgUpdata_19"));
    m_nTarget = 0;
}

void DfuUpgradeLogic::OnDeviceChange(bool arrived, const std::string& path) {
    if (arrived || !m_hOperation) {
        RefreshDeviceList();
        return;
    }
    // During a run only the removal of the device being written matters. The paths are compared
    // without regard to case.
    if (strcasecmp(path.c_str(), m_strDevicePath.c_str()) != 0)
        return;
    DfuOperationRecord record;
    DfuGetOperationStatus(m_hOperation, &record);
    // Only a run whose operation code lies between 2 and kDfuOperationDownload is ended here.
    if (record.operation < 2 || record.operation > kDfuOperationDownload)
        return;
    endOperation(record);
    showMessage(LoadLangString("IDS_DlgUpdata_20"));
    RefreshDeviceList();
}

bool DfuUpgradeLogic::OnCancel() {
    if (m_hOperation &&
        platform::messageBox(LoadLangString("IDS_DlgUpdata_21"), {}, platform::MsgButtons::OkCancel,
                             platform::MsgIcon::Question) == platform::MsgAnswer::Cancel)
        return false;
    // Tested again after the question: if OnTimer runs while it is open, the operation may already
    // have ended.
    if (m_hOperation) {
        DfuOperationRecord record;
        endOperation(record);
    }
    // Needed after a cancelled erase, where endOperation frees the erase image but not the copy
    // kept for the download.
    destroyKeptImage();
    DfuDestroyMapping(&m_pMapping);
    m_nMappingCount = 0;
    // endOperation may just have turned the start on while the map still existed, so it goes off
    // after the map is freed.
    m_screen.startEnabled = false;
    return true;
}
