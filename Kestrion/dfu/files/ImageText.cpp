// Motorola S-record and Intel HEX files of an image.
#include "ImageText.h"
#include "CImage.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* kHexNotHex = "FILE : line %i: Not in Intel Hex format!";
constexpr const char* kHexBadChecksum = "FILE : line %i: Bad hexadecimal checksum!";
constexpr const char* kS19NotS19 = "FILE : line %i: Not in Motorola S19 format!";
constexpr const char* kS19Checksum = "FILE : line %i: Checksum error!";
constexpr const char* kS19S5Count = "FILE : line %i: S5 line 'byte count' error!";
constexpr const char* kS19S7Count = "FILE : line %i: S7 line 'byte count' error!";
constexpr const char* kS19S8Count = "FILE : line %i: S8 line 'byte count' error!";
constexpr const char* kS19S9Count = "FILE : line %i: S9 line 'byte count' error!";
// Data whose addresses run past 4 GiB would wrap to address 0 and join what lies there.
constexpr const char* kBeyondAddressSpace = "FILE : line %i: Data beyond the 4 GiB address space!";

constexpr uint8_t kHexData = 0, kHexEnd = 1, kHexSegment = 2, kHexStartSegment = 3, kHexLinear = 4,
                  kHexStartLinear = 5;
constexpr size_t kBytesPerLine = 32;
constexpr uint64_t kAddressSpace = 0x100000000ULL;

constexpr std::array<int8_t, 256> makeHexDigits() {
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[c] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                    : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                    : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                           : int8_t(-1);
    return digits;
}
constexpr std::array<int8_t, 256> kHexDigits = makeHexDigits();

// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c) {
    return kHexDigits[static_cast<unsigned char>(c)];
}

// Reads a text file one character at a time, counting lines as the formats do: a carriage
// return and a line feed each count one.
class RecordReader {
public:
    explicit RecordReader(const std::string& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    char next() { return m_text[m_pos++]; }
    unsigned line() const { return m_line; }

    // Skips blanks and line breaks between records; false at the end of the file, else the next
    // character in c.
    bool nextMark(char& c) {
        while (!atEnd()) {
            c = next();
            if (c == '\r' || c == '\n')
                ++m_line;
            else if (c != ' ' && c != '\t')
                return true;
        }
        return false;
    }

    // Two hexadecimal digits as one byte, added to the record's running sum.
    bool byte(uint8_t& value) {
        if (m_text.size() - m_pos < 2)
            return false;
        const int hi = hexDigit(m_text[m_pos]);
        const int lo = hexDigit(m_text[m_pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        m_pos += 2;
        value = uint8_t(hi << 4 | lo);
        sum += value;
        return true;
    }
    // count bytes, most significant first.
    bool number(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            uint8_t b;
            if (!byte(b))
                return false;
            value = value << 8 | b;
        }
        return true;
    }
    bool bytes(size_t count, uint8_t* out) {
        for (size_t i = 0; i < count; ++i) {
            if (!byte(out[i]))
                return false;
        }
        return true;
    }

    unsigned sum = 0;

private:
    const std::string& m_text;
    size_t m_pos = 0;
    unsigned m_line = 1;
};

const char kHexUpper[] = "0123456789ABCDEF";

// Builds record lines with upper-case hexadecimal fields and keeps their byte sum.
class RecordWriter {
public:
    void text(const char* s) { out.append(s); }
    void byte(uint8_t b) {
        out.push_back(kHexUpper[b >> 4]);
        out.push_back(kHexUpper[b & 15]);
        sum += b;
    }
    // count bytes, most significant first.
    void number(int count, uint32_t value) {
        for (int i = count - 1; i >= 0; --i)
            byte(uint8_t(value >> (8 * i)));
    }
    void bytes(const uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i)
            byte(data[i]);
    }
    // The two's complement of the sum, as Intel HEX checks it; ends the line.
    void hexChecksum() { endLine(uint8_t(0x100 - (sum & 0xFF))); }
    // The one's complement of the sum, as S-records check it; ends the line.
    void s19Checksum() { endLine(uint8_t(~sum)); }

    std::string out;
    unsigned sum = 0;

private:
    void endLine(uint8_t checksum) {
        out.push_back(kHexUpper[checksum >> 4]);
        out.push_back(kHexUpper[checksum & 15]);
        out.push_back('\n');
        sum = 0;
    }
};

// Every element must lie below 4 GiB for its addresses to fit the records.
bool fitsAddressSpace(const std::vector<CImage::Element>& elements) {
    for (const CImage::Element& e : elements) {
        if (e.end() > kAddressSpace)
            return false;
    }
    return true;
}

} // namespace

