// Stray frames against a drive as drives are: many registers hold 0 or their neighbour's value, so
// replies to different registers are byte for byte equal, and registers answer in 5 ms or in
// 80 ms, or anywhere up to 100 ms. Each row reads (and writes) through the link as the program's
// link routine does, up to ten tries a request, and must give:
// - no wrong value: a read gives the register's value at that time, or fails; but for the one
//   shape no link can tell, once a row: a read whose own reply went unheard, late or held back
//   behind the first stray frame the line shows, meeting that frame, not right after another
//   wrong read;
// - no false write confirmation: a write that succeeded was applied by the drive;
// - at most 5 % failed reads, and as many failed writes;
// - a few seconds after the last stray frame, at least 0.8 of the pace of the same reads on a
//   healthy line (the same drive without strays, on a line of its own in the same test, measured
//   before the strays, and in turns with the windows after one that falls short); where a row
//   says so, a share of that pace while the strays come too.
// Each row prints its figures to stdout and records them as test properties.

#include "SimLink.h"
#include "platform/NumberField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kAttempts = 10;
constexpr unsigned kFirstRegister = 0x2000;
constexpr auto kWarmUp = std::chrono::seconds(1);     // a new link learns the drive's reply times
constexpr auto kHealthyRun = std::chrono::seconds(3); // the healthy pace is measured this long
// The pace comes back within kRecovery of the last stray frame (a lost reply is waited for, the
// link stays on guard a while) and is measured over kTail after that. A host that stalls the test
// a moment slows one window, not a link that stays slow: a window short of the healthy pace is
// measured again, kTailWindows at most, and the best counts. Those windows run in turns with the
// healthy line, slice by slice, and are judged against its pace then where that is lower: a host
// that sees replies late for a while slows both lines alike.
constexpr auto kRecovery = std::chrono::seconds(5);
constexpr auto kSlice = std::chrono::milliseconds(250); // a pace is measured in slices this long
constexpr auto kTail = std::chrono::seconds(4);
constexpr int kTailWindows = 3;
constexpr double kPaceShare = 0.8; // of the healthy pace, at least
// Both paces count this many cycles at least: a drive answering anywhere up to 100 ms gives few
// in a few seconds, and their pace would be a matter of chance.
constexpr std::size_t kPaceCycles = 100;
constexpr int kWrongShown = 40; // wrong reads listed in full
// A row's cycles with strays stop after this long at the latest, so that a link slowed to a
// crawl still ends the row in time; the figures say so. KESTRION_STRAY_BUDGET=SECONDS in the test
// program's environment sets another time (0: none).
std::chrono::seconds budget() {
    long long seconds = 45;
    if (const char* text = std::getenv("KESTRION_STRAY_BUDGET");
        text && platform::parseNumber(text, seconds) != platform::NumberError::None)
        ADD_FAILURE() << "KESTRION_STRAY_BUDGET is no whole number of seconds: " << text;
    return std::chrono::seconds(seconds > 0 ? seconds : 24L * 3600);
}

// What a row does, cycle by cycle.
enum class Work {
    Reads,              // read the registers in turn
    ReadWriteBack,      // read a register, write it another value, read it back
    WriteThenRead,      // write one register two values in turn, each write followed by a read
    WriteThenReadOther, // the same, each write followed by a read of the other registers in turn
    Writes,             // write the registers in turn, each another value than it holds
};

// What the registers hold besides drive-like runs of 1 to 4 equal values (zeroPercent).
enum class Contents {
    DriveLike,
    Distinct, // every register a value of its own
    LongRuns, // runs of 5 to 20 equal values, every third run 0
};

struct Row {
    std::string name;
    Work work;
    int registers;   // the block read in turn, from kFirstRegister
    int zeroPercent; // its contents: runs of equal values, this share 0; -1: all 0
    int cycles;      // cycles with strays (as many as fit in budget())
    bool pace;       // whether the pace after the last stray is judged
    std::function<void(drivesim::Config&)> shape;
    std::string text; // the shape in words
    Contents contents = Contents::DriveLike;
    int baud = 57600;
    // Not 0: the pace over the cycles with strays must reach this share of the healthy pace.
    double paceWithStrays = 0;
    // Not 0: a cycle with strays takes at most this long on average.
    double cycleSecondsMax = 0;
};

