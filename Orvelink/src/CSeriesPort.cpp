#include "Orvelink.h"

#include "LineSpeed.h"
#include "platform/SerialDeviceMap.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kWriteTimeoutMs = 5000;

speed_t standardSpeed(int baud) {
    switch (baud) {
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

bool configureLine(int fd, int baud, int dataBits, int parity, int stopBits) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_iflag &= ~(IXOFF | IXANY);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    switch (dataBits) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    case 8:
        tio.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    switch (parity) {
    case 1: // odd
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 2: // even
        tio.c_cflag |= PARENB;
        break;
    case 3: // mark: "odd" with the parity bit stuck
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4: // space
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // One and a half stop bits do not exist here: any code but 0 gives two.
    if (stopBits != 0)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = standardSpeed(baud);
    cfsetispeed(&tio, speed != B0 ? speed : B38400);
    cfsetospeed(&tio, speed != B0 ? speed : B38400);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    return speed != B0 || setCustomLineSpeed(fd, baud);
}

unsigned long openErrorCode(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return CSeriesPort::kOpenNoPort;
    case EBUSY:
        return CSeriesPort::kOpenInUse;
    default:
        return CSeriesPort::kOpenFailed;
    }
}

} // namespace

CSeriesPort::CSeriesPort() = default;

CSeriesPort::~CSeriesPort() {
    if (m_hComm >= 0)
        ::close(m_hComm);
}

int CSeriesPort::Open(int port, int baud, int dataBits, int parity, int stopBits) {
    m_dwLastError = kOpenOk;
    if (m_bOpened)
        return 1;
    m_nBaud = baud;
    m_nDataBits = dataBits;
    m_nParity = parity;
    m_nStopBits = stopBits;
    m_nPort = port;

    const std::string path = platform::serialDevicePath(port);
    if (path.empty()) {
        m_dwLastError = kOpenNoPort;
        return 0;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_dwLastError = openErrorCode(errno);
        return 0;
    }
    // The device is ours alone while we hold an exclusive lock on it. TIOCEXCL would not keep
    // root out, and another program that takes the same lock sees the port as in use.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_dwLastError = errno == EWOULDBLOCK ? kOpenInUse : kOpenFailed;
        ::close(fd);
        return 0;
    }
    if (!configureLine(fd, baud, dataBits, parity, stopBits)) {
        ::close(fd);
        m_dwLastError = kOpenBadConfig;
        return 0;
    }
    tcflush(fd, TCIOFLUSH);
    m_hComm = fd;
    ClearQueue();
    m_line.reset();
    m_line.lastByte = std::chrono::steady_clock::now(); // a drive may answer late from the start
    m_dwDiscarded = 0;
    m_dwLastError = kOpenOk;
    m_bOpened = 1;
    m_bIoOk = 1;
    return 1;
}

int CSeriesPort::Close() {
    if (!m_bOpened || m_hComm < 0)
        return 1;
    ::close(m_hComm);
    m_hComm = -1;
    m_bOpened = 0;
    m_bIoOk = 0;
    ClearQueue();
    m_line.reset();
    return 1;
}

int CSeriesPort::WriteData(unsigned char* const data, int length) {
    if (!m_bOpened || m_hComm < 0) {
        m_bIoOk = 0;
        return 0;
    }
    // Whatever is still pending belongs to an earlier exchange: drop it before every frame, and
    // count it. What was written before still goes out whole: a frame cut short on the wire would
    // garble this one too.
    DiscardInput();
    m_bIoOk = 0;
    if (length < 0 || (length > 0 && !data))
        return 0;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::write(m_hComm, data + sent, static_cast<size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd p{m_hComm, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    m_bIoOk = 1;
    return length;
}

int CSeriesPort::ReadData(unsigned char* const buffer, int maximum) {
    if (!m_bOpened || m_hComm < 0 || maximum <= 0 || !buffer)
        return 0;
    PullInput(); // what was queued before a device failure is still handed out
    const int n = std::min(m_queueCount, maximum);
    const int first = std::min(n, kQueueSize - m_queueHead);
    std::memcpy(buffer, m_queue.data() + m_queueHead, static_cast<size_t>(first));
    std::memcpy(buffer + first, m_queue.data(), static_cast<size_t>(n - first));
    m_queueHead = (m_queueHead + n) % kQueueSize;
    m_queueCount -= n;
    return n;
}

int CSeriesPort::UnreadData(const unsigned char* bytes, int length) {
    const int n = std::clamp(length, 0, kQueueSize - m_queueCount);
    m_queueHead = (m_queueHead - n + kQueueSize) % kQueueSize;
    const int first = std::min(n, kQueueSize - m_queueHead);
    std::memcpy(m_queue.data() + m_queueHead, bytes, static_cast<size_t>(first));
    std::memcpy(m_queue.data(), bytes + first, static_cast<size_t>(n - first));
    m_queueCount += n;
    return n;
}

int CSeriesPort::DiscardInput() {
    if (!m_bOpened || m_hComm < 0)
        return 0;
    PullInput();
    const int dropped = m_queueCount;
    ClearQueue();
    m_dwDiscarded += static_cast<unsigned long>(dropped);
    return dropped;
}

int CSeriesPort::QueryBuffer() {
    if (!m_bOpened || m_hComm < 0 || !PullInput())
        return -1;
    return m_queueCount;
}

int CSeriesPort::CalcDelayTime(int baud, int byteCount) {
    int base = 20;
    switch (baud) {
    case 2400:
        base = 80;
        break;
    case 4800:
        base = 48;
        break;
    case 9600:
        base = 32;
        break;
    case 19200:
    case 38400:
    case 57600:
    case 115200:
        base = 16;
        break;
    default:
        break;
    }
    if (baud <= 0)
        return base;
    // 11 bits on the wire per byte: start, 8 data, parity or a second stop bit, stop.
    return base + static_cast<int>(static_cast<long long>(byteCount) * 11000 / baud);
}

unsigned long CSeriesPort::GetLastErrorCode() {
    return m_dwLastError;
}

bool CSeriesPort::PullInput() {
    if (m_hComm < 0)
        return false;
    unsigned char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_hComm, chunk, sizeof chunk);
        if (n > 0) {
            // A full queue drops what comes after, as an overflowing driver queue does.
            const int keep = std::min(static_cast<int>(n), kQueueSize - m_queueCount);
            const int tail = (m_queueHead + m_queueCount) % kQueueSize;
            const int first = std::min(keep, kQueueSize - tail);
            std::memcpy(m_queue.data() + tail, chunk, static_cast<size_t>(first));
            std::memcpy(m_queue.data(), chunk + first, static_cast<size_t>(keep - first));
            m_queueCount += keep;
            continue;
        }
        if (n == 0) {
            // Nothing pending, or a line that hung up (the adapter was pulled, the pty closed).
            pollfd p{m_hComm, POLLIN, 0};
            return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void CSeriesPort::ClearQueue() {
    m_queueHead = 0;
    m_queueCount = 0;
}