ImageFileKind imageFileKind(const char* path) {
    if (path == nullptr)
        return ImageFileKind::Other;
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash ? slash : path, '.');
    if (dot == nullptr)
        return ImageFileKind::Other;
    std::string ext(dot);
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".S19")
        return ImageFileKind::S19;
    if (ext == ".HEX")
        return ImageFileKind::Hex;
    return ImageFileKind::Other;
}

int CImage::LoadHex(const char* path) {
    std::string text;
    if (path == nullptr || !platform::readFileBytes(path, text))
        return 0;
    RecordReader in(text);
    uint32_t linearBase = 0;
    uint32_t segmentBase = 0;
    bool ended = false;
    auto fail = [&](const char* message) {
        setLastError(message, in.line());
        m_bValid = 0;
        return 0;
    };
    char c;
    while (in.nextMark(c)) {
        if (c != ':')
            return fail(kHexNotHex);
        in.sum = 0;
        uint8_t count, type;
        uint32_t offset;
        if (!in.byte(count) || !in.number(2, offset) || !in.byte(type))
            return fail(kHexNotHex);
        uint8_t data[255];
        uint32_t base = 0;
        switch (type) {
        case kHexData:
        case kHexStartSegment:
        case kHexStartLinear:
            if (!in.bytes(count, data))
                return fail(kHexNotHex);
            break;
        case kHexSegment:
        case kHexLinear:
            // The base is always four digits, whatever the count says.
            if (!in.number(2, base))
                return fail(kHexNotHex);
            break;
        case kHexEnd:
            break;
        default:
            return fail(kHexNotHex);
        }
        uint8_t checksum;
        if (!in.byte(checksum))
            return fail(kHexNotHex);
        if ((in.sum & 0xFF) != 0)
            return fail(kHexBadChecksum);
        if (type == kHexEnd) {
            ended = true;
            break;
        }
        if (type == kHexSegment)
            segmentBase = base;
        else if (type == kHexLinear)
            linearBase = base;
        else if (type == kHexData) {
            const uint64_t address = uint64_t(offset) + uint64_t(linearBase) * 0x10000 + uint64_t(segmentBase) * 16;
            if (address + count > kAddressSpace)
                return fail(kBeyondAddressSpace);
            appendLoadedData(uint32_t(address), data, count);
        }
    }
    // A file cut short (or empty) lacks its end-of-file record: it is not a whole image.
    if (!ended)
        return fail(kHexNotHex);
    Compact();
    return 1;
}

int CImage::LoadS19(const char* path) {
    std::string text;
    if (path == nullptr || !platform::readFileBytes(path, text))
        return 0;
    RecordReader in(text);
    auto fail = [&](const char* message) {
        setLastError(message, in.line());
        m_bValid = 0;
        return 0;
    };
    // Reads the checksum after the record's fields: the one's complement of their sum.
    auto checksumOk = [&in] {
        const uint8_t expected = uint8_t(~in.sum);
        uint8_t checksum;
        return in.byte(checksum) && checksum == expected;
    };
    char c;
    bool anyRecord = false;
    while (in.nextMark(c)) {
        anyRecord = true;
        if (c != 'S' || in.atEnd())
            return fail(kS19NotS19);
        const char kind = in.next();
        if (kind < '0' || kind > '9' || kind == '4' || kind == '6')
            return fail(kS19NotS19);
        in.sum = 0;
        uint8_t count;
        if (!in.byte(count))
            return fail(kS19NotS19);
        uint8_t data[255];
        uint32_t address;
        switch (kind) {
        case '0':
            if (!in.bytes(count, data))
                return fail(kS19NotS19);
            break;
        case '1':
        case '2':
        case '3': {
            const int addressBytes = kind - '0' + 1;
            // A count too small for the address and the checksum leaves no data length.
            if (count < addressBytes + 1)
                return fail(kS19Checksum);
            const size_t size = count - addressBytes - 1;
            if (!in.number(addressBytes, address) || !in.bytes(size, data) || !checksumOk())
                return fail(kS19Checksum);
            if (uint64_t(address) + size > kAddressSpace)
                return fail(kBeyondAddressSpace);
            appendLoadedData(address, data, size);
            break;
        }
        case '5':
            if (count != 3)
                return fail(kS19S5Count);
            if (!in.number(2, address) || !checksumOk())
                return fail(kS19Checksum);
            break;
        case '7':
        case '8':
        case '9': {
            const int addressBytes = kind == '7' ? 4 : kind == '8' ? 3 : count == 3 ? 2 : 3;
            const bool countOk = kind == '9' ? (count == 3 || count == 4) : count == addressBytes + 1;
            if (!countOk)
                return fail(kind == '7' ? kS19S7Count : kind == '8' ? kS19S8Count : kS19S9Count);
            if (!in.number(addressBytes, address) || !checksumOk())
                return fail(kS19Checksum);
            // The start address of the end record is not kept.
            Compact();
            return 1;
        }
        default:
            return fail(kS19NotS19);
        }
    }
    if (!anyRecord) // an empty file is no image
        return fail(kS19NotS19);
    Compact();
    return 1;
}

