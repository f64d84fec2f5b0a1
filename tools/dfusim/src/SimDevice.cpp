/*
 * Plays a USB device in DFU mode or run-time mode entirely in memory, with flash sectors parsed
 * from the alternates' strings and descriptors built from the description. control() drives the
 * state machine: a DNLOAD block is only checked and parked in m_pending, and the GETSTATUS that
 * follows makes carryOut() erase or program and start the busy time. Faults armed by tests are
 * looked up at fixed points on this path, and each request is logged with its outcome. Requests
 * and test access share m_mutex; the private helpers expect it to be held already.
 */
#include "dfusim/DfuSim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace dfusim {

namespace {

constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kClassSpecificEndpoint = 0x25;
constexpr uint8_t kFunctionalType = 0x21;
// Four strings come before the alternates' in m_strings (the empty index 0, manufacturer, product,
// serial), so alternate a has index 4 + a.
constexpr uint8_t kStringIndexFirstAlternate = 4;
constexpr size_t kMaxFlashSectors = 4096;
constexpr uint32_t kMaxFlashSector = 16u << 20;
constexpr int kFullSpeedPacket = 64;
constexpr int kPacketsPerFrame = 1216 / kFullSpeedPacket;

// Low byte first, the byte order of USB descriptors.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Empty parts between two separators are kept, so the address and sector-list pairs stay aligned;
// empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The device's own reading of its memory-map strings (a well-formed one gives its sectors; the
// rest of a malformed one is ignored): the flash it has.
void flashFromText(const std::string& text, std::vector<FlashSector>& flash) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return;
    // After the first slash, addresses and sector lists alternate. "@Flash/0x08000000/04*016Kg"
    // gives the parts "0x08000000" and "04*016Kg": four sectors of 16 x 1024 = 16384 bytes, at
    // 0x08000000, 0x08004000, 0x08008000 and 0x0800C000.
    const std::vector<std::string> parts = split(text.substr(slash + 1), '/');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        uint64_t address = std::strtoull(parts[i].c_str(), nullptr, 16);
        for (const std::string& group : split(parts[i + 1], ',')) {
            unsigned count = 0, size = 0;
            char unit = 0, type = 0;
            // Count, size and one letter are enough. In "4*128g" the only letter lands in unit, so
            // it is copied to type below and the size counts in bytes.
            if (std::sscanf(group.c_str(), "%u*%u%c%c", &count, &size, &unit, &type) < 3)
                continue;
            if (unit == 'g')
                type = 'g';
            // Widened before the multiplication, since a large size in M would wrap in 32 bits.
            const uint64_t bytes = uint64_t(size) * (unit == 'K' ? 1024 : unit == 'M' ? 1048576 : 1);
            // A size of zero or above the sector limit adds nothing. The sector count is a total
            // over all alternates, because they fill the same list.
            for (unsigned n = 0;
                 n < count && bytes && bytes <= kMaxFlashSector && flash.size() < kMaxFlashSectors;
                 ++n, address += bytes) {
                // A sector may end exactly at 4 GiB (0xFFFFC000 + 0x4000); one that goes past ends
                // the reading of this text, and the sectors already added stay.
                if (address + bytes > (uint64_t(1) << 32))
                    return;
                // New sectors start erased, all bits 1, so they can be programmed without an erase
                // first.
                flash.push_back(
                    {uint32_t(address), uint32_t(bytes), type, std::vector<uint8_t>(bytes, 0xFF)});
            }
        }
    }
}

// A string descriptor: length, type 3, then two bytes a character. The length must fit one byte,
// so text is cut after 126 characters (2 + 126 x 2 = 254 bytes).
std::vector<uint8_t> utf16Descriptor(const std::string& text) {
    std::vector<uint8_t> d{0, 3};
    for (unsigned char c : text) {
        if (d.size() + 2 > 255)
            break;
        d.push_back(c); // the simulator's strings are ASCII
        d.push_back(0);
    }
    d[0] = uint8_t(d.size());
    return d;
}

} // namespace

// The order of m_strings is fixed by the indexes 1, 2 and 3 in deviceDescriptor() and by
// kStringIndexFirstAlternate. Sectors of all alternates share one flash, whichever alternate
// setting the host selects.
SimDevice::SimDevice(SimDriver* driver, DeviceDescription desc) : m_driver(driver), m_spec(std::move(desc)) {
    m_strings = {"", "Kestrion", m_spec.product, "SIM" + usbLocationName(m_spec.location)};
    for (const std::string& text : m_spec.alternates) {
        m_strings.push_back(text);
        flashFromText(text, m_flash);
    }
    m_state = m_spec.runTime ? appIDLE : dfuIDLE;
}

