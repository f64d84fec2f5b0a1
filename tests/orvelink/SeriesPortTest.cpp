// The serial port over a bare pseudo-terminal: the test plays the line's far end on the master.

#include "Orvelink.h"
#include "TempProgramDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

namespace {

// These numbers must match the COM entries that PtyLine writes to its map. 250 is left out of the
// map on purpose, so opening it tests a number with no entry.
constexpr int kPtyCom = 3;
constexpr int kPtyHighCom = 12; // the same line under a two-digit number
constexpr int kMissingCom = 4;
constexpr int kNotATtyCom = 5;
constexpr int kUnmappedCom = 250;

// A pty whose slave side is COM3 and COM12 of a temporary COM map, with two more entries: COM4 a
// device that does not exist and COM5 a file that is no terminal.
struct PtyLine {
    PtyLine() {
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        char name[128] = {};
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
            ptsname_r(master, name, sizeof name) != 0)
            ADD_FAILURE() << "no pty";
        slave = name;
        // The master is non-blocking so that send() and received() can give up at their own
        // 20-second limits instead of hanging in a system call.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        const std::string map = dir.path() + "ports.ini";
        writeWholeFile(dir.path() + "notATerminal", "");
        // COM3 and COM12 name the same slave path, which lets a test reach one device through two
        // numbers.
        writeWholeFile(map, "[SerialComm]\nCOM3=" + slave + "\nCOM12=" + slave + "\nCOM4=" + dir.path() +
                                "ttyGone\nCOM5=" + dir.path() + "notATerminal\n");
        setenv("KESTRION_COMMAP", map.c_str(), 1);
    }
    ~PtyLine() {
        unsetenv("KESTRION_COMMAP");
        // A test may close the master itself to simulate a lost line. It then sets master to -1,
        // so the descriptor is not closed a second time here.
        if (master >= 0)
            ::close(master);
    }

    // The far end sends these bytes.
    void send(const Bytes& bytes) {
        std::size_t off = 0;
        // A write may take only part of the bytes, so off advances by what was accepted and the
        // loop offers the remainder.
        while (off < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + off, bytes.size() - off);
            if (n > 0) {
                off += static_cast<std::size_t>(n);
            } else {
                pollfd p{master, POLLOUT, 0};
                // A failed ASSERT returns from send() only. The calling test carries on and
                // notices the missing bytes in its own checks.
                ASSERT_GT(::poll(&p, 1, 20000), 0) << "the line takes no more bytes";
            }
        }
    }

    // What the port sent, up to n bytes.
    Bytes received(std::size_t n) {
        // The buffer starts at full size so that read() can fill it in place, and is cut to the
        // bytes that arrived. On a timeout the result is short, so a comparison in the caller
        // fails instead of hanging.
        Bytes out(n);
        std::size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (got < n && std::chrono::steady_clock::now() < deadline) {
            const ssize_t r = ::read(master, out.data() + got, n - got);
            if (r > 0)
                got += static_cast<std::size_t>(r);
            else
                std::this_thread::sleep_for(1ms);
        }
        out.resize(got);
        return out;
    }

    TempDir dir;
    int master = -1;
    std::string slave;
};

// Values wrap modulo 256: index 36 gives 252 and index 37 gives 259, stored as 3. Since 7 is odd,
// the sequence runs through all 256 values before it repeats, so a lost or swapped byte shows in a
// comparison.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7);
    return b;
}

