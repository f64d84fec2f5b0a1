// kx-drivesim: a simulated servo drive on a pseudo-terminal, for trying Kestrion without a drive.

#include "drivesim/DriveSim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Printed by --help. The limits and defaults are written out by hand, so a change in
// kNumberOptions or in the parsing in main() needs the same change here.
const char kHelp[] = R"(Usage: kx-drivesim [options]

Simulates one servo drive on a pseudo-terminal. The drive answers Modbus RTU on the slave side
of the pty, which a program opens like a serial port; the slave's path is printed on start and
can be given a fixed name with --link. Point a COM number at it through the COM map, e.g.
    [SerialComm]
    COM1=/tmp/kx-drive
in the file named by $KESTRION_COMMAP. The drive runs until it is interrupted (Ctrl+C or SIGTERM).

The drive answers only at its own station and baud: it reads the baud the program set on the
slave side. Parity and stop bits cannot be seen through a pty, so every format is accepted.
Replies are paced like a real line: request and reply wire time (11 bits a byte) plus the
turnaround.

Options:
  --model NAME        drive model: KX520A KX520B KX520D KX590A KX590B KX210A KX330B
                      (single-axis) or KX620B KX670B (multi-axis); default KX520B
  --axes N            axes of a multi-axis model, 2 to 6; default 6
  --station N         Modbus station address, 1 to 247; default 1
  --baud N            line speed in bit/s; default 57600
  --link PATH         make PATH a symbolic link to the slave side (removed on exit)
  --turnaround MS     pause between request and reply in ms; default 1
  --reset-time MS     silence after a soft reset (8 written to the soft-reset register);
                      default 3000
  --capture-time MS   time a single-shot capture takes before it reports ready; default 20
  --trigger-time MS   a capture with a trigger waits this long for it first; default 500
  --points N          points of a single shot of layouts 0 to 4 (the buffer is 2 x N bytes);
                      default 6144
  --points2 N         points of a single shot of the last layout (kind 10); default 12288
  --slots N           the scope whose single shots the drive serves: 6 (six channel regions,
                      the default) or 4 (four regions; that scope asks for --points 4096
                      --points2 8192)
  --rate N            the sample-rate register: sampling ticks per second, 0 to 65535; a
                      stream sends one frame per (samples per frame x period / rate) seconds,
                      never faster than the line (rate 0: as fast as the line); default 16000
  --frequency HZ      the sampling frequency the drive reports at 0x010B, 1 to 65535; default
                      the database's F0111, or 8000 without a database
  --watchdog MS       stop a jog when no request arrived for MS milliseconds; default 0 (off)
  --password N        the drive password that unlocks parameter writes; default 0
  --write-lock        start with parameter writes locked (register 0x3D16 reads 1)
  --no-write-lock     a drive without the write lock: reading 0x3D16 answers drive error 16
  --fault CODE[:AXIS] start with this fault code (on this axis, from 1, of a multi-axis drive)
  --reply-delay MS[:N] answer late: every reply MS ms after its turnaround (with :N, every
                      Nth reply only), like a drive that answers past the program's 100 ms window
  --stray-late MS[-MAX]:N  send every Nth reply MS ms late, answering the next requests
                      meanwhile: its late frame comes among their replies
  --stray-twice MS[-MAX]:N  send every Nth reply twice, the second time MS ms after the first;
                      MS/MS/...:N (e.g. 10/40/120:20) takes one of the listed gaps each time
  --stray-thrice MS[-MAX]:N  send every Nth reply three times, each copy MS ms after the one
                      before
  --stray-not-heard N do not hear every Nth request: no reply, and the drive does not act on it
                      (a write not heard is not applied)
  --stray-lost N      lose every Nth reply: the drive acts on the request (a write is applied)
                      but nothing reaches the line
  --stray-garbled N   garble every Nth reply: it leaves in its time with one byte changed, so
                      its CRC fails
  --stray-seed S      draw the stray frames from seed S (not 0): each reply is struck by each
                      of the stray options with a chance of 1 in N instead of every Nth, its
                      times drawn from MS to MAX ms; the same seed draws the same frames
  --reply-times LIST  reply times that vary, in place of --turnaround: with a list of ms
                      (e.g. 5,80) each register answers after one of them, always the same,
                      drawn for the register; with MIN-MAX (e.g. 0-100) every reply after a
                      time drawn anew between them
  --reply-seed S      the seed the reply times are drawn from; default 0
  --slow MS[-MAX]:N   a slow mode: 1 request in N, drawn from the reply seed, is answered after
                      MS (to MAX) ms instead of its reply time, the drive answering the next
                      requests meanwhile (e.g. --turnaround 5 --slow 60-120:8)
  --echo              an adapter with local echo in front of the drive (half-duplex): every
                      request comes back at once, then the drive's reply, if any
  --at-once           a device that answers at once, whatever the baud (a drive's own USB
                      port, a virtual serial pair, a gateway): no byte paced at the baud, the
                      reply whole after the turnaround (e.g. --at-once --turnaround 0)
  --fill FIRST:COUNT[:ZEROS[:SEED]]  fill COUNT registers from FIRST with contents as drives
                      hold them: runs of 1 to 4 equal values, ZEROS % of them 0 (default 50),
                      drawn from SEED (default 1); may be given more than once
  --silent-register R never answer requests for register R (e.g. 0x3782 or 0x2F80, the fault
                      registers): a half-dead drive; may be given more than once
  --database PATH     take the parameter registers from this model parameter database: every
                      code of table parameter at its register(s), with its width and limits
                      (writes outside them answer exception 3) and its DefaultValue as the
                      value the drive starts with; the administrator's groups (F21, or 09 of
                      every axis) answer exception 2 until the access code 0x0B63 is written
                      to F2100 (x0900); ObjParameter's objects with their defaults. Registers
                      the drive provides itself (type code, versions, baud index, password,
                      access code, commands, run state, sampling, faults) keep its behaviour.
                      A file that cannot be read, or is not a parameter database, stops it.
  --data-dir DIR      take the model's database from DIR, e.g. a program folder's data/:
                      DIR/<MODEL>_Params.mdb, for KX620B and KX670B DIR/<MODEL><AXES>_Params.mdb
                      (a KX620B with 4 axes: KX620B4_Params.mdb). When DIR lacks that file the
                      drive runs without a database, as without the option, and says so
  --verbose           print every request and reply in hex on stderr
  --help              show this text
)";

