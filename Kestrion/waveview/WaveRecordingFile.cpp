#include "WaveRecordingFile.h"

#include "CChannel.h"
#include "CCommaSubStr.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ScopePlot.h"
#include "WaveFileText.h"
#include "WaveParams.h"
#include "WaveTraces.h"

#include "platform/AtomicFile.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr const char* kParDlgNums[] = {"H0127", "H0128", "H0506", "H0703", "H0705", "H0800", "H0801", "H0802",
                                       "H0803", "H0804", "H0805", "H0815", "H0819", "H0821", "H0905"};
constexpr const char* kSavedNums[] = {"H0000", "H0100", "H0101", "H0506", "H0507", "H0509", "H0511", "H0513",
                                      "H0705", "H0800", "H0801", "H0802", "H0803", "H0804", "H0805", "H0806",
                                      "H0815", "H0819", "H0820", "H0821", "H0824", "H0905"};

// The built-in header texts: used for a line whose language text does not give the reader its
// value as field 1.
constexpr const char* kBuiltinTime = "Recording time,%s\r\n";
constexpr const char* kBuiltinParams = "Parameters,%d\r\n";
constexpr const char* kBuiltinBaseUnit = "Base unit,%sms\r\n";
constexpr const char* kBuiltinSampleTime = "Time per point,%sms\r\n";
constexpr const char* kBuiltinPoints = "Points,%d\r\n";

constexpr int kMaxParams = 10000;
// The six-channel scope's files; the four-channel scope's, of four columns, read as well.
constexpr int kScopeFileChannels = 6;
constexpr std::size_t kMaxFileMegabytes = 4; // a recording of 1000 points is some 40 kB
constexpr double kTolerance = 0.001;         // ms: compare files of the same time base
// The least base unit a recording holds (its six decimals of a millisecond): the page shows the
// unit as the frequency 1000 / base unit, which a smaller one would take beyond any integer.
constexpr double kMinBaseUnit = 1e-6;
// The largest: a unit of more than a second shows as 0 Hz, and the time axis of larger ones runs
// out of numbers.
constexpr double kMaxBaseUnit = 1000.0;

bool usableBaseUnit(double ms) {
    return ms >= kMinBaseUnit && ms <= kMaxBaseUnit;
}

// A time of a recording as printed: its value and half a unit of its last digit, the most the
// printed time lies off the time it was printed from (this program and earlier installations
// print four decimals, 1/12 ms as 0.0833; some files carry six).
struct PrintedTime {
    double value = 0;
    double halfLastDigit = 0;
};

// A field "<number>ms" as a printed time; false when it is no number with a unit.
bool printedTime(const std::string& field, PrintedTime& time) {
    if (!wavetext::numberWithUnit(field, time.value))
        return false;
    const std::string number = platform::trimBlanks(std::string_view(field).substr(0, field.size() - 2));
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, exponentAt);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    int exponent = 0;
    if (exponentAt != std::string::npos &&
        platform::parseNumber(std::string_view(number).substr(exponentAt + 1), exponent) !=
            platform::NumberError::None)
        return false;
    time.halfLastDigit = 0.5 * std::pow(10.0, exponent - decimals);
    return true;
}

// The period: the whole number of base units a point lies apart; 0 when the time lies between two
// whole numbers (beyond what the printed digits of both times can account for) or outside the
// periods a recording is made with (1 to kWaveMaxPeriod).
int periodOf(const PrintedTime& sampleTime, const PrintedTime& baseUnit) {
    const double ratio = std::round(sampleTime.value / baseUnit.value);
    if (!(ratio >= 1 && ratio <= kWaveMaxPeriod))
        return 0;
    const double slack = (sampleTime.halfLastDigit + ratio * baseUnit.halfLastDigit) * (1 + 1e-9);
    return std::fabs(sampleTime.value - ratio * baseUnit.value) <= slack ? static_cast<int>(ratio) : 0;
}

constexpr std::uint32_t kCompareGrey = 0x808080;

// The decimals of the header's times: four, as earlier installations print them; a base unit whose
// four decimals would not give back its period (a rate far above a drive's, a microsecond) takes
// more.
constexpr int kTimeDecimals = 4;
constexpr int kMostTimeDecimals = 12;

