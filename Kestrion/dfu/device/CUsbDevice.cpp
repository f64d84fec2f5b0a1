/*
 * Gives access to one USB device through a UsbDriver handle. Open reads the raw device and
 * configuration descriptors into m_store, and the lookups parse those bytes again at each call
 * instead of asking the device. walk turns a configuration into an ordered list of descriptors,
 * and the other searches work with positions in that list. Data transfers need a fixed order:
 * Open, SelectConfiguration if another setting is wanted, OpenPipes, then ReadPipe or WritePipe.
 * m_bOpen and m_bPipesOpen guard these steps, and driver errors are noted per thread for
 * usbLastSystemError.
 */
#include "CUsbDevice.h"

#include "UsbText.h"

#include <cstring>
#include <iterator>

namespace {

// One value per thread: it has to be read on the thread whose call failed.
thread_local int t_lastSystemError = 0;

// The low two bits of an endpoint's bmAttributes give its transfer type, and bit 7 of its address
// the direction: address 0x81 is endpoint 1 towards the host, 0x01 the same number away from it.
constexpr uint8_t kEndpointTypeMask = 0x03;
constexpr uint8_t kEndpointBulk = 0x02;
constexpr uint8_t kEndpointInterrupt = 0x03;
constexpr uint8_t kEndpointIn = 0x80;

// USB descriptors store the low byte first: 0x20 0x01 gives 0x0120, which is 288.
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// These four types form the skeleton of a configuration. What stands between two of them belongs
// to the one before, which is how levelRange finds the end of a run.
bool isStructural(uint8_t type) {
    return type == kDescDevice || type == kDescConfiguration || type == kDescInterface ||
           type == kDescEndpoint;
}

} // namespace

int usbLastSystemError() {
    return t_lastSystemError;
}

void clearUsbLastSystemError() {
    t_lastSystemError = 0;
}

CUsbDevice::CUsbDevice(std::shared_ptr<UsbDriver> driver) : m_driver(std::move(driver)) {}

// Close does nothing when the device is not marked open, so closeDriver is called as well to
// release a handle or listener that is still held.
CUsbDevice::~CUsbDevice() {
    Close();
    closeDriver();
}

// Notes the handle's error for the current thread. A handle that reports 0 leaves the earlier
// value in place, so a caller that wants only fresh errors clears it beforehand.
void CUsbDevice::failed() {
    if (m_handle && m_handle->lastError() != 0)
        t_lastSystemError = m_handle->lastError();
}

void CUsbDevice::freeStore() {
    m_store.clear();
}

// Can be called repeatedly: the listener id goes back to -1 and the handle to null, so a second
// call finds nothing to release.
void CUsbDevice::closeDriver() {
    if (m_hotplugId >= 0 && m_driver)
        m_driver->removeHotplugListener(m_hotplugId);
    m_hotplugId = -1;
    m_handle.reset();
}

// A device that is already open answers success at once, without looking at the path or filling
// unplugEvent. Otherwise the handle, the listener and the descriptors are acquired in turn, and a
// failure in a later step releases what the earlier ones took.
DfuResult CUsbDevice::Open(const std::string& path, std::shared_ptr<UsbEvent>* unplugEvent) {
    if (m_bOpen)
        return kDfuSuccess;
    closeDriver();
    if (!m_driver)
        return kDfuCannotOpenDevice;
    m_lastOpenError = UsbOpenError::None;
    m_handle = m_driver->open(path, m_lastOpenError);
    if (!m_handle)
        return kDfuCannotOpenDevice;
    m_path = path;
    // The listener is registered before the descriptors are read, so a device pulled out during
    // the reading also sets the event.
    if (unplugEvent) {
        auto event = std::make_shared<UsbEvent>();
        *unplugEvent = event;
        const std::string watched = path;
        // The callback holds its own share of the event and its own copy of the path. It does not
        // touch this object, and the event lives as long as the listener or the caller holds it.
        m_hotplugId = m_driver->addHotplugListener([event, watched](const UsbHotplugEvent& e) {
            if (!e.arrived && equalsIgnoringCase(e.entry.path, watched))
                event->set();
        });
        if (m_hotplugId < 0) {
            closeDriver();
            return kDfuUnplugEventRefused;
        }
    }
    const DfuResult result = ReadDescriptors();
    if (result != kDfuSuccess) {
        closeDriver();
        return result;
    }
    // Set last, so the lookups refuse to work until the store is filled.
    m_bOpen = true;
    return kDfuSuccess;
}

