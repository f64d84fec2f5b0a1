/*
 * Keeps the list of open devices and hands out raw pointers as handles, while the list holds the
 * shared ownership. Open makes the driver on first need, refuses a path already in the list and
 * adds a device only once its own open has succeeded; Close and the destructor take devices out of
 * the list before closing them. The manager's mutex guards the list, the driver and the access
 * flag, and each device is opened and closed under its own mutex.
 */
#include "CUsbDevicesManager.h"

#include "LibusbDriver.h"
#include "dfusim/DfuSim.h"

#include <algorithm>
#include <cstdlib>

std::shared_ptr<UsbDriver> chooseUsbDriver() {
    const char* simulator = std::getenv("KESTRION_DFUSIM");
    if (simulator && *simulator)
        return dfusim::loadDriver(simulator);
    return std::make_shared<LibusbDriver>();
}

CUsbDevicesManager::CUsbDevicesManager(std::shared_ptr<UsbDriver> driver) : m_driver(std::move(driver)) {}

CUsbDevicesManager::~CUsbDevicesManager() {
    std::vector<std::shared_ptr<CUsbDevice>> devices;
    {
        // The list is emptied under the lock and the devices are closed outside it, so a slow
        // close does not hold the manager's mutex.
        std::lock_guard lock(m_mutex);
        devices.swap(m_devices);
    }
    for (auto& device : devices) {
        std::lock_guard deviceLock(device->m_mutex);
        device->Close();
    }
}

std::shared_ptr<UsbDriver> CUsbDevicesManager::Driver() {
    std::lock_guard lock(m_mutex);
    if (!m_driver)
        m_driver = chooseUsbDriver();
    return m_driver;
}

void CUsbDevicesManager::SetDriver(std::shared_ptr<UsbDriver> driver) {
    std::lock_guard lock(m_mutex);
    m_driver = std::move(driver);
}

DfuResult CUsbDevicesManager::Open(const char* path, CUsbDevice** handle,
                                   std::shared_ptr<UsbEvent>* unplugEvent) {
    if (!path || !*path || !handle)
        return kDfuBadParameter;
    // Driver locks m_mutex itself, and one thread cannot lock a std::mutex twice, so this comes
    // before the lock.
    std::shared_ptr<UsbDriver> driver = Driver();
    std::lock_guard lock(m_mutex);
    // The old driver opened a device without sharing: a second open in this process fails.
    for (const auto& device : m_devices)
        if (equalsIgnoringCase(device->Path(), path))
            return kDfuCannotOpenDevice;
    auto device = std::make_shared<CUsbDevice>(driver);
    DfuResult result;
    {
        std::lock_guard deviceLock(device->m_mutex);
        result = device->Open(path, unplugEvent);
    }
    // Set by each attempt that gets as far as the device, so a later success clears it.
    m_bAccessDenied = result == kDfuCannotOpenDevice && device->LastOpenError() == UsbOpenError::AccessDenied;
    if (result != kDfuSuccess)
        return result;
    m_devices.push_back(device);
    *handle = device.get();
    return kDfuSuccess;
}

DfuResult CUsbDevicesManager::Close(CUsbDevice* handle) {
    std::shared_ptr<CUsbDevice> device;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_devices.begin(), m_devices.end(),
                               [handle](const auto& d) { return d.get() == handle; });
        if (it == m_devices.end())
            return kDfuSuccess;
        // This copy keeps the device alive after the erase, until its close has run.
        device = *it;
        m_devices.erase(it);
    }
    std::lock_guard deviceLock(device->m_mutex);
    device->Close();
    return kDfuSuccess;
}

std::shared_ptr<CUsbDevice> CUsbDevicesManager::Find(CUsbDevice* handle) {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices)
        if (device.get() == handle)
            return device;
    return nullptr;
}

bool CUsbDevicesManager::LastOpenAccessDenied() {
    std::lock_guard lock(m_mutex);
    return m_bAccessDenied;
}