// Queries the port until it reports count bytes (the pty hands them over in steps).
bool waitQueued(CSeriesPort& port, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The count must match exactly. A port that holds more, or that reports -1, keeps the loop
    // going until the deadline and yields false.
    while (port.QueryBuffer() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct OpenCase {
    // This becomes part of the test's name through the generator below, so it must be unique and
    // contain only letters, digits or underscores.
    const char* name;
    int com;
    int dataBits;
    int result;
    unsigned long code;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesPortOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(SeriesPortOpen, ResultCode) {
    const OpenCase& c = GetParam();
    // The line is declared before the port, so the port is destroyed first, while the master is
    // still open and the map still set.
    PtyLine line;
    CSeriesPort port;
    EXPECT_EQ(port.Open(c.com, 57600, c.dataBits, 0, 0), c.result);
    EXPECT_EQ(port.GetLastErrorCode(), c.code);
    EXPECT_EQ(port.m_bOpened, c.result);
    EXPECT_EQ(port.m_hComm >= 0, c.result == 1);
}

// Failures fall into two groups: no device behind the number gives kOpenNoPort, while a device
// that exists but cannot take the settings gives kOpenBadConfig.
const OpenCase kOpenCases[] = {
    {"Opens", kPtyCom, 8, 1, CSeriesPort::kOpenOk},
    {"OpensATwoDigitComNumber", kPtyHighCom, 8, 1, CSeriesPort::kOpenOk},
    {"UnmappedComNumber", kUnmappedCom, 8, 0, CSeriesPort::kOpenNoPort},
    {"MissingDevice", kMissingCom, 8, 0, CSeriesPort::kOpenNoPort},
    {"DeviceIsNoTerminal", kNotATtyCom, 8, 0, CSeriesPort::kOpenBadConfig},
    {"UnsupportedDataBits", kPtyCom, 9, 0, CSeriesPort::kOpenBadConfig},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeriesPortOpen, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             return std::string(info.param.name);
                         });

// Two objects on one descriptor would close it twice.
static_assert(!std::is_copy_constructible_v<CSeriesPort> && !std::is_copy_assignable_v<CSeriesPort>);

TEST(SeriesPort, SecondOpenOfTheSamePortFindsItInUse) {
    PtyLine line;
    CSeriesPort first;
    CSeriesPort second;
    ASSERT_EQ(first.Open(kPtyCom, 57600, 8, 0, 0), 1);
    // The second open uses the other COM number, so the conflict must be detected on the device
    // and not on the number.
    EXPECT_EQ(second.Open(kPtyHighCom, 57600, 8, 0, 0), 0);
    EXPECT_EQ(second.GetLastErrorCode(), CSeriesPort::kOpenInUse);
    first.Close();
    // The refused open must leave the object usable: the same port opens once the first holder has
    // closed.
    EXPECT_EQ(second.Open(kPtyCom, 57600, 8, 0, 0), 1);
}

struct LineCase {
    int parity;
    int stopBits;
    tcflag_t parityFlags; // what a pty keeps of them: it clears PARENB and forces 8 data bits
    bool twoStopBits;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "parity " << c.parity << ", stop bits " << c.stopBits;
}

class SeriesPortLine : public testing::TestWithParam<LineCase> {};

TEST_P(SeriesPortLine, ParityAndStopBits) {
    const LineCase& c = GetParam();
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 9600, 8, c.parity, c.stopBits), 1);
    termios tio{};
    ASSERT_EQ(tcgetattr(port.m_hComm, &tio), 0);
    // With PARENB cleared by the pty, codes 0 and 2 look alike here; only odd, mark and space
    // leave a visible trace.
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    // With these flags on, input would wait for a line end, be echoed to the sender, or turn a
    // byte such as 0x03 into a signal.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u); // raw
    // Output processing could expand 0x0A to two bytes, and the frames in these tests end in 0x0A.
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

// Codes 5 and -1 set neither parity flag and still open. Stop-bit codes 1 and 2 both lead to
// CSTOPB.
INSTANTIATE_TEST_SUITE_P(Codes, SeriesPortLine,
                         testing::Values(LineCase{0, 0, 0, false}, LineCase{1, 0, PARODD, false},
                                         LineCase{2, 0, 0, false}, LineCase{3, 0, PARODD | CMSPAR, false},
                                         LineCase{4, 0, CMSPAR, false}, LineCase{5, 0, 0, false},
                                         LineCase{-1, 0, 0, false}, LineCase{0, 1, 0, true},
                                         LineCase{0, 2, 0, true}));

TEST(SeriesPort, OpenOnAnOpenPortKeepsItsSettings) {
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    // The call reports success, yet its baud rate, parity and stop bits are ignored, both in the
    // fields and on the terminal.
    EXPECT_EQ(port.Open(kPtyCom, 9600, 8, 1, 2), 1);
    EXPECT_EQ(port.m_nBaud, 57600);
    EXPECT_EQ(port.m_nParity, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(port.m_hComm, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B57600);
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
}

TEST(SeriesPort, ClosedPortRefusesIo) {
    PtyLine line;
    CSeriesPort port;
    // -1 means not open, which differs from the 0 of an open port with nothing queued.
    EXPECT_EQ(port.QueryBuffer(), -1);
    EXPECT_EQ(port.Close(), 1);
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(port.m_bOpened, 0);
    EXPECT_EQ(port.QueryBuffer(), -1);
    unsigned char frame[8] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
    EXPECT_EQ(port.WriteData(frame, 8), 0);
    EXPECT_EQ(port.m_bIoOk, 0);
    EXPECT_EQ(port.ReadData(frame, 8), 0);
}

TEST(SeriesPort, WriteDiscardsInputThatArrivedBefore) {
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    line.send({0xDE, 0xAD, 0xBE, 0xEF, 0x00});
    // The bytes must be in the port's queue before the write; if they arrived later, they would
    // count as new input and survive.
    ASSERT_TRUE(waitQueued(port, 5));
    unsigned char frame[8] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
    EXPECT_EQ(port.WriteData(frame, 8), 8);
    EXPECT_EQ(port.m_bIoOk, 1);
    EXPECT_EQ(port.QueryBuffer(), 0);
    EXPECT_EQ(line.received(8), Bytes(frame, frame + 8));
}

// A frame written while the far end has not yet taken the one before: both arrive whole, in order.
TEST(SeriesPort, WriteLeavesWhatWasWrittenBeforeOnItsWay) {
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    // More than the far end's terminal holds, so the pty still carries the rest.
    Bytes first = pattern(6000);
    ASSERT_EQ(port.WriteData(first.data(), 6000), 6000);
    unsigned char frame[8] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
    // The discard before a write must cover input only. Flushing output as well would lose the
    // part of the first 6000 bytes still in transit.
    ASSERT_EQ(port.WriteData(frame, 8), 8);
    first.insert(first.end(), frame, frame + 8);
    EXPECT_EQ(line.received(first.size()), first);
}

TEST(SeriesPort, ReadOfAnEmptyQueueReturnsNothing) {
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    unsigned char buf[16];
    EXPECT_EQ(port.ReadData(buf, 16), 0);
    EXPECT_EQ(port.QueryBuffer(), 0);
}

// The line carries more than the 4095 bytes a terminal shows at once.
TEST(SeriesPort, StreamDrainTakesItsShareAndLeavesTheRest) {
    PtyLine line;
    CSeriesPort port;
    CModbusRTU rtu;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    const Bytes sent = pattern(5000);
    line.send(sent);
    // Reaching 5000 proves that the port gathers bytes in a queue of its own, beyond what the
    // terminal shows.
    ASSERT_TRUE(waitQueued(port, 5000));
    Bytes buf(4110);
    EXPECT_EQ(rtu.ContinuousSampling(port, 1, buf.data(), 4110), 4110u);
    EXPECT_EQ(buf, Bytes(sent.begin(), sent.begin() + 4110));
    // 5000 sent less 4110 taken leaves 890, and the larger request for 1000 below returns just
    // those.
    EXPECT_EQ(port.QueryBuffer(), 890);
    Bytes rest(1000);
    ASSERT_EQ(port.ReadData(rest.data(), 1000), 890);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 890), Bytes(sent.begin() + 4110, sent.end()));
}