// The base unit and the time per point as the header prints them ("0.0833", "0.2500"): with the
// fewest decimals, from four, whose printed figures read back as a usable base unit and the same
// whole period.
std::pair<std::string, std::string> printedTimes(double baseUnit, double sampleTime) {
    const double period = std::round(sampleTime / baseUnit);
    std::pair<std::string, std::string> texts;
    for (int decimals = kTimeDecimals; decimals <= kMostTimeDecimals; ++decimals) {
        texts = {fmt::format("{:.{}f}", baseUnit, decimals), fmt::format("{:.{}f}", sampleTime, decimals)};
        PrintedTime unit, time;
        if (printedTime(texts.first + "ms", unit) && printedTime(texts.second + "ms", time) &&
            usableBaseUnit(unit.value) && periodOf(time, unit) == period)
            break;
    }
    return texts;
}

// --- Writing ---------------------------------------------------------------------------------------

std::string field1(const std::string& line) {
    return CCommaSubStr(line).GetSubStr(1);
}

bool wholeInteger(const std::string& field, long long& value, long long min, long long max) {
    long long v = 0;
    if (platform::parseNumber(field, v) != platform::NumberError::None || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool integerField(const std::string& line) {
    long long v = 0;
    return wholeInteger(field1(line), v, LLONG_MIN, LLONG_MAX);
}

// A header line of the language text of key when it gives the reader its value as field 1 in the
// shape the reader needs (shaped), else the built-in line.
template <typename Shaped, typename... Args>
std::string shapedLine(const char* key, const char* builtin, Shaped shaped, const Args&... args) {
    std::string line = wavetext::headerLine(key, builtin, args...);
    if (!shaped(line))
        line = fmt::sprintf(builtin, args...);
    return line;
}

std::string timeLine(std::time_t when) {
    std::string date = wavetext::captureTimeText(when, "IDS_WaveView_43");
    std::array<int, 6> parts{};
    if (!wavetext::parseCaptureTime(date, parts)) {
        std::tm local{};
        localtime_r(&when, &local);
        char text[64];
        date.assign(text, std::strftime(text, sizeof text, wavetext::kBuiltinDate, &local));
    }
    return shapedLine(
        "IDS_WaveView_42", kBuiltinTime, [&](const std::string& line) { return field1(line) == date; }, date);
}

// The header line of a time printed as text ("0.2500"), with its unit.
std::string msLine(const char* key, const char* builtin, const std::string& printed) {
    const std::string field = printed + "ms";
    return shapedLine(
        key, builtin, [&](const std::string& line) { return field1(line) == field; }, printed);
}

// --- Reading ---------------------------------------------------------------------------------------

WaveFileResult refusal(const char* textKey, const char* captionKey, std::string errorText = {},
                       const char* errorCaptionKey = "") {
    WaveFileResult r;
    r.textKey = textKey;
    r.captionKey = captionKey;
    r.errorText = std::move(errorText);
    if (!r.errorText.empty())
        r.errorCaptionKey = errorCaptionKey;
    return r;
}

WaveFileResult success() {
    WaveFileResult r;
    r.ok = true;
    return r;
}

// Why a recording cannot be taken; line counts from 1.
struct ReadError {
    enum Kind {
        CannotRead,
        TooLarge,
        NoDate,
        ScopeFile,
        BadDate,
        BadBaseUnit,
        BadSampleTime,
        NoPoints,
        Damaged
    };
    explicit ReadError(Kind k, int at = 0, std::string text = {})
        : kind(k), line(at), detail(std::move(text)) {}
    Kind kind;
    int line;
    std::string detail; // the date text of BadDate
};

// The text of a file's error, or empty for the refusals without one.
std::string errorTextOf(const ReadError& e, const std::string& path) {
    switch (e.kind) {
    case ReadError::CannotRead:
        return FormatLangString("IDS_NewScopeView_134", path);
    case ReadError::TooLarge:
        return FormatLangString("IDS_WaveRecordingFile_1", path, static_cast<int>(kMaxFileMegabytes));
    case ReadError::NoDate:
        return FormatLangString("IDS_WaveRecordingFile_3", path);
    case ReadError::ScopeFile:
        return FormatLangString("IDS_WaveRecordingFile_2", path);
    case ReadError::NoPoints:
        return FormatLangString("IDS_WaveRecordingFile_4", path);
    case ReadError::BadDate:
        return FormatLangString("IDS_NewScopeView_136", e.detail, path);
    case ReadError::Damaged:
    case ReadError::BadBaseUnit:
    case ReadError::BadSampleTime:
        return FormatLangString("IDS_FileDamaged_1", path, e.line);
    }
    return {};
}

// The file's lines; false with the error when it cannot be read or is far larger than any
// recording. cut tells that the last line has no line end.
std::optional<ReadError> readLines(const std::string& path, std::vector<std::string>& lines, bool& cut) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) > (kMaxFileMegabytes << 20))
        return ReadError(ReadError::TooLarge);
    std::string bytes;
    if (!platform::readFileBytes(path, bytes))
        return ReadError(ReadError::CannotRead);
    if (bytes.size() > (kMaxFileMegabytes << 20))
        return ReadError(ReadError::TooLarge);
    const std::string text = wavetext::decodeWaveText(bytes);
    cut = !text.empty() && text.back() != '\n';
    lines = platform::splitLines(text);
    return std::nullopt;
}