void SimDevice::addFault(const Fault& fault) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back({fault});
}

std::vector<LogEntry> SimDevice::log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

void SimDevice::clearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

State SimDevice::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Takes no lock, so it does not wait for a request in progress, which holds m_mutex even while
// busFor() sleeps.
bool SimDevice::plugged() const {
    return m_plugged;
}

// The caller holds m_mutex. The offset is compared instead of the sector's end, because address +
// size of a sector ending at 4 GiB would wrap to 0 in 32 bits. Where sectors overlap, the first
// one parsed wins.
FlashSector* SimDevice::sectorAt(uint32_t address) {
    for (FlashSector& s : m_flash)
        if (address >= s.address && address - s.address < s.size)
            return &s;
    return nullptr;
}

// A test's view of the flash, whatever the sectors' access type. At the first unmapped address it
// returns false, with the bytes before it left in out. The 64-bit counter lets a range end at 4
// GiB without wrapping.
bool SimDevice::readFlash(uint32_t address, uint32_t size, std::vector<uint8_t>& out) const {
    std::lock_guard lock(m_mutex);
    out.clear();
    for (uint64_t a = address; a < uint64_t(address) + size; ++a) {
        const auto s = std::find_if(m_flash.begin(), m_flash.end(), [a](const FlashSector& f) {
            return a >= f.address && a - f.address < f.size;
        });
        if (s == m_flash.end())
            return false;
        out.push_back(s->bytes[a - s->address]);
    }
    return true;
}

// Sets the bytes as given, without the bit-clearing and access rules that carryOut() applies.
// Bytes written before an unmapped address stay written.
bool SimDevice::writeFlash(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < bytes.size(); ++i) {
        FlashSector* s = sectorAt(uint32_t(address + i));
        if (!s)
            return false;
        s->bytes[address + i - s->address] = bytes[i];
    }
    return true;
}

// The total length in bytes 2 and 3 is known only at the end and filled in there. With loopback,
// interface 0 carries the two bulk endpoints and DFU moves to interface 1; interfaces() builds its
// path from the same rule, so the two must change together.
std::vector<uint8_t> SimDevice::buildConfiguration() const {
    std::vector<uint8_t> c{9, 2, 0, 0, uint8_t(m_spec.loopback ? 2 : 1), 1, 0, 0x80, 50};
    // The class-specific descriptors stand between the standard ones, so a host has to step over
    // them by their length byte.
    if (m_spec.classDescriptors)
        c.insert(c.end(), {4, kClassSpecificInterface, 0x01, 0x00});
    if (m_spec.loopback) {
        c.insert(c.end(), {9, 4, 0, 0, 2, 0xFF, 0, 0, 0});
        if (m_spec.classDescriptors)
            c.insert(c.end(), {5, kClassSpecificInterface, 0x02, 0, 0});
        c.insert(c.end(), {7, 5, 0x01, 0x02, kFullSpeedPacket, 0, 0});
        if (m_spec.classDescriptors)
            c.insert(c.end(), {4, kClassSpecificEndpoint, 0x03, 0});
        c.insert(c.end(), {7, 5, 0x81, 0x02, kFullSpeedPacket, 0, 0});
    }
    const uint8_t number = m_spec.loopback ? 1 : 0;
    const uint8_t protocol = m_spec.runTime ? 0x01 : 0x02;
    for (size_t a = 0; a < m_spec.alternates.size(); ++a) {
        const uint8_t string = m_spec.iInterfaceZero ? 0 : uint8_t(kStringIndexFirstAlternate + a);
        // One interface descriptor per alternate, with no endpoints, since DFU runs over the
        // control pipe. Class 0xFE with subclass 0x01 marks DFU, and the protocol tells run-time
        // (1) from DFU mode (2).
        c.insert(c.end(), {9, 4, number, uint8_t(a), 0, 0xFE, 0x01, protocol, string});
        if (m_spec.classDescriptors)
            c.insert(c.end(), {4, kClassSpecificInterface, 0x04, uint8_t(a)});
    }
    // One functional descriptor serves all alternates. The transfer size announced here is also
    // the limit control() enforces and the step between block addresses.
    if (m_spec.functionalDescriptor) {
        c.insert(c.end(), {9, kFunctionalType, m_spec.attributes});
        put16(c, 255);
        put16(c, m_spec.transferSize);
        put16(c, m_spec.bcdDfuVersion);
    }
    c[2] = uint8_t(c.size());
    c[3] = uint8_t(c.size() >> 8);
    return c;
}

