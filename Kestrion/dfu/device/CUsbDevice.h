#pragma once

#include "DfuResult.h"
#include "UsbDriver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The control header of a request to the device (20 bytes on the wire of the old driver, kept
// as the caller's record here).
struct UsbControlHeader {
    uint16_t function = 0; // kUsbClassInterfaceRequest for every request the program sends
    uint16_t reserved0 = 0;
    uint32_t direction = 0; // 0 host-to-device, 1 device-to-host
    uint8_t bRequest = 0;
    uint8_t reserved1 = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t reserved2 = 0;
    uint32_t length = 0; // bytes of the data stage
};

constexpr uint16_t kUsbClassInterfaceRequest = 0x001B;
constexpr unsigned kControlTimeoutMs = 5000;
constexpr int kDescriptorSlotSize = 512;
constexpr int kStringDescriptorSize = 512;

constexpr uint8_t kDescDevice = 1;
constexpr uint8_t kDescConfiguration = 2;
constexpr uint8_t kDescString = 3;
constexpr uint8_t kDescInterface = 4;
constexpr uint8_t kDescEndpoint = 5;

// Where UsbDeviceGetDescriptor looks for class and vendor descriptors.
constexpr int kLevelConfiguration = 0; // between the configuration and the first interface
constexpr int kLevelInterface = 1;     // after the chosen interface descriptor
constexpr int kLevelEndpoint = 2;      // after the chosen endpoint descriptor

// The errno-style reason of the calling thread's last failed driver request (the system's "last
// error"); 0 when none failed since it was cleared.
int usbLastSystemError();
void clearUsbLastSystemError();

// One open USB device: its descriptors as read at open, configuration selection, control
// requests and one pipe per endpoint. Calls on one device are serialised by its mutex; the
// handle API takes it.
class CUsbDevice {
public:
    explicit CUsbDevice(std::shared_ptr<UsbDriver> driver);
    ~CUsbDevice();
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    // Does nothing when already open. The unplug event, when asked for, is set when the device
    // is removed.
    DfuResult Open(const std::string& path, std::shared_ptr<UsbEvent>* unplugEvent);
    DfuResult Close();
    DfuResult ReadDescriptors();
    DfuResult ControlPipeRequest(const UsbControlHeader* header, uint8_t* data);
    // Index 0 gives 0 without a request and leaves the text as it was.
    DfuResult GetStringDescriptor(uint8_t index, std::string& text);
    DfuResult SelectConfiguration(int configuration, int interfaceIndex, int alternate);
    DfuResult OpenPipes();
    DfuResult ClosePipes();
    DfuResult ReadPipe(int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs);
    DfuResult WritePipe(int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs);
    DfuResult PipeControl(int pipe, int operation);
    DfuResult Reset();

    // Descriptor lookups in the store read at open.
    DfuResult GetDeviceDescriptor(uint8_t* out18) const;
    DfuResult GetConfigurationDescriptor(int configuration, uint8_t* out9) const;
    DfuResult GetNbOfConfigurations(int* count) const;
    DfuResult GetNbOfInterfaces(int configuration, int* count) const;
    DfuResult GetNbOfAlternates(int configuration, int interfaceIndex, int* count) const;
    DfuResult GetInterfaceDescriptor(int configuration, int interfaceIndex, int alternate,
                                     uint8_t* out9) const;
    DfuResult GetNbOfEndpoints(int configuration, int interfaceNumber, int alternateSetting,
                               int* count) const;
    DfuResult GetEndpointDescriptor(int configuration, int endpoint, uint8_t* out7) const;
    DfuResult GetDescriptor(int level, uint8_t type, int configuration, int interfaceIndex, int alternate,
                            int endpoint, int index, uint8_t* buffer, uint32_t size) const;
    DfuResult GetNbOfDescriptors(int level, uint8_t type, int configuration, int interfaceIndex,
                                 int alternate, int endpoint, int* count) const;

    bool IsOpen() const { return m_bOpen; }
    bool PipesOpen() const { return m_bPipesOpen; }
    const std::string& Path() const { return m_path; }
    UsbOpenError LastOpenError() const { return m_lastOpenError; }
    void SetDefaultTimeout(unsigned ms) { m_defaultTimeoutMs = ms; }

    std::recursive_mutex m_mutex;

private:
    // One descriptor of a slot: where it starts and its whole bytes.
    struct Descriptor {
        int offset = 0;
        uint8_t length = 0;
        uint8_t type = 0;
    };
    std::vector<Descriptor> walk(int configuration) const;
    const uint8_t* bytesAt(int configuration, int offset) const;
    DfuResult checkConfiguration(int configuration) const;
    // The positions (in walk order) of interface index's alternates.
    DfuResult alternatesOf(int configuration, int interfaceIndex, std::vector<size_t>& positions) const;
    DfuResult findInterface(int configuration, int interfaceIndex, int alternate, size_t& position) const;
    DfuResult findEndpoint(int configuration, int endpoint, size_t& position) const;
    DfuResult levelRange(int level, int configuration, int interfaceIndex, int alternate, int endpoint,
                         size_t& first, size_t& end) const;
    DfuResult levelDescriptors(int level, uint8_t type, int configuration, int interfaceIndex, int alternate,
                               int endpoint, std::vector<Descriptor>& found) const;
    DfuResult transferPipe(int pipe, bool in, uint8_t* buffer, uint32_t* count, unsigned timeoutMs);
    void failed(); // keeps the driver's reason as the thread's last error
    void freeStore();
    void closeDriver();

    int m_nCurrentConfiguration = 0;
    int m_nCurrentInterface = 0;
    int m_nCurrentAlternate = 0;
    std::string m_path;
    std::shared_ptr<UsbDriver> m_driver;
    std::unique_ptr<UsbDriverDevice> m_handle;
    bool m_bOpen = false;
    unsigned m_defaultTimeoutMs = 2000;
    std::array<uint8_t, 18> m_deviceDescriptor{};
    // One slot per configuration, with the bytes the driver returned (at most the slot's size).
    struct Slot {
        std::array<uint8_t, kDescriptorSlotSize> bytes{};
        int length = 0;
    };
    std::vector<Slot> m_store;
    // Endpoint addresses and attributes of the open pipes, by running pipe index.
    struct Pipe {
        uint8_t address = 0;
        uint8_t attributes = 0;
    };
    std::vector<Pipe> m_pipes;
    bool m_bPipesOpen = false;
    int m_hotplugId = -1;
    UsbOpenError m_lastOpenError = UsbOpenError::None;
};