// Parses the whole text as one number within min and max. Base 0 lets the user write 0x3782 as
// well as 14210, but a leading 0 means octal, so 010 is 8. On failure out is left alone, which
// lets callers preset a default.
bool number(const char* text, long long min, long long max, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    // end == text catches text without digits, and a character left at *end catches a trailing
    // unit such as 20ms.
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Milliseconds, 0 to 60000, separated by `separator`.
bool numberList(const std::string& text, char separator, std::vector<int>& out) {
    // Splits 10/40/120 into 10, 40 and 120. An empty field, as in 10//40, fails in number(). After
    // a failure out holds the fields read up to then, so callers must give up on false.
    out.clear();
    for (std::size_t from = 0;;) {
        const auto end = text.find(separator, from);
        long long ms = 0;
        // For the last field end is npos; the count npos - from is then far too large, and substr
        // cuts it at the end of the text.
        if (!number(text.substr(from, end - from).c_str(), 0, 60000, ms))
            return false;
        out.push_back(static_cast<int>(ms));
        if (end == std::string::npos)
            return true;
        from = end + 1;
    }
}

// Returns the exit status so that main() can return the call itself: 2 for a bad command line,
// against 1 for a drive that does not start.
int usageError(const std::string& message) {
    std::fprintf(stderr, "kx-drivesim: %s\nTry 'kx-drivesim --help'.\n", message.c_str());
    return 2;
}

// The options that take one number within limits.
struct NumberOption {
    const char* name;
    long long min, max;
    const char* takes; // what the usage error says the option takes
    // Called after number() has checked min and max, so the casts in the table's functions rely on
    // those limits to keep the value whole. The functions capture nothing, which is what lets them
    // be plain pointers.
    void (*set)(drivesim::Config& config, long long value);
};

// A new option with one plain number needs a row here and its help text; main() needs no new
// branch. The limits go to number() as they stand, and the text after them completes the message
// "--axes takes 2 to 6".
const NumberOption kNumberOptions[] = {
    {"--axes", 2, 6, "2 to 6", [](drivesim::Config& c, long long v) { c.axes = static_cast<int>(v); }},
    {"--station", 1, 247, "1 to 247",
     [](drivesim::Config& c, long long v) { c.station = static_cast<int>(v); }},
    {"--baud", 50, 4000000, "a line speed in bit/s",
     [](drivesim::Config& c, long long v) { c.baud = static_cast<int>(v); }},
    {"--turnaround", 0, 10000, "milliseconds",
     [](drivesim::Config& c, long long v) { c.turnaroundMs = static_cast<double>(v); }},
    {"--reset-time", 0, 600000, "milliseconds",
     [](drivesim::Config& c, long long v) { c.softResetMs = static_cast<int>(v); }},
    {"--capture-time", 0, 600000, "milliseconds",
     [](drivesim::Config& c, long long v) { c.captureMs = static_cast<int>(v); }},
    {"--trigger-time", 0, 600000, "milliseconds",
     [](drivesim::Config& c, long long v) { c.triggerMs = static_cast<int>(v); }},
    {"--points", 64, 1 << 20, "64 to 1048576",
     [](drivesim::Config& c, long long v) { c.capturePoints = static_cast<int>(v); }},
    {"--points2", 64, 1 << 20, "64 to 1048576",
     [](drivesim::Config& c, long long v) { c.capturePointsKind10 = static_cast<int>(v); }},
    {"--rate", 0, 0xFFFF, "0 to 65535",
     [](drivesim::Config& c, long long v) { c.sampleRate = static_cast<int>(v); }},
    {"--password", 0, 0xFFFF, "0 to 65535",
     [](drivesim::Config& c, long long v) { c.password = static_cast<unsigned>(v); }},
    {"--frequency", 1, 0xFFFF, "1 to 65535",
     [](drivesim::Config& c, long long v) { c.frequency = static_cast<int>(v); }},
    {"--watchdog", 0, 600000, "milliseconds",
     [](drivesim::Config& c, long long v) { c.watchdogMs = static_cast<int>(v); }},
};

// Compares whole names, so --points does not match --points2. The nullptr for other arguments
// makes main() go on to its next branch.
const NumberOption* numberOption(const std::string& arg) {
    for (const NumberOption& option : kNumberOptions)
        if (arg == option.name)
            return &option;
    return nullptr;
}

} // namespace