std::vector<std::uint16_t> contentsOf(const Row& row) {
    const auto count = static_cast<std::size_t>(row.registers);
    std::vector<std::uint16_t> values;
    switch (row.contents) {
    case Contents::DriveLike:
        return row.zeroPercent < 0 ? std::vector<std::uint16_t>(count, 0)
                                   : drivesim::driveLikeValues(row.registers, row.zeroPercent, 4, 7);
    case Contents::Distinct:
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(static_cast<std::uint16_t>(0x100 + 7 * i));
        return values;
    case Contents::LongRuns:
        for (int run = 0; values.size() < count; ++run)
            for (int i = 0; i < 5 + run * 7 % 16 && values.size() < count; ++i)
                values.push_back(static_cast<std::uint16_t>(run % 3 == 0 ? 0 : 0x200 + run));
        return values;
    }
    return values;
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

struct Figures {
    int reads = 0;
    int wrong = 0;
    int firstStrayTaken = 0; // wrong reads of the shape no link can tell (see read)
    int failedReads = 0;
    int writes = 0;
    int falseConfirmations = 0;
    int failedWrites = 0;
    std::string wrongText;
    std::string falseText;
    std::vector<Clock::time_point> done; // when each request (with its tries) ended
};

// Runs a row's work against a drive, judging every value against the drive's register.
class Runner {
public:
    Runner(SimLink& link, const Row& row) : m_link(link), m_row(row) {
        const auto values = contentsOf(row);
        for (int i = 0; i < row.registers; ++i) {
            const unsigned reg = kFirstRegister + static_cast<unsigned>(i);
            m_link.drive.setReg(reg, values[static_cast<std::size_t>(i)]);
            m_original.push_back(values[static_cast<std::size_t>(i)]);
            ++m_holders[values[static_cast<std::size_t>(i)]];
        }
        // A write sets a register to 0, or a zero register to the commonest other value.
        for (const auto& [value, count] : m_holders)
            if (value != 0 && (m_other == 0 || count > m_holders[m_other]))
                m_other = value;
        if (m_other == 0)
            m_other = 1;
    }

    void cycle() {
        const auto reg = [this](long k) {
            return kFirstRegister + static_cast<unsigned>(k % m_row.registers);
        };
        switch (m_row.work) {
        case Work::Reads:
            read(reg(m_cycle));
            break;
        case Work::ReadWriteBack: {
            const unsigned r = reg(m_cycle);
            read(r);
            write(r, otherValue(r));
            read(r);
            break;
        }
        case Work::WriteThenRead:
            write(kFirstRegister, m_cycle % 2 == 0 ? 1 : 0);
            read(kFirstRegister);
            break;
        case Work::WriteThenReadOther:
            write(kFirstRegister, m_cycle % 2 == 0 ? 1 : 0);
            read(reg(1 + m_cycle % (m_row.registers - 1)));
            break;
        case Work::Writes:
            write(reg(m_cycle), otherValue(reg(m_cycle)));
            break;
        }
        ++m_cycle;
    }

    Figures figures;

private:
    // The value a write puts in a register: its original value, or when it holds that, 0 (the
    // commonest other value for a register of 0); never what it holds now.
    std::uint16_t otherValue(unsigned reg) const {
        const std::uint16_t original = m_original[reg - kFirstRegister];
        return m_link.drive.reg(reg) == original ? (original == 0 ? m_other : 0) : original;
    }

    void read(unsigned reg) {
        const std::uint16_t expected = m_link.drive.reg(reg);
        const auto start = Clock::now();
        const std::size_t faultsBefore = m_link.drive.strayEvents().size();
        unsigned long got = 0;
        bool ok = false;
        for (int attempt = 0; attempt < kAttempts && !ok; ++attempt)
            ok = m_link.rtu.ReadSingleRegister(m_link.port, m_link.station(), reg, &got) == 1;
        figures.done.push_back(Clock::now());
        const int index = figures.reads++;
        if (!ok) {
            ++figures.failedReads;
        } else if (got != expected) {
            const bool untellable = figures.firstStrayTaken == 0 && !m_lastWrong &&
                                    firstStrayMet(start, figures.done.back(), faultsBefore);
            figures.firstStrayTaken += untellable ? 1 : 0;
            if (!untellable)
                ++figures.wrong;
            if (figures.wrong + figures.firstStrayTaken <= kWrongShown)
                figures.wrongText += (untellable ? "  (the first stray frame met)\n" : "") +
                                     describeWrong(index, reg, got, expected) + straysBefore(Clock::now());
        }
        m_lastWrong = ok && got != expected;
        m_history.push_back({reg, expected});
    }

    void write(unsigned reg, std::uint16_t value) {
        bool ok = false;
        for (int attempt = 0; attempt < kAttempts && !ok; ++attempt)
            ok = m_link.rtu.WriteSingleRegister(m_link.port, m_link.station(), reg, value) == 1;
        figures.done.push_back(Clock::now());
        ++figures.writes;
        if (!ok) {
            ++figures.failedWrites;
            return;
        }
        // The value always differs from the register's, so the register shows whether the drive
        // applied the write; a confirmation taken before the drive got to the request gets a moment.
        if (m_link.drive.reg(reg) != value) {
            std::this_thread::sleep_for(milliseconds(20));
            if (m_link.drive.reg(reg) != value && figures.falseConfirmations++ < kWrongShown)
                figures.falseText += "  write " + std::to_string(figures.writes - 1) + " of " +
                                     std::to_string(value) + " confirmed, the register holds " +
                                     std::to_string(m_link.drive.reg(reg)) + "\n";
        }
    }

    // Whether a read from `start` to `end` met the line's very first stray frame, the one shape no
    // link can tell from the read's own reply: no frame a fault made (a late reply, a copy, garbled
    // bytes) left the drive before the read began, and during it one did (a copy, with the read's
    // own reply held back behind it past the drive's reply times), or the drive did not hear a
    // request of the read, lost its reply or sent it late (a fault struck after the first
    // `faultsBefore`).
    bool firstStrayMet(Clock::time_point start, Clock::time_point end, std::size_t faultsBefore) const {
        bool met = false;
        const auto faults = m_link.drive.strayEvents();
        for (std::size_t i = 0; i < faults.size(); ++i) {
            const auto& e = faults[i];
            const bool frame = e.kind == drivesim::StrayEvent::Late ||
                               e.kind == drivesim::StrayEvent::Repeat ||
                               e.kind == drivesim::StrayEvent::Garbled;
            if (frame && e.at < start)
                return false;
            met = met || (frame && e.at <= end) ||
                  (i >= faultsBefore && (!frame || e.kind == drivesim::StrayEvent::Late));
        }
        return met;
    }

    // The stray faults of the last 400 ms before `at`, to tell a wrong value's shape by.
    std::string straysBefore(Clock::time_point at) const {
        static const char* const kinds[] = {"late", "repeat", "not heard", "lost", "garbled"};
        std::string text;
        for (const auto& e : m_link.drive.strayEvents())
            if (e.at <= at && at - e.at <= milliseconds(400))
                text +=
                    "    " + std::string(kinds[e.kind]) + " at reply " + std::to_string(e.reply) + ", " +
                    std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(at - e.at).count()) +
                    " us before\n";
        for (const auto& r : m_link.drive.requestLog())
            if (r.arrived <= at && at - r.arrived <= milliseconds(400) && r.frame.size() >= 6)
                text += "    request " + std::to_string(r.frame[1]) + " of " +
                        std::to_string(r.frame[2] << 8 | r.frame[3]) + (r.answered ? "" : " (not answered)") +
                        ", " +
                        std::to_string(
                            std::chrono::duration_cast<std::chrono::microseconds>(at - r.arrived).count()) +
                        " us before\n";
        return text;
    }

    // A wrong read, with the latest read whose value it showed.
    std::string describeWrong(int index, unsigned reg, unsigned long got, std::uint16_t expected) const {
        std::ostringstream s;
        s << std::hex << "  read " << std::dec << index << " of 0x" << std::hex << reg << " gave 0x" << got
          << ", not 0x" << expected << std::dec;
        for (int k = static_cast<int>(m_history.size()) - 1; k >= 0; --k) {
            if (m_history[static_cast<std::size_t>(k)].second != got)
                continue;
            s << ": the value of read " << k << " (" << index - k << " before, register 0x" << std::hex
              << m_history[static_cast<std::size_t>(k)].first << std::dec << ")";
            break;
        }
        const auto holders = m_holders.find(static_cast<std::uint16_t>(got));
        if (holders != m_holders.end() && holders->second > 1)
            s << ", a value " << holders->second << " registers hold";
        return s.str() + "\n";
    }

    SimLink& m_link;
    const Row& m_row;
    long m_cycle = 0;
    std::vector<std::uint16_t> m_original;
    std::map<std::uint16_t, int> m_holders; // value -> registers of the block holding it at the start
    std::uint16_t m_other = 0;
    std::vector<std::pair<unsigned, std::uint16_t>> m_history; // every read: register, value expected
    bool m_lastWrong = false;                                  // the last read gave a wrong value
};