struct Recording {
    std::array<int, 6> date{};
    std::vector<WaveParamRow> params;
    double baseUnit = 0;
    double sampleTime = 0;
    int period = 0;
    int points = 0;
    std::array<std::string, kWaveChannels> names;
    std::size_t firstRow = 0; // index of the first point's line
};

// The header of a recording, lines 1 to n + 6.
std::optional<ReadError> readHeader(const std::vector<std::string>& lines, Recording& rec) {
    std::size_t at = 0;
    auto next = [&]() -> const std::string* { return at < lines.size() ? &lines[at++] : nullptr; };
    auto damaged = [&] {
        return ReadError(ReadError::Damaged, static_cast<int>(at) + (at < lines.size() ? 0 : 1));
    };

    const std::string* line = next();
    if (!line || !wavetext::parseCaptureTime(field1(*line), rec.date))
        return ReadError(ReadError::NoDate);
    CCommaSubStr f;
    long long n = 0;
    if (!(line = next()) || !wholeInteger(field1(*line), n, 0, kMaxParams))
        return damaged();
    for (long long i = 0; i < n; ++i) {
        if (!(line = next()))
            return damaged();
        f.SetStr(*line);
        long long value = 0;
        if (!wholeInteger(f.GetSubStr(2), value, INT32_MIN, UINT32_MAX))
            return damaged();
        rec.params.push_back({f.GetSubStr(0), f.GetSubStr(1), static_cast<long>(value)});
    }
    if (!(line = next()))
        return damaged();
    PrintedTime baseUnit, sampleTime;
    if (!printedTime(field1(*line), baseUnit) || !usableBaseUnit(baseUnit.value))
        return ReadError(ReadError::BadBaseUnit, static_cast<int>(at));
    if (!(line = next()))
        return damaged();
    if (!printedTime(field1(*line), sampleTime) || (rec.period = periodOf(sampleTime, baseUnit)) == 0)
        return ReadError(ReadError::BadSampleTime, static_cast<int>(at));
    rec.baseUnit = baseUnit.value;
    rec.sampleTime = sampleTime.value;
    long long points = 0;
    if (!(line = next()) || !wholeInteger(field1(*line), points, 0, kWavePoints))
        return damaged(); // more points than a recording holds, or no count
    if (points == 0)
        return ReadError(ReadError::NoPoints);
    rec.points = static_cast<int>(points);
    if (!(line = next()))
        return damaged();
    f.SetStr(*line);
    for (int c = 0; c < kWaveChannels; ++c)
        rec.names[static_cast<std::size_t>(c)] = f.GetSubStr(c);
    rec.firstRow = at;
    return std::nullopt;
}

// The file's lines and the header of the recording they hold.
std::optional<ReadError> readRecordingHeader(const std::string& path, std::vector<std::string>& lines,
                                             bool& cut, Recording& rec) {
    if (auto e = readLines(path, lines, cut))
        return e;
    return readHeader(lines, rec);
}