int CImage::SaveToFile(const char* path) const {
    if (!m_bValid)
        return 0;
    switch (imageFileKind(path)) {
    case ImageFileKind::S19:
        return SaveS19(path);
    case ImageFileKind::Hex:
        return SaveHex(path);
    case ImageFileKind::Other:
        break;
    }
    return 0;
}

int CImage::SaveS19(const char* path) const {
    if (path == nullptr || !fitsAddressSpace(m_Elements))
        return 0;
    // The highest address used picks one record type for the whole file.
    uint64_t highest = 0;
    for (const Element& e : m_Elements) {
        if (e.end() > 0)
            highest = std::max(highest, e.end() - 1);
    }
    const int addressBytes = highest >= 0x1000000 ? 4 : highest < 0x10000 ? 2 : 3;
    const char* dataTag = addressBytes == 4 ? "S3" : addressBytes == 3 ? "S2" : "S1";
    RecordWriter out;
    for (const Element& e : m_Elements) {
        for (size_t done = 0; done < e.data.size(); done += kBytesPerLine) {
            const size_t n = std::min(kBytesPerLine, e.data.size() - done);
            out.text(dataTag);
            out.byte(uint8_t(n + addressBytes + 1));
            out.number(addressBytes, uint32_t(e.address + done));
            out.bytes(e.data.data() + done, n);
            out.s19Checksum();
        }
    }
    out.text(addressBytes == 4 ? "S70500000000FA\n" : addressBytes == 3 ? "S804000000FB\n" : "S9030000FC\n");
    return platform::writeFileAtomic(path, out.out) ? 1 : 0;
}

int CImage::SaveHex(const char* path) const {
    if (path == nullptr || !fitsAddressSpace(m_Elements))
        return 0;
    RecordWriter out;
    auto linearAddress = [&out](uint32_t address) {
        out.text(":");
        out.number(1, 2);
        out.number(2, 0);
        out.number(1, kHexLinear);
        out.number(2, address >> 16);
        out.hexChecksum();
    };
    // An extended address record leads each element, follows every 256 data records and comes
    // before the first record in another 64 KiB block.
    constexpr int kRecordsPerAddress = 256;
    for (const Element& e : m_Elements) {
        if (e.data.empty())
            continue;
        linearAddress(e.address);
        int records = 0;
        size_t done = 0;
        while (done < e.data.size()) {
            const uint32_t address = uint32_t(e.address + done);
            if (done > 0 && (records == kRecordsPerAddress || (address & 0xFFFF) == 0)) {
                linearAddress(address);
                records = 0;
            }
            const size_t n =
                std::min({kBytesPerLine, e.data.size() - done, size_t(0x10000 - (address & 0xFFFF))});
            out.text(":");
            out.number(1, uint32_t(n));
            out.number(2, address & 0xFFFF);
            out.number(1, kHexData);
            out.bytes(e.data.data() + done, n);
            out.hexChecksum();
            ++records;
            done += n;
        }
    }
    out.text(":00000001FF\n");
    return platform::writeFileAtomic(path, out.out) ? 1 : 0;
}
