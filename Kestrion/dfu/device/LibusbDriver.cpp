/*
 * Implements the USB driver interface on libusb: it lists DFU interfaces, opens a device by path,
 * carries its requests and reports devices coming and going. A path stands for a bus and port
 * location, which enumerate writes into it and open matches against the current device list.
 * LibusbDevice wraps one open handle and turns libusb codes into an errno value kept for
 * lastError. Enumeration, opening and a single watcher thread share one libusb context; the
 * watcher starts with the first hotplug listener and compares successive enumerations to find what
 * changed.
 */
#include "LibusbDriver.h"

#include "UsbText.h"

#include <libusb.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kMaxPorts = 7; // USB allows at most 7 tiers of hubs
constexpr int kPollIntervalMs = 1000;
// Length of one wait in the watcher, with or without hotplug callbacks. It bounds how long a wait
// can delay seeing the stop flag; ten of them make one poll interval.
constexpr int kEventTimeoutMs = 100;

UsbLocation locationOf(libusb_device* device) {
    UsbLocation at;
    at.bus = libusb_get_bus_number(device);
    uint8_t ports[kMaxPorts];
    // A root hub has no port numbers and an error is negative; either way the loop does not run
    // and the location holds the bus alone. A device on port 3 of a hub that sits on port 1 gives
    // ports {1, 3}.
    const int n = libusb_get_port_numbers(device, ports, kMaxPorts);
    for (int i = 0; i < n; ++i)
        at.ports.push_back(ports[i]);
    return at;
}

std::string deviceRoot() {
    const char* root = std::getenv("KESTRION_DEVICE_ROOT");
    return root && *root ? root : "";
}

// Owns the libusb handle from construction until the destructor closes it. Failing calls go
// through fail, which keeps the errno value for lastError; a success leaves the earlier value in
// place.
class LibusbDevice : public UsbDriverDevice {
public:
    explicit LibusbDevice(libusb_device_handle* handle) : m_handle(handle) {
        // The kernel's own driver of the interface, if any, steps aside while we hold it.
        libusb_set_auto_detach_kernel_driver(m_handle, 1);
    }
    ~LibusbDevice() override {
        // Interfaces are given back before the handle closes: releasing needs an open handle, and
        // it is also the point where libusb reattaches a kernel driver that it detached.
        for (uint8_t claimed : m_claimed)
            libusb_release_interface(m_handle, claimed);
        libusb_close(m_handle);
    }