// The recording's points of every named channel; a point line of another shape, a missing line
// or a last line cut short is damaged.
std::optional<ReadError> readPoints(const std::vector<std::string>& lines, bool cut, const Recording& rec,
                                    std::array<WaveBuffer, kWaveChannels>& points) {
    for (WaveBuffer& b : points)
        b.fill(0.0);
    CCommaSubStr f;
    for (int k = 0; k < rec.points; ++k) {
        const std::size_t at = rec.firstRow + static_cast<std::size_t>(k);
        if (at >= lines.size() || (cut && at + 1 == lines.size()))
            return ReadError(ReadError::Damaged, static_cast<int>(std::min(at, lines.size())) + 1);
        const std::string& line = lines[at];
        if (std::count(line.begin(), line.end(), ',') != kWaveChannels - 1)
            return ReadError(ReadError::Damaged, static_cast<int>(at) + 1);
        f.SetStr(line);
        for (std::size_t c = 0; c < points.size(); ++c) {
            if (rec.names[c].empty())
                continue;
            if (platform::parseNumber(f.GetSubStr(static_cast<int>(c)),
                                      points[c][static_cast<std::size_t>(k)]) != platform::NumberError::None)
                return ReadError(ReadError::Damaged, static_cast<int>(at) + 1);
        }
    }
    return std::nullopt;
}

// The list position and trace name of a channel name of a file: its table row; a name the table
// lacks shows under its own name with no source chosen.
void chooseSource(const WaveViewData& data, const std::string& name, int& pos, std::string& traceName) {
    pos = 0;
    traceName.clear();
    if (name.empty())
        return;
    const int row = FindCatalogueEntry(data.table, name);
    if (row == 0)
        return; // the row that stands for no quantity
    pos = std::max(row, 0);
    traceName = name;
}

// A read file's channels replace the shown ones: sources, trace names, kinds and the buffers; the
// plot's channels are emptied until the page shows the traces.
void takeChannels(const std::array<std::string, kWaveChannels>& names,
                  const std::array<WaveBuffer, kWaveChannels>& points, WaveViewData& data, ScopePlot& plot) {
    for (std::size_t c = 0; c < names.size(); ++c) {
        chooseSource(data, names[c], data.sourcePos[c], data.traceNames[c]);
        CChannel& channel = plot.m_Channels[c];
        channel.ResetSamples();
        if (!names[c].empty())
            channel.m_nKind = GetCatalogueKind(data.table, names[c]);
    }
    g_WaveBuffers = points;
}

// The text from two characters after the start of the marker at pos, the characters counted as
// the legacy code page counts them (two for one outside ASCII), where the old reader began.
std::string afterMarker(const std::string& line, std::size_t pos) {
    std::size_t width = 0;
    std::size_t i = pos;
    while (i < line.size() && width < 2) {
        const auto c = static_cast<unsigned char>(line[i]);
        width += c < 0x80 ? 1 : 2;
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            ++i;
    }
    return line.substr(i);
}

// The text after the marker of key (of any of our languages) or after oldMarker (the marker the
// old files carry); for a marker line with another text, what follows its first separator, else
// the whole line.
std::string markedText(const std::string& line, const char* key, const char* oldMarker = nullptr) {
    std::vector<std::string> markers = wavetext::labelsOf(key);
    if (oldMarker)
        markers.emplace_back(oldMarker);
    for (const std::string& marker : markers) {
        const std::size_t pos = line.find(marker);
        if (!marker.empty() && pos != std::string::npos)
            return afterMarker(line, pos);
    }
    for (const char* separator : {":", "\xEF\xBC\x9A" /* full-width colon */, "="}) {
        const std::size_t pos = line.find(separator);
        if (pos != std::string::npos)
            return line.substr(pos + std::string(separator).size());
    }
    return line;
}

// A usable base unit at the start of text, after blanks and a separator ("：0.25ms"); with
// needUnit, only when a millisecond unit follows the number: a bare number after another label
// may be the period's count of base units ("周期：2").
bool baseUnitAt(std::string_view text, double& value, bool needUnit = false) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    for (std::string_view separator :
         {":", "\xEF\xBC\x9A" /* full-width colon */, "=", "\xEF\xBC\x9D" /* full-width = */})
        if (text.substr(0, separator.size()) == separator) {
            text.remove_prefix(separator.size());
            break;
        }
    std::string_view rest;
    return platform::parseLeadingNumber(text, value, rest) == platform::NumberError::None &&
           (!needUnit || platform::trimBlanks(rest).rfind("ms", 0) == 0) && usableBaseUnit(value);
}

