/*
 * Stands in for a USB driver: it keeps the list of plugged simulated devices, opens them by path
 * and reports their arrivals and removals. An open handle shares its device and turns the device's
 * results into errno values. Hot-plug events go through a queue to a dispatcher thread, which
 * calls the listeners with no lock of the driver held. m_mutex guards the device list and
 * m_queueMutex the queue, and neither is taken inside the other. Devices come from plug() or,
 * through loadDriver(), from the sections of a device file.
 */
#include "dfusim/DfuSim.h"

#include "platform/IniProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace dfusim {

namespace {

// What the device layer holds while the device is open.
class SimHandle : public UsbDriverDevice {
public:
    // Sharing ownership keeps the device alive after it left the driver's list, so an open handle
    // gets ENODEV and not a dangling pointer.
    explicit SimHandle(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

    bool deviceDescriptor(uint8_t out[18]) override {
        return present() && (m_device->deviceDescriptor(out) || fail(EIO));
    }
    int configDescriptor(uint8_t index, uint8_t* out, int capacity) override {
        return present() ? orFail(m_device->configDescriptor(index, out, capacity), EPIPE) : -1;
    }
    int stringDescriptor(uint8_t index, uint16_t, uint8_t* out, int capacity) override {
        return present() ? orFail(m_device->stringDescriptor(index, out, capacity), EPIPE) : -1;
    }
    // Only configuration 1 exists, the value buildConfiguration() announces. Interface and
    // alternate setting are accepted unchecked.
    bool selectInterface(uint8_t configurationValue, uint8_t, uint8_t) override {
        return present() && (configurationValue == 1 || fail(EINVAL));
    }
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length, unsigned) override {
        // The device is asked without present() first, so it can log requests that come after it
        // left. Whether it is still plugged is looked up afterwards, since it may leave during
        // this very request.
        const int r = m_device->control(requestType, request, value, index, data, length);
        // A device that left answers nothing; a stall is a broken pipe.
        return r < 0 ? (fail(m_device->plugged() ? EPIPE : ENODEV), -1) : r;
    }
    bool clearHalt(uint8_t) override { return present(); }
    // A reset leaves the simulated state and flash as they were.
    bool reset() override { return present(); }
    UsbTransferOutcome transfer(uint8_t endpoint, bool, uint8_t* data, int length, int& moved,
                                unsigned) override {
        const UsbTransferOutcome outcome = m_device->transfer(endpoint, data, length, moved);
        // Any outcome but Done on a plugged device counts as a timeout, a wrong endpoint included.
        if (outcome != UsbTransferOutcome::Done)
            fail(m_device->plugged() ? ETIMEDOUT : ENODEV);
        return outcome;
    }
    int lastError() const override { return m_lastError; }

private:
    bool present() { return m_device->plugged() || fail(ENODEV); }
    // Returns false so that it can end a condition, as in present() || fail(ENODEV).
    bool fail(int error) {
        m_lastError = error;
        return false;
    }
    int orFail(int result, int error) {
        if (result < 0)
            fail(error);
        return result;
    }

    std::shared_ptr<SimDevice> m_device;
    // Holds the last failure; a later success does not clear it.
    int m_lastError = 0;
};

} // namespace

// The thread starts right here, so the members dispatch() uses have to be declared before
// m_dispatcher to be ready in time.
SimDriver::SimDriver() : m_dispatcher([this] { dispatch(); }) {}

// The dispatcher delivers the events still queued before it ends, so listeners may be called
// during destruction. It must not run on the dispatcher thread, which cannot join itself.
SimDriver::~SimDriver() {
    {
        std::lock_guard lock(m_queueMutex);
        m_stop = true;
    }
    m_queueChanged.notify_all();
    m_dispatcher.join();
}

// The device is in the list before its arrival is posted, so a listener that opens the path at
// once finds it.
std::shared_ptr<SimDevice> SimDriver::plug(DeviceDescription desc) {
    auto device = std::make_shared<SimDevice>(this, std::move(desc));
    {
        std::lock_guard lock(m_mutex);
        m_devices.push_back(device);
    }
    std::vector<UsbHotplugEvent> events;
    for (const UsbInterfaceEntry& e : device->interfaces())
        events.push_back({true, e});
    post(std::move(events));
    return device;
}

// Clears the flag without the device's mutex, so a device can be pulled while a request is in
// progress.
void SimDriver::unplug(const std::shared_ptr<SimDevice>& device) {
    device->m_plugged = false;
    departed(device.get());
}

// Being in the list decides whether there is anything to report, so a second call for the same
// device posts nothing. The list's reference is gone before device is used again, so the caller
// must hold one of its own: unplug() has its argument, and a request in progress has its handle.
void SimDriver::departed(SimDevice* device) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                     [device](const auto& d) { return d.get() == device; });
        if (it == m_devices.end())
            return;
        m_devices.erase(it);
    }
    std::vector<UsbHotplugEvent> events;
    for (const UsbInterfaceEntry& e : device->interfaces())
        events.push_back({false, e});
    post(std::move(events));
}

std::vector<UsbInterfaceEntry> SimDriver::enumerate() {
    std::lock_guard lock(m_mutex);
    std::vector<UsbInterfaceEntry> entries;
    for (const auto& device : m_devices)
        for (const UsbInterfaceEntry& e : device->interfaces())
            entries.push_back(e);
    // Interfaces in DFU mode come first; within each group the order of plugging is kept.
    std::stable_partition(entries.begin(), entries.end(), [](const UsbInterfaceEntry& e) {
        return e.interfaceClass == DfuInterfaceClass::DfuMode;
    });
    return entries;
}

