// Stray frames in mixed shapes: late replies and replies sent twice, at any rate, delay and gap,
// from a drive of any reply time. Reads of distinct registers, each tried up to ten times as the
// program's link routine does, give the register's own value or fail, and few of them fail.
// A wrong read is named with the read whose value it showed.
//
// Two drives: a bare peer on a pty pair that hands over each reply whole at a fixed time after
// the request (as a converter does), and the paced simulated drive with its stray frames drawn
// from a seed.

#include "SimLink.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kAttempts = 10;

unsigned registerOf(int i) {
    return 0x2000u + static_cast<unsigned>(i);
}

// Distinct for every register (40503 is odd), and unlike its neighbours'.
std::uint16_t valueOf(unsigned reg) {
    return static_cast<std::uint16_t>((reg * 40503u) & 0xFFFF);
}

// What a run of reads gave; `wrong` names every wrong read and where its value came from.
struct Tally {
    int reads = 0;
    int wrongCount = 0;
    int failed = 0;
    std::string wrong;
};

Tally readAll(CSeriesPort& port, CModbusRTU& rtu, unsigned char station, int reads) {
    Tally t;
    t.reads = reads;
    std::map<std::uint16_t, int> readOf; // value -> the read of its register
    for (int i = 0; i < reads; ++i)
        readOf[valueOf(registerOf(i))] = i;
    for (int i = 0; i < reads; ++i) {
        unsigned long got = 0;
        bool read = false;
        for (int attempt = 0; attempt < kAttempts && !read; ++attempt)
            read = rtu.ReadSingleRegister(port, station, registerOf(i), &got) == 1;
        if (!read) {
            ++t.failed;
            continue;
        }
        if (got == valueOf(registerOf(i)))
            continue;
        ++t.wrongCount;
        std::ostringstream s;
        s << "  read " << i << " gave 0x" << std::hex << got << std::dec;
        const auto from = readOf.find(static_cast<std::uint16_t>(got));
        if (from != readOf.end())
            s << ", the value of read " << from->second << " (" << i - from->second << " before)";
        t.wrong += s.str() + "\n";
    }
    return t;
}

// Points COM<com> at a device path for the time of a test.
struct PortMap {
    PortMap(int com, const std::string& device) {
        const std::string file = dir.path() + "ports.ini";
        writeWholeFile(file, "[SerialComm]\nCOM" + std::to_string(com) + "=" + device + "\n");
        if (const char* old = std::getenv("KESTRION_COMMAP"))
            previous = old;
        setenv("KESTRION_COMMAP", file.c_str(), 1);
    }
    ~PortMap() {
        if (previous.empty())
            unsetenv("KESTRION_COMMAP");
        else
            setenv("KESTRION_COMMAP", previous.c_str(), 1);
    }
    TempDir dir;
    std::string previous;
};

// The shape of the stray frames a bare peer sends.
struct PeerShape {
    const char* name;
    int replyMs;   // the peer answers this long after a request's last byte
    int lateEvery; // every lateEvery-th reply comes lateMs late (0: none)
    int lateMs;
    int twiceEvery; // every twiceEvery-th reply is sent again twiceGapMs after it (0: none)
    int twiceGapMs;
    int reads;
};

void PrintTo(const PeerShape& s, std::ostream* os) {
    *os << s.name;
}

// A bare Modbus RTU peer at station 1 on the master side of a pty: it answers one-register reads
// (function 3) with valueOf(register), each reply written at once when due; it answers on while a
// late reply waits.
class RawPeer {
public:
    explicit RawPeer(const PeerShape& shape) : m_shape(shape) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slavePath = ::ptsname(m_master);
        m_hold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); // keeps the pair alive
        m_thread = std::thread([this] { serve(); });
    }
    ~RawPeer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_hold >= 0)
            ::close(m_hold);
        if (m_master >= 0)
            ::close(m_master);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    const std::string& slavePath() const { return m_slavePath; }