// The labels the base unit stands under by name: the old recorder's words and the recording
// header's label in each of our languages ("Base unit").
std::vector<std::string> baseUnitLabels() {
    std::vector<std::string> labels = {"\xE5\x9F\xBA\xE5\x87\x86\xE5\x8D\x95\xE4\xBD\x8D",  // 基准单位
                                       "\xE5\x9F\xBA\xE6\xBA\x96\xE5\x96\xAE\xE4\xBD\x8D"}; // 基準單位
    for (const std::string& header : wavetext::labelsOf("IDS_WaveView_45")) {
        std::string label = platform::trimBlanks(CCommaSubStr(header).GetSubStr(0));
        if (!label.empty())
            labels.push_back(std::move(label));
    }
    return labels;
}

// The base unit of the .txt marker line: the number after its own label ("基准单位＝0.125ms
// 周期：2"), else the number the marked text starts with, when a millisecond unit follows it: the
// marker's word also ends the period's label, whose number counts base units, so a line that
// holds only the period is refused. A line with another label and no separator gives the first
// number of the line, when a millisecond unit follows it. Anything else ("nan", a word, nothing
// before the next number) refuses the line rather than letting a later number (the period's, a
// frequency) stand in.
bool txtBaseUnit(const std::string& line, double& value) {
    for (const std::string& label : baseUnitLabels()) {
        const std::size_t pos = line.find(label);
        if (pos != std::string::npos)
            return baseUnitAt(std::string_view(line).substr(pos + label.size()), value);
    }
    const std::string marked = markedText(line, "IDS_WaveView_96");
    if (marked != line)
        return baseUnitAt(marked, value, true);
    std::string_view rest;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool digit = c >= '0' && c <= '9';
        const bool lead = (c == '-' || c == '+' || c == '.') && i + 1 < line.size() && line[i + 1] >= '0' &&
                          line[i + 1] <= '9';
        if (digit || lead)
            return platform::parseLeadingNumber(std::string_view(line).substr(i), value, rest) ==
                       platform::NumberError::None &&
                   platform::trimBlanks(rest).rfind("ms", 0) == 0 && usableBaseUnit(value);
    }
    return false;
}

bool blankFrom(const std::vector<std::string>& lines, std::size_t at) {
    return std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, lines.size())), lines.end(),
                       [](const std::string& l) { return platform::trimBlanks(l).empty(); });
}

} // namespace

void ShowWaveFileResult(const WaveFileResult& result) {
    if (result.ok)
        return;
    if (!result.errorText.empty())
        platform::messageBox(result.errorText, result.errorCaptionKey.empty()
                                                   ? std::string()
                                                   : LoadLangString(result.errorCaptionKey));
    else if (!result.textKey.empty())
        platform::messageBox(LoadLangString(result.textKey), LoadLangString(result.captionKey));
}

void BuildParameterLists(const CSysParam& sys, WaveViewData& data) {
    auto fill = [&sys](std::vector<CDBPARAMETER>& list, const auto& nums) {
        list.clear();
        for (const char* num : nums) {
            const auto it = std::find_if(sys.m_ParamList.begin(), sys.m_ParamList.end(),
                                         [num](const CDBPARAMETER& p) { return p.NUM == num; });
            if (it != sys.m_ParamList.end())
                list.push_back(*it);
        }
    };
    fill(data.parDlgParams, kParDlgNums);
    fill(data.savedParams, kSavedNums);
}

bool SetSnapshotValue(WaveViewData& data, const std::string& num, long value) {
    return SetFileParamValue(data.parDlgParams, num, value);
}

bool ReadParameterSnapshot(CSysParam& sys, WaveViewData& data, std::size_t* read) {
    return TakeParamSnapshot(sys, data.savedParams,
                             {"IDS_WaveView_119", "IDS_WaveView_120", "IDS_WaveView_121", "IDS_WaveView_122"},
                             read);
}

bool TakeRecordingParameters(CSysParam& sys, WaveViewData& data) {
    std::size_t read = 0;
    const bool all = ReadParameterSnapshot(sys, data, &read);
    std::vector<WaveParamRow> rows = WaveParamRowsOf(data.savedParams);
    rows.resize(std::min(read, rows.size()));
    data.recordedParams = std::move(rows);
    return all;
}