std::unique_ptr<UsbDriverDevice> SimDriver::open(const std::string& path, UsbOpenError& error) {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        for (const UsbInterfaceEntry& e : device->interfaces()) {
            if (!equalsIgnoringCase(e.path, path))
                continue;
            // Such a device is found but refused, so the caller can tell it from a path that does
            // not exist.
            if (device->desc().accessDenied) {
                error = UsbOpenError::AccessDenied;
                return nullptr;
            }
            error = UsbOpenError::None;
            return std::make_unique<SimHandle>(device);
        }
    }
    error = UsbOpenError::NotFound;
    return nullptr;
}

int SimDriver::addHotplugListener(UsbHotplugListeners::Listener listener) {
    return m_listeners.add(std::move(listener));
}

void SimDriver::removeHotplugListener(int id) {
    m_listeners.remove(id);
}

// The events go in under one lock, so those of one device stay together. Everyone is woken because
// the dispatcher and flushHotplug() wait on the same condition.
void SimDriver::post(std::vector<UsbHotplugEvent> events) {
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.insert(m_queue.end(), events.begin(), events.end());
    }
    m_queueChanged.notify_all();
}

// Waits until the listeners have returned from each queued event. An empty queue is not enough, as
// the last event leaves it before it is delivered. Called from a listener it would wait forever,
// since m_dispatching stays set until that listener returns.
void SimDriver::flushHotplug() {
    std::unique_lock lock(m_queueMutex);
    m_queueChanged.wait(lock, [this] { return m_queue.empty() && !m_dispatching; });
}

// The driver's own thread: listeners hear of arrivals and removals here, as from a real driver.
void SimDriver::dispatch() {
    std::unique_lock lock(m_queueMutex);
    for (;;) {
        m_queueChanged.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // A stop takes effect only once the queue is empty.
        if (m_queue.empty())
            return;
        // A copy, because the lock is released for the call: a listener may plug or unplug
        // devices, and post() needs m_queueMutex.
        const UsbHotplugEvent event = m_queue.front();
        m_queue.pop_front();
        m_dispatching = true;
        lock.unlock();
        m_listeners.notify(event);
        lock.lock();
        m_dispatching = false;
        m_queueChanged.notify_all();
    }
}

// Reads the sections Device1, Device2 and so on up to the first that is missing or empty, so a gap
// in the numbers hides the devices after it. Returns false when there is none.
bool readDeviceFile(const std::string& deviceFile, std::vector<DeviceDescription>& devices) {
    devices.clear();
    for (int n = 1;; ++n) {
        const auto entries = platform::iniGetSection(deviceFile, "Device" + std::to_string(n));
        if (entries.empty())
            break;
        DeviceDescription desc;
        // The section number becomes part of the location, which gives each device its own path
        // and serial string.
        desc.location = {1, {n}};
        // Unknown keys are ignored and absent ones keep the description's default. Every key that
        // begins with "Alternate" adds one more alternate, numbered by its place among the entries
        // and not by the digits in the key.
        for (const auto& entry : entries) {
            const std::string& key = entry.first;
            const std::string& value = entry.second;
            // Base 0 takes 0x800 as 2048 and 010 as octal 8; text that is no number gives 0.
            const auto number = [&value] { return std::strtoul(value.c_str(), nullptr, 0); };
            if (equalsIgnoringCase(key, "Product"))
                desc.product = value;
            else if (equalsIgnoringCase(key, "Class"))
                desc.runTime = equalsIgnoringCase(value, "B");
            else if (equalsIgnoringCase(key, "Vendor"))
                desc.idVendor = uint16_t(number());
            else if (equalsIgnoringCase(key, "ProductId"))
                desc.idProduct = uint16_t(number());
            else if (equalsIgnoringCase(key, "TransferSize"))
                desc.transferSize = uint16_t(number());
            else if (equalsIgnoringCase(key, "Version"))
                desc.bcdDfuVersion = uint16_t(number());
            else if (equalsIgnoringCase(key, "Attributes"))
                desc.attributes = uint8_t(number());
            else if (equalsIgnoringCase(key, "EraseMs"))
                desc.eraseMs = uint32_t(number());
            else if (equalsIgnoringCase(key, "ProgramMs"))
                desc.programMs = uint32_t(number());
            else if (equalsIgnoringCase(key, "TimeScale"))
                desc.timeScale = std::strtod(value.c_str(), nullptr);
            else if (equalsIgnoringCase(key, "AccessDenied"))
                desc.accessDenied = number() != 0;
            else if (key.size() >= 9 && equalsIgnoringCase(key.substr(0, 9), "Alternate"))
                desc.alternates.push_back(value);
        }
        devices.push_back(std::move(desc));
    }
    return !devices.empty();
}

// A file without devices is no error: the driver starts empty and can still be given devices by
// plug(). A listener added later may miss the arrivals posted here, but enumerate() lists the
// devices.
std::shared_ptr<UsbDriver> loadDriver(const std::string& deviceFile) {
    auto driver = std::make_shared<SimDriver>();
    std::vector<DeviceDescription> devices;
    readDeviceFile(deviceFile, devices);
    for (DeviceDescription& desc : devices)
        driver->plug(std::move(desc));
    return driver;
}

} // namespace dfusim