// The 1, 2, 3 near the end are the string indexes of manufacturer, product and serial in
// m_strings; the last 1 is the single configuration.
bool SimDevice::deviceDescriptor(uint8_t out[18]) {
    if (m_spec.deviceDescriptorUnreadable)
        return false;
    const uint8_t d[18] = {18,
                           1,
                           0x00,
                           0x02,
                           0,
                           0,
                           0,
                           kFullSpeedPacket,
                           uint8_t(m_spec.idVendor),
                           uint8_t(m_spec.idVendor >> 8),
                           uint8_t(m_spec.idProduct),
                           uint8_t(m_spec.idProduct >> 8),
                           uint8_t(m_spec.bcdDevice),
                           uint8_t(m_spec.bcdDevice >> 8),
                           1,
                           2,
                           3,
                           1};
    std::memcpy(out, d, sizeof d);
    return true;
}

// Cut to capacity, so a host can read the 9-byte header first, learn the total length from it and
// ask again for the whole.
int SimDevice::configDescriptor(uint8_t index, uint8_t* out, int capacity) {
    if (index != 0)
        return -1;
    const std::vector<uint8_t> c = buildConfiguration();
    const int n = std::min<int>(capacity, int(c.size()));
    std::memcpy(out, c.data(), size_t(n));
    return n;
}

// Index 0 is the list of languages, here only 0x0409 (US English). An index past m_strings gives
// -1, which the handle reports as a stall.
int SimDevice::stringDescriptor(uint8_t index, uint8_t* out, int capacity) {
    std::vector<uint8_t> d;
    if (index == 0)
        d = {4, 3, 0x09, 0x04};
    else if (index < m_strings.size())
        d = utf16Descriptor(m_strings[index]);
    else
        return -1;
    const int n = std::min<int>(capacity, int(d.size()));
    std::memcpy(out, d.data(), size_t(n));
    return n;
}

// Takes no lock: SimDriver calls it while holding its own mutex, and leaveBus() reaches it with
// m_mutex held.
std::vector<UsbInterfaceEntry> SimDevice::interfaces() const {
    const DfuInterfaceClass c = m_spec.runTime ? DfuInterfaceClass::RunTime : DfuInterfaceClass::DfuMode;
    return {{buildUsbPath(m_spec.location, m_spec.loopback ? 1 : 0, c), m_spec.product, c}};
}

// Finds the first armed fault that strikes here and uses it up by one, so call it only where the
// fault would really take effect. A negative request or block in the rule matches any. With skip 2
// and count 1, two matching calls pass, the third strikes and later ones go on to the next rule; a
// negative count never runs out.
const Fault* SimDevice::takeFault(FaultKind kind, int request, int block) {
    for (ArmedFault& armed : m_faults) {
        const Fault& f = armed.fault;
        if (f.kind != kind || (f.request >= 0 && f.request != request) || (f.block >= 0 && f.block != block))
            continue;
        if (armed.seen++ < f.skip)
            continue;
        if (f.count >= 0 && armed.used >= f.count)
            continue;
        ++armed.used;
        return &armed.fault;
    }
    return nullptr;
}

// Logs the request as refused and returns the result for control() to pass on. In DFU mode a stall
// also puts the device in dfuERROR, which lasts until CLRSTATUS; the run-time states are left
// alone.
int SimDevice::stall(LogEntry& entry) {
    if (m_state != appIDLE && m_state != appDETACH) {
        m_state = dfuERROR;
        m_status = errSTALLEDPKT;
    }
    entry.outcome = LogEntry::Stalled;
    m_log.push_back(entry);
    return -1;
}

// Full speed: a frame a millisecond carries at most 19 packets of 64 bytes, and the setup and
// status stages take a frame of their own.
void SimDevice::busFor(size_t bytes) {
    if (m_spec.timeScale <= 0)
        return;
    // Both divisions round up. 2048 bytes are 32 packets, which need 2 frames, so with the extra
    // one the transfer takes 3 ms at a time scale of 1; a request without data takes 1 ms.
    const size_t packets = (bytes + kFullSpeedPacket - 1) / kFullSpeedPacket;
    const size_t frames = 1 + (packets + kPacketsPerFrame - 1) / kPacketsPerFrame;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(double(frames) * m_spec.timeScale));
}