// The configuration of a row's drive.
drivesim::Config configOf(const Row& row) {
    drivesim::Config config;
    config.baud = row.baud;
    row.shape(config);
    return config;
}

// Cycles run on one line, and the time they took from the start to the end of the last.
struct Stint {
    std::size_t cycles = 0;
    std::chrono::duration<double> took{};

    Stint& operator+=(const Stint& other) {
        cycles += other.cycles;
        took += other.took;
        return *this;
    }
    double pace() const { return static_cast<double>(cycles) / took.count(); }
};

// Runs a runner's cycles for `length` (one at least).
Stint runFor(Runner& runner, Clock::duration length) {
    const auto before = runner.figures.done.size();
    const auto start = Clock::now();
    do
        runner.cycle();
    while (Clock::now() - start < length);
    return {runner.figures.done.size() - before, runner.figures.done.back() - start};
}

// The same drive without strays, on a line of its own, open for the whole row: its pace is
// measured before the strays, and in turns with the windows after them that follow one short.
class HealthyLine {
public:
    explicit HealthyLine(const Row& row) : m_link(configOf(row)), m_runner(m_link, row) {
        m_link.drive.stopStrays();
        runFor(m_runner, kWarmUp);
    }

    // Requests a second over kHealthyRun and kPaceCycles at least (within the time budget).
    double pace() {
        Stint stint;
        const auto start = Clock::now();
        const auto spend = budget();
        while ((stint.took < kHealthyRun || stint.cycles < kPaceCycles) && Clock::now() - start < spend)
            stint += runFor(m_runner, kSlice);
        return stint.pace();
    }

    Stint run(Clock::duration length) { return runFor(m_runner, length); }

private:
    SimLink m_link;
    Runner m_runner;
};

class StrayTable : public testing::TestWithParam<Row> {};