// Closing a device that is not open is a success too, so callers need not check first.
DfuResult CUsbDevice::Close() {
    if (m_bOpen) {
        ClosePipes();
        freeStore();
        closeDriver();
        m_bOpen = false;
    }
    return kDfuSuccess;
}

DfuResult CUsbDevice::ReadDescriptors() {
    freeStore();
    m_deviceDescriptor.fill(0);
    if (!m_handle || !m_handle->deviceDescriptor(m_deviceDescriptor.data())) {
        failed();
        // A failed read may have left part of the bytes. Zeroing them also sets the number of
        // configurations in byte 17 to 0.
        m_deviceDescriptor.fill(0);
        return kDfuDescriptorsUnreadable;
    }
    // Byte 17 of the device descriptor is bNumConfigurations; the store gets one slot for each.
    const int configurations = m_deviceDescriptor[17];
    // Filled as a local vector and moved into m_store at the end. If one configuration cannot be
    // read, m_store stays empty instead of holding some of them.
    std::vector<Slot> store(configurations);
    for (int i = 0; i < configurations; ++i) {
        const int n = m_handle->configDescriptor(uint8_t(i), store[i].bytes.data(), kDescriptorSlotSize);
        if (n < 0) {
            failed();
            return kDfuDescriptorsUnreadable;
        }
        // The length is capped at the slot size, so the walk stays inside the buffer even if the
        // driver names a larger number.
        store[i].length = std::min(n, kDescriptorSlotSize);
    }
    m_store = std::move(store);
    return kDfuSuccess;
}

// The descriptors of a slot in order. The walk ends at wTotalLength, at the bytes the driver
// returned, at a length byte of 0, or at a descriptor that would run past the end.
std::vector<CUsbDevice::Descriptor> CUsbDevice::walk(int configuration) const {
    std::vector<Descriptor> list;
    if (configuration < 0 || configuration >= int(m_store.size()))
        return list;
    const Slot& slot = m_store[configuration];
    int limit = slot.length;
    // Bytes 2 and 3 hold wTotalLength, which can be read only when at least 4 bytes came. With 64
    // bytes returned and a total of 32 the walk stops at 32; with 20 returned and the same total
    // it stops at 20.
    if (limit >= 4)
        limit = std::min<int>(limit, le16(&slot.bytes[2]));
    for (int at = 0; at + 2 <= limit;) {
        const uint8_t length = slot.bytes[at];
        // A length below 2 could not cover the length and type bytes, and 0 would keep the loop in
        // place for ever. With a limit of 25, descriptors of 9, 9 and 7 bytes are listed at
        // offsets 0, 9 and 18; if the last claimed 9 bytes it would end at 27 and be left out.
        if (length < 2 || at + length > limit)
            break;
        list.push_back({at, length, slot.bytes[at + 1]});
        at += length;
    }
    return list;
}

// Checks nothing: the configuration must have passed checkConfiguration, and the offset must come
// from walk of the same configuration.
const uint8_t* CUsbDevice::bytesAt(int configuration, int offset) const {
    return m_store[configuration].bytes.data() + offset;
}

// The index has to be below the count the device states and also inside the store, because
// freeStore can empty the store while the device descriptor keeps its count.
DfuResult CUsbDevice::checkConfiguration(int configuration) const {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    if (configuration < 0 || configuration >= m_deviceDescriptor[17] || configuration >= int(m_store.size()))
        return kDfuBadParameter;
    return kDfuSuccess;
}

