#pragma once

#include <cstdint>
#include <vector>

class CDFUFile;
class CDownloadThread;
class CImage;
class CUsbDevicesManager;

// The file layer's module object. Nothing calls ExitInstance in the program; it is there for a
// caller that wants everything the layer still holds destroyed.
class CDfuFilesModule {
public:
    // Destroys every listed image, then every listed file (closing it), and empties both lists.
    int ExitInstance();
};

// An object the file layer has handed out, with the handle it was handed out under. A handle is
// a number drawn from one counter for files and images alike and never given out twice, so a
// handle kept after its object went stays invalid even when a new object takes the old address.
template <typename T> struct DfuListed {
    std::uintptr_t handle;
    T* object;
};

// The objects the file layer has handed out; lookups compare handles in list order. The lists
// are changed only by the layer's API functions, on the user-interface thread.
extern std::vector<DfuListed<CDFUFile>> DfuFileList;
extern std::vector<DfuListed<CImage>> DfuImageList;
extern CDfuFilesModule theDfuFilesModule;

// The protocol layer's module object. It runs ExitInstance when the program ends, so that an
// operation still running is stopped before the process goes.
class CDfuProtocolModule {
public:
    CDfuProtocolModule() = default;
    CDfuProtocolModule(const CDfuProtocolModule&) = delete;
    CDfuProtocolModule& operator=(const CDfuProtocolModule&) = delete;
    ~CDfuProtocolModule();
    // Stops and destroys every listed operation and empties the list.
    int ExitInstance();
};

// The running erase and download operations.
extern std::vector<CDownloadThread*> DfuOperationList;
extern CDfuProtocolModule theDfuProtocolModule;

// The device layer's module object: holds the one device manager, made at program start (its
// driver is chosen on first use). Every device-layer function goes through it and fails with
// kDfuNoDeviceManager while the pointer is null. Nothing in the program calls ExitInstance.
class CUsbDeviceModule {
public:
    CUsbDeviceModule();
    // Makes a new device manager.
    bool InitInstance();
    // Destroys the device manager, closing every device still open, and clears the pointer.
    int ExitInstance();

    CUsbDevicesManager* m_pManager = nullptr;
};

extern CUsbDeviceModule theUsbDeviceModule;
