#pragma once

#include "CUsbDevice.h"
#include "DfuResult.h"
#include "UsbDriver.h"

#include <memory>
#include <mutex>
#include <vector>

// Owns every open CUsbDevice. A handle is the device's address and is valid from UsbDeviceOpen
// to UsbDeviceClose; the upgrade dialog and an operation thread open and close devices at the
// same time, so the array is guarded.
class CUsbDevicesManager {
public:
    // Without a driver, the driver chosen at start is made on first use (chooseUsbDriver).
    explicit CUsbDevicesManager(std::shared_ptr<UsbDriver> driver = {});
    ~CUsbDevicesManager();
    CUsbDevicesManager(const CUsbDevicesManager&) = delete;
    CUsbDevicesManager& operator=(const CUsbDevicesManager&) = delete;

    std::shared_ptr<UsbDriver> Driver();
    // Replaces the driver for devices opened from now on.
    void SetDriver(std::shared_ptr<UsbDriver> driver);

    DfuResult Open(const char* path, CUsbDevice** handle, std::shared_ptr<UsbEvent>* unplugEvent);
    // kDfuSuccess also for a handle not in the array.
    DfuResult Close(CUsbDevice* handle);
    // The device behind a handle, kept alive for the caller's call; null when unknown.
    std::shared_ptr<CUsbDevice> Find(CUsbDevice* handle);
    // Whether the last open failed for lack of permission (the udev rule is missing).
    bool LastOpenAccessDenied();

private:
    std::mutex m_mutex;
    std::shared_ptr<UsbDriver> m_driver;
    std::vector<std::shared_ptr<CUsbDevice>> m_devices;
    bool m_bAccessDenied = false;
};

// The driver for this run: the simulated device when $KESTRION_DFUSIM names a simulator device
// file, else libusb.
std::shared_ptr<UsbDriver> chooseUsbDriver();