TEST_P(StrayTable, ValuesAndWritesStayTheDrivesAndThePaceComesBack) {
    const Row& row = GetParam();
    const bool judgesPace = row.pace || row.paceWithStrays > 0;
    std::optional<HealthyLine> healthyLine;
    if (judgesPace)
        healthyLine.emplace(row);
    const double healthy = judgesPace ? healthyLine->pace() : 0;

    SimLink link(configOf(row));
    Runner runner(link, row);
    const auto start = Clock::now();
    int cycles = 0;
    const auto spend = budget();
    while (cycles < row.cycles && Clock::now() - start < spend) {
        runner.cycle();
        ++cycles;
    }
    const std::size_t withStrays = runner.figures.done.size();
    const std::chrono::duration<double> strayTime = runner.figures.done.back() - start;
    const double paceWithStrays = static_cast<double>(withStrays) / strayTime.count();
    link.drive.stopStrays();
    const auto strays = link.drive.strayEvents();
    // Without a stray struck the whole run counts.
    const auto last = strays.empty() ? runner.figures.done.front() : link.drive.lastStrayAt();
    // The best window's pace, and the healthy pace it is judged against: the one measured before
    // the strays, or, for a window run in turns with the healthy line, the healthy line's then
    // where that is lower.
    double pace = 0;
    double reference = healthy;
    if (row.pace) {
        // Bounded by the time budget too, for a link slowed to a crawl.
        const auto paceStart = Clock::now();
        const auto inBudget = [&] { return Clock::now() - paceStart < spend; };
        const auto from = last + kRecovery;
        while (Clock::now() < from && inBudget())
            runner.cycle();
        Stint first;
        while ((first.took < kTail || first.cycles < kPaceCycles) && inBudget())
            first += runFor(runner, kSlice);
        pace = first.pace();
        for (int window = 1; window < kTailWindows && pace < kPaceShare * reference && inBudget(); ++window) {
            Stint mine;
            Stint beside;
            while ((mine.took < kTail || mine.cycles < kPaceCycles || beside.cycles < kPaceCycles) &&
                   inBudget()) {
                mine += runFor(runner, kSlice);
                beside += healthyLine->run(kSlice);
            }
            const double then = std::min(healthy, beside.pace());
            if (mine.pace() / then > pace / reference) {
                pace = mine.pace();
                reference = then;
            }
        }
    }
    const Figures& f = runner.figures;

    char line[600];
    std::snprintf(
        line, sizeof line,
        "[%s] %s: %d of %d cycles%s, %zu stray faults; wrong %d of %d reads (and %d meeting the "
        "line's first stray), false confirmations %d of %d writes, failed reads %d, failed writes %d",
        row.name.c_str(), row.text.c_str(), cycles, row.cycles,
        cycles < row.cycles ? " (time budget spent)" : "", strays.size(), f.wrong, f.reads, f.firstStrayTaken,
        f.falseConfirmations, f.writes, f.failedReads, f.failedWrites);
    std::string summary = line;
    std::snprintf(line, sizeof line, ", %s %.1f/s with strays",
                  row.work == Work::Reads ? "reads" : "requests", paceWithStrays);
    summary += line;
    if (row.paceWithStrays > 0) {
        std::snprintf(line, sizeof line, " vs healthy %.1f/s (%.2fx)", healthy, paceWithStrays / healthy);
        summary += line;
    }
    if (row.pace) {
        std::snprintf(line, sizeof line, ", pace after the last stray %.1f/s vs healthy %.1f/s (%.2fx)", pace,
                      reference, pace / reference);
        summary += line;
        if (reference < healthy) {
            std::snprintf(line, sizeof line, " beside it (%.1f/s before the strays)", healthy);
            summary += line;
        }
    }
    std::printf("%s\n", summary.c_str());
    RecordProperty("wrong", f.wrong);
    RecordProperty("wrong_at_first_stray", f.firstStrayTaken);
    RecordProperty("reads", f.reads);
    RecordProperty("false_confirmations", f.falseConfirmations);
    RecordProperty("failed_reads", f.failedReads);
    RecordProperty("failed_writes", f.failedWrites);
    RecordProperty("stray_faults", static_cast<int>(strays.size()));
    RecordProperty("cycles_with_strays", cycles);
    std::snprintf(line, sizeof line, "%.2f", paceWithStrays);
    RecordProperty("pace_with_strays", line);
    if (row.pace) {
        std::snprintf(line, sizeof line, "%.2f", pace);
        RecordProperty("pace_after_last_stray", line);
    }
    if (judgesPace) {
        std::snprintf(line, sizeof line, "%.2f", healthy);
        RecordProperty("pace_healthy", line);
    }
    if (reference < healthy) {
        std::snprintf(line, sizeof line, "%.2f", reference);
        RecordProperty("pace_healthy_beside", line);
    }

    EXPECT_EQ(f.wrong, 0) << summary << "\n" << f.wrongText;
    EXPECT_EQ(f.falseConfirmations, 0) << summary << "\n" << f.falseText;
    EXPECT_LE(f.failedReads, f.reads / 20) << summary;
    EXPECT_LE(f.failedWrites, f.writes / 20) << summary;
    if (row.pace) {
        EXPECT_GE(pace, kPaceShare * reference) << summary;
    }
    if (row.paceWithStrays > 0) {
        EXPECT_GE(paceWithStrays, row.paceWithStrays * healthy) << summary;
    }
    if (row.cycleSecondsMax > 0) {
        EXPECT_LE(strayTime.count() / cycles, row.cycleSecondsMax) << summary;
    }
}

