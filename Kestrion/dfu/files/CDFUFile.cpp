/*
 * Reads, checks and builds DfuSe firmware files: a prefix, a run of targets each holding addressed
 * elements, and a suffix ending in a CRC. One constructor opens an existing file and checks both
 * ends; the other writes an empty file and opens that. AppendImage rebuilds the whole file in
 * memory and replaces it on disk, while ReadImage walks the targets through the open handle. Both
 * rely on m_pFile and m_length describing the same file, which reopen restores after a write, and
 * m_status carries the outcome from call to call.
 */
#include "CDFUFile.h"

#include "CImage.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file opened for reading, or null with errno set: a pipe or a device is refused at once.
std::FILE* openForReading(const std::string& path) {
    const int fd = platform::openRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds, so on failure it must be closed here
    // or it leaks.
    if (f == nullptr)
        ::close(fd);
    return f;
}

constexpr char kPrefixSignature[] = "DfuSe";
constexpr char kTargetSignature[] = "Target";
constexpr char kSuffixText[] = "UFD";
constexpr uint8_t kPrefixVersion = 1;

// Offsets inside the structures.
constexpr size_t kPrefixImageSize = 6, kPrefixTargets = 10;
constexpr size_t kTargetAlternate = 6, kTargetNamed = 7, kTargetName = 11, kTargetSize = 266,
                 kTargetElements = 270;
constexpr size_t kSuffixDevice = 0, kSuffixProduct = 2, kSuffixVendor = 4, kSuffixDfu = 6,
                 kSuffixSignature = 8, kSuffixLength = 11, kSuffixCrc = 12;
// An element's addresses are 32-bit: its data ends at 4 GiB at the latest.
constexpr uint64_t kAddressSpan = 0x100000000ULL;

// Table k folds a byte that has k more bytes after it, so that eight bytes are folded per step
// with the same result as one byte at a time.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Table k is table k - 1 moved on by one more zero byte, so t[0] must be complete before this
    // loop starts.
    for (int k = 1; k < 8; ++k) {
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}
constexpr CrcTables kCrc = makeCrcTables();

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void appendLe32(std::string& bytes, uint32_t v) {
    uint8_t b[4];
    putLe32(b, v);
    bytes.append(reinterpret_cast<const char*>(b), 4);
}
// The pointer is good only until bytes next grows, so callers keep offsets and ask again after a
// resize or append.
uint8_t* bytesAt(std::string& bytes, size_t offset) {
    return reinterpret_cast<uint8_t*>(bytes.data() + offset);
}

// The system's error code for a failed open: errno, or -1 when the system gave none.
DfuResult openError() {
    return errno != 0 ? DfuResult(errno) : DfuResult(-1);
}

// Whether a file can be made at path: its folder exists and is writable, and the path is not a
// folder. errno tells why not.
bool canCreateAt(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For "fw.dfu" the folder is ".", for "/fw.dfu" it is "/", and for "out/fw.dfu" it is "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    // A failing stat is fine here, as the file need not exist yet. When it succeeds on a folder it
    // sets no error, so errno is set by hand.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return access(folder.c_str(), W_OK) == 0;
}

} // namespace

// No inversion at start or end: the running value is the result, so a long input can be fed in
// pieces, as ComputeCrc does, and an empty one returns crc unchanged.
uint32_t dfuCrc(const uint8_t* data, size_t size, uint32_t crc) {
    for (; size >= 8; size -= 8, data += 8) {
        // The running CRC is mixed into the first four bytes. data[0] has seven bytes after it in
        // the step and so uses table 7; data[7] has none and uses table 0.
        const uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                   uint32_t(data[3]) << 24);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
              kCrc[4][lo >> 24] ^ kCrc[3][data[4]] ^ kCrc[2][data[5]] ^ kCrc[1][data[6]] ^ kCrc[0][data[7]];
    }
    for (; size > 0; --size, ++data)
        crc = (crc >> 8) ^ kCrc[0][(crc ^ *data) & 0xFF];
    return crc;
}

CDFUFile::CDFUFile(const char* path, int flags) : m_path(path ? path : ""), m_flags(flags) {
    // Cleared so that openError cannot report an error left over from earlier calls.
    errno = 0;
    m_pFile = path ? openForReading(path) : nullptr;
    if (m_pFile == nullptr) {
        m_status = path ? openError() : DfuResult(EINVAL);
        return;
    }
    uint8_t prefix[kDfuPrefixSize];
    // The order matters: m_length must be known to hold a suffix before checkSuffix subtracts the
    // suffix size from it, and the costly CRC pass runs only when the prefix already fits.
    if (std::fseek(m_pFile, 0, SEEK_END) != 0 || (m_length = uint64_t(ftello(m_pFile))) < kDfuSuffixSize ||
        !readAt(0, prefix, sizeof prefix) || std::memcmp(prefix, kPrefixSignature, 5) != 0 ||
        prefix[5] != kPrefixVersion || !checkSuffix()) {
        m_status = kDfuBadFile;
        close();
        return;
    }
    m_nTargets = prefix[kPrefixTargets];
}