DfuResult CUsbDevice::GetDeviceDescriptor(uint8_t* out18) const {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    std::memcpy(out18, m_deviceDescriptor.data(), m_deviceDescriptor.size());
    return kDfuSuccess;
}

DfuResult CUsbDevice::GetNbOfConfigurations(int* count) const {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    *count = m_deviceDescriptor[17];
    return kDfuSuccess;
}

DfuResult CUsbDevice::GetConfigurationDescriptor(int configuration, uint8_t* out9) const {
    if (DfuResult r = checkConfiguration(configuration); r != kDfuSuccess)
        return r;
    const auto list = walk(configuration);
    // The slot must begin with a configuration descriptor of at least 9 bytes; otherwise the fixed
    // copy below would take in bytes of another descriptor.
    if (list.empty() || list[0].type != kDescConfiguration || list[0].length < 9)
        return kDfuDescriptorNotFound;
    std::memcpy(out9, bytesAt(configuration, 0), 9);
    return kDfuSuccess;
}

DfuResult CUsbDevice::GetNbOfInterfaces(int configuration, int* count) const {
    // Byte 4 of the configuration descriptor is bNumInterfaces, the number the device claims. It
    // is not compared with the interface descriptors that are really present.
    uint8_t config[9];
    if (DfuResult r = GetConfigurationDescriptor(configuration, config); r != kDfuSuccess)
        return r;
    *count = config[4];
    return kDfuSuccess;
}

// Collects the walk positions of the alternate settings of one interface. interfaceIndex counts
// the runs and is not bInterfaceNumber: descriptors numbered 0, 0, 2 make two interfaces, where
// index 0 has two alternates and index 1 is the one numbered 2.
DfuResult CUsbDevice::alternatesOf(int configuration, int interfaceIndex,
                                   std::vector<size_t>& positions) const {
    int interfaces = 0;
    if (DfuResult r = GetNbOfInterfaces(configuration, &interfaces); r != kDfuSuccess)
        return r;
    if (interfaceIndex < 0 || interfaceIndex >= interfaces)
        return kDfuBadParameter;
    const auto list = walk(configuration);
    // Interfaces are runs of interface descriptors with one bInterfaceNumber.
    int index = -1;
    int lastNumber = -1;
    positions.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // Too short to hold the fixed interface fields, so it is skipped and neither starts nor
        // extends a run.
        if (list[i].type != kDescInterface || list[i].length < 9)
            continue;
        const int number = bytesAt(configuration, list[i].offset)[2];
        if (index < 0 || number != lastNumber) {
            // A new run begins and the wanted one is complete, so the rest of the list need not be
            // read.
            if (index == interfaceIndex)
                break;
            ++index;
            lastNumber = number;
        }
        if (index == interfaceIndex)
            positions.push_back(i);
    }
    // Empty when the configuration claims more interfaces than its descriptors contain.
    return positions.empty() ? kDfuDescriptorNotFound : kDfuSuccess;
}

DfuResult CUsbDevice::GetNbOfAlternates(int configuration, int interfaceIndex, int* count) const {
    std::vector<size_t> positions;
    if (DfuResult r = alternatesOf(configuration, interfaceIndex, positions); r != kDfuSuccess)
        return r;
    *count = int(positions.size());
    return kDfuSuccess;
}

// The alternate is a place in the run, not the bAlternateSetting value. The position returned is
// an index into the list of walk, not a byte offset.
DfuResult CUsbDevice::findInterface(int configuration, int interfaceIndex, int alternate,
                                    size_t& position) const {
    std::vector<size_t> positions;
    if (DfuResult r = alternatesOf(configuration, interfaceIndex, positions); r != kDfuSuccess)
        return r;
    if (alternate < 0 || alternate >= int(positions.size()))
        return kDfuBadParameter;
    position = positions[alternate];
    return kDfuSuccess;
}