std::string FormatRecording(const WaveViewData& data, const ScopePlot& plot) {
    fmt::memory_buffer out;
    auto put = [&out](const std::string& s) { out.append(s.data(), s.data() + s.size()); };
    put(timeLine(data.captureTime));
    put(shapedLine("IDS_WaveView_44", kBuiltinParams, integerField,
                   static_cast<int>(data.recordedParams.size())));
    for (const WaveParamRow& p : data.recordedParams)
        fmt::format_to(std::back_inserter(out), "{},\t{},\t{}\r\n", p.code, p.name, p.value);
    const auto [baseUnit, sampleTime] = printedTimes(data.baseUnit, plot.m_dSamplePeriod);
    put(msLine("IDS_WaveView_45", kBuiltinBaseUnit, baseUnit));
    put(msLine("IDS_WaveView_46", kBuiltinSampleTime, sampleTime));
    const int points = plot.GetMaxSampleCount();
    put(shapedLine("IDS_WaveView_47", kBuiltinPoints, integerField, points));
    const CChannel* ch[] = {&plot.m_Channels[0], &plot.m_Channels[1], &plot.m_Channels[2]};
    fmt::format_to(std::back_inserter(out), "{},\t{},\t{},\r\n", ch[0]->GetName(), ch[1]->GetName(),
                   ch[2]->GetName());
    auto value = [](const CChannel* c, int k) {
        return c->m_nCount > 0 && k < static_cast<int>(c->m_Data.size())
                   ? c->m_Data[static_cast<std::size_t>(k)]
                   : 0.0;
    };
    for (int k = 0; k < points; ++k)
        fmt::format_to(std::back_inserter(out), "{:.3f},\t{:.3f},\t{:.3f}\r\n", value(ch[0], k),
                       value(ch[1], k), value(ch[2], k));
    return fmt::to_string(out);
}

WaveFileResult SaveWaveFile(const std::string& path, const WaveViewData& data, const ScopePlot& plot) {
    errno = 0;
    if (platform::writeFileAtomic(path, FormatRecording(data, plot)))
        return success();
    WaveFileResult r;
    r.errorText = FileWriteErrorText(path, errno);
    r.errorCaptionKey = "IDS_WaveView_48";
    return r;
}

WaveFileResult LoadWaveCsv(const std::string& path, WaveViewData& data, ScopePlot& plot) {
    auto refuse = [&](const ReadError& e) {
        return refusal("IDS_WaveView_2", "IDS_WaveView_3", errorTextOf(e, path), "IDS_WaveView_49");
    };
    std::vector<std::string> lines;
    bool cut = false;
    Recording rec;
    if (auto e = readRecordingHeader(path, lines, cut, rec)) {
        WaveDocument scopeFile;
        if (e->kind == ReadError::NoDate &&
            ReadWaveFile(path, kScopeFileChannels, WaveFileUse::Open, scopeFile).ok())
            return refuse(ReadError(ReadError::ScopeFile));
        return refuse(*e);
    }
    std::time_t when = 0;
    if (!wavetext::validDate(rec.date, when)) {
        const std::string field = field1(lines[0]);
        return refuse(ReadError(ReadError::BadDate, 1, field));
    }
    std::array<WaveBuffer, kWaveChannels> points{};
    if (auto e = readPoints(lines, cut, rec, points))
        return refuse(*e);

    // The whole file is read: now it replaces what was shown.
    data.captureTime = when;
    for (const WaveParamRow& row : rec.params)
        SetSnapshotValue(data, row.code, row.value);
    data.recordedParams = rec.params;
    data.baseUnit = rec.baseUnit;
    data.period = rec.period;
    data.sampleTime = rec.sampleTime;
    plot.m_dSamplePeriod = rec.sampleTime;
    takeChannels(rec.names, points, data, plot);
    return success();
}