// A drive answering after a fixed time, or per register after 5 or 80 ms (half each), or after
// 0 to 100 ms drawn anew for every reply.
void fixedMs(drivesim::Config& c, int ms) {
    c.turnaroundMs = ms;
}
void fiveOr80Ms(drivesim::Config& c) {
    c.replyTimesMs = {5, 80};
    c.replySeed = 1;
}
void upTo100Ms(drivesim::Config& c) {
    c.replyMinMs = 0;
    c.replyMaxMs = 100;
    c.replySeed = 1;
}
// A reply time drifting from 5 to 90 ms and back over 40 s, 1 reply in 20 sent twice 10-120 ms
// apart.
void driftingWithRepeats(drivesim::Config& c, unsigned seed) {
    fixedMs(c, 5);
    c.driftPeakMs = 90;
    c.driftPeriodMs = 40000;
    c.straySeed = seed;
    c.twiceEvery = 20;
    c.twiceGapMs = 10;
    c.twiceGapMaxMs = 120;
}
// A 5 ms drive that sends every reply twice, the copy gapMs after the reply's last byte.
void fiveMsEveryReplyTwice(drivesim::Config& c, int gapMs) {
    fixedMs(c, 5);
    c.twiceEvery = 1;
    c.twiceGapMs = gapMs + static_cast<int>(std::ceil(7 * 11000.0 / c.baud));
}
// A 5 ms drive that sends 1 reply in twiceEvery again gapMs later and does not hear 1 request in
// notHeardEvery.
void fiveMsRepeatsUnheard(drivesim::Config& c, unsigned seed, int twiceEvery, int gapMs, int notHeardEvery) {
    fixedMs(c, 5);
    c.straySeed = seed;
    c.twiceEvery = twiceEvery;
    c.twiceGapMs = gapMs;
    c.notHeardEvery = notHeardEvery;
}
// A 5 ms drive with a slow mode: 1 request in 8 answered after 60-120 ms (the next meanwhile), 1
// reply in 20 sent again 10-120 ms later, 1 request in 50 not heard.
void slowModeWithRepeats(drivesim::Config& c, unsigned seed) {
    fiveMsRepeatsUnheard(c, seed, 20, 10, 50);
    c.twiceGapMaxMs = 120;
    c.replySeed = seed;
    c.slowEvery = 8;
    c.slowMs = 60;
    c.slowMaxMs = 120;
}
// ... and 1 request in 50 not heard, 1 reply in 30 late by 450-1500 ms.
void driftingWithAllFaults(drivesim::Config& c, unsigned seed) {
    driftingWithRepeats(c, seed);
    c.notHeardEvery = 50;
    c.lateEvery = 30;
    c.lateMs = 450;
    c.lateMaxMs = 1500;
}
// A 5 ms drive behind an adapter that echoes every request at once; 1 request in notHeardEvery
// not heard (its echo comes all the same).
void echoingAdapter(drivesim::Config& c, unsigned seed, int notHeardEvery) {
    fixedMs(c, 5);
    c.echoRequests = true;
    c.straySeed = seed;
    c.notHeardEvery = notHeardEvery;
}

