#include "WaveFile.h"

#include "CCommaSubStr.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ScopeIntake.h"
#include "WaveFileText.h"

#include "platform/AppLocale.h"
#include "platform/AtomicFile.h"
#include "platform/IniProfile.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/printf.h>

namespace {

using wavetext::decodeWaveText;
using wavetext::headerLine;
using wavetext::knownLabel;
using wavetext::numberWithUnit;
using wavetext::parseCaptureTime;
using wavetext::validDate;

// The built-in header texts: used for a line whose language text does not fit its values.
constexpr const char* kBuiltinFirst = "Kestrion scope data,%d\r\n";
constexpr const char* kBuiltinSnapshot = "Parameter snapshot,%d\r\n";
constexpr const char* kBuiltinWords = "Configuration,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n";
constexpr const char* kBuiltinPeriod = "Sample period,%.6fms\r\n";
constexpr const char* kBuiltinTick = "Tick,%.6fms\r\n";
constexpr const char* kBuiltinTime = "Capture time,%s\r\n";
constexpr const char* kBuiltinParams = "Parameters,%d\r\n";
constexpr const char* kBuiltinRows = "Samples,%d\r\n";
constexpr const char* kBuiltinNames = "Channels";
constexpr const char* kBuiltinNames6 = "Channels,%s,%s,%s,%s,%s,%s\r\n";
constexpr const char* kBuiltinNames4 = "Channels,%s,%s,%s,%s\r\n";

constexpr int kMaxRows = 60000; // a plot's trace holds no more
constexpr int kDateLine = 6;    // the capture time's line

// The largest file a page writes: its header (eight parameter rows and six channel names, well
// under 16 kB) and kMaxRows rows of six samples and the DI and DO words. A sample is "%.3f" of a
// 32-bit object's value times its scale, "-2147483648000.000" at the most, a word "-2147483648";
// each is followed by ",\t". A file well past that is no wave file of ours: it is refused before
// it is read rather than held in memory line by line.
constexpr std::size_t kWidestSample = 18 + 2;
constexpr std::size_t kWidestWord = 11 + 2;
constexpr std::size_t kLargestWaveFile =
    16 * 1024 + std::size_t{kMaxRows} * (6 * kWidestSample + 2 * kWidestWord);
constexpr std::size_t kMaxWaveFileMegabytes = 24;
static_assert((kMaxWaveFileMegabytes << 20) >= 2 * kLargestWaveFile, "the limit leaves a margin");

// The whole field as an integer; false when it is not one.
bool wholeInteger(const std::string& field, long long& value) {
    return platform::parseNumber(field, value) == platform::NumberError::None;
}

bool wholeInteger(const std::string& field, long long& value, long long min, long long max) {
    long long v = 0;
    if (!wholeInteger(field, v) || v < min || v > max)
        return false;
    value = v;
    return true;
}

std::size_t fieldCount(const std::string& line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

struct Lines {
    std::vector<std::string> lines;
    std::size_t next = 0;
    const std::string* take() { return next < lines.size() ? &lines[next++] : nullptr; }
};

} // namespace

WaveDocument WaveDocumentOf(const ScopeTraces& traces, int channels) {
    WaveDocument doc;
    doc.rows = traces.maxSampleCount();
    const auto rows = static_cast<std::size_t>(doc.rows);
    const int n = std::clamp(channels, 0, static_cast<int>(traces.live.size()));
    for (int c = 0; c < n; ++c) {
        const CChannel& ch = traces.live[static_cast<std::size_t>(c)];
        doc.names.push_back(ch.GetName());
        doc.channels.emplace_back();
        if (ch.m_nCount > 0)
            doc.channels.back().assign(ch.m_Data.begin(),
                                       ch.m_Data.begin() +
                                           static_cast<std::ptrdiff_t>(std::min(rows, ch.m_Data.size())));
    }
    auto words = [rows](const CDIDOChannel& trace, std::vector<std::uint32_t>& out) {
        if (trace.GetCount() > 0)
            for (std::size_t i = 0; i < std::min(rows, trace.m_Data.size()); ++i)
                out.push_back(static_cast<std::uint32_t>(trace.m_Data[i]));
    };
    words(traces.di, doc.di);
    words(traces.dout, doc.dout);
    return doc;
}

std::string FormatWaveFile(const WaveDocument& doc) {
    fmt::memory_buffer out;
    auto put = [&out](const std::string& s) { out.append(s.data(), s.data() + s.size()); };
    put(headerLine("IDS_NewScopeView_80", kBuiltinFirst, 1));
    put(headerLine("IDS_NewScopeView_81", kBuiltinSnapshot, doc.snapshot));
    const auto& w = doc.words;
    put(headerLine("IDS_NewScopeView_82", kBuiltinWords, int(w[0]), int(w[1]), int(w[2]), int(w[3]),
                   int(w[4]), int(w[5]), int(w[6]), int(w[7]), int(w[8]), int(w[9])));
    put(headerLine("IDS_NewScopeView_83", kBuiltinPeriod, doc.samplePeriodMs));
    put(headerLine("IDS_NewScopeView_84", kBuiltinTick, doc.tickMs));
    put(headerLine("IDS_NewScopeView_85", kBuiltinTime,
                   wavetext::captureTimeText(doc.captureTime, "IDS_NewScopeView_86")));
    put(headerLine("IDS_NewScopeView_87", kBuiltinParams, static_cast<int>(doc.params.size())));
    for (const WaveParamRow& row : doc.params)
        fmt::format_to(std::back_inserter(out), "{},\t{},\t{}\r\n", row.code, row.name, row.value);
    put(headerLine("IDS_NewScopeView_88", kBuiltinRows, doc.rows));

    // The names line of the six-channel scope, or of the four-channel one, in the language in force.
    const auto& n = doc.names;
    if (n.size() == 6) {
        put(headerLine("IDS_NewScopeView_89", kBuiltinNames6, n[0], n[1], n[2], n[3], n[4], n[5]));
    } else if (n.size() == 4) {
        put(headerLine("IDS_WaveFile_1", kBuiltinNames4, n[0], n[1], n[2], n[3]));
    } else {
        std::string names = kBuiltinNames;
        for (const std::string& name : n)
            names += "," + name;
        put(names + "\r\n");
    }

    for (int i = 0; i < doc.rows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        for (const auto& column : doc.channels)
            fmt::format_to(std::back_inserter(out), "{:.3f},\t", at < column.size() ? column[at] : 0.0);
        fmt::format_to(std::back_inserter(out), "{},\t{}\r\n",
                       static_cast<std::int32_t>(at < doc.di.size() ? doc.di[at] : 0),
                       static_cast<std::int32_t>(at < doc.dout.size() ? doc.dout[at] : 0));
    }
    return fmt::to_string(out);
}

bool SaveWaveFile(const std::string& path, const WaveDocument& doc, std::string& error) {
    errno = 0;
    if (platform::writeFileAtomic(path, FormatWaveFile(doc)))
        return true;
    const int code = errno;
    error = FormatLangString("IDS_NewScopeView_137", path, code ? std::strerror(code) : "write failed");
    return false;
}

WaveReadResult ReadWaveFile(const std::string& path, int channels, WaveFileUse use, WaveDocument& doc) {
    const bool compare = use == WaveFileUse::Compare;
    WaveReadResult result;
    result.caption = LoadLangString(compare ? "IDS_NewScopeView_108" : "IDS_NewScopeView_93");
    auto fail = [&](const std::string& text) {
        result.status = WaveReadResult::Failed;
        result.text = text;
        return result;
    };
    // A wave viewer's recording carries its recording time as field 1 of line 1: named as such.
    bool recording = false;
    auto refuse = [&] {
        result.status = WaveReadResult::Refused;
        result.text = recording ? FormatLangString("IDS_WaveFile_5", path)
                                : LoadLangString(compare ? "IDS_NewScopeView_100" : "IDS_NewScopeView_92");
        result.caption.clear();
        return result;
    };
    const std::string truncated = FormatLangString("IDS_NewScopeView_135", path);

    const auto tooLarge = [](std::uintmax_t size) { return size > (kMaxWaveFileMegabytes << 20); };
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    const std::string tooLargeText =
        FormatLangString("IDS_WaveFile_2", path, static_cast<int>(kMaxWaveFileMegabytes));
    if (!sizeError && tooLarge(size))
        return fail(tooLargeText);
    std::string bytes;
    if (!platform::readFileBytes(path, bytes))
        return fail(FormatLangString("IDS_NewScopeView_134", path));
    if (tooLarge(bytes.size()))
        return fail(tooLargeText); // its size was not told, or it grew while it was read
    const std::string text = decodeWaveText(bytes);
    const bool cut = !text.empty() && text.back() != '\n';
    Lines in{platform::splitLines(text)};
    CCommaSubStr f;

    // The header, read whole before anything is taken from it.
    const std::string* line = in.take();
    if (!line)
        return refuse();
    f.SetStr(*line);
    std::array<int, 6> recordingTime{};
    recording = parseCaptureTime(f.GetSubStr(1), recordingTime);
    const bool labelled = f.GetSubStr(1) == "1" &&
                          knownLabel(f.GetSubStr(0), compare ? "IDS_NewScopeView_99" : "IDS_NewScopeView_91");
    const std::string* snapshotLine = in.take();
    const std::string* wordsLine = in.take();
    const std::string* periodLine = in.take();
    const std::string* tickLine = in.take();
    const std::string* timeLine = in.take();
    const std::string* countLine = in.take();
    if (!countLine)
        return labelled ? fail(truncated) : refuse();

    // A line of a wave file that cannot be read refuses the whole file, naming its line.
    int badLine = 0;
    const auto need = [&badLine](bool ok, std::size_t line) {
        if (!ok && badLine == 0)
            badLine = static_cast<int>(line);
        return ok;
    };
    const auto damaged = [&](std::size_t line) {
        return fail(FormatLangString("IDS_FileDamaged_1", path, int(line)));
    };

    WaveDocument read;
    f.SetStr(*snapshotLine);
    long long snapshot = 0;
    need(wholeInteger(f.GetSubStr(1), snapshot, INT_MIN, INT_MAX), 2);
    read.snapshot = static_cast<int>(snapshot);
    bool shaped = true;
    f.SetStr(*wordsLine);
    for (int k = 0; k < 10; ++k) {
        long long word = 0;
        shaped = need(wholeInteger(f.GetSubStr(k + 1), word, -0x8000, 0xFFFF), 3) && shaped;
        read.words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(word);
    }
    f.SetStr(*periodLine);
    const bool periodShaped = numberWithUnit(f.GetSubStr(1), read.samplePeriodMs);
    shaped = periodShaped && shaped;
    f.SetStr(*tickLine);
    const bool tickShaped = numberWithUnit(f.GetSubStr(1), read.tickMs);
    f.SetStr(*countLine);
    long long params = 0;
    shaped = need(wholeInteger(f.GetSubStr(1), params, 0, kMaxRows), 7) && shaped;
    if (!labelled && !shaped)
        return refuse();
    // A sample period or tick of 0, below 0 or no number gives no period and no sample rate (the
    // page divides by both): not a file we can show.
    const auto positive = [](double v) { return v > 0.0 && std::isfinite(v); };
    if (!periodShaped || !positive(read.samplePeriodMs) || !tickShaped || !positive(read.tickMs))
        return refuse();
    if (badLine)
        return damaged(static_cast<std::size_t>(badLine));
    // Every line is written with its line end: a last line without it was cut short.
    if (cut)
        return damaged(in.lines.size());

    f.SetStr(*timeLine);
    const std::string timeField = f.GetSubStr(1);
    for (long long i = 0; i < params; ++i) {
        const std::string* row = in.take();
        if (!row)
            return labelled ? fail(truncated) : refuse();
        f.SetStr(*row);
        long long value = 0;
        if (fieldCount(*row) != 3 || !wholeInteger(f.GetSubStr(2), value, INT32_MIN, UINT32_MAX))
            return damaged(in.next);
        read.params.push_back({f.GetSubStr(0), f.GetSubStr(1), static_cast<long>(value)});
    }
    const std::string* rowsLine = in.take();
    if (!rowsLine)
        return labelled ? fail(truncated) : refuse();
    f.SetStr(*rowsLine);
    long long rows = 0;
    if (!wholeInteger(f.GetSubStr(1), rows))
        return damaged(in.next);
    if (!labelled && rows <= 0)
        return refuse();

    // A capture time that is no date (the 30th of February) is a damaged line. The compare reader
    // takes no time from the file, but refuses such a line all the same.
    std::array<int, 6> date{};
    const bool dated = parseCaptureTime(timeField, date);
    if (!dated && !compare) {
        result.status = WaveReadResult::Quiet;
        return result;
    }
    if (dated && !validDate(date, read.captureTime))
        return fail(FormatLangString("IDS_WaveFile_3", timeField, path, kDateLine));
    if (rows <= 0) {
        result.status = WaveReadResult::Quiet;
        return result;
    }

    const std::string* namesLine = in.take();
    if (!namesLine)
        return fail(truncated);
    const int n = std::max(channels, 0);
    read.channels.assign(static_cast<std::size_t>(n), {});
    // The analogue columns are what the file has (six from the six-channel scope, four from the
    // four-channel one), counted on the first row; DI and DO follow them. The caller gets its
    // first n columns, and none past the file's.
    std::size_t columns = 0;
    const long long wanted = std::min<long long>(rows, kMaxRows);
    for (long long r = 0; r < wanted; ++r) {
        const std::string* row = in.take();
        // A file that ends before its row count was cut short.
        if (!row)
            return damaged(in.next + 1);
        if (r == 0) {
            if (fieldCount(*row) < 3)
                return damaged(in.next);
            columns = fieldCount(*row) - 2;
        }
        f.SetStr(*row);
        if (fieldCount(*row) != columns + 2)
            return damaged(in.next);
        for (std::size_t c = 0; c < columns; ++c) {
            double v = 0.0;
            if (platform::parseNumber(f.GetSubStr(static_cast<int>(c)), v) != platform::NumberError::None)
                return damaged(in.next);
            if (c < read.channels.size())
                read.channels[c].push_back(v);
        }
        const int at = static_cast<int>(columns);
        long long di = 0, dout = 0;
        if (!wholeInteger(f.GetSubStr(at), di, INT32_MIN, UINT32_MAX) ||
            !wholeInteger(f.GetSubStr(at + 1), dout, INT32_MIN, UINT32_MAX))
            return damaged(in.next);
        read.di.push_back(static_cast<std::uint32_t>(di));
        read.dout.push_back(static_cast<std::uint32_t>(dout));
        ++read.rows;
    }
    // The names line as the file has it: a label, then one name per analogue column; files of
    // earlier installations give the names alone, one per column.
    f.SetStr(*namesLine);
    const int first = fieldCount(*namesLine) == columns ? 0 : 1;
    for (int c = 0; c < n; ++c)
        read.names.push_back(f.GetSubStr(c + first));
    doc = std::move(read);
    result.status = WaveReadResult::Read;
    result.text.clear();
    return result;
}

std::string CompareRefusal(const WaveDocument& doc, const std::array<std::uint16_t, 10>& words,
                           double samplePeriodMs, double tickMs) {
    constexpr double kTolerance = 0.001;
    if (doc.words != words)
        return "IDS_NewScopeView_101";
    if (!(std::fabs(doc.samplePeriodMs - samplePeriodMs) <= kTolerance))
        return "IDS_NewScopeView_102";
    if (!(std::fabs(doc.tickMs - tickMs) <= kTolerance))
        return "IDS_NewScopeView_103";
    return {};
}

void ShowWaveReadResult(const WaveReadResult& result) {
    if (result.status == WaveReadResult::Refused || result.status == WaveReadResult::Failed)
        platform::messageBox(result.text, result.caption);
}
