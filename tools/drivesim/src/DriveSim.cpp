/*
 * Runs a simulated drive behind a pseudo-terminal, with one thread that reads requests and sends
 * replies at the pace of a serial line. Bytes read by serve gather in m_rx, takeFrames cuts them
 * into requests, and answer passes these to the model and applies injected faults and strays.
 * Replies leave directly through transmit or wait in m_scheduled for sendScheduled, while stream
 * frames go out between requests. m_mutex guards the model, the fault rules and the logs, which
 * the public methods share with that thread; it is released before anything is sent, because the
 * waits in transmit take it again. The model exists from construction on, so registers and faults
 * can be set before start.
 */
#include "drivesim/DriveSim.h"

#include "DriveModel.h"
#include "LineSpeed.h"
#include "Orvelink.h"
#include "ParamDatabase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace drivesim {

namespace {

using Clock = std::chrono::steady_clock;
using Frame = std::vector<std::uint8_t>;

// Keeps fractions of a millisecond, which byte times need: one byte at 115200 baud takes about
// 0.095 ms.
Clock::duration fromMs(double ms) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// Bytes a request with this beginning needs: -1 while that cannot be told yet, 0 for a request
// that ends where the line goes quiet (the lengthened raw write, unknown functions).
int requestLength(const Frame& rx) {
    if (rx.size() < 2)
        return -1;
    switch (rx[1]) {
    case 0x03:
    case 0x73:
    case 0x76:
    case 0xA3:
    case 0x7B:
        // Station, function, two 16-bit fields and the CRC.
        return 8;
    case 0x06:
        if (rx.size() < 4)
            return -1;
        // The register decides the length, so four bytes have to be there first. A write to
        // kRegRecordSetup carries more than one word and has no length field, hence its end is
        // found by silence.
        return (static_cast<unsigned>(rx[2]) << 8 | rx[3]) == kRegRecordSetup ? 0 : 8;
    case 0x10:
        // Byte 6 counts the data bytes; nine more surround them. Writing two registers has rx[6] =
        // 4 and so needs 13 bytes.
        return rx.size() < 7 ? -1 : 9 + rx[6];
    case 0xA6:
        return 12;
    default:
        return 0;
    }
}

// The register a request addresses, or -1 for a request without one.
int requestRegister(const Frame& frame) {
    if (frame.size() < 4)
        return -1;
    switch (frame[1]) {
    case 0x03:
    case 0x06:
    case 0x10:
    case 0x73:
    case 0x76:
        return static_cast<int>(frame[2]) << 8 | frame[3];
    default:
        return -1;
    }
}

// Whether a function writes: a register, an axis register or an object.
bool isWrite(std::uint8_t function) {
    return function == 0x06 || function == 0x10 || function == 0x76 || function == 0xA6;
}

// Two digits, a space and the terminator fill the four bytes of b exactly. The text ends in a
// space, which the trace formats rely on.
std::string hex(const Frame& f) {
    std::string s;
    char b[4];
    for (std::uint8_t c : f) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

// splitmix64: the same draws for the same seed on every platform.
std::uint64_t draw(std::uint64_t& state) {
    // The state moves on with each call, so the number and order of draws decide every later
    // value. The sums and products wrap modulo 2^64, as unsigned arithmetic defines.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

// Upper and lower case are alike. A single-axis model matches whatever axes says, while a
// multi-axis one needs 2 to 6 axes: KX670B with 4 gives 0x70 + 6 - 4 = 0x72. The result -1 makes
// the constructor leave out the model.
int typeCodeOf(const std::string& model, int axes) {
    std::string name = model;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::pair<const char*, int> singleAxis[] = {
        {"KX520A", 0x00}, {"KX520B", 0x02}, {"KX520D", 0x03}, {"KX590A", 0x10},
        {"KX590B", 0x12}, {"KX210A", 0x20}, {"KX330B", 0x30}};
    for (const auto& [n, code] : singleAxis)
        if (name == n)
            return code;
    // Multi-axis drives: the low nibble is 6 minus the number of axes.
    if ((name == "KX620B" || name == "KX670B") && axes >= 2 && axes <= 6)
        return (name == "KX620B" ? 0x60 : 0x70) + 6 - axes;
    return -1;
}

// KX620B with 3 axes gives KX620B3_Params.mdb. A model or axis count that typeCodeOf does not know
// gives an empty name.
std::string databaseFileOf(const std::string& model, int axes) {
    if (typeCodeOf(model, axes) < 0)
        return {};
    std::string name = model;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The multi-axis models have a file per axis count.
    if (name == "KX620B" || name == "KX670B")
        name += std::to_string(axes);
    return name + "_Params.mdb";
}

// The seeds are read from m_config because config has already been moved from. The shift binds
// before the exclusive or, so the constant lands in the upper half and equal stray and reply seeds
// still give different sequences.
DriveSim::DriveSim(Config config)
    : m_config(std::move(config)), m_strayDraw(m_config.straySeed),
      m_replyDraw(m_config.replySeed ^ 0x5EEDull << 32) {
    const int type = typeCodeOf(m_config.model, m_config.axes);
    // A constructor has no result to return, so an unknown model leaves m_model null and start()
    // reports it.
    if (type < 0)
        return;
    m_model = std::make_unique<DriveModel>(m_config, type);
    // Read at once, so that the registers hold their defaults before start(); a file that is not
    // taken makes start() fail. Nothing of a file is defined unless all of it was read.
    if (!m_config.database.empty()) {
        ParamDatabase database;
        std::string why;
        if (readParamDatabase(m_config.database, database, why))
            m_model->defineCodes(database);
        else
            m_databaseError = "parameter database " + m_config.database + ": " + why;
    }
    // Comes after the database, so a configured frequency stands over whatever the file set.
    if (m_config.frequency > 0)
        m_model->setReg(kRegSampleFrequency, static_cast<std::uint16_t>(m_config.frequency));
}

DriveSim::~DriveSim() {
    stop();
}

// Can be called again after a stop. Each failure goes through fail, whose stop() closes what was
// opened so far; the message is built before that, so the errno it describes is still that of the
// failed call.
bool DriveSim::start(std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!m_model)
        return fail("unknown drive model or axis count: " + m_config.model);
    if (!m_databaseError.empty())
        return fail(m_databaseError);
    if (m_config.baud <= 0 || m_config.station < 1 || m_config.station > 247)
        return fail("baud or station out of range");

    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // The slave side can be opened only once it has been granted and unlocked through the master.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0)
        return fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
    m_slavePath = name;
    // Holding the slave open keeps the pty alive while no client has it open.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (m_slaveHold < 0 || tcgetattr(m_slaveHold, &tio) != 0)
        return fail(std::string("cannot open the slave side: ") + std::strerror(errno));
    cfmakeraw(&tio); // no echo of the drive's replies back into it before a client sets its mode
    tio.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(m_slaveHold, TCSANOW, &tio);
    // serve reads until nothing is left. On a blocking descriptor that last read would hang the
    // thread, and neither timed frames nor a stop would get through.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return fail("no eventfd");

    // Only a symbolic link is replaced; lstat looks at the link itself, not at its target. An
    // ordinary file of that name stays, and symlink then fails.
    if (!m_config.linkPath.empty()) {
        struct stat st {};
        if (lstat(m_config.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(m_config.linkPath.c_str());
        if (symlink(name, m_config.linkPath.c_str()) != 0)
            return fail("cannot make the link " + m_config.linkPath + ": " + std::strerror(errno));
    }
    // An earlier stop() leaves the flag set, and the new thread would return at once, so it is
    // cleared before the thread starts.
    m_stopping = false;
    m_thread = std::thread(&DriveSim::serve, this);
    return true;
}

// Works from any state, including a start that failed half way, and a second call does nothing
// more. The notification ends a wait inside transmit and the wake ends the poll in serve. The
// descriptors are closed only after the join, as the thread uses them until then.
void DriveSim::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    wake();
    if (m_thread.joinable())
        m_thread.join();
    // The link goes only if it still points to this pseudo-terminal; another simulator may have
    // taken the name over since. readlink writes no terminator, so one byte of the zeroed buffer
    // is kept back for it.
    if (!m_config.linkPath.empty() && !m_slavePath.empty()) {
        char target[256] = {};
        if (readlink(m_config.linkPath.c_str(), target, sizeof target - 1) > 0 && m_slavePath == target)
            ::unlink(m_config.linkPath.c_str());
    }
    for (int* fd : {&m_master, &m_slaveHold, &m_wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Makes the eventfd readable so that poll returns. The result can be ignored: if the counter were
// full, the descriptor would be readable already. Before start there is no descriptor and nothing
// to wake.
void DriveSim::wake() {
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

// With atOnce the replies take no line time. Stream pacing uses lineByteMs instead and so keeps
// the rate of the line even then.
double DriveSim::byteMs() const {
    return m_config.atOnce ? 0.0 : lineByteMs();
}

// Eleven bits per character, in milliseconds: about 1.146 ms at 9600 baud.
double DriveSim::lineByteMs() const {
    return 11000.0 / m_config.baud;
}

// True when the time came, false when stop() cut the wait short. Takes m_mutex itself, so the
// caller must not hold it.
bool DriveSim::sleepUntil(Clock::time_point when) {
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_until(lock, when, [&] { return m_stopping; });
}

void DriveSim::serve() {
    Clock::time_point lastByte{};
    // The line counts as quiet after 3.5 characters, and never sooner than 2 ms on a pty.
    const auto gap = fromMs(std::max(3.5 * byteMs(), 2.0));
    for (;;) {
        bool streaming = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            streaming = m_model->streaming();
        }
        const auto now = Clock::now();
        // The earliest of three times: the end of the quiet gap after unfinished input, the next
        // stream frame and the next scheduled reply. With none of them poll waits without limit,
        // until input or wake().
        Clock::time_point wakeAt = Clock::time_point::max();
        if (!m_rx.empty())
            wakeAt = lastByte + gap;
        if (streaming)
            wakeAt = std::min(wakeAt, std::max(m_nextStreamFrame, now));
        if (!m_scheduled.empty())
            wakeAt = std::min(wakeAt, std::max(m_scheduled.begin()->first, now));
        int timeoutMs = -1;
        // Rounded up: a remainder of 0.4 ms cut to 0 would make the loop spin until the time came.
        if (wakeAt != Clock::time_point::max())
            timeoutMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(std::max(wakeAt - now, Clock::duration::zero()))
                    .count());

        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, timeoutMs);
        // Reading resets the counter. Left unread, it would make every later poll return at once.
        if (fds[1].revents & POLLIN) {
            std::uint64_t n = 0;
            [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &n, sizeof n);
        }
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[512];
            ssize_t n;
            while ((n = ::read(m_master, buf, sizeof buf)) > 0) {
                m_rx.insert(m_rx.end(), buf, buf + n);
                if (m_config.echoRequests) // the adapter's echo
                    writeLine(buf, static_cast<std::size_t>(n));
            }
            // Taken after the read, as the moment the request ended. Reply times, the quiet gap
            // and the silent and deaf periods are all judged by it.
            lastByte = Clock::now();
        }
        takeFrames(lastByte, !m_rx.empty() && Clock::now() - lastByte >= gap);
        sendScheduled();
        {
            // Asked again because a request just answered may have started or stopped a stream,
            // and so may another thread while poll waited.
            std::lock_guard lock(m_mutex);
            streaming = m_model->streaming();
        }
        if (streaming && !m_wasStreaming) {
            // The first frame leaves once its samples were taken, never right on the start's echo.
            double intervalMs = 0;
            {
                std::lock_guard lock(m_mutex);
                intervalMs = m_model->streamIntervalMs();
            }
            m_nextStreamFrame = Clock::now() + fromMs(std::max(intervalMs, kFrameBytes * lineByteMs()));
        }
        m_wasStreaming = streaming;
        // While part of a request is in the buffer the stream holds back, so that sending a frame
        // does not delay taking the rest.
        if (streaming && m_rx.empty() && Clock::now() >= m_nextStreamFrame)
            sendStreamFrame();
    }
}

// One read may bring several requests, so the loop goes on until the buffer is empty or holds only
// a beginning. A request of known length is taken as soon as it is complete; one that ends in
// silence takes the whole buffer once lineIdle is set.
void DriveSim::takeFrames(Clock::time_point lastByte, bool lineIdle) {
    while (!m_rx.empty()) {
        const int need = requestLength(m_rx);
        Frame frame;
        if (need == 0) {
            if (!lineIdle)
                return;
            frame.swap(m_rx);
        } else if (need < 0 || m_rx.size() < static_cast<std::size_t>(need)) {
            if (lineIdle)
                m_rx.clear(); // a fragment followed by silence is noise
            return;
        } else {
            frame.assign(m_rx.begin(), m_rx.begin() + need);
            m_rx.erase(m_rx.begin(), m_rx.begin() + need);
        }
        if (!CModbusRTU::CheckCrc(frame.data(), static_cast<int>(frame.size()))) {
            // Out of step with the line: drop everything and start again after the next gap.
            if (m_trace)
                std::fprintf(stderr, "-> %s(bad CRC, dropped)\n", hex(frame).c_str());
            m_rx.clear();
            return;
        }
        answer(frame, lastByte);
    }
}

// Each rule that matches the request has its skip count lowered, even after another rule was
// picked, but only the first ready one supplies the fault. With skip 2 and period 3 the matching
// requests 3, 6, 9 are hit. A negative times lasts until clearFaults; a rule whose times reached 0
// is removed. The period has to be at least 1. Called with m_mutex held.
bool DriveSim::pickFault(const Frame& frame, Fault& fault) {
    bool picked = false;
    const int reg = requestRegister(frame);
    for (Rule& rule : m_rules) {
        if (rule.fault.onlyRegister >= 0 && rule.fault.onlyRegister != reg)
            continue;
        if (rule.fault.onlyFunction >= 0 && (frame.size() < 2 || frame[1] != rule.fault.onlyFunction))
            continue;
        if (rule.skip > 0) {
            --rule.skip;
        } else if (!picked && rule.times != 0 && rule.seen++ % rule.fault.period == 0) {
            fault = rule.fault;
            picked = true;
            if (rule.times > 0)
                --rule.times;
        }
    }
    m_rules.erase(std::remove_if(m_rules.begin(), m_rules.end(), [](const Rule& r) { return r.times == 0; }),
                  m_rules.end());
    return picked;
}

void DriveSim::answer(const Frame& frame, Clock::time_point lastByte) {
    // Counts the request when answer is left by any path, after its reply was sent or scheduled.
    // It is declared outside the locked block, so on an early return that lock is released before
    // the destructor takes it.
    struct Handled {
        DriveSim& sim;
        ~Handled() {
            std::lock_guard lock(sim.m_mutex);
            ++sim.m_handled;
        }
    } handled{*this};
    const auto now = Clock::now();
    Frame reply;
    Fault fault;
    bool faulty = false;
    bool softReset = false;
    {
        std::lock_guard lock(m_mutex);
        constexpr std::size_t kKeptRequests = 4096;
        // Dropping the oldest half at 8192 entries bounds the memory and spares shifting the list
        // at every request.
        if (m_requests.size() >= 2 * kKeptRequests)
            m_requests.erase(m_requests.begin(), m_requests.begin() + kKeptRequests);
        m_requests.push_back(frame);
        if (m_log.size() >= 2 * kKeptRequests) {
            m_log.erase(m_log.begin(), m_log.begin() + kKeptRequests);
            // Lowered with the log, so the count keeps matching the entries that are left: 8192
            // handled requests become 4096.
            m_handled -= kKeptRequests;
        }
        m_log.push_back({frame, lastByte, false});
        if (m_trace)
            std::fprintf(stderr, "-> %s\n", hex(frame).c_str());
        // The request is already logged at this point but gets no answer at another baud rate, for
        // another station or while the drive resets. Station 0 is never this drive's, as start()
        // accepts only 1 to 247.
        const int baud = lineSpeed(m_master);
        if (baud != m_config.baud || frame[0] != m_config.station || now < m_silentUntil) {
            if (m_trace)
                std::fprintf(stderr, "   (not answered: %d baud, station %d)\n", baud, frame[0]);
            return;
        }
        if (straysConfigured() && !m_straysStopped &&
            (lastByte < m_deafUntil ||
             (m_config.notHeardEvery > 0 && struck(m_config.notHeardEvery, m_replies + 1)))) {
            // The reply that never comes still uses up a number, so the every-th counting moves
            // on. The event is stored directly because recordStray would take the mutex that is
            // held here.
            ++m_replies;
            m_strays.push_back({StrayEvent::NotHeard, m_replies, lastByte});
            if (m_trace)
                std::fprintf(stderr, "   (not heard)\n");
            return;
        }
        faulty = pickFault(frame, fault);
        if (faulty && fault.kind == Fault::Silence)
            return;
        if (faulty && fault.kind == Fault::Reply) {
            // A reply given by the rule takes the place of the model's, so the request has no
            // effect on the registers. The same goes for the exception and drive error replies
            // below.
            reply = fault.frame;
            if (fault.appendCrc) {
                reply.resize(reply.size() + 2);
                fixCrc(reply);
            }
        } else if (faulty && fault.kind == Fault::Exception) {
            reply = m_model->exceptionReply(frame, fault.code);
        } else if (faulty && fault.kind == Fault::DriveError) {
            reply = m_model->driveErrorReply(frame, fault.code);
        } else {
            // Also reached with faults that only damage or delay the reply: the request is carried
            // out, and a write takes effect although its echo arrives broken.
            DriveModel::Response r = m_model->handle(frame, now);
            reply = std::move(r.frame);
            softReset = r.softReset;
        }
        m_log.back().answered = !reply.empty();
        // Clean means that no rule touched the reply. Strays decided further down do not change
        // it.
        m_log.back().clean = !reply.empty() && !faulty;
    }
    if (reply.empty())
        return;

    std::size_t splitAt = 0;
    int gapMs = 0;
    double delayMs = 0;
    if (faulty) {
        switch (fault.kind) {
        case Fault::BadCrc:
            // A non-zero pattern on the last byte alters the CRC and leaves the data as it was.
            reply.back() ^= 0x5A;
            break;
        case Fault::Truncate:
            reply.resize(std::min(reply.size(), static_cast<std::size_t>(std::max(fault.bytes, 0))));
            break;
        case Fault::WrongStation:
            // Gives another valid station each time: 1 becomes 2, and 247 wraps to 1. The CRC is
            // made again so that the station is the only thing wrong with the reply.
            reply[0] = static_cast<std::uint8_t>(m_config.station % 247 + 1);
            fixCrc(reply);
            break;
        case Fault::StrayByte:
            reply.insert(reply.begin(), 0x00);
            break;
        case Fault::Split:
        case Fault::Reply:
            // For a reply given by the rule, bytes = 0 means no pause at all, since transmit takes
            // splitAt 0 as unsplit.
            splitAt = static_cast<std::size_t>(std::max(fault.bytes, 0));
            gapMs = fault.delayMs;
            break;
        case Fault::Late:
            delayMs = fault.delayMs;
            break;
        default:
            break;
        }
    }
    if (m_trace)
        std::fprintf(stderr, "<- %s\n", hex(reply).c_str());
    // The request took its wire time to arrive on a real line; the reply starts a turnaround later.
    const double startMs =
        static_cast<double>(frame.size()) * byteMs() + replyTimeMs(requestRegister(frame)) + delayMs;
    // One byte time is added because a byte has arrived only when its last bit has. At 9600 baud
    // an 8-byte request takes 9.17 ms, then comes the turnaround, and the first reply byte is
    // complete 1.15 ms later.
    const auto due = lastByte + fromMs(startMs + byteMs());
    // A soft reset takes effect as its echo goes out: whoever has the echo sees the drive reset,
    // and it hears nothing until a while after the echo's end.
    if (softReset) {
        std::lock_guard lock(m_mutex);
        const auto echoEnd = due + fromMs(static_cast<double>(reply.size()) * byteMs());
        m_silentUntil = echoEnd + std::chrono::milliseconds(m_config.softResetMs);
        m_model->resetAfterSoftReset();
    }
    // Starts at the end of the reply: a request whose last byte arrives before this time is taken
    // as not heard at the top of answer.
    if (m_config.deafAfterWriteMs > 0 && isWrite(frame[1]) && !m_straysStopped)
        m_deafUntil = due + fromMs(static_cast<double>(reply.size()) * byteMs() +
                                   drawMs(m_config.deafAfterWriteMs, m_config.deafAfterWriteMaxMs));
    const bool withStray = faulty && !fault.strayFrame.empty();
    // The queue lets serve go on reading while a reply waits, which late and repeated replies
    // need. transmit on the other hand holds the thread until the last byte is out. A split reply
    // has to go that way, as the queue knows no pauses.
    if ((answersOn() || withStray) && splitAt == 0) {
        ++m_replies;
        // With a seed, each option below that is on takes its draws in this order. Moving one
        // changes what every later reply of a seeded run meets.
        const bool strike = !m_straysStopped;
        const auto late =
            strike ? strayAt(m_config.lateEvery, m_config.lateMs, m_config.lateMaxMs, due) : std::nullopt;
        const auto at = late.value_or(due);
        std::vector<Clock::time_point> copies;
        if (strike && struck(m_config.twiceEvery, m_replies))
            copies.push_back(at + std::chrono::milliseconds(twiceGapMs()));
        const bool lost = strike && struck(m_config.lostEvery, m_replies);
        const bool garbled = strike && struck(m_config.garbledEvery, m_replies);
        const bool noise = strike && struck(m_config.noiseByteEvery, m_replies);
        // Replaces the copies of twiceEvery. The second copy is timed from the first: with a fixed
        // gap of 10 ms the sendings go at 0, 10 and 20 ms.
        if (strike && struck(m_config.thriceEvery, m_replies)) {
            copies = {at, at};
            for (std::size_t i = 0; i < copies.size(); ++i)
                copies[i] = (i == 0 ? at : copies[i - 1]) +
                            std::chrono::milliseconds(drawMs(m_config.thriceGapMs, m_config.thriceGapMaxMs));
        }
        // A lost reply loses its copies as well, and is recorded at the time it was due.
        if (lost) {
            recordStray(StrayEvent::Lost, due);
        } else {
            // The damage below goes into this copy only. Repeats send the reply whole, so a good
            // one can follow a garbled one.
            Frame first = reply;
            if (garbled) {
                // Any one byte changed fails the CRC-16.
                const auto byte = draw(m_strayDraw) % first.size();
                // The value is 1 to 255, never 0, so the byte is sure to change.
                first[byte] ^= static_cast<std::uint8_t>(1 + draw(m_strayDraw) % 255);
                recordStray(StrayEvent::Garbled, at, first.size());
            }
            if (noise) {
                // The noise bytes alternate between 0x00 and 0xFF from one struck reply to the
                // next.
                first.insert(first.begin(), m_noiseBytes++ % 2 == 0 ? 0x00 : 0xFF);
                recordStray(StrayEvent::Garbled, at, first.size());
            }
            m_scheduled.emplace(at, first);
            if (late)
                recordStray(StrayEvent::Late, at, reply.size());
            for (const auto copy : copies) {
                m_scheduled.emplace(copy, reply);
                recordStray(StrayEvent::Repeat, copy, reply.size());
            }
        }
        if (withStray) {
            // Goes out beside the reply, even when that was lost. Its time counts from the end of
            // the request and not from the reply, so it may come before, during or after it.
            Frame stray = fault.strayFrame;
            stray.resize(stray.size() + 2);
            fixCrc(stray);
            const auto strayAt =
                lastByte + fromMs(static_cast<double>(frame.size()) * byteMs() + fault.strayMs);
            m_scheduled.emplace(strayAt, stray);
            recordStray(StrayEvent::Repeat, strayAt, stray.size());
        }
    } else {
        transmit(reply, due, splitAt, gapMs);
    }
}

// Stays true after stopStrays, since it looks at the configuration only. Replies then still go
// through the queue, but undisturbed.
bool DriveSim::answersOn() const {
    return straysConfigured() || m_config.slowEvery > 0 || m_config.echoRequests;
}

bool DriveSim::straysConfigured() const {
    const Config& c = m_config;
    return c.lateEvery > 0 || c.twiceEvery > 0 || c.notHeardEvery > 0 || c.deafAfterWriteMs > 0 ||
           c.lostEvery > 0 || c.noiseByteEvery > 0 || c.garbledEvery > 0 || c.thriceEvery > 0;
}

// Whether a stray option of 1 in every strikes this reply: every every-th one, or drawn.
bool DriveSim::struck(int every, long reply) {
    // Zero or less switches the option off, and without a draw, so options that are not in use
    // leave the seeded sequence alone.
    if (every <= 0)
        return false;
    // With every = 3 the replies 3, 6, 9 are struck. With a seed each reply has a chance of one in
    // three instead, and strikes may follow each other directly.
    if (m_config.straySeed == 0)
        return reply % every == 0;
    return draw(m_strayDraw) % static_cast<std::uint64_t>(every) == 0;
}

// minMs, or with a seed a time drawn from minMs to maxMs.
int DriveSim::drawMs(int minMs, int maxMs) {
    if (m_config.straySeed == 0)
        return minMs;
    const auto spread = static_cast<std::uint64_t>(std::max(maxMs - minMs, 0));
    // The added 1 lets maxMs itself come up: 20 to 50 draws from 31 values. A maxMs below minMs
    // makes the spread 0 and gives minMs.
    return minMs + static_cast<int>(draw(m_strayDraw) % (spread + 1));
}

// The gap after which a reply sent twice goes again: one of the listed gaps (drawn, or in turn
// without a seed), else twiceGapMs (to twiceGapMaxMs when drawn).
int DriveSim::twiceGapMs() {
    const std::vector<int>& gaps = m_config.twiceGapsMs;
    if (gaps.empty())
        return drawMs(m_config.twiceGapMs, m_config.twiceGapMaxMs);
    // Called only for a struck reply, so twiceEvery is not 0 here. Without a seed the quotient
    // grows by one per strike: with twiceEvery 5 and three gaps the replies 5, 10, 15 use gaps 1,
    // 2 and 0.
    const std::uint64_t pick = m_config.straySeed == 0
                                   ? static_cast<std::uint64_t>(m_replies / m_config.twiceEvery)
                                   : draw(m_strayDraw);
    return gaps[pick % gaps.size()];
}

std::optional<DriveSim::Clock::time_point> DriveSim::strayAt(int every, int minMs, int maxMs,
                                                             Clock::time_point after) {
    if (!struck(every, m_replies))
        return std::nullopt;
    return after + std::chrono::milliseconds(drawMs(minMs, maxMs));
}

// The first source that applies wins: a slow reply, the time of the register, a random time in the
// range, the drift, the fixed turnaround. A request without a register skips the table, and as
// long as a table is given the range is not used either.
double DriveSim::replyTimeMs(int reg) {
    const Config& c = m_config;
    if (c.slowEvery > 0 && draw(m_replyDraw) % static_cast<std::uint64_t>(c.slowEvery) == 0) {
        // Drawn in microseconds, so that times fall between whole milliseconds too.
        const auto spreadUs = static_cast<std::uint64_t>(std::max(c.slowMaxMs - c.slowMs, 0)) * 1000;
        return c.slowMs + static_cast<double>(draw(m_replyDraw) % (spreadUs + 1)) / 1000.0;
    }
    if (!c.replyTimesMs.empty() && reg >= 0) {
        // Drawn from the register and the seed alone, so a register keeps its time.
        std::uint64_t state = static_cast<std::uint64_t>(c.replySeed) << 16 ^ static_cast<std::uint64_t>(reg);
        return c.replyTimesMs[draw(state) % c.replyTimesMs.size()];
    }
    if (c.replyTimesMs.empty() && c.replyMaxMs > c.replyMinMs) {
        const auto spreadUs = static_cast<std::uint64_t>(c.replyMaxMs - c.replyMinMs) * 1000;
        return c.replyMinMs + static_cast<double>(draw(m_replyDraw) % (spreadUs + 1)) / 1000.0;
    }
    if (c.driftPeriodMs > 0 && c.driftPeakMs > c.turnaroundMs && !m_straysStopped) {
        // A triangle over the period. With 10 ms turnaround, a 50 ms peak and a period of 1000 ms,
        // 250 ms in gives rise 0.5 and 30 ms, 500 ms gives the full 50 ms, and 750 ms is back at
        // 30.
        const double into = std::fmod(
            std::chrono::duration<double, std::milli>(Clock::now() - m_startedAt).count(), c.driftPeriodMs);
        const double rise = 1.0 - std::abs(2.0 * into / c.driftPeriodMs - 1.0); // 0 -> 1 -> 0
        return c.turnaroundMs + rise * (c.driftPeakMs - c.turnaroundMs);
    }
    return c.turnaroundMs;
}

// Stores the moment the last byte is out, not the first. Takes m_mutex, so it must be called
// without it.
void DriveSim::recordStray(StrayEvent::Kind kind, Clock::time_point at, std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_strays.push_back({kind, m_replies, at + fromMs(static_cast<double>(bytes) * byteMs())});
}

std::vector<StrayEvent> DriveSim::strayEvents() const {
    std::lock_guard lock(m_mutex);
    return m_strays;
}

// Gives the clock's epoch when there were no strays. The maximum is needed because events are
// stored in the order they were decided, and a late one may end after those recorded behind it.
DriveSim::Clock::time_point DriveSim::lastStrayAt() const {
    std::lock_guard lock(m_mutex);
    Clock::time_point last{};
    for (const StrayEvent& e : m_strays)
        last = std::max(last, e.at);
    return last;
}

// Affects requests answered from now on; frames already in the queue still go out at their times.
void DriveSim::stopStrays() {
    m_straysStopped = true;
}

double DriveSim::longestPauseMs() const {
    return static_cast<double>(m_longestPauseUs.load()) / 1000.0;
}

void DriveSim::clearPauses() {
    m_longestPauseUs = 0;
}

// Makes runs of equal values, 1 to maxRun long, each zero with the given chance and otherwise 1 to
// 0xFFFF. The last run is cut so that exactly count values come back, and the same seed gives the
// same list. A count of 0 or less gives an empty one.
std::vector<std::uint16_t> driveLikeValues(int count, int zeroPercent, int maxRun, unsigned seed) {
    std::vector<std::uint16_t> values;
    std::uint64_t state = seed;
    while (static_cast<int>(values.size()) < count) {
        const int run = 1 + static_cast<int>(draw(state) % static_cast<std::uint64_t>(std::max(maxRun, 1)));
        const bool zero = static_cast<int>(draw(state) % 100) < zeroPercent;
        const auto value = static_cast<std::uint16_t>(zero ? 0 : 1 + draw(state) % 0xFFFF);
        for (int i = 0; i < run && static_cast<int>(values.size()) < count; ++i)
            values.push_back(value);
    }
    return values;
}

void DriveSim::sendScheduled() {
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= Clock::now()) {
        // Frames whose times overlap go out at once, their bytes mixed by time, as two senders
        // on one line garble each other.
        std::vector<std::pair<Clock::time_point, std::uint8_t>> bytes;
        // The end grows with each frame taken in. At 1 ms a byte, eight bytes from 0 end at 8; a
        // frame at 5 joins them and moves the end to 13, where a third may join. Frames that are
        // not due yet are thus drawn in as well.
        auto end = m_scheduled.begin()->first;
        while (!m_scheduled.empty() && m_scheduled.begin()->first <= end) {
            const auto next = m_scheduled.begin();
            for (std::size_t i = 0; i < next->second.size(); ++i)
                bytes.emplace_back(next->first + fromMs(static_cast<double>(i) * byteMs()), next->second[i]);
            end = std::max(end, next->first + fromMs(static_cast<double>(next->second.size()) * byteMs()));
            m_scheduled.erase(next);
        }
        // Stable, so bytes with the same time keep the order of the queue and each frame keeps its
        // own byte order when bytes take no time.
        std::stable_sort(bytes.begin(), bytes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::uint8_t> mixed;
        for (const auto& b : bytes)
            mixed.push_back(b.second);
        transmit(mixed, bytes.front().first);
    }
}

void DriveSim::sendStreamFrame() {
    Frame frame;
    double intervalMs = 0;
    {
        std::lock_guard lock(m_mutex);
        // The frame has to be taken first, as streamIntervalMs tells the time of the frame just
        // taken.
        frame = m_model->nextStreamFrame();
        intervalMs = m_model->streamIntervalMs();
    }
    // Keep frames back to back when the loop is a little late, so the rate is the line's. A frame
    // lost on the line still took its time.
    const auto now = Clock::now();
    // Less than 5 ms late, the next frame counts from the planned time and the delay does not add
    // up. After a longer stall it counts from now, so no burst of missed frames follows.
    const auto start = now - m_nextStreamFrame < std::chrono::milliseconds(5) ? m_nextStreamFrame : now;
    const double lineMs =
        static_cast<double>(std::max<std::size_t>(frame.size(), kFrameBytes)) * lineByteMs();
    // The interval cannot undercut the line: a frame of the stream takes at least its bytes' time,
    // even within a burst, where the interval is 0.
    m_nextStreamFrame = start + fromMs(std::max(intervalMs, lineMs));
    if (!frame.empty())
        transmit(frame, start + fromMs(byteMs()));
}

// Goes on after partial writes. When the terminal's buffer is full it waits up to 20 ms for room
// each time and then gives up the rest, so a client that does not read cannot block the thread for
// good.
void DriveSim::writeLine(const std::uint8_t* bytes, std::size_t n) {
    std::size_t off = 0;
    while (off < n) {
        const ssize_t w = ::write(m_master, bytes + off, n - off);
        if (w > 0) {
            off += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            pollfd p{m_master, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0)
                return; // bytes nobody reads are lost, as on a line without a listener
        }
    }
}

// Returns when the last byte was written or the simulator stops. Must be called without m_mutex,
// which sleepUntil takes.
void DriveSim::transmit(const Frame& bytes, Clock::time_point firstDue, std::size_t splitAt, int gapMs) {
    const std::size_t n = bytes.size();
    // Byte i is on the wire at its due time; a split reply pauses before byte splitAt.
    const auto due = [&](std::size_t i) {
        const double pause = splitAt > 0 && i >= splitAt ? gapMs : 0;
        const auto onLine = firstDue + fromMs(static_cast<double>(i) * byteMs() + pause);
        if (m_config.handOverMs <= 0)
            return onLine;
        const auto tick = std::chrono::milliseconds(m_config.handOverMs);
        // Rounds up to the next multiple of the tick, counted from m_startedAt. With 16 ms, a byte
        // on the line at 17 ms is handed over at 32, while one at exactly 16 stays at 16 because
        // of the subtracted clock tick. Bytes thus arrive in clumps, as from an adapter that
        // buffers.
        return m_startedAt + ((onLine - m_startedAt) + tick - Clock::duration(1)) / tick * tick;
    };
    std::size_t sent = 0;
    Clock::time_point lastWrite{};
    while (sent < n) {
        const auto now = Clock::now();
        std::size_t upTo = sent;
        // Gathers every byte that is due by now, so after a late wake-up the missed ones go out in
        // one write.
        while (upTo < n && due(upTo) <= now)
            ++upTo;
        if (upTo > sent) {
            if (sent > 0) {
                const long long pause =
                    std::chrono::duration_cast<std::chrono::microseconds>(now - lastWrite).count();
                long long longest = m_longestPauseUs.load();
                // Raises the maximum without a lock. A failed exchange loads the current value
                // into longest, so the comparison is repeated against what clearPauses may have
                // stored meanwhile.
                while (pause > longest && !m_longestPauseUs.compare_exchange_weak(longest, pause)) {
                }
            }
            writeLine(bytes.data() + sent, upTo - sent);
            lastWrite = now;
            sent = upTo;
            continue;
        }
        // Release at least a millisecond of bytes at a time, the last byte on time.
        const auto next = std::min(std::max(due(sent), now + std::chrono::milliseconds(1)), due(n - 1));
        if (!sleepUntil(next))
            return;
    }
}

int DriveSim::typeCode() const {
    return typeCodeOf(m_config.model, m_config.axes);
}

// Like most of the calls that pass straight to the model, this needs a known drive model, since
// m_model is null otherwise. It works before start() too.
std::uint16_t DriveSim::reg(unsigned address) const {
    std::lock_guard lock(m_mutex);
    return m_model->reg(address);
}

void DriveSim::setReg(unsigned address, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    m_model->setReg(address, value);
}

// Low word first, both under one lock, so that no request can read one new and one old half.
void DriveSim::setReg32(unsigned address, std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    m_model->setReg(address, static_cast<std::uint16_t>(value & 0xFFFF));
    m_model->setReg(address + 1, static_cast<std::uint16_t>(value >> 16));
}

void DriveSim::defineParameter(unsigned address, int width, long long min, long long max, long long value,
                               bool hidden) {
    std::lock_guard lock(m_mutex);
    // A negative minimum makes the limits signed: from -100 on, the word 0xFFFF counts as -1,
    // while from 0 on it counts as 65535.
    m_model->defineParameter(address, width, min, max, value, hidden, min < 0);
}

void DriveSim::defineObject(unsigned index, unsigned subIndex, int width, std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    m_model->defineObject(index, subIndex, width, value);
}

std::uint32_t DriveSim::object(unsigned index, unsigned subIndex) const {
    std::lock_guard lock(m_mutex);
    return m_model->object(index, subIndex);
}

int DriveSim::currentAxis() const {
    std::lock_guard lock(m_mutex);
    return m_model->currentAxis();
}

void DriveSim::raiseFault(int code, int axis) {
    std::lock_guard lock(m_mutex);
    m_model->raiseFault(code, axis);
}

void DriveSim::failNextIdentification(int axis) {
    std::lock_guard lock(m_mutex);
    m_model->failNextIdentification(axis);
}

void DriveSim::storeIdentification(int axis) {
    std::lock_guard lock(m_mutex);
    m_model->storeIdentification(axis);
}

void DriveSim::setRunState(int state, int axis) {
    std::lock_guard lock(m_mutex);
    m_model->setRunState(state, axis);
}

void DriveSim::setFaultHistory(int axis, std::vector<FaultRecord> records) {
    std::lock_guard lock(m_mutex);
    m_model->setFaultHistory(axis, std::move(records));
}

void DriveSim::setWriteLock(bool locked) {
    std::lock_guard lock(m_mutex);
    m_model->setWriteLock(locked);
}

void DriveSim::setCaptureData(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_model->setCaptureData(std::move(bytes));
}

void DriveSim::setRecordingData(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_model->setRecordingData(std::move(bytes));
}

std::vector<std::uint8_t> DriveSim::recordingSetup() const {
    std::lock_guard lock(m_mutex);
    return m_model->recordingSetup();
}

void DriveSim::startStream(int intervalMs) {
    {
        std::lock_guard lock(m_mutex);
        m_model->startStream(static_cast<double>(intervalMs));
    }
    // The thread may be waiting in poll without a time limit and would otherwise not notice the
    // stream until the next request. The lock is released first, because serve takes it as soon as
    // it wakes.
    wake();
}

void DriveSim::fireTrigger() {
    std::lock_guard lock(m_mutex);
    m_model->fireTrigger(Clock::now());
}

void DriveSim::setSecondRingPosition(long position) {
    std::lock_guard lock(m_mutex);
    m_model->setSecondRingPosition(position);
}

void DriveSim::setUnreadable(unsigned address, bool unreadable) {
    std::lock_guard lock(m_mutex);
    m_model->setUnreadable(address, unreadable);
}

void DriveSim::setStreamSequenceStart(std::uint8_t sequence) {
    std::lock_guard lock(m_mutex);
    m_model->setStreamSequenceStart(sequence);
}

void DriveSim::injectStreamFault(const StreamFault& fault) {
    std::lock_guard lock(m_mutex);
    m_model->injectStreamFault(fault);
}

void DriveSim::clearStreamFaults() {
    std::lock_guard lock(m_mutex);
    m_model->clearStreamFaults();
}

// Needs no wake: serve asks the model again before each frame, so at most a frame already under
// way still goes out.
void DriveSim::stopStream() {
    std::lock_guard lock(m_mutex);
    m_model->stopStream();
}

bool DriveSim::streaming() const {
    std::lock_guard lock(m_mutex);
    return m_model->streaming();
}

void DriveSim::injectFault(const Fault& fault, int afterRequests, int times) {
    std::lock_guard lock(m_mutex);
    // A negative afterRequests counts as 0, so the rule applies from the next matching request on.
    // A negative times sets no limit.
    m_rules.push_back({fault, std::max(afterRequests, 0), times});
}

void DriveSim::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::vector<std::vector<std::uint8_t>> DriveSim::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The count is cleared together with the log, so that it goes on matching the log's entries.
void DriveSim::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_log.clear();
    m_handled = 0;
}

// Rises only after the reply was sent or scheduled, so it can lag behind the size of requestLog()
// while a request is being answered.
std::size_t DriveSim::requestsHandled() const {
    std::lock_guard lock(m_mutex);
    return m_handled;
}

std::vector<LoggedRequest> DriveSim::requestLog() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

MotionState DriveSim::motion(int axis) const {
    std::lock_guard lock(m_mutex);
    if (!m_model)
        return {};
    // Moves the axes up to the present first; otherwise the state would be as old as the last
    // request. This does not count as a request, so the watchdog goes on running.
    m_model->advanceMotion(Clock::now());
    return m_model->motionState(axis);
}

void DriveSim::placeAxis(double counts, int axis) {
    std::lock_guard lock(m_mutex);
    if (!m_model)
        return;
    // The first advance creates the axis states if there are none and finishes the motion up to
    // now. The second writes the new position to the feedback registers, so it can be read at
    // once.
    m_model->advanceMotion(Clock::now());
    m_model->placeAxis(axis, counts);
    m_model->advanceMotion(Clock::now());
}

void DriveSim::setLoadCurrent(double amps, int axis) {
    std::lock_guard lock(m_mutex);
    if (m_model)
        m_model->setLoadCurrent(axis, amps);
}

} // namespace drivesim