const Row kRows[] = {
    {"HealthyFiftyRegistersOfOneValue", Work::Reads, 50, -1, 500, false,
     [](drivesim::Config& c) { fixedMs(c, 5); }, "5 ms drive, 50 registers holding 0, 500 reads"},
    {"HealthyReadWriteReadBack", Work::ReadWriteBack, 100, 40, 300, false,
     [](drivesim::Config& c) { fixedMs(c, 5); }, "5 ms drive, read/write/read back, 300 read-backs"},
    {"HalfZerosOneReply700MsLate", Work::Reads, 100, 50, 40, true,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.lateEvery = 30; // one late reply in the first 40
         c.lateMs = 700;
     },
     "5 ms drive, half the registers 0, reply 30 of 40 sent 700 ms late"},
    {"OneIn100Garbled", Work::Reads, 100, 40, 500, true,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 11;
         c.garbledEvery = 100;
     },
     "5 ms drive, 1 reply in 100 garbled, 500 reads"},
    {"OneIn20Garbled", Work::Reads, 100, 40, 200, true,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 12;
         c.garbledEvery = 20;
     },
     "5 ms drive, 1 reply in 20 garbled, 200 reads"},
    {"OneIn100Lost", Work::Reads, 100, 40, 500, true,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 13;
         c.lostEvery = 100;
     },
     "5 ms drive, 1 reply in 100 lost, 500 reads"},
    {"OneIn20Lost", Work::Reads, 100, 40, 200, true,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 14;
         c.lostEvery = 20;
     },
     "5 ms drive, 1 reply in 20 lost, 200 reads"},
    {"At5Or80MsOneIn50Twice30MsApart", Work::Reads, 100, 40, 1500, true,
     [](drivesim::Config& c) {
         fiveOr80Ms(c);
         c.straySeed = 15;
         c.twiceEvery = 50;
         c.twiceGapMs = 30;
     },
     "replies after 5 or 80 ms, 1 in 50 sent twice 30 ms apart, 1500 reads"},
    {"At0To100MsOneIn20Twice", Work::Reads, 100, 40, 1500, true,
     [](drivesim::Config& c) {
         upTo100Ms(c);
         c.straySeed = 16;
         c.twiceEvery = 20;
         c.twiceGapMs = 10;
         c.twiceGapMaxMs = 100;
     },
     "replies after 0-100 ms, 1 in 20 sent twice 10-100 ms apart, 1500 reads"},
    {"At5Or80MsOneIn300Thrice", Work::Reads, 100, 40, 3000, true,
     [](drivesim::Config& c) {
         fiveOr80Ms(c);
         c.straySeed = 17;
         c.thriceEvery = 300;
         c.thriceGapMs = 30;
     },
     "replies after 5 or 80 ms, 1 in 300 sent three times 30 ms apart, 3000 reads"},
    {"At5Or80MsOneIn100Twice", Work::Reads, 100, 40, 2000, true,
     [](drivesim::Config& c) {
         fiveOr80Ms(c);
         c.straySeed = 18;
         c.twiceEvery = 100;
         c.twiceGapMs = 30;
     },
     "replies after 5 or 80 ms, 1 in 100 sent twice 30 ms apart, 2000 reads"},
    {"ReadWriteReadBackOneIn20TwiceOneIn50NotHeard", Work::ReadWriteBack, 100, 40, 1500, true,
     [](drivesim::Config& c) { fiveMsRepeatsUnheard(c, 19, 20, 15, 50); },
     "5 ms drive, read/write/read back, 1 reply in 20 sent twice 15 ms apart, 1 request in 50 not heard, "
     "1500 read-backs"},
    {"TwoValuesInTurnOneIn20NotHeardOneIn20Again45MsLater", Work::WriteThenRead, 1, 0, 6400, true,
     [](drivesim::Config& c) { fiveMsRepeatsUnheard(c, 3051, 20, 45, 20); },
     "5 ms drive, one register written 1 and 0 in turn, each write read, 1 request in 20 not heard, 1 reply "
     "in 20 sent again 45 ms later, 6400 writes"},
    {"DriftingOneIn20TwiceDistinct", Work::Reads, 100, 0, 1700, true,
     [](drivesim::Config& c) { driftingWithRepeats(c, 41); },
     "replies after 5 -> 90 -> 5 ms over 40 s, 1 in 20 sent twice 10-120 ms apart, registers distinct, "
     "1700 reads",
     Contents::Distinct},
    {"DriftingAllFaultsDistinct", Work::Reads, 100, 0, 1500, true,
     [](drivesim::Config& c) { driftingWithAllFaults(c, 47); },
     "the same drift and repeats, 1 request in 50 not heard, 1 reply in 30 late by 450-1500 ms, registers "
     "distinct, 1500 reads",
     Contents::Distinct},
    {"DriftingAllFaultsLongRuns", Work::Reads, 100, 0, 1500, true,
     [](drivesim::Config& c) { driftingWithAllFaults(c, 43); },
     "the same faults, runs of 5-20 equal values, 1500 reads", Contents::LongRuns},
    {"DriftingAllFaultsZerosWrittenAndReadBack", Work::ReadWriteBack, 100, -1, 500, true,
     [](drivesim::Config& c) { driftingWithAllFaults(c, 44); },
     "the same faults, registers 0, read/write/read back, 500 read-backs"},
    {"ReadWriteReadBackOneIn20Twice15MsOneIn50NotHeard", Work::ReadWriteBack, 100, 40, 1500, true,
     [](drivesim::Config& c) { fiveMsRepeatsUnheard(c, 45, 20, 15, 50); },
     "5 ms drive, read/write/read back, 1 reply in 20 sent twice 15 ms apart, 1 request in 50 not heard "
     "(another draw), 1500 read-backs"},
    {"WriteThenReadOtherOneIn20NotHeardOneIn20Again45MsLater", Work::WriteThenReadOther, 100, 40, 1500, true,
     [](drivesim::Config& c) { fiveMsRepeatsUnheard(c, 46, 20, 45, 20); },
     "5 ms drive, one register written 1 and 0 in turn, each write followed by a read of another register, "
     "1 request in 20 not heard, 1 reply in 20 sent again 45 ms later, 1500 writes"},
    // A read's own reply on its slow path while a repeat comes at the usual time. (Such a drive is
    // read at a few reads a second: its pace would take the row minutes to measure.)
    {"SlowModeOneIn8OneIn20TwiceOneIn50NotHeard", Work::Reads, 100, 40, 1500, false,
     [](drivesim::Config& c) { slowModeWithRepeats(c, 81); },
     "5 ms drive, 1 request in 8 answered after 60-120 ms, 1 reply in 20 sent twice 10-120 ms apart, 1 "
     "request in 50 not heard, 1500 reads"},
    {"SlowModeLongRuns", Work::Reads, 100, 0, 1500, false,
     [](drivesim::Config& c) { slowModeWithRepeats(c, 82); },
     "the same slow mode and faults, runs of 5-20 equal values, 1500 reads", Contents::LongRuns},
    // The echo of a write is byte for byte the drive's reply, but comes before the drive can
    // answer, and also for a write the drive never heard.
    {"EchoingAdapterWritesOneIn10NotHeard", Work::Writes, 100, 40, 500, true,
     [](drivesim::Config& c) { echoingAdapter(c, 71, 10); },
     "5 ms drive behind an adapter echoing every request, 1 request in 10 not heard, 500 writes"},
    {"EchoingAdapterReadWriteReadBack", Work::ReadWriteBack, 100, 40, 300, false,
     [](drivesim::Config& c) { echoingAdapter(c, 72, 20); },
     "5 ms drive behind an adapter echoing every request, read/write/read back, 1 request in 20 not heard, "
     "300 read-backs"},
    // The read-back's first try goes unheard, its retry is answered. (Were the first try's reply
    // waited for before another request, a write would take 2.5 s.)
    {"DeafWhileStoringEachWrite", Work::ReadWriteBack, 100, 40, 100, false,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 91;
         c.deafAfterWriteMs = 50;
         c.deafAfterWriteMaxMs = 200;
     },
     "5 ms drive deaf for 50-200 ms after each write's echo, read/write/read back, 100 read-backs",
     Contents::DriveLike, 57600, 0, 0.8},
    // A byte that is no frame is line noise: it spoils the reply it stands before, not the
    // requests after it, and the spoilt request is sent again at once. (Put on guard by it, the
    // line ran at 0.13 of its pace; with a quiet line waited for before each retry, at 0.28.)
    {"NoiseByteBeforeOneReplyIn10", Work::ReadWriteBack, 100, 40, 300, false,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.straySeed = 92;
         c.noiseByteEvery = 10;
     },
     "5 ms drive, one byte of noise (0x00 or 0xFF) before 1 reply in 10, read/write/read back, 300 "
     "read-backs",
     Contents::DriveLike, 57600, 0.5},
    // Each copy 2 ms after the reply's last byte: two frames, sooner than the drive answers the
    // next request.
    {"EveryReplyTwice2MsApart", Work::Reads, 100, 40, 300, false,
     [](drivesim::Config& c) { fiveMsEveryReplyTwice(c, 2); },
     "5 ms drive answering every read twice, the copy 2 ms after the reply, 300 reads", Contents::DriveLike,
     57600, 0.5},
    // Each copy 5 ms after the reply: it meets the next request where that one's reply is due, so
    // it is waited for first (a half-duplex line cannot send while it comes), which holds the pace
    // under 0.56 of the healthy one. A copy read with the next reply before the habit is known can
    // make the link pair each copy with the reply behind it (equal values taken, others asked
    // again): about 0.3 then. (A line on guard refused each copy and lost count of them: 0.37 of
    // the pace; the guard set by the first copies, before they were known, held 4 s: 0.38.)
    {"EveryReplyTwice5MsApart", Work::Reads, 100, 40, 300, false,
     [](drivesim::Config& c) { fiveMsEveryReplyTwice(c, 5); },
     "5 ms drive answering every read twice, the copy 5 ms after the reply, 300 reads", Contents::DriveLike,
     57600, 0.2},
    // A reply 150 ms late whose bytes every other reply has too: it is the owed late reply.
    {"FiftyZerosOneReply150MsLate", Work::Reads, 50, -1, 300, false,
     [](drivesim::Config& c) {
         fixedMs(c, 5);
         c.lateEvery = 200;
         c.lateMs = 150;
     },
     "5 ms drive, 50 registers holding 0, reply 200 sent 150 ms late, 300 reads", Contents::DriveLike, 57600,
     0.8},
};

