#pragma once

// The USB driver of the program: libusb-1.0. Devices are found by their DFU interfaces
// (class 0xFE, subclass 0x01); arrival and removal come from libusb's hotplug callbacks, or
// from a one-second poll where the platform has none.

#include "UsbDriver.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

struct libusb_context;
struct libusb_config_descriptor;

// The DFU interfaces of a configuration: interface number and class, in interface order.
std::vector<std::pair<int, DfuInterfaceClass>> dfuInterfacesOf(const libusb_config_descriptor& config);

// libusb error codes in the terms of the device layer.
int errnoFromLibusb(int libusbError);
UsbOpenError openErrorFromLibusb(int libusbError);
UsbTransferOutcome transferOutcomeFromLibusb(int libusbError);

// The product name the kernel read from the device (sysfs "product"), under the device root
// ("/" for the machine; tests pass a fake tree); empty when there is none.
std::string sysfsProductName(const std::string& root, const UsbLocation& at);

class LibusbDriver : public UsbDriver {
public:
    LibusbDriver();
    ~LibusbDriver() override;

    std::vector<UsbInterfaceEntry> enumerate() override;
    std::unique_ptr<UsbDriverDevice> open(const std::string& path, UsbOpenError& error) override;
    int addHotplugListener(UsbHotplugListeners::Listener listener) override;
    void removeHotplugListener(int id) override;

private:
    bool ensureContext();
    void startWatching();
    void watch();
    // Compares the present interfaces with the known ones and reports the difference.
    void announceChanges();

    std::mutex m_mutex;
    libusb_context* m_context = nullptr;
    bool m_contextFailed = false;
    std::string m_deviceRoot; // where sysfs is found
    UsbHotplugListeners m_listeners;
    std::thread m_watcher;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_changed{false}; // set by the hotplug callback
    int m_callbackHandle = 0;
    bool m_hotplugRegistered = false;
    std::vector<UsbInterfaceEntry> m_known; // the watcher's view of what is present
};