// A busy device answers nothing until its work is done, whatever the host sends.
void SimDevice::waitWhileBusy(std::unique_lock<std::mutex>& lock) {
    // Copied while the lock is held, as the lock is given up for the sleep. That lets state(),
    // log() and addFault() through while the device is busy.
    const auto until = m_busyUntil;
    if (std::chrono::steady_clock::now() < until) {
        lock.unlock();
        std::this_thread::sleep_until(until);
        lock.lock();
    }
}

// Only real waiting is scaled. The poll time told to the host stays in unscaled milliseconds, so
// with a scale of 0 the device reports its times but is never busy.
std::chrono::steady_clock::duration SimDevice::scaled(uint32_t ms) const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(ms * m_spec.timeScale));
}

// Runs with m_mutex held and takes the driver's mutex inside departed(). The lock order is
// therefore device before driver, and the driver must not call a locking method of the device
// while it holds its own mutex.
void SimDevice::leaveBus() {
    m_plugged = false;
    m_driver->departed(this);
}

// Does the work of the parked block, called by GETSTATUS in dfuDNLOAD_SYNC. Moving m_pending out
// makes sure a block is carried out once. It ends in dfuDNBUSY with a poll time, or in dfuERROR
// with a status and no busy time.
void SimDevice::carryOut() {
    const std::unique_ptr<Pending> p = std::move(m_pending);
    auto fail = [this](uint8_t status) {
        m_state = dfuERROR;
        m_status = status;
        m_pollTimeout = 0;
    };
    // An injected failure comes before any work, so the flash and the address pointer keep their
    // values.
    if (p->fails)
        return fail(p->failStatus);
    uint32_t busyMs = m_spec.programMs;
    // Block 0 carries a command. control() lets it through only with five bytes, a command code
    // and an address with the low byte first: 00 40 00 08 is 0x08004000.
    if (p->block == 0) {
        const uint8_t command = p->data[0];
        const uint32_t address =
            uint32_t(p->data[1] | p->data[2] << 8 | p->data[3] << 16 | uint32_t(p->data[4]) << 24);
        if (command == kCmdSetAddress) {
            m_pointer = address;
            busyMs = m_spec.commandMs;
        } else if (command == kCmdErase) {
            FlashSector* s = sectorAt(address);
            if (!s)
                return fail(errADDRESS);
            // The low three bits of the type letter are the access rights: 1 read, 2 erase, 4
            // program. 'g' is 0x67 and has all three, 'a' is 0x61 and can only be read.
            if (!(s->type & 2))
                return fail(errERASE);
            std::fill(s->bytes.begin(), s->bytes.end(), 0xFF);
            busyMs = m_spec.eraseMs;
        } else {
            // Read unprotect: everything is erased and the device restarts.
            for (FlashSector& s : m_flash)
                std::fill(s.bytes.begin(), s.bytes.end(), 0xFF);
            busyMs = m_spec.eraseMs;
            // The device must still answer this GETSTATUS, so it leaves the bus only at the end of
            // control().
            m_unprotecting = true;
        }
    } else {
        // Data blocks count from 2, as 0 is for commands and 1 is refused. With the pointer at
        // 0x08000000 and 2048-byte transfers, block 5 goes to 0x08000000 + 3 x 2048 = 0x08001800.
        const uint64_t address = m_pointer + uint64_t(p->block - 2) * m_spec.transferSize;
        // The whole range is checked before a byte changes, so a block that runs out of
        // programmable flash leaves it untouched.
        for (size_t i = 0; i < p->data.size(); ++i) {
            const FlashSector* s =
                address + i < (uint64_t(1) << 32) ? sectorAt(uint32_t(address + i)) : nullptr;
            if (!s || !(s->type & 4))
                return fail(errADDRESS);
        }
        // An erased cell (0xFF) takes any value, but 0xF0 programmed with 0x3C becomes 0x30 and
        // fails the check. The cells keep the changed bits even then.
        bool verified = true;
        for (size_t i = 0; i < p->data.size(); ++i) {
            FlashSector* s = sectorAt(uint32_t(address + i));
            uint8_t& cell = s->bytes[address + i - s->address];
            cell &= p->data[i]; // flash only clears bits
            verified = verified && cell == p->data[i];
        }
        if (!verified)
            return fail(errVERIFY);
    }
    m_state = dfuDNBUSY;
    m_status = OK;
    m_pollTimeout = busyMs;
    m_busyUntil = std::chrono::steady_clock::now() + scaled(busyMs);
}