DfuResult CUsbDevice::GetInterfaceDescriptor(int configuration, int interfaceIndex, int alternate,
                                             uint8_t* out9) const {
    size_t position = 0;
    if (DfuResult r = findInterface(configuration, interfaceIndex, alternate, position); r != kDfuSuccess)
        return r;
    // Walking again gives the same list, because the store does not change between the two calls,
    // so the position still fits.
    std::memcpy(out9, bytesAt(configuration, walk(configuration)[position].offset), 9);
    return kDfuSuccess;
}

// Unlike the lookups by index, this one compares the numbers written in the descriptor: byte 2 is
// bInterfaceNumber, byte 3 bAlternateSetting. The count comes from byte 4, bNumEndpoints.
DfuResult CUsbDevice::GetNbOfEndpoints(int configuration, int interfaceNumber, int alternateSetting,
                                       int* count) const {
    if (DfuResult r = checkConfiguration(configuration); r != kDfuSuccess)
        return r;
    for (const Descriptor& d : walk(configuration)) {
        const uint8_t* p = bytesAt(configuration, d.offset);
        if (d.type == kDescInterface && d.length >= 9 && p[2] == interfaceNumber &&
            p[3] == alternateSetting) {
            *count = p[4];
            return kDfuSuccess;
        }
    }
    return kDfuDescriptorNotFound;
}

// Endpoints are counted over the whole configuration: the running index is the pipe index.
DfuResult CUsbDevice::findEndpoint(int configuration, int endpoint, size_t& position) const {
    if (DfuResult r = checkConfiguration(configuration); r != kDfuSuccess)
        return r;
    // The bound is the size of the pipe table, so endpoints can be looked up only once OpenPipes
    // has sized it. With no pipes each index is refused as a bad parameter.
    if (endpoint < 0 || endpoint >= int(m_pipes.size()))
        return kDfuBadParameter;
    const auto list = walk(configuration);
    int index = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].type != kDescEndpoint)
            continue;
        // The index moves on for each endpoint descriptor, even one too short to use, so a damaged
        // entry fails by itself without shifting the numbers of those behind it.
        if (index++ == endpoint) {
            if (list[i].length < 7)
                return kDfuDescriptorNotFound;
            position = i;
            return kDfuSuccess;
        }
    }
    return kDfuDescriptorNotFound;
}

DfuResult CUsbDevice::GetEndpointDescriptor(int configuration, int endpoint, uint8_t* out7) const {
    size_t position = 0;
    if (DfuResult r = findEndpoint(configuration, endpoint, position); r != kDfuSuccess)
        return r;
    std::memcpy(out7, bytesAt(configuration, walk(configuration)[position].offset), 7);
    return kDfuSuccess;
}

// The walk positions [first, end) in which the level's class and vendor descriptors lie.
DfuResult CUsbDevice::levelRange(int level, int configuration, int interfaceIndex, int alternate,
                                 int endpoint, size_t& first, size_t& end) const {
    if (DfuResult r = checkConfiguration(configuration); r != kDfuSuccess)
        return r;
    const auto list = walk(configuration);
    // Stays 0 for the configuration level, where the first descriptor of the list is the anchor.
    size_t anchor = 0;
    switch (level) {
    case kLevelConfiguration:
        if (list.empty() || list[0].type != kDescConfiguration)
            return kDfuDescriptorNotFound;
        break;
    case kLevelInterface:
        if (DfuResult r = findInterface(configuration, interfaceIndex, alternate, anchor); r != kDfuSuccess)
            return r;
        break;
    // Goes through findEndpoint, so this level answers only while the pipe table is filled.
    case kLevelEndpoint:
        if (DfuResult r = findEndpoint(configuration, endpoint, anchor); r != kDfuSuccess)
            return r;
        break;
    default:
        return kDfuBadParameter;
    }
    // The range starts right behind the anchor and runs to the next structural descriptor. In the
    // list configuration, interface, 0x21, endpoint, the interface at position 1 gives first 2 and
    // end 3, so just the 0x21 entry. Two structural descriptors side by side give an empty range,
    // which is still a success.
    first = anchor + 1;
    end = first;
    while (end < list.size() && !isStructural(list[end].type))
        ++end;
    return kDfuSuccess;
}