private:
    void serve() {
        std::vector<std::uint8_t> rx;
        while (!m_stop) {
            const auto now = Clock::now();
            while (!m_due.empty() && m_due.begin()->first <= now) {
                const auto& frame = m_due.begin()->second;
                (void)!::write(m_master, frame.data(), frame.size());
                m_due.erase(m_due.begin());
            }
            // Wakes for a request or the next reply's time, whichever is first, to the microsecond.
            auto wait = std::chrono::nanoseconds(milliseconds(1));
            if (!m_due.empty())
                wait = std::clamp<std::chrono::nanoseconds>(m_due.begin()->first - now, {}, wait);
            const timespec timeout{0, static_cast<long>(wait.count())};
            pollfd p{m_master, POLLIN, 0};
            ::ppoll(&p, 1, &timeout, nullptr);
            std::uint8_t chunk[256];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n > 0)
                rx.insert(rx.end(), chunk, chunk + n);
            while (rx.size() >= 8) {
                if (!CModbusRTU::CheckCrc(rx.data(), 8) || rx[0] != 1 || rx[1] != 0x03) {
                    rx.erase(rx.begin());
                    continue;
                }
                answer(rx.data(), Clock::now());
                rx.erase(rx.begin(), rx.begin() + 8);
            }
        }
    }

    void answer(const std::uint8_t* request, Clock::time_point at) {
        const unsigned reg = static_cast<unsigned>(request[2]) << 8 | request[3];
        const std::uint16_t value = valueOf(reg);
        std::vector<std::uint8_t> reply = {
            1, 0x03, 2, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF), 0, 0};
        const unsigned short crc = CModbusRTU::CalcCrc16(reply.data(), 5);
        reply[5] = static_cast<std::uint8_t>(crc & 0xFF);
        reply[6] = static_cast<std::uint8_t>(crc >> 8);
        ++m_replies;
        auto due = at + milliseconds(m_shape.replyMs);
        if (m_shape.lateEvery > 0 && m_replies % m_shape.lateEvery == 0)
            due += milliseconds(m_shape.lateMs);
        m_due.emplace(due, reply);
        if (m_shape.twiceEvery > 0 && m_replies % m_shape.twiceEvery == 0)
            m_due.emplace(due + milliseconds(m_shape.twiceGapMs), reply);
    }

    PeerShape m_shape;
    int m_master = -1;
    int m_hold = -1;
    std::string m_slavePath;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::multimap<Clock::time_point, std::vector<std::uint8_t>> m_due; // serve thread only
    long m_replies = 0;
};

class BarePeer : public testing::TestWithParam<PeerShape> {};

TEST_P(BarePeer, NoReadGivesAnotherRegistersValue) {
    const PeerShape& shape = GetParam();
    RawPeer peer(shape);
    ASSERT_FALSE(peer.slavePath().empty());
    constexpr int kCom = 8;
    PortMap map(kCom, peer.slavePath());
    CSeriesPort port;
    CModbusRTU rtu;
    ASSERT_EQ(port.Open(kCom, 57600, 8, 0, 0), 1);
    const Tally t = readAll(port, rtu, 1, shape.reads);
    port.Close();
    RecordProperty("wrong", t.wrongCount);
    RecordProperty("failed", t.failed);
    EXPECT_EQ(t.wrongCount, 0) << t.wrongCount << " wrong values of " << t.reads << ":\n" << t.wrong;
    EXPECT_LE(t.failed, t.reads / 20);
}

// A frame late by up to two seconds, or sent twice, at rates seen on converters and drives that
// answer on while a reply is held back; the reads cover at least a dozen stray frames.
const PeerShape kPeerShapes[] = {
    {"At5MsOneIn5Late2000Ms", 5, 5, 2000, 0, 0, 75},
    {"At20MsOneIn5Late800Ms", 20, 5, 800, 0, 0, 75},
    {"At20MsOneIn5Late1500Ms", 20, 5, 1500, 0, 0, 75},
    {"At10MsOneIn3Late600Ms", 10, 3, 600, 0, 0, 60},
    {"At40MsOneIn7Late1000Ms", 40, 7, 1000, 0, 0, 100},
    {"At20MsOneIn200Twice80MsApart", 20, 0, 0, 200, 80, 1000},
    {"At20MsOneIn50Twice80MsApart", 20, 0, 0, 50, 80, 600},
    // A drive slow now and then (1 reply in 8 after 85 ms, answering on meanwhile) with repeats,
    // and one that answers every request twice, 2 ms apart.
    {"At5MsOneIn8At85MsOneIn20Twice40MsApart", 5, 8, 80, 20, 40, 800},
    {"At5MsEveryReplyTwice2MsApart", 5, 0, 0, 1, 2, 300},
};

