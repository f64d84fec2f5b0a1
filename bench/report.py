#!/usr/bin/env python3
"""Writes the tables of one benchmark run (scripts/bench.sh) as markdown.

    bench/report.py RUN_DIR docs/performance.md [README.md]

RUN_DIR holds machine.txt (key=value lines), one Google Benchmark JSON file per run of each
program (<program>.<run>.json, or <program>.json for a single run; each benchmark with the share
of the machine that other work took during it, others_pct, as bench/BenchMain.h adds it),
idle.txt (bench/idle-cpu.sh's output, the same share for each start and window) and load.txt (a
line "program load load ..." per run: the one-minute load average as it started, every few seconds
and as it ended). Every figure is the median of the program's runs (a benchmark that failed or did
not run in one of them a dash, named with that run), set beside its floor or peer with the ratio,
and each section names its programs' runs, the spread of their times between runs
and the other work beside them, naming each benchmark it may have slowed. With README.md, the
lines between its two bench markers are replaced by the headline figures of the same run, so that
the README never shows a figure the run did not produce.
"""

import functools
import json
import math
import os
import re
import sys

FRAME_MS = 1000.0 / 60  # one frame at 60 Hz: the reference of a paint that has no other peer
# A benchmark run while the machine's other work took more than this many cores is marked: that work
# may have slowed it.
BUSY_CORES = 1
JOG_PRESSES = 5  # the presses of each jog benchmark (its iterations)
README_BEGIN = "<!-- bench.sh: headline figures, written by bench/report.py -->"
README_END = "<!-- bench.sh: end of headline figures -->"

run_dir = sys.argv[1]
missing = []  # figures the run did not produce, listed at the end of the file
tabled = set()  # the programs the tables read
unsectioned = []  # programs read since the last section, whose load that section names
others = {}  # program -> for each run, the largest share of the machine other work took during a benchmark
slowed = {}  # program -> (benchmark, run, share) for each benchmark run while other work took more than busy_limit()


