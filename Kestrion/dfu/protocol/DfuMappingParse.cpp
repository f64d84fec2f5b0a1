// The memory map in an alternate setting's string: "@<name>/<segment>/<segment>...", a segment
// being "<address>/<group>,<group>..." with the address one hexadecimal number or "start-end",
// and a group "<count>*<size><unit><type>": decimal count and size, unit "K" (KiB), "M" (MiB)
// or any other character (bytes), type a letter "a" to "g" (bit 0 readable, bit 1 erasable,
// bit 2 writable). A unit of "g" stands for bytes of type "g". The text comes from the device:
// every length and count in it is checked before use.
#include "DfuRequests.h"

#include "UsbText.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint64_t kAddressSpace = uint64_t(1) << 32;

class MappingText {
public:
    explicit MappingText(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    bool take(char c) {
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }
    bool takeChar(char& c) {
        if (atEnd())
            return false;
        c = m_text[m_at++];
        return true;
    }
    // Decimal digits; false when there are none or the value passes the limit.
    bool decimal(uint64_t limit, uint64_t& value) {
        const size_t start = m_at;
        value = 0;
        while (!atEnd() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            value = value * 10 + uint64_t(m_text[m_at++] - '0');
            if (value > limit)
                return false;
        }
        return m_at > start;
    }
    // A hexadecimal number up to 32 bits, with or without "0x".
    bool hexadecimal(uint32_t& value) {
        if (m_text.substr(m_at, 2) == "0x" || m_text.substr(m_at, 2) == "0X")
            m_at += 2;
        const size_t start = m_at;
        uint64_t v = 0;
        for (; !atEnd(); ++m_at) {
            const char c = m_text[m_at];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            v = v * 16 + uint64_t(digit);
            if (v >= kAddressSpace)
                return false;
        }
        value = uint32_t(v);
        return m_at > start;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// Sums the counts of the groups ("<digits>*") from the first "/" on; false when a "*" has no
// digits before it or the total passes the limit.
bool countSectors(std::string_view sectors, uint64_t& total) {
    total = 0;
    for (size_t star = sectors.find('*'); star != std::string_view::npos;
         star = sectors.find('*', star + 1)) {
        size_t first = star;
        while (first > 0 && sectors[first - 1] >= '0' && sectors[first - 1] <= '9')
            --first;
        if (first == star)
            return false;
        uint64_t count = 0;
        for (size_t i = first; i < star; ++i) {
            count = count * 10 + uint64_t(sectors[i] - '0');
            if (count > kMaxMappingSectors)
                return false;
        }
        total += count;
        if (total > kMaxMappingSectors)
            return false;
    }
    return true;
}

// Parses the segments after the first "/" into the sector table.
bool parseSegments(std::string_view segments, std::vector<MappingSector>& table, uint64_t total) {
    MappingText text(segments);
    uint32_t index = 0;
    while (!text.atEnd()) {
        uint32_t start = 0;
        if (!text.hexadecimal(start))
            return false;
        uint32_t second = start;
        if (text.take('-') && !text.hexadecimal(second))
            return false;
        if (!text.take('/'))
            return false;
        uint64_t address = start;
        uint64_t secondAddress = second;
        do {
            uint64_t count = 0;
            uint64_t size = 0;
            char unit = 0;
            if (!text.decimal(kMaxMappingSectors, count) || !text.take('*') ||
                !text.decimal(kAddressSpace, size) || !text.takeChar(unit))
                return false;
            char type = 'g';
            if (unit != 'g' && !text.takeChar(type))
                return false;
            if (type < 'a' || type > 'g')
                return false;
            size *= unit == 'K' ? 1024 : unit == 'M' ? 1048576 : 1;
            if (size == 0 || size >= kAddressSpace || table.size() + count > total)
                return false;
            for (uint64_t i = 0; i < count; ++i) {
                // No sector may reach past the 32-bit address space.
                if (address + size > kAddressSpace)
                    return false;
                table.push_back(
                    {uint32_t(address), uint32_t(secondAddress), index++, uint32_t(size), type, 1});
                address += size;
                secondAddress = (secondAddress + size) % kAddressSpace;
            }
        } while (text.take(','));
        // The next segment, or the end.
        if (!text.atEnd() && !text.take('/'))
            return false;
    }
    return table.size() == total;
}

} // namespace

DfuResult DfuParseMapping(std::string_view text, MappingRecord* record) {
    if (!record)
        return kDfuBadParameter;
    const size_t slash = text.find('/');
    if (text.empty() || text[0] != '@' || slash == std::string_view::npos)
        return kDfuUnknownHandle;
    const std::string_view sectors = text.substr(slash + 1);
    uint64_t total = 0;
    if (!countSectors(sectors, total) || total == 0)
        return kDfuUnknownHandle;
    std::vector<MappingSector> table;
    table.reserve(size_t(total));
    if (!parseSegments(sectors, table, total))
        return kDfuUnknownHandle;

    MappingSector* copy = new (std::nothrow) MappingSector[table.size()];
    if (!copy)
        return kDfuUnknownHandle;
    std::copy(table.begin(), table.end(), copy);
    const std::string_view name = utf8Prefix(text.substr(1, slash - 1), kMappingNameSize - 1);
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, name.data(), name.size());
    record->sectorCount = uint32_t(table.size());
    record->sectors = copy;
    return kDfuSuccess;
}