// The class or vendor descriptors of one type at a level, in order.
DfuResult CUsbDevice::levelDescriptors(int level, uint8_t type, int configuration, int interfaceIndex,
                                       int alternate, int endpoint, std::vector<Descriptor>& found) const {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    // A level's range stops before these four types, so a search for one of them could not find
    // anything; it is refused as a bad parameter instead.
    if (isStructural(type))
        return kDfuBadParameter;
    size_t first = 0, end = 0;
    if (DfuResult r = levelRange(level, configuration, interfaceIndex, alternate, endpoint, first, end);
        r != kDfuSuccess)
        return r;
    const auto list = walk(configuration);
    found.clear();
    std::copy_if(list.begin() + first, list.begin() + end, std::back_inserter(found),
                 [type](const Descriptor& d) { return d.type == type; });
    return kDfuSuccess;
}

// index counts only the descriptors of the wanted type at that level, starting from 0. The buffer
// is written only when the whole descriptor fits; nothing is copied in part.
DfuResult CUsbDevice::GetDescriptor(int level, uint8_t type, int configuration, int interfaceIndex,
                                    int alternate, int endpoint, int index, uint8_t* buffer,
                                    uint32_t size) const {
    // A null buffer counts only on an open device. On a closed one the search below returns
    // kDfuDeviceNotOpen, so that code takes precedence.
    if (m_bOpen && !buffer)
        return kDfuBadParameter;
    std::vector<Descriptor> found;
    if (DfuResult r =
            levelDescriptors(level, type, configuration, interfaceIndex, alternate, endpoint, found);
        r != kDfuSuccess)
        return r;
    if (index < 0 || index >= int(found.size()))
        return kDfuDescriptorNotFound;
    if (size < found[index].length)
        return kDfuDescriptorTooLarge;
    std::memcpy(buffer, bytesAt(configuration, found[index].offset), found[index].length);
    return kDfuSuccess;
}

// No match is a success with a count of 0, whereas GetDescriptor reports kDfuDescriptorNotFound in
// the same case.
DfuResult CUsbDevice::GetNbOfDescriptors(int level, uint8_t type, int configuration, int interfaceIndex,
                                         int alternate, int endpoint, int* count) const {
    std::vector<Descriptor> found;
    if (DfuResult r =
            levelDescriptors(level, type, configuration, interfaceIndex, alternate, endpoint, found);
        r != kDfuSuccess)
        return r;
    *count = int(found.size());
    return kDfuSuccess;
}

DfuResult CUsbDevice::ControlPipeRequest(const UsbControlHeader* header, uint8_t* data) {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    if (!header)
        return kDfuBadParameter;
    // Only class requests to the interface have a meaning here.
    if (header->function != kUsbClassInterfaceRequest || header->length > 0xFFFF || (header->length && !data))
        return kDfuControlRequestFailed;
    const bool in = header->direction != 0;
    // bmRequestType is made of the direction bit 0x80, 0x20 for a class request and 0x01 for an
    // interface as recipient: 0xA1 reads from the device, 0x21 writes to it.
    const uint8_t requestType = in ? 0xA1 : 0x21;
    const int moved = m_handle->control(requestType, header->bRequest, header->wValue, header->wIndex, data,
                                        uint16_t(header->length), kControlTimeoutMs);
    // A negative count is a driver error and is noted for the thread. A short transfer, such as 4
    // bytes where 6 were asked for, fails with the same code but leaves the noted error alone.
    if (moved < 0) {
        failed();
        return kDfuControlRequestFailed;
    }
    // Only the whole length counts, both ways.
    return uint32_t(moved) == header->length ? kDfuSuccess : kDfuControlRequestFailed;
}