    bool deviceDescriptor(uint8_t out[18]) override {
        libusb_device_descriptor d{};
        const int r = libusb_get_device_descriptor(libusb_get_device(m_handle), &d);
        if (r != LIBUSB_SUCCESS)
            return fail(r);
        // libusb gives the 16-bit fields in host order, so they are split again with the low byte
        // first, as on the wire: a bcdUSB of 0x0210 becomes 0x10, 0x02.
        const uint8_t bytes[18] = {d.bLength,
                                   d.bDescriptorType,
                                   uint8_t(d.bcdUSB),
                                   uint8_t(d.bcdUSB >> 8),
                                   d.bDeviceClass,
                                   d.bDeviceSubClass,
                                   d.bDeviceProtocol,
                                   d.bMaxPacketSize0,
                                   uint8_t(d.idVendor),
                                   uint8_t(d.idVendor >> 8),
                                   uint8_t(d.idProduct),
                                   uint8_t(d.idProduct >> 8),
                                   uint8_t(d.bcdDevice),
                                   uint8_t(d.bcdDevice >> 8),
                                   d.iManufacturer,
                                   d.iProduct,
                                   d.iSerialNumber,
                                   d.bNumConfigurations};
        std::copy(bytes, bytes + 18, out);
        return true;
    }
    int configDescriptor(uint8_t index, uint8_t* out, int capacity) override {
        const int r = libusb_get_descriptor(m_handle, LIBUSB_DT_CONFIG, index, out, capacity);
        return r < 0 ? (fail(r), -1) : r;
    }
    int stringDescriptor(uint8_t index, uint16_t language, uint8_t* out, int capacity) override {
        const int r = libusb_get_string_descriptor(m_handle, index, language, out, capacity);
        return r < 0 ? (fail(r), -1) : r;
    }
    // The order of the steps matters: the configuration cannot be changed while interfaces are
    // claimed, and an alternate setting can be chosen only on a claimed interface. When a step
    // fails, what the earlier ones did stays in effect.
    bool selectInterface(uint8_t configurationValue, uint8_t interfaceNumber, uint8_t alternate) override {
        int current = 0;
        int r = libusb_get_configuration(m_handle, &current);
        if (r != LIBUSB_SUCCESS)
            return fail(r);
        // Setting the configuration again would reset the device's interfaces for nothing.
        if (current != configurationValue &&
            (r = libusb_set_configuration(m_handle, configurationValue)) != 0)
            return fail(r);
        if (std::find(m_claimed.begin(), m_claimed.end(), interfaceNumber) == m_claimed.end()) {
            if ((r = libusb_claim_interface(m_handle, interfaceNumber)) != LIBUSB_SUCCESS)
                return fail(r);
            m_claimed.push_back(interfaceNumber);
        }
        r = libusb_set_interface_alt_setting(m_handle, interfaceNumber, alternate);
        return r == LIBUSB_SUCCESS || fail(r);
    }
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length, unsigned timeoutMs) override {
        const int r =
            libusb_control_transfer(m_handle, requestType, request, value, index, data, length, timeoutMs);
        return r < 0 ? (fail(r), -1) : r;
    }
    bool clearHalt(uint8_t endpoint) override {
        const int r = libusb_clear_halt(m_handle, endpoint);
        return r == LIBUSB_SUCCESS || fail(r);
    }
    bool reset() override {
        const int r = libusb_reset_device(m_handle);
        return r == LIBUSB_SUCCESS || fail(r);
    }
    UsbTransferOutcome transfer(uint8_t endpoint, bool interrupt, uint8_t* data, int length, int& moved,
                                unsigned timeoutMs) override {
        // Zeroed so that the count is defined even if libusb refuses the transfer at once. After a
        // timeout it can be above zero, since part of the data may already have moved.
        moved = 0;
        const int r = interrupt
                          ? libusb_interrupt_transfer(m_handle, endpoint, data, length, &moved, timeoutMs)
                          : libusb_bulk_transfer(m_handle, endpoint, data, length, &moved, timeoutMs);
        if (r != LIBUSB_SUCCESS)
            fail(r);
        return transferOutcomeFromLibusb(r);
    }
    int lastError() const override { return m_lastError; }

private:
    bool fail(int libusbError) {
        m_lastError = errnoFromLibusb(libusbError);
        return false;
    }

    libusb_device_handle* m_handle;
    std::vector<uint8_t> m_claimed;
    int m_lastError = 0;
};

} // namespace

// Alternates are looked at in order, and the first with a known DFU protocol decides the class of
// the interface; one with another protocol is passed over. Interface 0 with four DFU-mode
// alternates gives the single entry (0, DfuMode).
std::vector<std::pair<int, DfuInterfaceClass>> dfuInterfacesOf(const libusb_config_descriptor& config) {
    std::vector<std::pair<int, DfuInterfaceClass>> found;
    for (int i = 0; i < config.bNumInterfaces && config.interface; ++i) {
        const libusb_interface& intf = config.interface[i];
        for (int a = 0; a < intf.num_altsetting && intf.altsetting; ++a) {
            const libusb_interface_descriptor& d = intf.altsetting[a];
            if (d.bInterfaceClass != kDfuInterfaceClass || d.bInterfaceSubClass != kDfuInterfaceSubClass)
                continue;
            if (d.bInterfaceProtocol == kDfuProtocolDfuMode)
                found.emplace_back(d.bInterfaceNumber, DfuInterfaceClass::DfuMode);
            else if (d.bInterfaceProtocol == kDfuProtocolRunTime)
                found.emplace_back(d.bInterfaceNumber, DfuInterfaceClass::RunTime);
            else
                continue;
            break; // one entry per interface, whatever its alternates
        }
    }
    return found;
}

int errnoFromLibusb(int libusbError) {
    switch (libusbError) {
    case LIBUSB_SUCCESS:
        return 0;
    case LIBUSB_ERROR_IO:
        return EIO;
    case LIBUSB_ERROR_INVALID_PARAM:
        return EINVAL;
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
        return ENOENT;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return EOVERFLOW;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED:
        return EINTR;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    default:
        return EIO;
    }
}