// Rows run at slower speeds besides their own: a frame's bytes take 1.1 ms each at 9600,
// about as long as a fast drive takes to answer, so strays and replies meet differently at each.
const std::pair<const char*, std::vector<int>> kAtOtherSpeeds[] = {
    {"ReadWriteReadBackOneIn20TwiceOneIn50NotHeard", {9600, 19200}},
    {"DriftingAllFaultsDistinct", {9600, 19200}},
    {"EchoingAdapterWritesOneIn10NotHeard", {9600}},
    {"SlowModeOneIn8OneIn20TwiceOneIn50NotHeard", {9600, 19200}},
};

// Rows run also against a device that answers at once whatever the baud (a drive's own USB port, a
// virtual serial pair, a gateway): no byte paced, the reply within a fraction of a millisecond.
const char* const kAnsweredAtOnce[] = {"HealthyFiftyRegistersOfOneValue", "HealthyReadWriteReadBack"};

const Row& rowNamed(const char* name) {
    const auto row =
        std::find_if(std::begin(kRows), std::end(kRows), [&](const Row& r) { return r.name == name; });
    if (row == std::end(kRows)) { // a row renamed: say so at once, before any test runs
        std::fprintf(stderr, "StrayTableTest: no row %s to run again\n", name);
        std::abort();
    }
    return *row;
}

