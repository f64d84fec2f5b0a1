#pragma once

// A simulated DFU device behind the device layer's driver interface, in-process: the
// descriptors of one configuration with a DFU interface, the DFU 1.1 state machine with the
// extended DFU commands, a flash built from the memory-map strings, switchable faults, and a
// log of every request for tests to check.

#include "UsbDriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dfusim {

// DFU 1.1 states and status codes.
enum State : uint8_t {
    appIDLE = 0,
    appDETACH = 1,
    dfuIDLE = 2,
    dfuDNLOAD_SYNC = 3,
    dfuDNBUSY = 4,
    dfuDNLOAD_IDLE = 5,
    dfuMANIFEST_SYNC = 6,
    dfuMANIFEST = 7,
    dfuMANIFEST_WAIT_RESET = 8,
    dfuUPLOAD_IDLE = 9,
    dfuERROR = 10,
};
enum Status : uint8_t {
    OK = 0x00,
    errTARGET = 0x01,
    errFILE = 0x02,
    errWRITE = 0x03,
    errERASE = 0x04,
    errCHECK_ERASED = 0x05,
    errPROG = 0x06,
    errVERIFY = 0x07,
    errADDRESS = 0x08,
    errNOTDONE = 0x09,
    errFIRMWARE = 0x0A,
    errVENDOR = 0x0B,
    errUSBR = 0x0C,
    errPOR = 0x0D,
    errUNKNOWN = 0x0E,
    errSTALLEDPKT = 0x0F,
};

// Extended DFU commands (DNLOAD block 0, 5 bytes: command, little-endian address).
constexpr uint8_t kCmdSetAddress = 0x21;
constexpr uint8_t kCmdErase = 0x41;
constexpr uint8_t kCmdReadUnprotect = 0x92;

enum class FaultKind {
    Stall,               // the request is stalled (the device enters dfuERROR)
    ShortIn,             // a device-to-host request answers one byte short
    ErrorAfterBlock,     // the GETSTATUS after the matching DNLOAD reports dfuERROR with status
    StatusInOtherState,  // GETSTATUS reports status with the state it is in
    UnexpectedState,     // GETSTATUS reports (and enters) state
    ClrStatusKeepsError, // CLRSTATUS succeeds but the device stays in dfuERROR
    Busy,                // GETSTATUS reports dfuDNBUSY with pollTimeout instead of moving on
    Unplug,              // the device leaves the bus at the request; it and all later ones fail
};

// A fault switched on for matching requests: request (bRequest, or -1 for any) and block (wValue,
// -1 for any). The first `skip` matches pass; the next `count` (-1: all) get the fault.
struct Fault {
    FaultKind kind = FaultKind::Stall;
    int request = -1;
    int block = -1;
    int skip = 0;
    int count = 1;
    uint8_t status = 0;
    uint8_t state = 0;
    uint32_t pollTimeout = 0;
};

struct DeviceDescription {
    // Where it is plugged: bus and hub ports.
    UsbLocation location{1, {1}};
    uint16_t idVendor = 0x0483;
    uint16_t idProduct = 0xDF11;
    uint16_t bcdDevice = 0x2200;
    std::string product = "Kestrion DFU";
    bool runTime = false; // the interface is FE 01 01 (class B) instead of FE 01 02
    // One alternate setting per memory-map string, in order.
    std::vector<std::string> alternates;
    bool iInterfaceZero = false; // the alternates name no string
    uint16_t transferSize = 2048;
    uint16_t bcdDfuVersion = 0x011A;
    uint8_t attributes = 0x0B; // can download, can upload, will detach
    bool functionalDescriptor = true;
    bool deviceDescriptorUnreadable = false;
    bool accessDenied = false;
    // An interface before the DFU one with a bulk OUT/IN endpoint pair that echoes what it gets.
    bool loopback = false;
    // Class descriptors (type 0x24) after the configuration, after each alternate and after
    // the first endpoint.
    bool classDescriptors = false;
    uint32_t eraseMs = 40;   // per sector, reported as bwPollTimeout
    uint32_t programMs = 20; // per block
    uint32_t commandMs = 1;  // set address
    // 0: no waiting at all; 1: the device is busy for the times above, and every transfer takes
    // as long as on a full-speed bus (64-byte packets, at most 1216 bytes per 1 ms frame).
    double timeScale = 0;
};

struct LogEntry {
    std::chrono::steady_clock::time_point time;
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data; // the data stage in either direction
    enum Outcome { Done, Stalled, Short, Gone } outcome = Done;
};