INSTANTIATE_TEST_SUITE_P(Shapes, BarePeer, testing::ValuesIn(kPeerShapes),
                         [](const testing::TestParamInfo<PeerShape>& info) {
                             return std::string(info.param.name);
                         });

// The simulated drive's stray frames drawn from a seed: one shape of reply time, late replies and
// repeated replies per seed, and the frames themselves drawn from it too.
struct DrawnShape {
    drivesim::Config config;
    int reads = 0;
    std::string text;
};

DrawnShape drawShape(unsigned seed) {
    std::mt19937 draw(seed);
    const auto pick = [&draw](int low, int high) {
        return low + static_cast<int>(draw() % static_cast<unsigned>(high - low + 1));
    };
    // A rate of 1 in low to 1 in high, as often dense as sparse.
    const auto rate = [&draw](int low, int high) {
        const double u = static_cast<double>(draw()) / 4294967296.0;
        return static_cast<int>(std::lround(low * std::pow(static_cast<double>(high) / low, u)));
    };
    DrawnShape s;
    drivesim::Config& c = s.config;
    c.straySeed = seed;
    c.turnaroundMs = pick(0, 100);
    c.lateEvery = rate(3, 200);
    c.lateMs = pick(450, 2000);
    c.lateMaxMs = pick(c.lateMs, 2000);
    c.twiceEvery = rate(5, 200);
    c.twiceGapMs = pick(0, 450);
    c.twiceGapMaxMs = pick(c.twiceGapMs, 450);
    // Enough reads to meet a dozen late frames or so, and a few repeated ones.
    s.reads = std::clamp(12 * c.lateEvery, 60, 200);
    std::ostringstream text;
    text << "seed " << seed << ": replies after " << c.turnaroundMs << " ms, 1 in " << c.lateEvery
         << " late by " << c.lateMs << ".." << c.lateMaxMs << " ms, 1 in " << c.twiceEvery << " sent twice "
         << c.twiceGapMs << ".." << c.twiceGapMaxMs << " ms apart, " << s.reads << " reads";
    s.text = text.str();
    return s;
}

class DrawnStrays : public testing::TestWithParam<unsigned> {};

TEST_P(DrawnStrays, NoReadGivesAnotherRegistersValue) {
    const DrawnShape shape = drawShape(GetParam());
    SimLink link(shape.config);
    for (int i = 0; i < shape.reads; ++i)
        link.drive.setReg(registerOf(i), valueOf(registerOf(i)));
    const Tally t = readAll(link.port, link.rtu, link.station(), shape.reads);
    RecordProperty("wrong", t.wrongCount);
    RecordProperty("failed", t.failed);
    EXPECT_EQ(t.wrongCount, 0) << shape.text << "\n" << t.wrong;
    EXPECT_LE(t.failed, t.reads / 20) << shape.text;
}

// The seeds walked: the first dozen, and those a wider walk found wrong values with (a repeat of a
// reply a dozen reads back, of a late reply dropped as stray, an early lone repeat on a quiet
// line). KESTRION_STRAY_SEEDS=FIRST-LAST in the test program's environment walks that range.
std::vector<unsigned> sweepSeeds() {
    std::vector<unsigned> seeds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 46, 59, 66, 118};
    unsigned first = 0, last = 0;
    if (const char* range = std::getenv("KESTRION_STRAY_SEEDS");
        range && std::sscanf(range, "%u-%u", &first, &last) == 2 && first <= last) {
        seeds.clear();
        for (unsigned seed = first; seed <= last; ++seed)
            seeds.push_back(seed);
    }
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrawnStrays, testing::ValuesIn(sweepSeeds()),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

} // namespace