DfuResult CUsbDevice::GetStringDescriptor(uint8_t index, std::string& text) {
    // Index 0 names no string; the answer has always been a plain 0, neither success nor failure.
    if (index == 0)
        return 0;
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    uint8_t buffer[kStringDescriptorSize] = {};
    // 0x0409 is the USB language id for US English.
    const int n = m_handle->stringDescriptor(index, 0x0409, buffer, sizeof buffer);
    if (n < 0)
        failed();
    // The first two bytes are the length and the type, so an answer of 2 bytes or fewer has no
    // text.
    if (n <= 2 || buffer[1] != kDescString)
        return kDfuStringDescriptorUnreadable;
    // bLength bounds the text as well as the bytes that came.
    const int end = std::min<int>(n, std::max<int>(buffer[0], 2));
    // With 10 bytes received and a bLength of 6, end is 6 and 4 bytes are converted, two UTF-16
    // units. A bLength below 2 was raised to 2, which gives an empty text instead of a negative
    // size.
    text = utf16leToUtf8(buffer + 2, size_t(end - 2));
    return kDfuSuccess;
}

// Checks the request completely before changing anything, so a refusal up to that point leaves the
// device open as it was. After that a failure closes the device, and it must be opened again.
DfuResult CUsbDevice::SelectConfiguration(int configuration, int interfaceIndex, int alternate) {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    // The pipe table belongs to the current selection, so the pipes must be closed before another
    // one is chosen.
    if (m_bPipesOpen)
        return kDfuPipesOpen;
    int alternates = 0;
    if (DfuResult r = GetNbOfAlternates(configuration, interfaceIndex, &alternates); r != kDfuSuccess)
        return r;
    if (alternate < 0 || alternate >= alternates)
        return kDfuBadParameter;
    uint8_t config[9];
    uint8_t intf[9];
    if (DfuResult r = GetConfigurationDescriptor(configuration, config); r != kDfuSuccess)
        return r;
    if (DfuResult r = GetInterfaceDescriptor(configuration, interfaceIndex, alternate, intf);
        r != kDfuSuccess)
        return r;

    // From here on the store is thrown away and read anew. The values selectInterface needs are
    // already in the local copies config and intf.
    m_bOpen = false;
    freeStore();
    m_nCurrentConfiguration = configuration;
    m_nCurrentInterface = interfaceIndex;
    m_nCurrentAlternate = alternate;
    DfuResult result = ReadDescriptors();
    // The driver wants the numbers the device uses, not the indexes passed in: byte 5 is
    // bConfigurationValue, and bytes 2 and 3 are the interface number and its alternate setting.
    if (result == kDfuSuccess && !m_handle->selectInterface(config[5], intf[2], intf[3])) {
        failed();
        result = kDfuBadParameter;
    }
    if (result != kDfuSuccess) {
        ClosePipes();
        freeStore();
        closeDriver();
        return result;
    }
    m_bOpen = true;
    return kDfuSuccess;
}

// Fills the pipe table from the endpoint descriptors of the selected configuration and clears a
// halt on each endpoint. It either opens the pipes completely or leaves the table empty with
// m_bPipesOpen false.
DfuResult CUsbDevice::OpenPipes() {
    ClosePipes();
    if (m_nCurrentConfiguration >= m_deviceDescriptor[17] || m_nCurrentConfiguration >= int(m_store.size()))
        return kDfuBadParameter;
    // The lookups below need the open flag; it is forced on for the call.
    const bool wasOpen = m_bOpen;
    m_bOpen = true;
    int interfaces = 0;
    GetNbOfInterfaces(m_nCurrentConfiguration, &interfaces);
    int total = 0;
    // Here i is used as the interface number. An interface that lacks the current alternate
    // setting adds nothing to the total.
    for (int i = 0; i < interfaces; ++i) {
        int endpoints = 0;
        if (GetNbOfEndpoints(m_nCurrentConfiguration, i, m_nCurrentAlternate, &endpoints) == kDfuSuccess)
            total += endpoints;
    }
    // Sized before the loop, because findEndpoint refuses an index that is not below
    // m_pipes.size().
    m_pipes.assign(size_t(total), Pipe{});
    DfuResult result = kDfuSuccess;
    for (int p = 0; p < total && result == kDfuSuccess; ++p) {
        uint8_t endpoint[7];
        if (GetEndpointDescriptor(m_nCurrentConfiguration, p, endpoint) != kDfuSuccess || !m_handle) {
            result = kDfuPipeOpenFailed;
            break;
        }
        // Byte 2 of an endpoint descriptor is its address and byte 3 its attributes, the two
        // values transferPipe needs later.
        m_pipes[p] = {endpoint[2], endpoint[3]};
        if (!m_handle->clearHalt(endpoint[2])) {
            failed();
            result = kDfuPipeControl1Failed;
        }
    }
    // Restored before either return, so the forced flag does not outlast the call.
    m_bOpen = wasOpen;
    if (result != kDfuSuccess) {
        m_pipes.clear();
        return result;
    }
    m_bPipesOpen = true;
    return kDfuSuccess;
}