WaveFileResult LoadWaveTxt(const std::string& path, WaveViewData& data, ScopePlot& plot) {
    std::vector<std::string> lines;
    bool cut = false;
    if (auto e = readLines(path, lines, cut)) {
        if (e->kind == ReadError::CannotRead)
            return refusal("IDS_WaveView_4", "IDS_WaveView_5", LoadLangString("IDS_WaveView_95"));
        return refusal("IDS_WaveView_4", "IDS_WaveView_5", errorTextOf(*e, path), "IDS_WaveView_5");
    }
    auto damaged = [&](std::size_t at) {
        return refusal("IDS_WaveView_4", "IDS_WaveView_5",
                       errorTextOf(ReadError(ReadError::Damaged, static_cast<int>(at) + 1), path),
                       "IDS_WaveView_5");
    };
    constexpr std::size_t kBaseUnitLine = 3;
    double baseUnit = 0;
    if (lines.size() <= kBaseUnitLine)
        return damaged(std::min(lines.size(), kBaseUnitLine));
    if (!txtBaseUnit(lines[kBaseUnitLine], baseUnit))
        return damaged(kBaseUnitLine);

    static constexpr const char* kNameKeys[] = {"IDS_WaveView_97", "IDS_WaveView_98", "IDS_WaveView_99"};
    static constexpr const char* kOldNameMarkers[] = {"\xE2\x91\xA0", "\xE2\x91\xA1",
                                                      "\xE2\x91\xA2"}; // circled 1, 2, 3
    std::array<std::string, kWaveChannels> names;
    std::array<WaveBuffer, kWaveChannels> points{};
    std::size_t at = kBaseUnitLine + 1;
    for (std::size_t c = 0; c < names.size() && !blankFrom(lines, at); ++c) {
        at += 2; // two lines not used
        if (at >= lines.size())
            return damaged(lines.size());
        names[c] = platform::trimBlanks(markedText(lines[at], kNameKeys[c], kOldNameMarkers[c]));
        ++at;
        for (std::size_t k = 0; k < kWavePoints; ++k, ++at) {
            if (at >= lines.size())
                return damaged(lines.size());
            if (platform::parseNumber(lines[at], points[c][k]) != platform::NumberError::None)
                return damaged(at);
        }
    }

    data.recordedParams.clear(); // a text recording carries no parameters
    data.baseUnit = baseUnit;
    data.period = 1;
    data.sampleTime = baseUnit;
    takeChannels(names, points, data, plot);
    return success();
}

WaveFileResult LoadCompareCsv(const std::string& path, const WaveViewData& data, ScopePlot& plot) {
    auto damaged = [&](const ReadError& e) {
        return refusal("", "", errorTextOf(e, path), "IDS_WaveView_57");
    };
    std::vector<std::string> lines;
    bool cut = false;
    Recording rec;
    if (auto e = readRecordingHeader(path, lines, cut, rec)) {
        switch (e->kind) {
        case ReadError::NoDate:
            return {}; // not a recording: refused without a message
        default:
            return damaged(*e); // a base unit or time per point that is no usable number too
        }
    }
    std::time_t when = 0;
    if (!wavetext::validDate(rec.date, when))
        return damaged(ReadError(ReadError::BadDate, 1, field1(lines[0])));
    if (!(std::fabs(rec.baseUnit - data.baseUnit) <= kTolerance))
        return refusal("IDS_WaveView_123", "IDS_WaveView_124");
    if (!(std::fabs(rec.sampleTime - plot.m_dSamplePeriod) <= kTolerance))
        return refusal("IDS_WaveView_50", "IDS_WaveView_51");
    for (std::size_t c = 0; c < rec.names.size(); ++c)
        if (rec.names[c] != plot.m_Channels[c].GetName())
            return refusal("IDS_WaveView_52", "IDS_WaveView_53");
    std::array<WaveBuffer, kWaveChannels> points{};
    if (auto e = readPoints(lines, cut, rec, points))
        return damaged(*e);

    static constexpr const char* kPrefixKeys[] = {"IDS_WaveView_54", "IDS_WaveView_55", "IDS_WaveView_56"};
    for (std::size_t c = 0; c < rec.names.size(); ++c) {
        CChannel& trace = plot.m_CmpChannels[c];
        trace.ResetSamples();
        if (rec.names[c].empty())
            continue;
        // A file of fewer points compares with zeros after its end, as a whole recording.
        trace.AppendBuffer(points[c].data(), kWavePoints);
        trace.SetName(LoadLangString(kPrefixKeys[c]) + rec.names[c]);
        trace.SetColor(kCompareGrey);
        trace.AutoScale();
        CChannel& channel = plot.m_Channels[c];
        const WaveRange r = MergeRanges(channel.GetRange(), trace.GetRange(), channel.m_nKind);
        channel.SetRange(r.first, r.second);
        trace.SetRange(r.first, r.second);
    }
    plot.m_bCompare = 1;
    return success();
}