UsbOpenError openErrorFromLibusb(int libusbError) {
    switch (libusbError) {
    case LIBUSB_SUCCESS:
        return UsbOpenError::None;
    case LIBUSB_ERROR_ACCESS:
        return UsbOpenError::AccessDenied;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbOpenError::NotFound;
    default:
        return UsbOpenError::Failed;
    }
}

UsbTransferOutcome transferOutcomeFromLibusb(int libusbError) {
    switch (libusbError) {
    case LIBUSB_SUCCESS:
        return UsbTransferOutcome::Done;
    // Submitted, but it ended badly or not in time.
    case LIBUSB_ERROR_TIMEOUT:
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_INTERRUPTED:
        return UsbTransferOutcome::Failed;
    default:
        return UsbTransferOutcome::NotStarted;
    }
}

std::string sysfsProductName(const std::string& root, const UsbLocation& at) {
    std::ifstream in(root + "/sys/bus/usb/devices/" + usbLocationName(at) + "/product");
    std::string line;
    // A missing, unreadable or empty file gives an empty name, which makes enumerate ask the
    // device itself.
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

LibusbDriver::LibusbDriver() : m_deviceRoot(deviceRoot()) {}

LibusbDriver::~LibusbDriver() {
    // The watcher uses the context, so it is stopped and joined before the callback is removed and
    // the context freed. The join lasts until the wait or the enumeration in progress has ended.
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_hotplugRegistered)
        libusb_hotplug_deregister_callback(m_context, m_callbackHandle);
    if (m_context)
        libusb_exit(m_context);
}

// libusb starts on first use, so that a program that never opens the firmware dialog never
// touches USB.
bool LibusbDriver::ensureContext() {
    std::lock_guard lock(m_mutex);
    // m_contextFailed makes a failed start final: later calls return false without trying again.
    if (!m_context && !m_contextFailed)
        m_contextFailed = libusb_init(&m_context) != LIBUSB_SUCCESS;
    return m_context != nullptr;
}

std::vector<UsbInterfaceEntry> LibusbDriver::enumerate() {
    std::vector<UsbInterfaceEntry> entries;
    if (!ensureContext())
        return entries;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_config_descriptor* config = nullptr;
        // An unconfigured device has no active configuration, so its first one is read instead.
        // When neither can be read, the device is left out.
        if (libusb_get_active_config_descriptor(list[i], &config) != LIBUSB_SUCCESS &&
            libusb_get_config_descriptor(list[i], 0, &config) != LIBUSB_SUCCESS)
            continue;
        const auto interfaces = dfuInterfacesOf(*config);
        libusb_free_config_descriptor(config);
        if (interfaces.empty())
            continue;
        const UsbLocation at = locationOf(list[i]);
        std::string description = sysfsProductName(m_deviceRoot, at);
        if (description.empty()) {
            // Without sysfs the product string needs the device opened, which may be refused.
            libusb_device_descriptor d{};
            libusb_device_handle* handle = nullptr;
            if (libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && d.iProduct &&
                libusb_open(list[i], &handle) == LIBUSB_SUCCESS) {
                unsigned char text[256] = {};
                if (libusb_get_string_descriptor_ascii(handle, d.iProduct, text, sizeof text) > 0)
                    description = reinterpret_cast<char*>(text);
                libusb_close(handle);
            }
        }
        for (const auto& [number, interfaceClass] : interfaces)
            entries.push_back({buildUsbPath(at, number, interfaceClass), description, interfaceClass});
    }
    // A negative count is an error, with no list to free. The 1 also drops the list's reference to
    // each device.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    // Entries in DFU mode come first and each group keeps its order: run-time A, DFU-mode B,
    // DFU-mode C becomes B, C, A.
    std::stable_partition(entries.begin(), entries.end(), [](const UsbInterfaceEntry& e) {
        return e.interfaceClass == DfuInterfaceClass::DfuMode;
    });
    return entries;
}