// One sector of the simulated flash.
struct FlashSector {
    uint32_t address = 0;
    uint32_t size = 0;
    char type = 0;
    std::vector<uint8_t> bytes;
};

class SimDriver;

class SimDevice {
public:
    SimDevice(SimDriver* driver, DeviceDescription desc);

    const DeviceDescription& desc() const { return m_spec; }
    void addFault(const Fault& fault);
    std::vector<LogEntry> log() const;
    void clearLog();
    // Reads size bytes of flash at the address into out; false when not all of it is flash.
    bool readFlash(uint32_t address, uint32_t size, std::vector<uint8_t>& out) const;
    bool writeFlash(uint32_t address, const std::vector<uint8_t>& bytes); // as stored, no checks
    State state() const;
    bool plugged() const;

    // What the driver's device handle calls.
    int configDescriptor(uint8_t index, uint8_t* out, int capacity);
    bool deviceDescriptor(uint8_t out[18]);
    int stringDescriptor(uint8_t index, uint8_t* out, int capacity);
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length);
    UsbTransferOutcome transfer(uint8_t endpoint, uint8_t* data, int length, int& moved);
    std::vector<UsbInterfaceEntry> interfaces() const;

private:
    friend class SimDriver;
    std::vector<uint8_t> buildConfiguration() const;
    const Fault* takeFault(FaultKind kind, int request, int block);
    int stall(LogEntry& entry);
    void busFor(size_t bytes);
    std::chrono::steady_clock::duration scaled(uint32_t ms) const; // a device time at the time scale
    void waitWhileBusy(std::unique_lock<std::mutex>& lock);
    void carryOut(); // the pending DNLOAD, on GETSTATUS
    FlashSector* sectorAt(uint32_t address);
    void leaveBus();

    SimDriver* m_driver;
    DeviceDescription m_spec;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_strings; // index 1..n
    State m_state = dfuIDLE;
    uint8_t m_status = OK;
    uint32_t m_pollTimeout = 0;
    std::chrono::steady_clock::time_point m_busyUntil{};
    uint32_t m_pointer = 0;
    // The DNLOAD waiting for GETSTATUS.
    struct Pending {
        uint16_t block = 0;
        std::vector<uint8_t> data;
        bool fails = false; // an ErrorAfterBlock fault: dfuERROR with failStatus
        uint8_t failStatus = 0;
    };
    std::unique_ptr<Pending> m_pending;
    std::vector<uint8_t> m_uploadCommands{0x00, kCmdSetAddress, kCmdErase, kCmdReadUnprotect};
    std::vector<FlashSector> m_flash;
    struct ArmedFault {
        Fault fault;
        int seen = 0;
        int used = 0;
    };
    std::vector<ArmedFault> m_faults;
    std::vector<LogEntry> m_log;
    std::deque<std::vector<uint8_t>> m_loopback;
    std::atomic<bool> m_plugged{true};
    bool m_unprotecting = false; // leaves the bus after the GETSTATUS that erased all
};

// The driver: the plugged simulated devices, opened by path; arrival and removal reported on a
// thread of its own.
class SimDriver : public UsbDriver {
public:
    SimDriver();
    ~SimDriver() override;

    std::shared_ptr<SimDevice> plug(DeviceDescription desc);
    void unplug(const std::shared_ptr<SimDevice>& device);
    // Waits until every arrival and removal so far has been reported.
    void flushHotplug();

    std::vector<UsbInterfaceEntry> enumerate() override;
    std::unique_ptr<UsbDriverDevice> open(const std::string& path, UsbOpenError& error) override;
    int addHotplugListener(UsbHotplugListeners::Listener listener) override;
    void removeHotplugListener(int id) override;

    // A device leaving by itself (an unplug fault, read unprotect).
    void departed(SimDevice* device);

private:
    void post(std::vector<UsbHotplugEvent> events);
    void dispatch();

    std::mutex m_mutex;
    std::vector<std::shared_ptr<SimDevice>> m_devices;
    UsbHotplugListeners m_listeners;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<UsbHotplugEvent> m_queue;
    bool m_dispatching = false;
    bool m_stop = false;
    std::thread m_dispatcher;
};

// A driver with the devices of a simulator device file (tools/dfusim/boards.ini shows its keys);
// a file that cannot be read gives a driver with no device.
std::shared_ptr<UsbDriver> loadDriver(const std::string& deviceFile);
// The devices of a device file; false when it cannot be read or names none.
bool readDeviceFile(const std::string& deviceFile, std::vector<DeviceDescription>& devices);

} // namespace dfusim