def read_machine():
    info = {}
    with open(os.path.join(run_dir, "machine.txt"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key:
                info[key] = value
    return info


@functools.lru_cache(maxsize=None)
def numbers_by_program(file):
    """A file of lines "program number number ...": each program's numbers, in the order written
    (several lines of one program, one per run, follow on)."""
    numbers = {}
    try:
        with open(os.path.join(run_dir, file), encoding="utf-8") as f:
            for line in f:
                name, *values = line.split() or [""]
                try:
                    taken = [float(v) for v in values]
                except ValueError:
                    continue
                if name:
                    numbers.setdefault(name, []).extend(taken)
    except OSError:
        pass
    return numbers


def run_loads():
    """load.txt: each program's one-minute load samples, in the order taken."""
    return numbers_by_program("load.txt")


def busy_limit():
    """The share of the machine (percent) other work may take before a benchmark is marked."""
    try:
        cores = int(read_machine().get("cores", "0"))
    except ValueError:
        cores = 0
    return 100.0 * BUSY_CORES / cores if cores > 0 else 100.0


def busy(program):
    """Whether other work took more than busy_limit() during one of the program's benchmarks (of
    idle-cpu.sh: during a start or a window)."""
    if program == "idle-cpu.sh":
        return any(v > busy_limit() for f in parse_idle().values() for key in ("startup_others_pct", "others_pct")
                   for v in f["each"].get(key, []))
    load(program)
    return bool(slowed.get(program))


def note_program(program):
    if program not in unsectioned:
        unsectioned.append(program)


RESULT_FILE = re.compile(r"(.+?)(?:\.(\d+))?\.json")


def run_files(program):
    """The program's result files, one per run: (run, path) in the order of the runs."""
    try:
        found = [(RESULT_FILE.fullmatch(f), f) for f in os.listdir(run_dir)]
    except OSError:
        return []
    return sorted((int(m.group(2) or 1), os.path.join(run_dir, f)) for m, f in found if m and m.group(1) == program)


def run_programs():
    """The programs of the run's result files."""
    try:
        return dict.fromkeys(m.group(1) for m in map(RESULT_FILE.fullmatch, sorted(os.listdir(run_dir))) if m)
    except OSError:
        return {}


spreads = {}  # program -> the largest spread of a benchmark's time between runs, over its median


@functools.lru_cache(maxsize=None)
def load(program):
    """The program's benchmarks by name, each number the median of its runs."""
    runs = []
    for number, path in run_files(program):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            # A program that ended mid-run leaves its file cut short: that run's figures are left out.
            missing.append(f"{os.path.basename(path)}: not a whole result file, its run left out")
            continue
        run = {b["name"]: b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"}
        runs.append((number, run))
        shares = {name: b["others_pct"] for name, b in run.items() if isinstance(b.get("others_pct"), (int, float))}
        if shares:
            others.setdefault(program, []).append(max(shares.values()))
            slowed.setdefault(program, []).extend((name, number, v) for name, v in shares.items() if v > busy_limit())
    if not runs:
        missing.append(f"{program}: no results")
        return {}
    merged = {}
    spread = 0.0
    for name in dict.fromkeys(n for _, run in runs for n in run):
        # A benchmark that failed or did not run in one of the runs is a failure named with that run:
        # a median of the other runs would pass for one of them all.
        lost = [(number, "failed", run[name].get("error_message", "")) if name in run else (number, "did not run", "")
                for number, run in runs if name not in run or run[name].get("error_occurred")]
        if lost:
            merged[name] = {"name": name, "error_occurred": True, "lost_runs": lost, "of_runs": len(runs)}
            continue
        taken = [run[name] for _, run in runs]
        b = dict(taken[0])
        for key, value in taken[0].items():
            if isinstance(value, (int, float)) and not isinstance(value, bool):
                b[key] = median([t[key] for t in taken if isinstance(t.get(key), (int, float))])
        times = [t["real_time"] for t in taken if "real_time" in t]
        if len(times) > 1 and b.get("real_time"):
            spread = max(spread, (max(times) - min(times)) / b["real_time"])
        b["each_run"] = taken
        merged[name] = b
    spreads[program] = (len(runs), spread)
    return merged


def lost_runs(b, with_messages=False):
    """How a benchmark that load() merged as failed was lost: "failed in run 2: its message", "did
    not run in runs 1, 3"; of a single run, without the run."""
    said = {}
    for number, how, message in b["lost_runs"]:
        said.setdefault((how, message if with_messages else ""), []).append(number)
    return "; ".join(how + (f" in run{'s' if len(numbers) > 1 else ''} {', '.join(map(str, numbers))}"
                            if b["of_runs"] > 1 else "") + (f": {message}" if message else "")
                     for (how, message), numbers in said.items())


TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Results:
    """One program's benchmarks by name; a missing or failed one reads as None."""

    def __init__(self, program):
        self.program = program
        self.by_name = load(program)
        tabled.add(program)
        note_program(program)

    def get(self, name):
        b = self.by_name.get(name)
        if b is None:
            if self.by_name:
                missing.append(f"{self.program}: {name} did not run")
            return None
        if b.get("error_occurred"):
            missing.append(f"{self.program}: {name} {lost_runs(b, with_messages=True)}")
            return None
        return b

    def ms(self, name, kind="real_time"):
        b = self.get(name)
        return None if b is None else b[kind] * TO_MS[b["time_unit"]]

    def counter(self, name, key):
        b = self.get(name)
        return None if b is None or key not in b else b[key]

    def one_run(self, name, key):
        """The benchmark's figures in the one run whose `key` is the median of the runs' (the lower
        of the middle two of an even count), for figures that only go together from one run."""
        b = self.get(name)
        taken = sorted((t for t in (b or {}).get("each_run", []) if isinstance(t.get(key), (int, float))),
                       key=lambda t: t[key])
        return taken[(len(taken) - 1) // 2] if taken else {}


def num(v, digits=3):
    """A figure to `digits` significant digits, without an exponent."""
    if v is None:
        return "–"
    if v == 0:
        return "0"
    if float(v).is_integer() and abs(v) >= 1:
        return f"{int(v):,}".replace(",", " ")
    decimals = max(0, digits - 1 - math.floor(math.log10(abs(v))))
    return f"{v:,.{decimals}f}".replace(",", " ")


def scaled(v, factor):
    """v in another unit (seconds to ms: 1000), None staying None."""
    return None if v is None else v * factor


def ms(v):
    if v is None:
        return "–"
    if v >= 1000:
        return f"{num(v / 1000)} s"
    if v < 1:
        return f"{num(v * 1000)} µs"
    return f"{num(v)} ms"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return "–"
    r = a / b
    return num(r, 2) if r < 0.1 else f"{r:.2f}" if r < 10 else f"{r:.1f}" if r < 100 else f"{r:.0f}"


def pct(share):
    return "–" if share is None else f"{100 * share:.0f} %"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def shares(values):
    """Shares of the machine, one per run, those above busy_limit() in bold."""
    return " / ".join(f"**{v:.0f}**" if v > busy_limit() else f"{v:.0f}" for v in values) + " %"


def program_load(program):
    """A program's runs: how many, the largest spread of a benchmark's time between them, the
    largest share of the machine other work took during a benchmark in each, and the benchmarks
    during which it took more than busy_limit()."""
    runs, spread = spreads.get(program, (0, 0.0))
    text = f"`{program}` {runs} run{'s' if runs != 1 else ''}"
    if runs > 1:
        text += "".join(f", `{name}` {lost_runs(b)}" for name, b in load(program).items() if b.get("lost_runs"))
        text += f", times within {100 * spread:.0f} % of their medians' size"
    if others.get(program):
        text += f", other work at most {shares(others[program])} of the machine during a benchmark"
    else:
        samples = run_loads().get(program)
        text += f", load average {samples[0]:.2f} to {samples[-1]:.2f}" if samples else ""
    if slowed.get(program):
        # A run during every benchmark of which other work took that much is named whole.
        whole = {run for _, run, _ in slowed[program]
                 if sum(r == run for _, r, _ in slowed[program]) == len(load(program))}
        named = [f"every benchmark of run{'s' if len(whole) > 1 else ''} {', '.join(map(str, sorted(whole)))}"] if whole else []
        named += [f"`{name}` (run {run}: {v:.0f} %)" for name, run, v in slowed[program] if run not in whole]
        text += f", **more than {num(busy_limit())} % during {', '.join(named)}**"
    return text


def section(title, text, *tables):
    """A section of the programs read since the last one, with the load each ran at."""
    loads = [f"Figures are the medians of each program's runs: {'; '.join(map(program_load, unsectioned))}."] if unsectioned else []
    unsectioned.clear()
    return "\n\n".join([f"## {title}", text.strip()] + loads + [t for t in tables if t]) + "\n"


# Benchmarks that both the tables and the README's headline read.
SIX_CHANNEL_STREAM = "BM_StreamBackToBack/iterations:1/real_time"
FOUR_CHANNEL_STREAM = "BM_FourChannelStreamBackToBack/iterations:1/real_time"
SINGLE_SHOTS = [(channels, blocks, baud) for channels, sizes in ((6, (96, 192)), (4, (64, 128)))
                for baud in (115200, 57600) for blocks in sizes]


def single_shot(channels, blocks, baud):
    return f"BM_SingleShotFetch/blocks:{blocks}/baud:{baud}/channels:{channels}/iterations:3/real_time"


def link_and_libmodbus(count, baud):
    return f"BM_LinkAndLibmodbus/{baud}/{count}/real_time"


def by_contents(baud, after_a_stray=False):
    return f"BM_ReadByRegisterContents{'AfterAStray' if after_a_stray else ''}/{baud}/iterations:20/real_time"


def contents_figures(r, baud, after_a_stray=False):
    """A read of one register again and again, of 50 registers holding one value and of 50 holding
    distinct values, in one sitting: (one, equal, distinct) in ms."""
    return tuple(r.counter(by_contents(baud, after_a_stray), key) for key in ("one_ms", "equal_ms", "distinct_ms"))


# The tables, one program after another.

def link():
    r = Results("orvelink_bench")
    rows = []
    for label, name in (("read one register", "BM_ReadSingleRegister"),
                        ("read 125 registers", "BM_Read125Registers"),
                        ("read refused (exception reply)", "BM_ReadRefusedByException"),
                        ("write one register", "BM_WriteSingleRegister")):
        for baud in (57600, 115200):
            n = f"{name}/{baud}/real_time"
            t, floor = r.counter(n, "ms"), r.counter(n, "floor_ms")
            rows.append([label, baud, ms(t), ms(floor), ratio(t, floor), pct(r.counter(n, "wait_share"))])
    contents = []
    for after_a_stray in (False, True):
        for baud in (57600, 115200):
            n = by_contents(baud, after_a_stray)
            one, equal, distinct = contents_figures(r, baud, after_a_stray)
            contents.append([f"{baud}{', after a stray' if after_a_stray else ''}", ms(one), ms(equal), ms(distinct),
                             ms(r.counter(n, "floor_ms")), ratio(equal, one), ratio(distinct, one),
                             num(r.counter(n, "failed")), num(r.counter(n, "wrong"))])
    guard = []
    for label, strays in (("1 reply in 5 late by 800 ms, drive answering in 20 ms, 57600 baud",
                           "BM_ReadAmongLateReplies/iterations:100/real_time"),
                          ("1 reply in 100 lost, 57600 baud", "BM_ReadAmongLostReplies/iterations:1000/real_time"),
                          ("1 reply in 100 garbled, 57600 baud",
                           "BM_ReadAmongGarbledReplies/iterations:1000/real_time")):
        guard.append([label, num(r.counter(strays, "reads_per_s")), ms(r.ms(strays)),
                      ms(r.counter(strays, "median_read_ms")),
                      f"{ms(r.counter(strays, 'struck_read_ms'))} ({num(r.counter(strays, 'struck_reads'))})",
                      ms(r.counter(strays, "after_struck_read_ms")), num(r.counter(strays, "failed")),
                      num(r.counter(strays, "wrong"))])
    toggle = []
    for baud in (57600, 115200):
        n = f"BM_WriteAndReadBack/{baud}/iterations:20/real_time"
        toggle.append([baud, ms(r.counter(n, "one_ms")), ms(r.counter(n, "write_ms")), ms(r.counter(n, "toggle_ms")),
                       num(r.counter(n, "toggle_ratio")), num(r.counter(n, "failed")), num(r.counter(n, "wrong"))])
    drain = []
    for baud in (57600, 115200):
        n = f"BM_StreamDrain/{baud}/min_time:2.000/real_time"
        got, line = r.counter(n, "drained_bytes_per_s"), r.counter(n, "line_bytes_per_s")
        drain.append([baud, num(got, 4), num(line, 4), ratio(got, line)])
    c = Results("client_compare_bench")
    peer = []
    for count in (1, 125):
        for baud in (57600, 115200):
            n = link_and_libmodbus(count, baud)
            lk, mb, floor = (c.counter(n, k) for k in ("link_ms", "libmodbus_ms", "floor_ms"))
            peer.append([f"{count} register{'s' if count > 1 else ''}", baud, ms(lk), ms(mb), ms(floor),
                         ratio(lk, floor), ratio(mb, floor), ratio(lk, mb)])
    return section(
        "Link: one request, and an independent client",
        """
`orvelink_bench`: one request and its reply through the link library against the simulated
drive, set against the floor of its wire time; "wait" is the share of the fixed wait the link
sleeps after a register request before it looks for the reply (a quarter of the port's delay
time). Below it, a read by what the registers hold, in one sitting (blocks of 50 reads of each
kind in turn, each read tried up to ten times): one register read again and again, 50 registers
that all hold one value (0, as many parameters of a drive do) read in turn, and 50 registers that
each hold their own value; a reply carries the value but not the register, so the replies of the
second kind are byte for byte the same, and a link that doubts a reply equal to another
register's pays for it there: on a line that has shown a stray frame ("after a stray": one
before the reads, the guard it raised waited out) such a reply is listened past by a frame's gap
and a host's slack. Then reads of distinct registers (each tried up to ten times) from
a drive that sends stray frames, at the pace the link's guard against taking one for a reply
leaves. Each of these reads is timed on its own: beside the mean and the median read stand the
mean of the reads whose reply the drive spoiled (made late, lost or garbled; their retries
included), with how many there were, and that of the read right after each. The read after a lost
reply waits longest because no reply names its request, and a reply that is only late passes every
check of the next request's: the link retries the unanswered read at once (a late reply to it
reads the same) but sends no other request before that reply came or can no longer come, 2.5 s
after the retry; a lost reply cannot be told from a late one. Once two such waits in a row ended
with no reply, the drive has shown that it leaves unanswered what it did not hear, and a lost reply
costs only its retry until a late reply comes again. Then a continuous stream whose
frames the drive sends back to back, drained against what the line carries.
`client_compare_bench`: the same reads by the link and by libmodbus, an independent Modbus client,
each against its own simulated drive, one read of each in every iteration so that both see the
same machine. A register written and read back in turn (1, then 0, each read back) beside one
register read again and again and one written again and again, in one sitting: the read back
should cost what a read does.""",
        table(["request", "baud", "round trip", "floor", "ratio", "wait"], rows),
        table(["reads at baud", "one register again", "50 holding one value", "50 holding distinct values", "floor",
               "one value / one register", "distinct / one register", "failed", "wrong"], contents),
        table(["reads among stray frames", "reads/s", "per read", "median read", "read whose reply was spoiled (how many)",
               "the read after it", "failed", "wrong"], guard),
        table(["written and read back at baud", "a read", "a write", "a write and its read back",
               "against a read and a write", "failed", "wrong"], toggle),
        table(["stream at baud", "drained bytes/s", "line bytes/s", "ratio"], drain),
        table(["read", "baud", "link", "libmodbus", "floor", "link / floor", "libmodbus / floor",
               "link / libmodbus"], peer),
    )


def codes_loaded(r, name):
    """The codes a load of the file took, and the parameter rows it refused, as the benchmark
    counted them."""
    codes, rows = r.counter(name, "codes"), r.counter(name, "rows")
    text = f"{num(codes)} codes"
    if codes is not None and rows is not None and rows > codes:
        text += f" loaded of {num(rows)} rows ({num(rows - codes)} refused)"
    return text


def database():
    r = Results("paramdb_bench")
    loads = []
    for label, name in (("synthetic", "FullLoad/Synthetic_Params.mdb"), ("KX670B6_Params.mdb", "FullLoad/KX670B6_Params.mdb")):
        t = r.ms(name)
        loads.append([f"{label}, {codes_loaded(r, name)}, {num(r.counter(name, 'enumerated'))} enumerated, "
                      f"{num(r.counter(name, 'objects'))} objects", ms(t), ms(FRAME_MS), ratio(t, FRAME_MS)])
    e = Results("paramedit_bench")
    edits = []
    for label, db in (("KX670B6_Params.mdb", "KX670B6_Params"), ("synthetic", "Synthetic_Params")):
        row = [f"{label}, {codes_loaded(e, f'DeleteCode/{db}')}"]
        for what in ("DeleteCode", "RenameGroup", "AddCode"):
            n = f"{what}/{db}"
            row.append(f"{ms(e.ms(n))} ({ratio(e.ms(n), e.counter(n, 'load_ms'))} of {ms(e.counter(n, 'load_ms'))})")
        edits.append(row)
    t = Results("paramtools_bench")
    recipe = t.ms("BM_OpenRecipeOfEveryCode")
    recipe_load = t.counter("BM_OpenRecipeOfEveryCode", "full_load_ms")
    return section(
        "Parameter database",
        """
`paramdb_bench`: a full load of a parameter database (the parameter and object tables with the
options of every enumerated code, the groups, object groups and custom codes), what the user waits
for at start-up and after every database change; set against a 60 Hz frame. A row the reader
refuses (limits it cannot use) is left out of the load; the codes named are those that loaded,
beside the rows of the file's parameter table. `paramedit_bench`: an
administrator's edit from the parameter page (its statements, the reload, the tree and list
rebuilt), offscreen, against a full load of the same file measured beside that edit (ratio and
that load in brackets).
`paramtools_bench`: opening a recipe that ticks every code of the six-axis model, against a full
load of that file.""",
        table(["database", "full load", "60 Hz frame", "ratio"], loads),
        table(["database", "delete a code", "rename a group", "add a code"], edits),
        table(["work", "time", "full load", "ratio"],
              [["open a recipe of all 840 codes", ms(recipe), ms(recipe_load), ratio(recipe, recipe_load)]]),
    )


def poll():
    r = Results("poll_bench")
    rows = []
    for label, name, requests in (
            ("poll, single-axis drive", "BM_PollSingleAxis/real_time", "6 requests"),
            ("poll, multi-axis drive", "BM_PollMultiAxis/real_time", "7 requests"),
            ("poll, silent drive", "BM_PollSilentDrive/iterations:5/real_time", "3 reply windows"),
            ("tick, single-axis drive", "BM_TickSingleAxis/real_time", "8 requests"),
            ("tick, multi-axis drive", "BM_TickMultiAxis/real_time", "9 requests"),
            ("tick, fault code 0x3782 silent", "BM_TickSilentFaultCode/iterations:3/real_time", "its reply windows and the rest"),
            ("tick, fault summary 0x2F80 silent", "BM_TickSilentFaultSummary/iterations:3/real_time", "its reply windows and the rest")):
        t, floor = r.counter(name, "ms"), r.counter(name, "floor_ms")
        rows.append([label, ms(t), f"{ms(floor)} ({requests})", ratio(t, floor), pct(r.counter(name, "wait_share"))])
    return section(
        "Status poll and the main window's tick",
        """
`poll_bench`, 57600 baud: the status poll that runs every second, and the main window's whole
one-second tick (the poll, the fault watch and the run state), on the user-interface thread. A
silent drive or register is set against the reply windows it must wait out (100 ms each) plus the
floor of the healthy rest; the quiet waits after an unanswered request (so that its late reply
cannot pass for the next answer) come on top of them. Below, the tick against a slow drive (as
`kx-drivesim --reply-delay 150:N` gives): a menu click waits for the tick in progress, so the
longest tick is the longest a click waits; a healthy tick sends 8 requests. Each row of it comes
from one run, the one whose median tick is the median of the runs' (of an even count of runs, the
lower of the middle two).""",
        table(["work", "time", "floor", "ratio", "wait"], rows),
        table(["tick, drive answering every Nth request 150 ms late", "median tick", "longest tick", "requests a tick"],
              [[f"1 in {every}", ms(t.get("median_ms")), ms(t.get("max_ms")), num(t.get("requests_per_tick"))]
               for every, t in ((every, r.one_run(f"BM_TickSlowDrive/{every}/iterations:40/real_time", "median_ms"))
                                for every in (10, 3))]),
    )


def firmware_files():
    r = Results("dfu_files_bench")
    mib = lambda v: "–" if v is None else f"{num(v / 2**20, 4)} MiB/s"
    rows = []
    for i, label in enumerate((".dfu, one target", "Intel HEX", "S-records (S3)", "Intel HEX, descending")):
        load_rate = r.counter(f"BM_Load/{i}", "bytes_per_second")
        read_rate = r.counter(f"BM_PlainRead/{i}", "bytes_per_second")
        rows.append([label, mib(load_rate), ms(r.ms(f"BM_Load/{i}", "cpu_time")), mib(read_rate), ratio(load_rate, read_rate)])
    return section(
        "Firmware files",
        """
`dfu_files_bench`: a firmware file of a 1 MiB image read and parsed (.dfu with prefix, suffix and
CRC checked; Intel HEX; S-records; a HEX file whose records come highest address first), against
one plain read of the same file into a buffer from the page cache (MiB/s of file bytes, CPU time).""",
        table(["file", "read and parsed", "time", "plain read", "ratio"], rows),
    )


def scope():
    d = Results("scope_bench")
    decode = []
    for label, name in (("stream, four 16-bit channels", "BM_StreamExtractAndDecode/stream kind:5"),
                        ("stream, one 16-bit channel, 64 samples a frame", "BM_StreamExtractAndDecode/stream kind:8"),
                        ("stream, one 32-bit channel", "BM_StreamExtractAndDecode/stream kind:9"),
                        ("single shot, first layout (12288 bytes)", "BM_DecodeSingleShot/kind:0"),
                        ("single shot, last layout (24576 bytes)", "BM_DecodeSingleShot/kind:10")):
        rate = d.counter(name, "frames/s")
        decode.append([label, num(rate), num(115200 / (137 * 11)), num(rate / (115200 / (137 * 11))) if rate else "–"])
    a = Results("scope_acq_bench")
    six, four = SIX_CHANNEL_STREAM, FOUR_CHANNEL_STREAM
    seconds = a.ms(six)
    line6 = a.counter(six, "line_frames")
    taken6 = a.counter(six, "frames")
    streams = [["six-channel engine", num(taken6, 5), num(line6 and round(line6), 5), ratio(taken6, line6), num(a.counter(six, "lost")),
                num(a.counter(six, "files")),
                f"{num(a.counter(six, 'cpu_pct'))} % (worker)"]]
    taken4 = a.counter(four, "frames")
    share4 = a.counter(four, "taken_share")
    line4 = taken4 / share4 if taken4 and share4 else None
    streams.append(["four-channel page, shown", num(taken4, 5), num(line4 and round(line4), 5), ratio(taken4, line4),
                    num(a.counter(four, "bridged")), num(a.counter(four, "files")),
                    f"{num(a.counter(four, 'page_cpu_pct'))} % (page thread)"])
    shots = []
    for channels, blocks, baud in SINGLE_SHOTS:
        n = single_shot(channels, blocks, baud)
        t, floor = a.counter(n, "ms"), a.counter(n, "floor_ms")
        shots.append([f"{channels}-channel", blocks, baud, ms(t), ms(floor), ratio(t, floor), pct(a.counter(n, "wait_share"))])
    rollovers = a.counter(six, "rollovers")
    window_ms = seconds / rollovers if seconds and rollovers else None
    files = []
    for label, name in (("write (temporary file renamed over the target)", "BM_WaveFileWrite"), ("read", "BM_WaveFileRead")):
        t = a.ms(name)
        files.append([label, ms(t), f"{num(a.counter(name, 'rows/s'))} rows/s", ms(window_ms), ratio(t, window_ms)])
    return section(
        "Scope: decoding, streams, single shots and wave files",
        f"""
`scope_bench`: sampled data decoded against what a 115200 baud line brings (137-byte frames of 11
bits a byte: {num(115200 / (137 * 11))} a second); a stream of 1024 frames read 4110 bytes at a
time, cut at the sync pattern and decoded, and whole single-shot buffers counted in the 128-byte
blocks they are uploaded in.

`scope_acq_bench`: a stream at 115200 baud whose frames come back to back for
{num(scaled(seconds, 1e-3))} s, taken by the six-channel engine into the plot's traces and by
the four-channel page itself (offscreen and shown, painting its plot), every full window of 60000
samples written as a wave file; frames taken against the line's most, frames lost (the page
bridges them by sequence number). Then single shots from the start to the hand-over, against the
floor of their block reads and the two ring-position reads ("wait": the fetch's 2 ms pause before
each block), and a wave file of 60000 rows (six channels, DI and DO) against the time a full
window takes to arrive in the stream above.""",
        table(["decoding", "frames/s", "the line's frames/s", "times the line"], decode),
        table(["stream", "frames taken", "the line's most", "share", "lost or bridged", "files", "CPU"], streams),
        table(["single shot", "blocks", "baud", "time", "floor", "ratio", "wait"], shots),
        table(["wave file, 60000 rows", "time", "rate", "a window of the stream", "ratio"], files),
    )


def plots():
    r = Results("scopeplot_bench")
    rows = []
    for samples in (1000, 3999, 4000, 60000):
        row = [samples]
        for name in ("BM_PaintPlot", "BM_PaintPlot4"):
            normal, zoom = r.ms(f"{name}/{samples}/0"), r.ms(f"{name}/{samples}/1")
            base = r.ms(f"{name}/1000/1")
            row += [ms(normal), f"{ms(zoom)} ({ratio(zoom, base)})"]
        rows.append(row)
    width, height = (r.counter("BM_PaintPlot/1000/0", k) for k in ("width", "height"))
    image = f"{width:.0f} × {height:.0f}" if width and height else "–"
    w = Results("waveplot_bench")
    wave = [[label, ms(w.ms(name)), ms(FRAME_MS), ratio(w.ms(name), FRAME_MS)]
            for label, name in (("paint of the largest recording and its compare recording", "BM_WavePaint"),
                                ("mouse move with the readout on, and the paint after it", "BM_WaveMouseMoveReadout"))]
    return section(
        "Scope plots and the wave viewer's plot",
        f"""
`scopeplot_bench`: one paint of the six-channel plot (six traces, six compare traces, 32 bit rows)
and of the four-channel plot (four traces, four references, 32 bit rows, the pointer readout at
mid-plot) into a {image} image, over windows of 1000 to 60000 samples. Normal mode draws at
most about 2000 points a trace; zoom mode draws, per pixel column, the first, lowest, highest and
last of the samples in it. In brackets, each zoom against the 1000-sample zoom of the same run; a
frame at 60 Hz leaves 16.7 ms. `waveplot_bench`: the wave viewer at 1920 × 1080 with its largest
recording (three channels of 1000 points) and a compare recording, against a 60 Hz frame.""",
        table(["window", "six-channel normal", "six-channel zoom", "four-channel normal", "four-channel zoom"], rows),
        table(["wave viewer", "time", "60 Hz frame", "ratio"], wave),
    )


def wave_capture():
    r = Results("wavecapture_bench")
    rows = []
    for channels, baud, busy in ((1, 115200, 0), (3, 115200, 0), (1, 9600, 0), (3, 9600, 0), (3, 115200, 1)):
        n = f"BM_WaveRecordingFetch/{channels}/{baud}/{busy}/iterations:3/real_time"
        t, floor = r.counter(n, "ms"), r.counter(n, "floor_ms")
        rows.append([channels, baud, "yes" if busy else "no", ms(t), ms(floor), ratio(t, floor), pct(r.counter(n, "link_wait_share"))])
    return section(
        "Wave viewer: recording fetch",
        """
`wavecapture_bench`: the wave viewer's recording fetch from the set-up write to the end report
(set-up, start, 50 blocks, end write), against the floor of the requests the drive logged
(retried blocks included) and their replies; once with the drive answering "not ready" before
every block. "wait": the share of the link's fixed wait after each block request (the request's
delay time and 30 ms, since a block reply has one of several lengths).""",
        table(["channels", "baud", "not ready before each block", "time", "floor", "ratio", "wait"], rows),
    )


def parameter_page():
    l = Results("list_bench")
    lists = [[label, ms(l.ms(name)), ms(FRAME_MS), ratio(l.ms(name), FRAME_MS)]
             for label, name in (("fill 3000 rows and paint", "BM_Fill3000Rows"),
                                 ("200 of 3000 values changed, then paint", "BM_RepaintAfter200Changes"))]
    p = Results("pararefresh_bench")
    refresh = []
    for label, name in (("1 code", "BM_RefreshGroup/1"), ("10 consecutive codes", "BM_RefreshGroup/10"),
                        ("50 consecutive codes", "BM_RefreshGroup/50"), ("100 consecutive codes", "BM_RefreshGroup/100"),
                        ("largest group of KX670B6_Params.mdb", "BM_RefreshLargestModelGroup"),
                        ("a run of 125 registers, the most one read asks for", "BM_Refresh125RegisterRun")):
        t, floor = p.ms(name), p.counter(name, "floor_ms")
        refresh.append([label, num(p.counter(name, "reads")), ms(t), ms(floor), ratio(t, floor), pct(p.counter(name, "wait_share"))])
    t = Results("paramtransfer_bench")
    transfer = []
    for label, name in (("read, 16 bits", "BM_Read/16"), ("read, 32 bits", "BM_Read/32"),
                        ("write, 16 bits", "BM_Write/16"), ("write, 32 bits", "BM_Write/32")):
        per, floor = t.counter(name, "ms_per_record"), t.counter(name, "floor_ms")
        transfer.append([label, ms(per), ms(floor), ratio(per, floor), pct(t.counter(name, "wait_share"))])
    w = "BM_WriteAllModel/iterations:1"
    wire, floor_s = t.counter(w, "wire_s"), t.counter(w, "floor_s")
    write_all = [[f"write all of KX670B6_Params.mdb ({num(t.counter(w, 'records'))} records)",
                  ms(scaled(t.counter(w, "total_s"), 1000)), ms(scaled(t.counter(w, "pauses_s"), 1000)),
                  ms(scaled(wire, 1000)), ms(scaled(floor_s, 1000)), ratio(wire, floor_s)]]
    stop = t.ms("BM_StopToFinished/iterations:10")
    tools = Results("paramtools_bench")
    rt = [[label, ms(tools.ms(name)), f"{ms(tools.counter(name, 'floor_ms'))} ({what})",
           ratio(tools.ms(name), tools.counter(name, "floor_ms")), pct(tools.counter(name, "wait_share"))]
          for label, name, what in (("real-time data tick, 6 reads", "BM_RealDataTick", "6 requests"),
                                    ("real-time data tick, silent drive", "BM_RealDataTickSilentDrive/iterations:3", "6 reply windows"))]
    return section(
        "Parameter page",
        """
`list_bench`: the parameter list offscreen at 800 × 600 (a table model under its view), filled
with 3000 rows as the page fills it, and painted after a refresh that changed 200 values; against
a 60 Hz frame. `pararefresh_bench`: one live refresh of the shown group at 57600 baud in which
every value changed, against the floor of its block reads. `paramtransfer_bench`: reading and
writing ticked parameters per record at 57600 baud; writing all of a model database (the write
pauses 3 s before every 100th record), its line time against the floor of its requests; and a stop
asked for while the drive does not answer, from the stop to "run finished", against one attempt's
100 ms reply window. The records are 50 codes (F0100 to F0149) whose registers hold 0 on the
simulated drive (one 32-bit record aside), as many parameters of a real drive do, so the replies
to their reads are byte for byte the same. A read's time therefore depends on what the registers hold, not
on the wire alone: at commit 6180a38 the link listened on past every reply that equals another
register's, and a 16-bit read took 6.04 ms where it had taken 4.28 ms. The row of registers
holding one value in the link's table above shows what equal values cost the link measured here,
beside distinct values and one register read again and again. `paramtools_bench`: the real-time
data window's one-second tick (six reads, no retries), against the floor of its reads, or with a
silent drive the six reply windows (the quiet waits after each unanswered request come on top).""",
        table(["list", "time", "60 Hz frame", "ratio"], lists),
        table(["live refresh", "reads", "time", "floor", "ratio", "wait"], refresh),
        table(["transfer", "per record", "floor", "ratio", "wait"], transfer),
        table(["work", "total", "pauses", "line time", "floor", "ratio"], write_all),
        table(["stop while the drive is silent", "time", "reply window", "ratio"], [["stop to run finished", ms(stop), ms(100), ratio(stop, 100)]]),
        table(["real-time data", "time", "floor", "ratio", "wait"], rt),
    )


def commissioning():
    j = Results("jog_bench")
    jog = []
    def spread(name, key):
        run = j.one_run(name, key + "_median")
        return f"{num(run.get(key + '_median'))} / {num(run.get(key + '_max'))}"
    for baud in (9600, 115200):
        hold = f"BM_JogReleaseAndHold/{baud}/iterations:{JOG_PRESSES}"
        wiz = f"BM_WizardJogPressAndRelease/{baud}/iterations:{JOG_PRESSES}"
        jog.append([baud, spread(hold, "release_ratio"), spread(hold, "gap_ratio"),
                    spread(wiz, "press_ratio"), spread(wiz, "release_ratio")])
    c = Results("correct_bench")
    table_rows = []
    for baud in (9600, 115200):
        for rows in (100, 1000):
            row = [baud, rows]
            for write in (1, 0):
                n = f"BM_CorrectTable/baud:{baud}/rows:{rows}/write:{write}/iterations:1/manual_time"
                row += [ms(c.ms(n)), num(c.counter(n, "ratio")), pct(c.counter(n, "wait_share"))]
            table_rows.append(row)
    t = Results("tuning_bench")
    tuning = []
    for baud in (115200, 9600, 2400):
        n = f"BM_AdaptiveTuningTick/{baud}/iterations:5"
        tuning.append([baud, ms(t.counter(n, "tick_ms")), num(t.counter(n, "ratio")), ms(t.counter(n, "floor_ms")), num(t.counter(n, "floor_ratio"))])
    return section(
        "Commissioning tools",
        f"""
`jog_bench`: the JOG page, from the release of a jog button to the last byte of the stop command
on the wire, against the stop's own wire time; while a jog is held, the longest silence between
two requests the drive sees, as a share of the page's 500 ms timer period; and the tuning
wizard's jog: from the press to the last byte of its jog command on the wire, against the floor
of the two requests before it (with their replies and the drive's turnaround) and the command,
and the release as on the JOG page. Each ratio is taken at every press: the median and the
largest of {JOG_PRESSES} presses, both from one run (the one whose median is the median of the runs', of an even count of runs the lower of the middle two). `correct_bench`: the compensation table written or read whole with
one press, against the floor of its rows ("wait": the link's fixed wait's share). `tuning_bench`: one tick of the adaptive tuning page's 500 ms timer while a tuning runs
(ten requests), against the period and against the floor of its requests.""",
        table(["baud (median / largest)", "release to stop / request wire time", "longest gap / timer period",
               "wizard press / wire time", "wizard release / wire time"], jog),
        table(["baud", "rows", "write", "ratio", "wait", "read", "ratio", "wait"], table_rows),
        table(["baud", "tick", "tick / period", "floor", "ratio"], tuning),
    )


def firmware_download():
    r = Results("dfu_upgrade_bench")
    per_block_ms = scaled(r.counter("BM_HostCostPerBlock", "s/block"), 1000)
    rows = [["(a) host time per 2048-byte block", ms(per_block_ms),
             f"{num(r.counter('BM_HostCostPerBlock', 'transfers/block'))} transfers × 1 ms bus frame",
             ratio(per_block_ms, r.counter("BM_HostCostPerBlock", "transfers/block"))]]
    for poll in (0, 5, 10):
        n = f"BM_DownloadThroughput/{poll}/real_time"
        got, floor = r.counter(n, "kB/s"), r.counter(n, "floor kB/s")
        rows.append([f"(b) bwPollTimeout {poll} ms", f"{num(got)} kB/s", f"{num(floor)} kB/s (device-limited)", ratio(got, floor)])
    full = r.ms("BM_EraseAndDownload1MiB/iterations:1/real_time")
    device_ms = 12 * 40 + 512 * 20
    rows.append(["(c) erase and download, 1 MiB", ms(full), f"{ms(device_ms)} (the device's own busy time)", ratio(full, device_ms)])
    return section(
        "Firmware download",
        """
`dfu_upgrade_bench`, against the simulated DFU device: (a) with no device or bus time, what the
host spends per block (CPU time of the whole download over its blocks), against the bus frames
of the block's control transfers; (b) with full-speed bus timing and the device busy for its
bwPollTimeout after each block, against the device-limited floor (bus time of the block and its
two status requests plus the wait the host must honour, 5 and 10 ms stretched to 30 and 40 ms);
(c) erase and download of a 1 MiB image over the twelve-sector map with the simulator's sample
timing (40 ms a sector, 20 ms a block), against that busy time alone.""",
        table(["case", "measured", "floor", "ratio"], rows),
    )


def drawing():
    d = Results("drawmanager_bench")
    solid = d.ms("BM_FillBackground/0", "cpu_time")
    rows = [["soft shadow, blur 31", ms(d.ms("BM_SoftShadow/31", "cpu_time")), f"blur 7: {ms(d.ms('BM_SoftShadow/7', 'cpu_time'))}",
             ratio(d.ms("BM_SoftShadow/31", "cpu_time"), d.ms("BM_SoftShadow/7", "cpu_time"))],
            ["alpha blend 512 × 512", ms(d.ms("BM_Blit512/1", "cpu_time")), f"plain copy: {ms(d.ms('BM_Blit512/0', 'cpu_time'))}",
             ratio(d.ms("BM_Blit512/1", "cpu_time"), d.ms("BM_Blit512/0", "cpu_time"))]]
    for style in range(1, 16):
        t = d.ms(f"BM_FillBackground/{style}", "cpu_time")
        rows.append([f"fill style {style}", ms(t), f"solid fill: {ms(solid)}", ratio(t, solid)])
    g = Results("kvggraph_bench")
    graph = [[f"{n // 1000} k points a curve", ms(g.ms(f"BM_GraphPaint/{n}")), ms(g.ms(f"BM_BarePolyline/{n}")),
              ratio(g.ms(f"BM_GraphPaint/{n}"), g.ms(f"BM_BarePolyline/{n}"))] for n in (1000, 100000)]
    quiet = "BM_AddPointWhilePainting/0/iterations:5/real_time"
    busy = "BM_AddPointWhilePainting/1/iterations:5/real_time"
    q_rate = g.counter(quiet, "items_per_second")
    adds = [[label, num(g.counter(n, "items_per_second")), ms(scaled(g.counter(n, "longest wait us"), 1e-3)),
             num(g.counter(n, "paints")), ratio(g.counter(n, "items_per_second"), q_rate)]
            for label, n in (("no paints", quiet), ("the window painting every 1/60 s", busy))]
    h = Results("htmldrawer_bench")
    html = []
    for i, label in enumerate(("(a) tip 2 KB", "(b) tagged words 20 KB", "(c) CJK 5 KB", "(c) CJK 10 KB", "(d) table 20 × 20, nested 3 deep")):
        render, floor = h.ms(f"BM_Render/{i}", "cpu_time"), h.ms(f"BM_Floor/{i}", "cpu_time")
        html.append([label, ms(h.ms(f"BM_Layout/{i}", "cpu_time")), ms(render), ms(floor), ratio(render, floor)])
    nested = [[depth, ms(h.ms(f"BM_NestedTables/{depth}", "cpu_time")), ms(h.ms("BM_NestedTables/1000", "cpu_time")),
               ratio(h.ms(f"BM_NestedTables/{depth}", "cpu_time"), h.ms("BM_NestedTables/1000", "cpu_time")), depth // 1000]
              for depth in (1000, 4000, 8000)]
    c = Results("curvewnd_bench")
    curve = [["paint, 2 × 100 000 samples, readout on", ms(c.ms("BM_CurvePaint")), ms(c.ms("BM_BarePolylines")),
              ratio(c.ms("BM_CurvePaint"), c.ms("BM_BarePolylines"))]]
    return section(
        "Drawing: drawing manager, graph control, HTML text and curve window",
        """
`drawmanager_bench` (CPU time): a 128 × 128 bitmap with a soft shadow blurred 31 pixels against
the same blurred 7 (the blur's running sums make its cost independent of its size), alpha blending
against a plain copy, and a 400 × 300 fill in every style against a solid fill.
`kvggraph_bench`: a paint at 800 × 600 with 4 curves and the readout, against the same points
drawn as bare polylines; and 1 M points appended by a worker while the window paints at 60 Hz,
against the same worker with no paints. `htmldrawer_bench` (CPU time): one measuring and one
drawing pass of styled text, against the same text without markup drawn line by line; tables
nested past the drawer's depth bound are laid out as text, against 1000 levels. `curvewnd_bench`:
the curve window's paint against bare polylines of the same points.""",
        table(["drawing manager", "time", "against", "ratio"], rows),
        table(["graph paint, 800 × 600, 4 curves", "graph", "bare polylines", "ratio"], graph),
        table(["1 M points appended from a worker", "points a second", "longest single call", "paints", "ratio"], adds),
        table(["HTML text", "layout alone", "measure + draw", "plain lines", "ratio"], html),
        table(["nested tables, levels", "time", "1000 levels", "ratio", "levels / 1000"], nested),
        table(["curve window", "time", "bare polylines", "ratio"], curve),
    )


def median(values):
    """The middle value, or the mean of the middle two of an even count."""
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


@functools.lru_cache(maxsize=None)
def parse_idle():
    """bench/idle-cpu.sh's "figures:" lines: the median of each figure over the runs, the number
    of runs under "runs", and each run's figures in their order under "each"."""
    figures = {}
    try:
        with open(os.path.join(run_dir, "idle.txt"), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"figures: (\S+) run=\d+ (.*)", line)
                if m:
                    for key, value in (kv.split("=") for kv in m.group(2).split()):
                        figures.setdefault(m.group(1), {}).setdefault(key, []).append(float(value))
    except OSError:
        pass
    if "program" not in figures or "bare_window" not in figures:
        missing.append("idle-cpu.sh: no figures (no X display, or the program did not start)")
    return {who: dict({k: median(v) for k, v in f.items()}, runs=min(len(v) for v in f.values()),
                      ranges={k: (min(v), max(v)) for k, v in f.items()}, each=f)
            for who, f in figures.items()}


def startup_ms(f):
    """A start-up's median over the runs with the fastest and slowest start, in ms."""
    if not f or f.get("startup_s") is None:
        return "–"
    low, high = f["ranges"]["startup_s"]
    text = ms(f["startup_s"] * 1000)
    return text if f.get("runs", 1) < 2 else f"{text} ({ms(low * 1000)} to {ms(high * 1000)})"


def idle_others(p, b):
    """The share of the machine other work took during each start and window of the two."""
    said = []
    for f, starts in ((p, "the program's starts"), (b, "the bare window's starts")):
        each = f.get("each", {}) if f else {}
        said += [" and ".join(f"{shares(each[key])} during {what}"
                              for key, what in (("startup_others_pct", starts), ("others_pct", "its windows"))
                              if key in each)]
    said = [s for s in said if s]
    if not said:
        return ""
    marked = f"; **more than {num(busy_limit())} % during a start or a window**" if busy("idle-cpu.sh") else ""
    return f" The share of the machine other work took: {', '.join(said)}{marked}."


def idle(figures):
    p, b = figures.get("program", {}), figures.get("bare_window", {})
    rows = [["start-up to the \"connected\" message (median, fastest to slowest)", startup_ms(p), startup_ms(b),
             ratio(p.get("startup_s"), b.get("startup_s"))],
            ["idle CPU, /proc/<pid>/stat", f"{num(p.get('stat_pct'))} % of a core", f"{num(b.get('stat_pct'))} %", "–"],
            ["idle CPU, the process's CPU-time clock", f"{num(p.get('cpu_pct'))} % of a core", f"{num(b.get('cpu_pct'))} %", "–"],
            ["requests answered a second", num(p.get("requests_per_s")), "", ""],
            ["resident memory, idle", f"{num(p.get('rss_mib'))} MiB", f"{num(b.get('rss_mib'))} MiB", ratio(p.get("rss_mib"), b.get("rss_mib"))],
            ["resident memory, peak", f"{num(p.get('peak_mib'))} MiB", f"{num(b.get('peak_mib'))} MiB", ratio(p.get("peak_mib"), b.get("peak_mib"))]]
    window = num(p.get("window_s")) if p else "–"
    runs = lambda f: "one run" if f.get("runs") == 1 else f"the median of {f['runs']} runs" if f else ""
    of_runs = runs(p) if runs(p) == runs(b) else f"{runs(p)}; the bare window {runs(b)}" if p and b else ""
    of_runs = of_runs[:1].upper() + of_runs[1:] + "." if of_runs else ""
    return section(
        "Start-up, idle and memory",
        f"""
`bench/idle-cpu.sh`, on an X display (Xvfb): the program started from a fresh copy of its folder
against the simulated drive at 57600 baud, from the start of the process to the X server mapping
the "connected" message (settings and database loaded, port opened, drive found), seen in the
server's own events; then, with group F00 of the parameter page shown, the CPU time of the whole
process (threads that ended in the window included) over {window} s online and doing nothing (each
second's work is the status tick and the page's block read) and its resident memory. Its peer is
a bare Qt main window (`bare_window`) measured the same way, the two started in turn, so that
both see the machine alike; a bare window's start scatters, so both medians stand beside their
spread and the ratio of medians is only as good as they are. {of_runs}{idle_others(p, b)}""",
        table(["figure", "Kestrion", "bare Qt window", "ratio"], rows),
    )


def busy_programs(programs=None):
    """The programs (of those given, else of the run) with a benchmark, start or window during
    which other work took more than busy_limit()."""
    return ", ".join(f"`{p}`" for p in (programs or [*run_programs(), "idle-cpu.sh"]) if busy(p))


def header(info):
    return f"""# Kestrion performance

Written by `scripts/bench.sh` from one sitting of every benchmark program, each run as often as the
script says, against the simulated drive; run it again to take the figures anew (about 30 minutes a
round of every program). Every link figure is set against the
floor of its wire time,

    floor = (request bytes + reply bytes) × 11 bits / baud + the drive's 1 ms turnaround

for each request, 11 bits a byte (start, 8 data, parity or a second stop bit, stop), as
`bench/WireFloor.h` computes it; a real line adds 3.5 characters of silence per request, which the
simulated drive does not wait for. Other figures are set beside a peer measured in the same run.
A dash is a figure the run did not produce; a benchmark that failed or did not run in one of its
program's runs is a dash too, named with that run. Each figure is the median of its own runs, so the
figures of one row may come from different runs, except where a table says it takes them from one.
Beside each program's figures stands the share of the machine that other work took during each of
its benchmarks (from `/proc/stat`, less the program's own CPU time; over its timed iterations where
they last a second or more, so that a long set-up does not dilute a burst during them), and each
benchmark during which, in any of its runs, it took more than one core is named: that work may have
slowed it.

| | |
|---|---|
| machine | {info.get('cpu', '?')}, {info.get('cores', '?')} cores, {info.get('memory', '?')} |
| system | {info.get('system', '?')}, {info.get('compiler', '?')}, release build |
| date | {info.get('date_start', '?')} to {info.get('date_end', '?')} |
| commit | {info.get('commit', '?')} |
| load average before the build | {info.get('load_before', '?')} |
| load average after the run | {info.get('load_after', '?')} |
| programs with a benchmark run while other work took more than {num(busy_limit())} % of the machine | {busy_programs() or "none"} |
"""


def headline(info, figures):
    """The README's short table: the run's headline ratios."""
    link_r = Results("orvelink_bench")
    peer = Results("client_compare_bench")
    acq = Results("scope_acq_bench")
    one = "BM_ReadSingleRegister/57600/real_time"
    rows = [["one register at 57600 baud, link against the wire floor",
             f"{ms(link_r.counter(one, 'ms'))} / {ms(link_r.counter(one, 'floor_ms'))}", ratio(link_r.counter(one, "ms"), link_r.counter(one, "floor_ms"))]]
    for baud in (57600, 115200):
        one_ms, equal, distinct = contents_figures(link_r, baud)
        rows.append([f"a read at {baud} baud: one register again and again / 50 registers holding one value / "
                     "50 holding distinct values (ratios against the first)",
                     f"{ms(one_ms)} / {ms(equal)} / {ms(distinct)}", f"{ratio(equal, one_ms)} / {ratio(distinct, one_ms)}"])
    for count in (1, 125):
        for baud in (57600, 115200):
            n = link_and_libmodbus(count, baud)
            lk, mb = peer.counter(n, "link_ms"), peer.counter(n, "libmodbus_ms")
            rows.append([f"{count} register{'s' if count > 1 else ''} at {baud} baud, link against libmodbus",
                         f"{ms(lk)} / {ms(mb)}", ratio(lk, mb)])
    six, four = SIX_CHANNEL_STREAM, FOUR_CHANNEL_STREAM
    seconds = acq.ms(six)
    taken6, line6, lost6 = acq.counter(six, "frames"), acq.counter(six, "line_frames"), acq.counter(six, "lost")
    rows.append([f"six-channel stream, {num(scaled(seconds, 1e-3))} s at 115200 baud: frames taken / the line's most, lost",
                 f"{num(taken6, 5)} / {num(line6 and round(line6), 5)}, {num(lost6)} lost", ratio(taken6, line6)])
    taken4, share4 = acq.counter(four, "frames"), acq.counter(four, "taken_share")
    rows.append(["four-channel page streaming, shown: frames taken, bridged",
                 f"{num(taken4, 5)}, {num(acq.counter(four, 'bridged'))} bridged", "–" if share4 is None else f"{share4:.2f}"])
    shots = [acq.counter(single_shot(*shot), "ratio") for shot in SINGLE_SHOTS]
    shots = [s for s in shots if s is not None]
    rows.append(["single shots against the wire floor of their reads (eight sizes and bauds)",
                 "", f"{min(shots):.2f} to {max(shots):.2f}" if shots else "–"])
    p, b = figures.get("program", {}), figures.get("bare_window", {})
    if p and b:
        rows.append(["start-up to \"connected\", against a bare Qt window (medians of starts in turn, fastest to slowest)",
                     f"{startup_ms(p)} / {startup_ms(b)}", ratio(p["startup_s"], b["startup_s"])])
        rows.append(["idle and online, CPU of one core", f"{num(p['cpu_pct'])} % ({num(p['requests_per_s'])} requests/s)", "–"])
        rows.append(["resident memory idle, against a bare Qt window", f"{num(p['rss_mib'])} MiB / {num(b['rss_mib'])} MiB",
                     ratio(p["rss_mib"], b["rss_mib"])])
    else:
        rows.append(["start-up, idle and memory", "not measured in this run", "–"])
    marked = busy_programs(["orvelink_bench", "client_compare_bench", "scope_acq_bench", "idle-cpu.sh"])
    return "\n".join([
        README_BEGIN,
        f"*{info.get('date_start', '?')}, commit {info.get('commit', '?')}, {info.get('cpu', '?')} ({info.get('cores', '?')} cores), "
        f"load average {info.get('load_before', '?')} before the build and {info.get('load_after', '?')} after the run"
        + f"; each figure the median of every program's runs"
        + (f"; run while other work took more than {num(busy_limit())} % of the machine, so that it may have slowed them: "
           f"{marked}" if marked else "") + ":*",
        "",
        table(["figure", "measured", "ratio"], rows),
        README_END,
    ])


def main():
    info = read_machine()
    figures = parse_idle()
    parts = [header(info), link(), database(), poll(), firmware_files(), scope(), plots(), wave_capture(),
             parameter_page(), commissioning(), firmware_download(), drawing(), idle(figures)]
    for program in run_programs():
        if program not in tabled:
            missing.append(f"{program}: ran, but no table reads it")
    if missing:
        parts.append(section("Figures this run did not produce", "\n".join(f"- {m}" for m in dict.fromkeys(missing))))
    text = "\n".join(parts)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            readme = f.read()
        begin, end = readme.find(README_BEGIN), readme.find(README_END)
        if begin < 0 or end < begin:
            sys.exit(f"report.py: {sys.argv[3]} has no bench markers")
        readme = readme[:begin] + headline(info, figures) + readme[end + len(README_END):]
        with open(sys.argv[3], "w", encoding="utf-8") as f:
            f.write(readme)
    return 0


if __name__ == "__main__":
    sys.exit(main())