// Serves one request and returns the bytes moved, or -1 for a stall or a device that is gone. The
// log entry carries the time the request came in, before any busy wait or bus time.
int SimDevice::control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                       uint16_t length) {
    std::unique_lock lock(m_mutex);
    LogEntry entry{std::chrono::steady_clock::now(), requestType, request, value, index, length, {}};
    const bool in = (requestType & 0x80) != 0;
    if (!in && data)
        entry.data.assign(data, data + length);
    if (!m_plugged) {
        entry.outcome = LogEntry::Gone;
        m_log.push_back(entry);
        return -1;
    }
    waitWhileBusy(lock);
    busFor(length);
    if (takeFault(FaultKind::Unplug, request, value)) {
        entry.outcome = LogEntry::Gone;
        m_log.push_back(entry);
        leaveBus();
        return -1;
    }
    // Only class requests to an interface are served, in either direction. The test comes first,
    // so other requests do not use up a Stall fault.
    if ((requestType & 0x7F) != 0x21 || takeFault(FaultKind::Stall, request, value))
        return stall(entry);

    std::vector<uint8_t> answer;
    switch (request) {
    case 0: // DETACH
        if (in || m_state != appIDLE)
            return stall(entry);
        m_state = appDETACH;
        break;
    case 1: // DNLOAD
        if (in || (m_state != dfuIDLE && m_state != dfuDNLOAD_IDLE) || length > m_spec.transferSize)
            return stall(entry);
        // An empty block ends the download, which makes sense only after a block was completed;
        // from dfuIDLE it stalls.
        if (length == 0) {
            if (m_state != dfuDNLOAD_IDLE)
                return stall(entry);
            m_state = dfuMANIFEST_SYNC;
            break;
        }
        if (value == 1 || (value == 0 && (length != 5 || (data[0] != kCmdSetAddress && data[0] != kCmdErase &&
                                                          data[0] != kCmdReadUnprotect))))
            return stall(entry);
        // The transfer itself succeeds even for a bad address; the host learns of the failure from
        // the next GETSTATUS. The fault is looked up here because the block number is known here,
        // and it is kept with the block until then.
        m_pending = std::make_unique<Pending>(Pending{value, entry.data});
        if (const Fault* f = takeFault(FaultKind::ErrorAfterBlock, 1, value)) {
            m_pending->fails = true;
            m_pending->failStatus = f->status;
        }
        m_state = dfuDNLOAD_SYNC;
        break;
    case 2: { // UPLOAD
        if (!in || (m_state != dfuIDLE && m_state != dfuUPLOAD_IDLE) || value == 1 ||
            length > m_spec.transferSize)
            return stall(entry);
        if (value == 0) {
            // Block 0 reads the list of supported commands, not flash.
            answer.assign(m_uploadCommands.begin(),
                          m_uploadCommands.begin() + std::min<size_t>(length, m_uploadCommands.size()));
        } else {
            const uint64_t address = m_pointer + uint64_t(value - 2) * m_spec.transferSize;
            for (uint64_t a = address; a < address + length; ++a) {
                const FlashSector* s = a < (uint64_t(1) << 32) ? sectorAt(uint32_t(a)) : nullptr;
                if (!s || !(s->type & 1)) {
                    stall(entry);
                    // Set after stall(), which has just stored errSTALLEDPKT.
                    m_status = errADDRESS;
                    return -1;
                }
                answer.push_back(s->bytes[a - s->address]);
            }
        }
        // A short answer ends the upload. Only the command list can be short here, as a flash read
        // fills the whole length or stalls.
        m_state = answer.size() < length ? dfuIDLE : dfuUPLOAD_IDLE;
        break;
    }
    case 3: { // GETSTATUS
        if (!in || length < 6)
            return stall(entry);
        // Noted before the state moves on, for the Busy fault below. The first GETSTATUS after a
        // block carries it out and reports dfuDNBUSY, the second reports dfuDNLOAD_IDLE.
        const bool afterBlock = m_state == dfuDNLOAD_SYNC || m_state == dfuDNBUSY;
        if (m_state == dfuDNLOAD_SYNC && m_pending)
            carryOut();
        else if (m_state == dfuDNLOAD_SYNC || m_state == dfuDNBUSY)
            m_state = dfuDNLOAD_IDLE;
        // Copies, because the answer may differ from what the device holds, as in manifestation
        // and in the faults below.
        uint8_t status = m_status;
        uint8_t state = m_state;
        uint32_t poll = m_pollTimeout;
        if (m_state == dfuMANIFEST_SYNC) {
            state = dfuMANIFEST;
            poll = m_spec.programMs;
            // Attribute bit 0x04 says the device is manifestation tolerant: it can go back to
            // dfuIDLE, while others wait for a reset.
            m_state = (m_spec.attributes & 0x04) ? dfuIDLE : dfuMANIFEST_WAIT_RESET;
        }
        if (afterBlock && m_state != dfuERROR && !m_unprotecting) {
            // Block -1 means that a rule tied to a block number does not match here. The device
            // stays busy for the fault's time, and the next GETSTATUS moves it on unless the fault
            // strikes again.
            if (const Fault* f = takeFault(FaultKind::Busy, request, -1)) {
                state = dfuDNBUSY;
                poll = f->pollTimeout;
                m_state = dfuDNBUSY;
                m_busyUntil = std::chrono::steady_clock::now() + scaled(poll);
            }
        }
        // This fault changes the device's real state along with the answer; the next one alters
        // only the status byte sent.
        if (const Fault* f = takeFault(FaultKind::UnexpectedState, request, -1))
            m_state = State(state = f->state);
        if (const Fault* f = takeFault(FaultKind::StatusInOtherState, request, -1))
            status = f->status;
        // m_pollTimeout still holds the last block's time, which must not be reported once the
        // device is idle.
        if (state == dfuDNLOAD_IDLE || state == dfuIDLE)
            poll = 0;
        // Status, poll time in three bytes with the low one first (1000 ms is E8 03 00), state and
        // string index.
        answer = {status, uint8_t(poll), uint8_t(poll >> 8), uint8_t(poll >> 16), state, 0};
        break;
    }
    case 4: // CLRSTATUS
        if (in || m_state != dfuERROR)
            return stall(entry);
        // The request succeeds either way; with the fault the device simply stays in dfuERROR.
        if (!takeFault(FaultKind::ClrStatusKeepsError, request, -1)) {
            m_state = dfuIDLE;
            m_status = OK;
        }
        break;
    case 5: // GETSTATE
        if (!in || length < 1)
            return stall(entry);
        answer = {uint8_t(m_state)};
        break;
    case 6: // ABORT
        if (in || (m_state != dfuIDLE && m_state != dfuDNLOAD_SYNC && m_state != dfuDNLOAD_IDLE &&
                   m_state != dfuMANIFEST_SYNC && m_state != dfuUPLOAD_IDLE))
            return stall(entry);
        // A block sent but not yet followed by GETSTATUS is dropped without touching the flash.
        m_pending.reset();
        m_state = dfuIDLE;
        break;
    default:
        return stall(entry);
    }

    int moved = in ? int(std::min<size_t>(answer.size(), length)) : length;
    // The state has already moved on as for a full answer; only the last byte is withheld, and the
    // log holds what was really sent.
    if (in && moved > 0 && takeFault(FaultKind::ShortIn, request, value)) {
        --moved;
        entry.outcome = LogEntry::Short;
    }
    if (in) {
        std::copy(answer.begin(), answer.begin() + moved, data);
        entry.data.assign(answer.begin(), answer.begin() + moved);
    }
    m_log.push_back(entry);
    // Only after the answer is copied and logged, so the host gets the status of the read
    // unprotect before the device disappears.
    if (m_unprotecting && request == 3) {
        m_unprotecting = false;
        leaveBus();
    }
    return moved;
}

// Each write to endpoint 0x01 is queued as one piece and each read from 0x81 takes the oldest
// piece. A read shorter than the piece drops the rest: 100 bytes written and read with length 64
// give 64 bytes, and the next read starts at the next write.
UsbTransferOutcome SimDevice::transfer(uint8_t endpoint, uint8_t* data, int length, int& moved) {
    std::lock_guard lock(m_mutex);
    moved = 0;
    if (!m_spec.loopback || !m_plugged)
        return UsbTransferOutcome::NotStarted;
    if (endpoint == 0x01) {
        m_loopback.emplace_back(data, data + length);
        moved = length;
        return UsbTransferOutcome::Done;
    }
    if (endpoint != 0x81)
        return UsbTransferOutcome::NotStarted;
    // Nothing to echo: the read times out.
    if (m_loopback.empty())
        return UsbTransferOutcome::Failed;
    std::vector<uint8_t>& front = m_loopback.front();
    moved = std::min<int>(length, int(front.size()));
    std::copy(front.begin(), front.begin() + moved, data);
    m_loopback.pop_front();
    return UsbTransferOutcome::Done;
}

} // namespace dfusim