std::vector<Row> allRows() {
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    for (const char* name : kAnsweredAtOnce) {
        Row copy = rowNamed(name);
        copy.name += "AnsweredAtOnce";
        copy.text += ", answered at once";
        copy.shape = [shape = copy.shape](drivesim::Config& c) {
            shape(c);
            c.atOnce = true;
            c.turnaroundMs = 0.2;
        };
        rows.push_back(copy);
    }
    for (const auto& [name, bauds] : kAtOtherSpeeds) {
        const Row* row = &rowNamed(name);
        for (const int baud : bauds) {
            Row copy = *row;
            copy.name += "At" + std::to_string(baud);
            copy.text += ", " + std::to_string(baud) + " baud";
            copy.baud = baud;
            rows.push_back(copy);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, StrayTable, testing::ValuesIn(allRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace

namespace {

// A drive answering anywhere from 0 to 100 ms answers now and then sooner than any of its last
// replies. Without a stray on the line such a reply is the drive's: registers that all hold 0
// (every reply equal to others) read at the first try, all but a host's hiccup.
TEST(SpreadReplyTimes, EqualRepliesSoonerThanOfLateReadAtTheFirstTry) {
    drivesim::Config config;
    upTo100Ms(config);
    SimLink link(config);
    constexpr int kReads = 150;
    int retried = 0;
    int wrong = 0;
    for (int i = 0; i < kReads; ++i) {
        unsigned long got = 1;
        int attempt = 0;
        while (attempt < kAttempts &&
               link.rtu.ReadSingleRegister(link.port, link.station(), kFirstRegister + i % 50, &got) != 1)
            ++attempt;
        retried += attempt > 0;
        wrong += got != 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(retried, kReads / 20);
}

} // namespace

namespace {

// A caller that tries once (a page's refresh) among strays: a reply the link refuses once for
// doubt is asked for again within the same call, so a register holding a value others hold too
// reads, and reads its own value.
TEST(StraysAbout, AReadTriedOnceReadsTheRegistersOwnValue) {
    drivesim::Config config;
    fixedMs(config, 5);
    config.twiceEvery = 5; // every fifth reply sent again 30 ms later
    config.twiceGapMs = 30;
    SimLink link(config);
    const auto values = drivesim::driveLikeValues(40, 50, 4, 7);
    for (int i = 0; i < 40; ++i)
        link.drive.setReg(kFirstRegister + static_cast<unsigned>(i), values[static_cast<std::size_t>(i)]);
    constexpr int kReads = 100;
    int failed = 0;
    int wrong = 0;
    for (int i = 0; i < kReads; ++i) {
        unsigned long got = 0;
        if (link.rtu.ReadSingleRegister(link.port, link.station(), kFirstRegister + i % 40, &got) != 1)
            ++failed;
        else
            wrong += got != values[static_cast<std::size_t>(i % 40)];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(failed, kReads / 20);
}

} // namespace

namespace {

// A register written 1 and read back on a line that keeps showing strays, against a drive
// answering in 0 to 100 ms: the read-back's own reply comes 0.9 s late, and at +64 ms comes a frame
// with the bytes of another register's reply of 0 (as its repeat would). The register holds 1, so
// the read-back gives 1 or fails, never 0: right among the strays, and after the line was left
// idle a little longer than strays came apart (every other round).
class ReadBackAmongZeros : public testing::TestWithParam<int> {};

TEST_P(ReadBackAmongZeros, NeverGivesTheValueBeforeTheWrite) {
    drivesim::Config config;
    config.baud = GetParam();
    upTo100Ms(config);
    config.straySeed = 8101;
    config.twiceEvery = 20;
    config.twiceGapMs = 10;
    config.twiceGapMaxMs = 120;
    SimLink link(config);
    const auto read = [&](unsigned reg, unsigned long& got) {
        for (int attempt = 0; attempt < kAttempts; ++attempt)
            if (link.rtu.ReadSingleRegister(link.port, link.station(), reg, &got) == 1)
                return true;
        return false;
    };
    unsigned long got = 0;
    for (unsigned reg = 0x2100; reg < 0x2100 + 80; ++reg) // the link learns the drive, strays come
        read(reg, got);

    constexpr int kRounds = 6;
    constexpr auto kIdle = std::chrono::milliseconds(4500);
    int readBacks = 0, wrong = 0, failed = 0, unwritten = 0;
    std::string wrongText;
    for (int round = 0; round < kRounds; ++round) {
        const unsigned reg = kFirstRegister + 2 * static_cast<unsigned>(round);
        if (round % 2 == 1)
            std::this_thread::sleep_for(kIdle);
        read(reg + 1, got); // another register's 0
        bool written = false;
        for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
            written = link.rtu.WriteSingleRegister(link.port, link.station(), reg, 1) == 1;
        if (!written || link.drive.reg(reg) != 1) {
            ++unwritten;
            continue;
        }
        link.drive.injectFault(drivesim::Fault::late(900)
                                   .withStray({link.station(), 0x03, 2, 0, 0}, 64)
                                   .onRegister(reg)
                                   .onFunction(0x03));
        ++readBacks;
        if (!read(reg, got))
            ++failed;
        else if (got != link.drive.reg(reg) && wrong++ < kWrongShown)
            wrongText += "  read-back " + std::to_string(round) + " gave " + std::to_string(got) + "\n";
    }
    std::printf("[ReadBackAmongZeros at %d baud] wrong %d of %d read-backs, failed %d, writes failed or not "
                "applied %d\n",
                config.baud, wrong, readBacks, failed, unwritten);
    RecordProperty("wrong", wrong);
    RecordProperty("read_backs", readBacks);
    RecordProperty("failed_reads", failed);
    EXPECT_EQ(wrong, 0) << wrongText;
    EXPECT_EQ(unwritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ReadBackAmongZeros, testing::Values(9600, 19200, 57600),
                         [](const testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param);
                         });

} // namespace