// Reads the options into config and a few local values, finds the database file, blocks the
// signals, starts the drive, applies the local values to it and then sleeps until a signal ends
// the program. The order matters: the database depends on the final model and axes, the signal
// mask must be set before the drive starts, and the slave path can be printed only after that.
int main(int argc, char** argv) {
    drivesim::Config config;
    // This and the following values have no place in config; they are kept until the drive has
    // started and are then applied through its methods.
    bool writeLock = false;
    bool verbose = false;
    // 0 stands for no fault, which is why --fault accepts codes from 1 up.
    int faultCode = 0;
    int faultAxis = 0;
    std::vector<unsigned> silentRegisters;
    long long replyDelayMs = 0;
    // With N left out each reply is late, the same as writing :1.
    long long lateEvery = 1;
    std::string dataDir;
    struct Fill {
        unsigned first;
        int count, zeroPercent;
        unsigned seed;
    };
    std::vector<Fill> fills;
    // Options that need a value test i + 1 < argc in their condition and consume it with ++i. When
    // it is missing, most of them match no branch and end in the last else, whose message covers
    // both cases.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--model" && i + 1 < argc) {
            config.model = argv[++i];
        } else if (arg == "--link" && i + 1 < argc) {
            config.linkPath = argv[++i];
        } else if (arg == "--database" && i + 1 < argc) {
            config.database = argv[++i];
        } else if (arg == "--data-dir" && i + 1 < argc) {
            // Just remembered here, since --model and --axes may still follow and both go into the
            // file name.
            dataDir = argv[++i];
        } else if (const NumberOption* option = numberOption(arg)) {
            long long v = 0;
            // The missing value is caught in this branch, so the message can say what the option
            // takes. The || keeps ++i from running when there is no next argument.
            if (i + 1 >= argc || !number(argv[++i], option->min, option->max, v))
                return usageError(arg + " takes " + option->takes);
            option->set(config, v);
        } else if (arg == "--slots") {
            long long slots = 0;
            // number() checks a range, so the 5 between the two valid values has to be refused
            // separately.
            if (i + 1 >= argc || !number(argv[++i], 4, 6, slots) || slots == 5)
                return usageError("--slots takes 4 or 6");
            // Changes the layout of the regions and nothing else; the buffer sizes stay as
            // --points and --points2 set them.
            config.captureRegions =
                slots == 4 ? drivesim::CaptureRegions::FourChannel : drivesim::CaptureRegions::SixChannel;
        } else if (arg == "--write-lock") {
            writeLock = true;
        } else if (arg == "--no-write-lock") {
            config.writeLockSupported = false;
        } else if (arg == "--fault" && i + 1 < argc) {
            const std::string text = argv[++i];
            const auto colon = text.find(':');
            long long code = 0;
            long long axis = 1;
            // Without a colon, substr(0, npos) is the whole text and the axis stays 1. With 0x20:3
            // the code is 32 and the axis 3.
            if (!number(text.substr(0, colon).c_str(), 1, 0xFFFF, code) ||
                (colon != std::string::npos && !number(text.substr(colon + 1).c_str(), 1, 6, axis)))
                return usageError("--fault takes CODE or CODE:AXIS");
            faultCode = static_cast<int>(code);
            // The user counts axes from 1, raiseFault() gets them from 0: axis 3 becomes 2.
            faultAxis = static_cast<int>(axis) - 1;
        } else if (arg == "--silent-register" && i + 1 < argc) {
            long long reg = 0;
            if (!number(argv[++i], 0, 0xFFFF, reg))
                return usageError("--silent-register takes a register number, 0 to 0xFFFF");
            silentRegisters.push_back(static_cast<unsigned>(reg));
        } else if (arg == "--reply-delay" && i + 1 < argc) {
            const std::string text = argv[++i];
            const auto colon = text.find(':');
            // 150:4 sets a delay of 150 ms for every 4th reply. The values turn into an injected
            // fault after the start.
            if (!number(text.substr(0, colon).c_str(), 0, 60000, replyDelayMs) ||
                (colon != std::string::npos &&
                 !number(text.substr(colon + 1).c_str(), 1, 1000000, lateEvery)))
                return usageError("--reply-delay takes MS or MS:N");
        } else if (arg == "--stray-twice" && i + 1 < argc &&
                   std::string(argv[i + 1]).find('/') != std::string::npos) {
            // This branch has to come before the general one for --stray-twice, which takes one
            // time or one range and would refuse 10/40/120:20 as a number.
            const std::string text = argv[++i];
            const auto colon = text.find(':');
            long long every = 0;
            // The colon is tested before colon + 1 is used: npos + 1 is 0, and the count would
            // then be read from the start of the text.
            if (!numberList(text.substr(0, colon), '/', config.twiceGapsMs) || colon == std::string::npos ||
                !number(text.substr(colon + 1).c_str(), 1, 1000000, every))
                return usageError("--stray-twice takes MS:N, MS-MAX:N or MS/MS/...:N");
            config.twiceEvery = static_cast<int>(every);
        } else if ((arg == "--stray-late" || arg == "--stray-twice" || arg == "--stray-thrice" ||
                    arg == "--slow") &&
                   i + 1 < argc) {
            const std::string text = argv[++i];
            const auto colon = text.find(':');
            const auto dash = text.find('-');
            // npos is the largest value of its type, so min() gives the end of the first number
            // whether or not a dash is present.
            const auto minEnd = std::min(colon, dash);
            long long ms = 0;
            long long maxMs = 0;
            long long every = 0;
            // 60-120:8 gives ms 60, maxMs 120 and every 8; 30:5 leaves maxMs at 0, meaning no
            // range. The maximum is parsed with ms as its lower limit, so 120-60:8 is refused. A
            // dash after the colon is not taken for a range, and number() then refuses the
            // negative count.
            if (colon == std::string::npos || !number(text.substr(0, minEnd).c_str(), 0, 60000, ms) ||
                (dash < colon &&
                 !number(text.substr(dash + 1, colon - dash - 1).c_str(), ms, 60000, maxMs)) ||
                !number(text.substr(colon + 1).c_str(), 1, 1000000, every))
                return usageError(arg + " takes MS:N or MS-MAX:N");
            // std::tie makes tuples of references, so although auto copies the tuple, the three
            // assignments below write into config. The conditional needs one common type, so the
            // fields of the four options must keep the same types.
            auto [minOut, maxOut, everyOut] =
                arg == "--stray-late" ? std::tie(config.lateMs, config.lateMaxMs, config.lateEvery)
                : arg == "--stray-twice"
                    ? std::tie(config.twiceGapMs, config.twiceGapMaxMs, config.twiceEvery)
                : arg == "--slow" ? std::tie(config.slowMs, config.slowMaxMs, config.slowEvery)
                                  : std::tie(config.thriceGapMs, config.thriceGapMaxMs, config.thriceEvery);
            minOut = static_cast<int>(ms);
            maxOut = static_cast<int>(maxMs);
            everyOut = static_cast<int>(every);
        } else if ((arg == "--stray-not-heard" || arg == "--stray-lost" || arg == "--stray-garbled") &&
                   i + 1 < argc) {
            // The conditional below yields the field itself, not a copy, so the count goes
            // straight into the one that matches the option.
            long long every = 0;
            if (!number(argv[++i], 1, 1000000, every))
                return usageError(arg + " takes N, 1 to 1000000");
            (arg == "--stray-not-heard" ? config.notHeardEvery
             : arg == "--stray-lost"    ? config.lostEvery
                                        : config.garbledEvery) = static_cast<int>(every);
        } else if (arg == "--reply-times" && i + 1 < argc) {
            const std::string text = argv[++i];
            const auto dash = text.find('-');
            long long low = 0;
            long long high = 0;
            // Drops the list of an earlier --reply-times, so a range given later is not mixed with
            // it.
            config.replyTimesMs.clear();
            if (dash != std::string::npos) {
                // A dash selects the range form. The high end is parsed with low as its limit, so
                // 100-5 is refused while 5-5 passes.
                if (!number(text.substr(0, dash).c_str(), 0, 60000, low) ||
                    !number(text.substr(dash + 1).c_str(), low, 60000, high))
                    return usageError("--reply-times takes MS,MS,... or MIN-MAX");
                config.replyMinMs = static_cast<int>(low);
                config.replyMaxMs = static_cast<int>(high);
                // The turnaround takes the low end of the range. A --turnaround further along the
                // command line overwrites it, as options are applied in the order given.
                config.turnaroundMs = static_cast<double>(low);
            } else if (!numberList(text, ',', config.replyTimesMs)) {
                return usageError("--reply-times takes MS,MS,... or MIN-MAX");
            }
        } else if (arg == "--reply-seed" && i + 1 < argc) {
            long long seed = 0;
            // The limit is the largest 32-bit value, so the cast to unsigned below loses nothing.
            if (!number(argv[++i], 0, 0xFFFFFFFFLL, seed))
                return usageError("--reply-seed takes a number, 0 to 4294967295");
            config.replySeed = static_cast<unsigned>(seed);
        } else if (arg == "--fill" && i + 1 < argc) {
            const std::string text = argv[++i];
            std::vector<std::string> fields;
            // Cuts the text at its colons and keeps empty fields, so 0x1000::50 has three fields
            // and is refused at the empty one.
            for (std::size_t from = 0;;) {
                const auto colon = text.find(':', from);
                fields.push_back(text.substr(from, colon - from));
                if (colon == std::string::npos)
                    break;
                from = colon + 1;
            }
            // The defaults for fields left out: 0x1000:16 gives 4096, 16, 50 and 1, that is 50 %
            // zeros drawn from seed 1.
            long long parts[4] = {0, 0, 50, 1};
            const long long limits[4][2] = {{0, 0xFFFF}, {1, 0x10000}, {0, 100}, {0, 0xFFFFFFFFLL}};
            // The upper bound also protects the arrays, since the loop uses the field's index for
            // both limits and parts.
            bool good = fields.size() >= 2 && fields.size() <= 4;
            for (std::size_t k = 0; good && k < fields.size(); ++k)
                good = number(fields[k].c_str(), limits[k][0], limits[k][1], parts[k]);
            // The last register is FIRST + COUNT - 1, so 0xFFF0:16 just fits and 0xFFF0:17 is
            // refused.
            if (!good || parts[0] + parts[1] > 0x10000)
                return usageError(
                    "--fill takes FIRST:COUNT[:ZEROS[:SEED]], registers up to 0xFFFF, ZEROS 0 to 100");
            fills.push_back({static_cast<unsigned>(parts[0]), static_cast<int>(parts[1]),
                             static_cast<int>(parts[2]), static_cast<unsigned>(parts[3])});
        } else if (arg == "--stray-seed" && i + 1 < argc) {
            long long seed = 0;
            if (!number(argv[++i], 0, 0xFFFFFFFFLL, seed))
                return usageError("--stray-seed takes a number, 0 to 4294967295");
            config.straySeed = static_cast<unsigned>(seed);
        } else if (arg == "--echo") {
            config.echoRequests = true;
        } else if (arg == "--at-once") {
            config.atOnce = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            // Known options that came last without their value arrive here too.
            return usageError("unknown option or missing value: " + arg);
        }
    }

    if (!dataDir.empty()) {
        if (!config.database.empty())
            return usageError("--database and --data-dir name the file twice; give one of them");
        // An empty name matches neither branch below: no file is looked for and no notice is
        // printed.
        const std::string name = drivesim::databaseFileOf(config.model, config.axes);
        const std::string file = dataDir + "/" + name;
        // F_OK asks whether the file exists, not whether it can be read, so an unreadable file is
        // still chosen instead of being passed over with the notice.
        if (!name.empty() && access(file.c_str(), F_OK) == 0)
            config.database = file;
        else if (!name.empty())
            std::fprintf(stderr, "kx-drivesim: %s not found; the drive runs without a parameter database\n",
                         file.c_str());
    }

    // Signals are taken by sigwait below, not by handlers, so the drive's thread never sees them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, s);
    // Must come before drive.start(), because a thread inherits the mask of the one that creates
    // it. A signal that arrives during the start stays pending and is taken as soon as sigwait()
    // is reached.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    drivesim::DriveSim drive(config);
    drive.setTrace(verbose);
    std::string error;
    // A drive that fails to start ends the program with status 1 before anything goes to stdout,
    // so a script waiting for the path can tell the two apart.
    if (!drive.start(&error)) {
        std::fprintf(stderr, "kx-drivesim: %s\n", error.c_str());
        return 1;
    }
    if (writeLock)
        drive.setWriteLock(true);
    if (faultCode != 0)
        drive.raiseFault(faultCode, faultAxis);
    // Fills are written in command-line order, so where two ranges overlap the later option writes
    // last.
    for (const Fill& fill : fills) {
        const auto values = drivesim::driveLikeValues(fill.count, fill.zeroPercent, 4, fill.seed);
        // Values count from 0 and registers from fill.first; the check during parsing keeps the
        // last one at 0xFFFF or below.
        for (int k = 0; k < fill.count; ++k)
            drive.setReg(fill.first + static_cast<unsigned>(k), values[static_cast<std::size_t>(k)]);
    }
    // Injected with kForever, so these registers stay silent until the program ends.
    for (unsigned reg : silentRegisters)
        drive.injectFault(drivesim::Fault::silence().onRegister(reg), 0, drivesim::DriveSim::kForever);
    // A delay of 0 injects no fault, so --reply-delay 0 is the same as leaving the option out.
    if (replyDelayMs > 0)
        drive.injectFault(
            drivesim::Fault::late(static_cast<int>(replyDelayMs)).every(static_cast<int>(lateEvery)), 0,
            drivesim::DriveSim::kForever);

    // The path is known only now that the drive has started. The type code also comes from the
    // drive, while the other values are printed from config.
    std::printf("kx-drivesim: %s (type code 0x%02X) at station %d, %d baud, on %s", config.model.c_str(),
                drive.typeCode(), config.station, config.baud, drive.slavePath().c_str());
    if (!config.linkPath.empty())
        std::printf(" (link %s)", config.linkPath.c_str());
    // Covers both ways of naming the file, as --data-dir has put the one it found into
    // config.database.
    if (!config.database.empty())
        std::printf(", parameters from %s", config.database.c_str());
    std::printf("\n");
    // Output to a pipe or file is buffered, and the program now waits without printing; without
    // the flush a script would not see the path.
    std::fflush(stdout);

    int received = 0;
    // Blocks until one of the three signals arrives. Which one it was makes no difference, so
    // received is not looked at, and an interrupt counts as a normal end with status 0.
    sigwait(&signals, &received);
    drive.stop();
    return 0;
}