// Only forgets the table; nothing is sent to the device, so it also works without a handle.
DfuResult CUsbDevice::ClosePipes() {
    m_pipes.clear();
    m_bPipesOpen = false;
    return kDfuSuccess;
}

DfuResult CUsbDevice::PipeControl(int pipe, int operation) {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    if (!m_bPipesOpen)
        return kDfuPipesNotOpen;
    if (pipe < 0 || pipe >= int(m_pipes.size()))
        return kDfuBadParameter;
    // Operation 1 clears a halt; operation 0 needs nothing of libusb.
    if (operation == 1) {
        if (!m_handle->clearHalt(m_pipes[pipe].address)) {
            failed();
            return kDfuPipeControl1Failed;
        }
        return kDfuSuccess;
    }
    return operation == 0 ? kDfuSuccess : kDfuBadParameter;
}

// Resets through the handle alone. The descriptors, the pipe table and both flags stay as they
// were.
DfuResult CUsbDevice::Reset() {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    if (!m_handle->reset()) {
        failed();
        return kDfuResetFailed;
    }
    return kDfuSuccess;
}

// count works both ways: it brings the number of bytes wanted and, on success, takes back the
// number moved, which may be smaller. After a failure it keeps the value passed in.
DfuResult CUsbDevice::transferPipe(int pipe, bool in, uint8_t* buffer, uint32_t* count, unsigned timeoutMs) {
    if (!m_bOpen)
        return kDfuDeviceNotOpen;
    if (!m_bPipesOpen)
        return kDfuPipesNotOpen;
    if (!buffer || !count || *count == 0 || pipe < 0 || pipe >= int(m_pipes.size()))
        return kDfuBadParameter;
    const Pipe& p = m_pipes[pipe];
    const uint8_t type = p.attributes & kEndpointTypeMask;
    // A pipe is opened for its own direction only, and only bulk and interrupt endpoints move
    // data this way.
    if (((p.address & kEndpointIn) != 0) != in || (type != kEndpointBulk && type != kEndpointInterrupt) ||
        *count > 0x7FFFFFFF)
        return kDfuPipeTransferNotStarted;
    int moved = 0;
    // The count was limited to 0x7FFFFFFF above, so the cast to int keeps its value. A timeout of
    // 0 stands for the device's default timeout.
    const UsbTransferOutcome outcome =
        m_handle->transfer(p.address, type == kEndpointInterrupt, buffer, int(*count), moved,
                           timeoutMs ? timeoutMs : m_defaultTimeoutMs);
    if (outcome == UsbTransferOutcome::Done) {
        *count = uint32_t(moved);
        return kDfuSuccess;
    }
    failed();
    // Failed is reported with the timeout code whatever its cause; the remaining outcomes count as
    // a transfer that was not started.
    return outcome == UsbTransferOutcome::Failed ? kDfuPipeTransferTimedOut : kDfuPipeTransferNotStarted;
}

// Needs a pipe whose address has bit 0x80 set; one of the other direction is refused before the
// driver is asked.
DfuResult CUsbDevice::ReadPipe(int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs) {
    return transferPipe(pipe, true, buffer, count, timeoutMs);
}

DfuResult CUsbDevice::WritePipe(int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs) {
    return transferPipe(pipe, false, buffer, count, timeoutMs);
}