// A line that fails with bytes queued: the drain must not read them all into its buffer.
TEST(SeriesPort, StreamDrainOfAFailedLineReadsNothing) {
    PtyLine line;
    CSeriesPort port;
    CModbusRTU rtu;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    line.send(pattern(5000));
    ASSERT_TRUE(waitQueued(port, 5000));
    ::close(line.master); // the adapter is gone
    line.master = -1;
    EXPECT_EQ(port.QueryBuffer(), -1);
    // The 0xEE fill makes any byte written by the drain visible, even though its return value is
    // 0.
    Bytes buf(4110, 0xEE);
    EXPECT_EQ(rtu.ContinuousSampling(port, 1, buf.data(), 4110), 0u);
    EXPECT_EQ(buf, Bytes(4110, 0xEE));
}

TEST(SeriesPort, FullQueueDropsWhatComesAfter) {
    PtyLine line;
    CSeriesPort port;
    ASSERT_EQ(port.Open(kPtyCom, 57600, 8, 0, 0), 1);
    const Bytes sent = pattern(13000);
    line.send(sent);
    ASSERT_TRUE(waitQueued(port, CSeriesPort::kQueueSize));
    std::this_thread::sleep_for(50ms); // let the pty hand over the remainder, which is dropped
    EXPECT_EQ(port.QueryBuffer(), CSeriesPort::kQueueSize);
    Bytes buf(13000);
    ASSERT_EQ(port.ReadData(buf.data(), 13000), CSeriesPort::kQueueSize);
    // The oldest bytes are kept and the newest dropped, so the queue holds an unbroken start of
    // the stream.
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + CSeriesPort::kQueueSize),
              Bytes(sent.begin(), sent.begin() + CSeriesPort::kQueueSize));
    EXPECT_EQ(port.QueryBuffer(), 0);
}

// The expected values fit a base per baud rate plus the frame time at 11 bits per byte, rounded
// down. At 9600, 8 * 11 * 1000 / 9600 gives 9, and 32 + 9 = 41. The base is 80 at 2400, 48 at
// 4800, 16 from 19200 up, and 20 for the unlisted rate 12345.
TEST(SeriesPort, CalcDelayTimeOfAnEightByteFrame) {
    CSeriesPort port;
    const std::pair<int, int> table[] = {{2400, 116}, {4800, 66},  {9600, 41},   {19200, 20},
                                         {38400, 18}, {57600, 17}, {115200, 16}, {12345, 27}};
    for (const auto& [baud, ms] : table)
        EXPECT_EQ(port.CalcDelayTime(baud, 8), ms) << baud << " baud";
    // 137 * 11 * 1000 / 2400 is 627.9, cut to 627, so only the frame time grows with length while
    // the base stays 80.
    EXPECT_EQ(port.CalcDelayTime(2400, 137), 80 + 627);
}

} // namespace
