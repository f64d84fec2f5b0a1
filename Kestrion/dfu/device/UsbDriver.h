#pragma once

// What the USB device layer needs of a USB driver: the DFU interfaces present, their arrival and
// removal, and per open device one operation per driver request. The program uses libusb
// (LibusbDriver.h); the simulated DFU device (tools/dfusim) implements the same interface
// in-process.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Interface classes of the DFU interfaces. A path ends in its class's text.
enum class DfuInterfaceClass {
    DfuMode, // protocol 0x02: can be upgraded
    RunTime, // protocol 0x01: listed and checked only
};

constexpr char kDfuModeGuidText[] = "{3FE809AB-FB91-4CB5-A643-69670D52366E}";
constexpr char kRunTimeGuidText[] = "{CB979912-5029-420A-AEB1-34FC0A7D5726}";
constexpr size_t kGuidTextLength = 38;

// Interface descriptor triple of a DFU interface.
constexpr uint8_t kDfuInterfaceClass = 0xFE;
constexpr uint8_t kDfuInterfaceSubClass = 0x01;
constexpr uint8_t kDfuProtocolRunTime = 0x01;
constexpr uint8_t kDfuProtocolDfuMode = 0x02;

inline const char* guidText(DfuInterfaceClass c) {
    return c == DfuInterfaceClass::DfuMode ? kDfuModeGuidText : kRunTimeGuidText;
}

// A physical USB location: bus number and the chain of hub ports ("1-2.3" in sysfs).
struct UsbLocation {
    int bus = 0;
    std::vector<int> ports;

    bool operator==(const UsbLocation&) const = default;
};

// The sysfs name of a location: "<bus>-<port>.<port>...".
inline std::string usbLocationName(const UsbLocation& at) {
    std::string name = std::to_string(at.bus) + "-";
    for (size_t i = 0; i < at.ports.size(); ++i)
        name += (i ? "." : "") + std::to_string(at.ports[i]);
    return name;
}

// A device-interface path: "USB:<bus>-<port path>:<interface>#{GUID}". It stays the same for a
// physical port, so a replugged board gets its old path back.
inline std::string buildUsbPath(const UsbLocation& at, int interfaceNumber, DfuInterfaceClass c) {
    return "USB:" + usbLocationName(at) + ":" + std::to_string(interfaceNumber) + "#" + guidText(c);
}

struct ParsedUsbPath {
    UsbLocation location;
    int interfaceNumber = 0;
    DfuInterfaceClass interfaceClass = DfuInterfaceClass::DfuMode;
};

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a path built by buildUsbPath, ignoring case; false for anything else.
inline bool parseUsbPath(std::string_view path, ParsedUsbPath& out) {
    if (path.size() < 4 + kGuidTextLength + 1 || !equalsIgnoringCase(path.substr(0, 4), "USB:"))
        return false;
    const std::string_view guid = path.substr(path.size() - kGuidTextLength);
    ParsedUsbPath parsed;
    if (equalsIgnoringCase(guid, kDfuModeGuidText))
        parsed.interfaceClass = DfuInterfaceClass::DfuMode;
    else if (equalsIgnoringCase(guid, kRunTimeGuidText))
        parsed.interfaceClass = DfuInterfaceClass::RunTime;
    else
        return false;
    std::string_view rest = path.substr(4, path.size() - 4 - kGuidTextLength);
    if (rest.empty() || rest.back() != '#')
        return false;
    rest.remove_suffix(1);
    // Decimal numbers up to 255, separated as "<bus>-<port>[.<port>]...:<interface>".
    size_t at = 0;
    auto number = [&](int& value) {
        const size_t start = at;
        value = 0;
        while (at < rest.size() && std::isdigit(static_cast<unsigned char>(rest[at])) && at - start < 3)
            value = value * 10 + (rest[at++] - '0');
        return at > start && value <= 255;
    };
    auto expect = [&](char c) { return at < rest.size() && rest[at++] == c; };
    if (!number(parsed.location.bus) || !expect('-'))
        return false;
    for (;;) {
        int port = 0;
        if (!number(port) || parsed.location.ports.size() >= 7)
            return false;
        parsed.location.ports.push_back(port);
        if (at >= rest.size() || rest[at] != '.')
            break;
        ++at;
    }
    if (!expect(':') || !number(parsed.interfaceNumber) || at != rest.size())
        return false;
    out = std::move(parsed);
    return true;
}