std::unique_ptr<UsbDriverDevice> LibusbDriver::open(const std::string& path, UsbOpenError& error) {
    // Covers the ways out before a device matches: a path that does not parse, no libusb context,
    // or nothing at that location. After a match, the result of libusb_open replaces it.
    error = UsbOpenError::NotFound;
    ParsedUsbPath wanted;
    if (!parseUsbPath(path, wanted) || !ensureContext())
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    std::unique_ptr<UsbDriverDevice> opened;
    for (ssize_t i = 0; i < count; ++i) {
        // Only the location is compared; the interface is chosen later through selectInterface.
        // One location holds one device, so the first match ends the search whether or not it
        // opens.
        if (!(locationOf(list[i]) == wanted.location))
            continue;
        libusb_device_handle* handle = nullptr;
        const int r = libusb_open(list[i], &handle);
        error = openErrorFromLibusb(r);
        if (r == LIBUSB_SUCCESS)
            opened = std::make_unique<LibusbDevice>(handle);
        break;
    }
    // An opened handle holds its own reference to the device, so freeing the list does not affect
    // it.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    return opened;
}

int LibusbDriver::addHotplugListener(UsbHotplugListeners::Listener listener) {
    // Added before the watcher starts, so that the first change it announces finds the listener.
    // Devices already present when it starts are not announced: they are its starting point.
    const int id = m_listeners.add(std::move(listener));
    startWatching();
    return id;
}

void LibusbDriver::removeHotplugListener(int id) {
    m_listeners.remove(id);
}

void LibusbDriver::startWatching() {
    if (!ensureContext())
        return;
    // ensureContext takes m_mutex itself, so it runs before this lock. A joinable thread means the
    // watcher already exists, which keeps it to one however many listeners are added.
    std::lock_guard lock(m_mutex);
    if (m_watcher.joinable())
        return;
    m_known = {};
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        auto callback = [](libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
            // Only a mark here: descriptors are read on the watcher, outside libusb's callback.
            static_cast<LibusbDriver*>(self)->m_changed = true;
            return 0;
        };
        // With no flags, devices already attached raise no event. If registration fails, the flag
        // is false and watch polls instead. It is settled before the thread that reads it starts.
        m_hotplugRegistered =
            libusb_hotplug_register_callback(
                m_context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                LIBUSB_HOTPLUG_MATCH_ANY, callback, this, &m_callbackHandle) == LIBUSB_SUCCESS;
    }
    m_watcher = std::thread([this] { watch(); });
}

// The event thread: libusb's events in short slices, or a poll every second where there are no
// hotplug callbacks. It stops at the flag.
void LibusbDriver::watch() {
    m_known = enumerate();
    auto lastPoll = std::chrono::steady_clock::now();
    while (!m_stop) {
        if (m_hotplugRegistered) {
            timeval timeout{0, kEventTimeoutMs * 1000};
            libusb_handle_events_timeout_completed(m_context, &timeout, nullptr);
            // The mark is read and cleared in one step before the enumeration, so a change marked
            // during announceChanges leads to another round. Several events in one wait share a
            // single comparison.
            if (m_changed.exchange(false))
                announceChanges();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kEventTimeoutMs));
            if (std::chrono::steady_clock::now() - lastPoll >= std::chrono::milliseconds(kPollIntervalMs)) {
                lastPoll = std::chrono::steady_clock::now();
                announceChanges();
            }
        }
    }
}

// A removed device can no longer be asked for its interfaces: its paths are the ones it had,
// rebuilt from the same bus and port numbers.
void LibusbDriver::announceChanges() {
    const std::vector<UsbInterfaceEntry> present = enumerate();
    auto has = [](const std::vector<UsbInterfaceEntry>& list, const UsbInterfaceEntry& e) {
        return std::any_of(list.begin(), list.end(),
                           [&](const UsbInterfaceEntry& x) { return equalsIgnoringCase(x.path, e.path); });
    };
    // With A and B known and B and C present, A is reported gone, B passes silently and C is
    // reported as arrived. Departures go first, and the listeners are notified from the watcher
    // thread.
    for (const UsbInterfaceEntry& e : m_known)
        if (!has(present, e))
            m_listeners.notify({false, e});
    for (const UsbInterfaceEntry& e : present)
        if (!has(m_known, e))
            m_listeners.notify({true, e});
    m_known = present;
}