CDFUFile::CDFUFile(const char* path, int flags, uint16_t idVendor, uint16_t idProduct, uint16_t bcdDevice)
    : m_idVendor(idVendor), m_idProduct(idProduct), m_bcdDevice(bcdDevice), m_path(path ? path : ""),
      m_flags(flags) {
    errno = 0;
    if (path == nullptr || !canCreateAt(m_path)) {
        m_status = path ? openError() : DfuResult(EINVAL);
        return;
    }
    std::string bytes(kDfuPrefixSize, '\0');
    std::memcpy(bytes.data(), kPrefixSignature, 5);
    bytes[5] = char(kPrefixVersion);
    // The size field leaves out the suffix, so a file without targets records the prefix alone.
    putLe32(bytesAt(bytes, kPrefixImageSize), kDfuPrefixSize);
    WriteSuffix(bytes);
    if (!platform::writeFileAtomic(m_path, bytes) || !reopen())
        m_status = kDfuWriteFailed;
}

CDFUFile::~CDFUFile() {
    close();
}

void CDFUFile::close() {
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

bool CDFUFile::reopen() {
    close();
    m_pFile = openForReading(m_path);
    if (m_pFile == nullptr || std::fseek(m_pFile, 0, SEEK_END) != 0)
        return false;
    m_length = uint64_t(ftello(m_pFile));
    return true;
}

bool CDFUFile::readAt(uint64_t offset, void* buffer, size_t size) {
    if (m_pFile == nullptr || fseeko(m_pFile, off_t(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, m_pFile) == size;
}

bool CDFUFile::readWhole(std::string& bytes) {
    bytes.resize(m_length);
    return readAt(0, bytes.data(), bytes.size());
}

bool CDFUFile::checkSuffix() {
    uint8_t s[kDfuSuffixSize];
    // The CRC is compared last because it reads nearly the whole file; the IDs are taken over only
    // when every test has passed.
    if (!readAt(m_length - kDfuSuffixSize, s, sizeof s) ||
        std::memcmp(s + kSuffixSignature, kSuffixText, 3) != 0 || s[kSuffixLength] != kDfuSuffixSize ||
        le16(s + kSuffixDfu) != kDfuSuffixVersion || le32(s + kSuffixCrc) != ComputeCrc())
        return false;
    m_idVendor = le16(s + kSuffixVendor);
    m_idProduct = le16(s + kSuffixProduct);
    m_bcdDevice = le16(s + kSuffixDevice);
    return true;
}

uint32_t CDFUFile::ComputeCrc() {
    if (m_pFile == nullptr || m_length < 4 || fseeko(m_pFile, 0, SEEK_SET) != 0)
        return 0;
    uint32_t crc = 0xFFFFFFFF;
    // The stored CRC does not cover itself, so its four bytes are left out. A 100000-byte file is
    // summed as chunks of 65536 and 34460 bytes.
    uint64_t left = m_length - 4;
    uint8_t chunk[64 * 1024];
    while (left > 0) {
        const size_t n = size_t(std::min<uint64_t>(left, sizeof chunk));
        if (std::fread(chunk, 1, n, m_pFile) != n)
            return ~crc; // a short read can never match a stored CRC
        crc = dfuCrc(chunk, n, crc);
        left -= n;
    }
    return crc;
}

DfuResult CDFUFile::WriteSuffix(std::string& bytes) {
    uint8_t s[kDfuSuffixSize];
    putLe16(s + kSuffixDevice, m_bcdDevice);
    putLe16(s + kSuffixProduct, m_idProduct);
    putLe16(s + kSuffixVendor, m_idVendor);
    putLe16(s + kSuffixDfu, kDfuSuffixVersion);
    std::memcpy(s + kSuffixSignature, kSuffixText, 3);
    s[kSuffixLength] = kDfuSuffixSize;
    // The first twelve suffix bytes go in before the CRC is taken, since it covers them too;
    // anything changed in bytes afterwards would make the file fail checkSuffix.
    bytes.append(reinterpret_cast<const char*>(s), kSuffixCrc);
    appendLe32(bytes, dfuCrc(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return m_status;
}

DfuResult CDFUFile::AppendImage(const CImage& image) {
    // An earlier failure blocks appending until ReadImage sets m_status back to success.
    if (m_status != kDfuSuccess)
        return m_status;
    std::string bytes;
    if (!(m_flags & kDfuOpenCreateReadWrite) || !readWhole(bytes) ||
        bytes.size() < kDfuPrefixSize + kDfuSuffixSize) {
        m_status = kDfuWriteFailed;
        return m_status;
    }
    // The old suffix is cut off, as the new target takes its place and a new CRC is needed.
    bytes.resize(bytes.size() - kDfuSuffixSize);

    const size_t targetAt = bytes.size();
    bytes.resize(targetAt + kDfuTargetPrefixSize, '\0');
    std::memcpy(bytesAt(bytes, targetAt), kTargetSignature, 6);
    bytes[targetAt + kTargetAlternate] = char(image.GetAlternate());
    putLe32(bytesAt(bytes, targetAt + kTargetNamed), uint32_t(image.IsNamed()));
    if (image.IsNamed()) {
        const std::string& name = image.GetName();
        std::memcpy(bytesAt(bytes, targetAt + kTargetName), name.data(),
                    std::min(name.size(), kDfuTargetNameSize));
    }
    putLe32(bytesAt(bytes, targetAt + kTargetElements), image.GetElementCount());

    // Kept in 64 bits so that a sum past 32 bits is seen by the check below instead of wrapping.
    // Elements of 100 and 20 bytes give 8 + 100 + 8 + 20 = 136.
    uint64_t targetSize = 0;
    for (uint32_t i = 0; i < image.GetElementCount(); ++i) {
        ImageElement e;
        if (!image.GetElement(i, &e))
            continue;
        const std::vector<uint8_t>& data = image.elements()[i].data;
        appendLe32(bytes, e.address);
        appendLe32(bytes, e.size);
        bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        targetSize += kDfuElementHeaderSize + data.size();
    }
    // Sizes are 32-bit fields: a file that large cannot be described.
    if (targetSize > UINT32_MAX || bytes.size() > UINT32_MAX) {
        m_status = kDfuWriteFailed;
        return m_status;
    }
    putLe32(bytesAt(bytes, targetAt + kTargetSize), uint32_t(targetSize));
    bytes[kPrefixTargets] = char(m_nTargets + 1);
    // bytes holds no suffix at this point, which is what the size field must count; WriteSuffix
    // comes after all header changes so that its CRC includes them.
    putLe32(bytesAt(bytes, kPrefixImageSize), uint32_t(bytes.size()));
    WriteSuffix(bytes);
    // The old file stays as it was until the new one is complete.
    if (!platform::writeFileAtomic(m_path, bytes) || !reopen()) {
        m_status = kDfuWriteFailed;
        return m_status;
    }
    // Counted only once the new file is in place and open again; a failed write leaves the count
    // as it was.
    ++m_nTargets;
    return m_status;
}

// n is the zero-based position of the target in the file, not its alternate setting. An n past the
// last target, or a negative one, runs into the end of the targets and gives kDfuBadFile. On
// success the caller owns *image; on failure it is not written.
DfuResult CDFUFile::ReadImage(int n, CImage** image) {
    m_status = kDfuSuccess;
    if (image == nullptr || m_pFile == nullptr || m_length < kDfuPrefixSize + kDfuSuffixSize) {
        m_status = kDfuBadFile;
        return m_status;
    }
    // Targets and their elements lie between the prefix and the suffix; nothing read from the
    // file is trusted beyond that.
    const uint64_t end = m_length - kDfuSuffixSize;
    uint64_t pos = kDfuPrefixSize;
    for (int i = 0;; ++i) {
        uint8_t t[kDfuTargetPrefixSize];
        if (end - pos < kDfuTargetPrefixSize || !readAt(pos, t, sizeof t) ||
            std::memcmp(t, kTargetSignature, 6) != 0) {
            m_status = kDfuBadFile;
            return m_status;
        }
        pos += kDfuTargetPrefixSize;
        if (i != n) {
            // The size field lets the walk skip a target without reading its elements. With size
            // 136, a target at 11 puts the next one at 11 + 274 + 136 = 421. The check that
            // follows keeps pos at or below end, so end - pos cannot wrap.
            pos += le32(t + kTargetSize);
            if (pos > end) {
                m_status = kDfuBadFile;
                return m_status;
            }
            continue;
        }
        // The name field may lack its terminator: take at most its 255 bytes.
        char name[kDfuTargetNameSize + 1] = {};
        std::memcpy(name, t + kTargetName, kDfuTargetNameSize);
        const int named = int(le32(t + kTargetNamed));
        auto read = std::make_unique<CImage>(t[kTargetAlternate], named, name);
        // Not used to reserve memory: a huge count costs nothing, as the loop stops at the first
        // element that does not fit.
        const uint32_t count = le32(t + kTargetElements);
        bool complete = true;
        for (uint32_t k = 0; k < count && complete; ++k) {
            uint8_t header[kDfuElementHeaderSize];
            complete = end - pos >= kDfuElementHeaderSize && readAt(pos, header, sizeof header);
            if (!complete)
                break;
            pos += kDfuElementHeaderSize;
            // An address of 0xFFFFF000 with size 0x1000 ends exactly at the 4 GiB limit and is
            // accepted; size 0x1001 is refused.
            const uint32_t size = le32(header + 4);
            // The size is checked against the bytes there before anything is allocated, and the
            // data must end within the 4 GiB an element's addresses span.
            complete = size <= end - pos && uint64_t(le32(header)) + size <= kAddressSpan;
            if (!complete)
                break;
            std::vector<uint8_t> data(size);
            complete = readAt(pos, data.data(), size);
            pos += size;
            if (complete)
                read->appendElement(le32(header), std::move(data));
        }
        if (!complete || !read->IsValid()) {
            m_status = kDfuWriteFailed;
            return m_status;
        }
        *image = read.release();
        return m_status;
    }
}