// One DFU interface of a present device.
struct UsbInterfaceEntry {
    std::string path;
    std::string description; // the product name; empty when unknown
    DfuInterfaceClass interfaceClass = DfuInterfaceClass::DfuMode;
};

struct UsbHotplugEvent {
    bool arrived = false; // else removed
    UsbInterfaceEntry entry;
};

// Why an open failed.
enum class UsbOpenError { None, NotFound, AccessDenied, Failed };

enum class UsbTransferOutcome {
    Done,
    Failed,     // timed out, or the completion reported an error
    NotStarted, // the transfer could not be submitted
};

// An auto-reset event, the device layer's unplug notification.
class UsbEvent {
public:
    void set() {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }
    // Waits up to the time-out; true (and the event cleared) when it was set.
    bool wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, timeout, [this] { return m_set; }))
            return false;
        m_set = false;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

// One open device: one operation per driver request. Failures keep an errno-style reason.
class UsbDriverDevice {
public:
    virtual ~UsbDriverDevice() = default;
    // The 18-byte device descriptor; false when it cannot be read.
    virtual bool deviceDescriptor(uint8_t out[18]) = 0;
    // Configuration index's descriptor set (configuration descriptor, then what follows it);
    // bytes read, or -1.
    virtual int configDescriptor(uint8_t index, uint8_t* out, int capacity) = 0;
    // The raw string descriptor (length, type 3, UTF-16LE); bytes read, or -1.
    virtual int stringDescriptor(uint8_t index, uint16_t language, uint8_t* out, int capacity) = 0;
    virtual bool selectInterface(uint8_t configurationValue, uint8_t interfaceNumber, uint8_t alternate) = 0;
    // A control transfer; the bytes of the data stage that moved, or -1 (a STALL among others).
    virtual int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned timeoutMs) = 0;
    virtual bool clearHalt(uint8_t endpoint) = 0;
    virtual bool reset() = 0;
    // A bulk or interrupt transfer on the endpoint; moved gets the bytes that moved.
    virtual UsbTransferOutcome transfer(uint8_t endpoint, bool interrupt, uint8_t* data, int length,
                                        int& moved, unsigned timeoutMs) = 0;
    // The errno-style reason of the last failure.
    virtual int lastError() const = 0;
};

// The listeners of arrival and removal. Removing a listener waits for a call of it that is under
// way, so a listener's owner may go right after; a listener must not add or remove listeners.
class UsbHotplugListeners {
public:
    using Listener = std::function<void(const UsbHotplugEvent&)>;

    int add(Listener listener) {
        std::lock_guard lock(m_mutex);
        m_listeners.emplace(++m_lastId, std::move(listener));
        return m_lastId;
    }
    void remove(int id) {
        std::lock_guard lock(m_mutex);
        m_listeners.erase(id);
    }
    void notify(const UsbHotplugEvent& event) {
        std::lock_guard lock(m_mutex);
        for (auto& [id, listener] : m_listeners)
            listener(event);
    }

private:
    std::mutex m_mutex;
    std::map<int, Listener> m_listeners;
    int m_lastId = 0;
};

class UsbDriver {
public:
    virtual ~UsbDriver() = default;
    // One entry per DFU interface present, DFU-mode interfaces first.
    virtual std::vector<UsbInterfaceEntry> enumerate() = 0;
    // Opens the device behind a path; null with the reason on failure.
    virtual std::unique_ptr<UsbDriverDevice> open(const std::string& path, UsbOpenError& error) = 0;
    // Arrival and removal of DFU interfaces, called on the driver's own thread. Returns an id
    // for removeHotplugListener, or -1 when the driver cannot watch.
    virtual int addHotplugListener(UsbHotplugListeners::Listener listener) = 0;
    virtual void removeHotplugListener(int id) = 0;
};
