// The firmware-upgrade stack's global state, defined in this one file so that it is constructed
// in this order (static construction is ordered only within a file).
#include "DfuModules.h"

#include "device/CUsbDevicesManager.h"
#include "files/CDFUFile.h"
#include "files/CImage.h"

#include <new>

std::vector<DfuListed<CDFUFile>> DfuFileList;
std::vector<DfuListed<CImage>> DfuImageList;
CDfuFilesModule theDfuFilesModule;
std::vector<CDownloadThread*> DfuOperationList;
CDfuProtocolModule theDfuProtocolModule;
CUsbDeviceModule theUsbDeviceModule;

int CDfuFilesModule::ExitInstance() {
    for (const auto& image : DfuImageList)
        delete image.object;
    DfuImageList.clear();
    for (const auto& file : DfuFileList)
        delete file.object;
    DfuFileList.clear();
    return 0;
}

CUsbDeviceModule::CUsbDeviceModule() {
    InitInstance();
}

bool CUsbDeviceModule::InitInstance() {
    // A failed allocation leaves the pointer null: every device function then says so.
    m_pManager = new (std::nothrow) CUsbDevicesManager();
    return m_pManager != nullptr;
}

int CUsbDeviceModule::ExitInstance() {
    delete m_pManager;
    m_pManager = nullptr;
    return 0;
}
