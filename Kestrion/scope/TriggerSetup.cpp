/*
 * Prepares the list of trigger objects, turns the positions chosen in it into the eleven trigger
 * words, and reads and rewrites the axis selection file. TriggerCandidates, ReadTerminalFunctions
 * and LoadTriggerObjects supply the parts that BuildTriggerObjectList joins. ComputeTriggerWords
 * must get the same list the positions were chosen from, together with a depth such as
 * TriggerDepth gives. The axis file functions stand apart from this path and share just the line
 * parser.
 */
#include "TriggerSetup.h"

#include "CSysParam.h"
#include "DamagedFile.h"
#include "LangText.h"

#include "platform/AppLocale.h"
#include "platform/AtomicFile.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <sstream>

TriggerWords g_wTriggerWords{};
// Zero positions point at the "no trigger" entry that heads the object list, so both triggers
// start switched off.
TriggerMemory g_TriggerMemory{};

namespace {

constexpr int kFirstDiCode = 16; // DI n is 15 + n
constexpr int kFirstDoCode = 32; // DO n is 31 + n
constexpr int kDiCount = 10;
constexpr int kDoCount = 8;
constexpr std::size_t kMaxFieldChars = 99;
// The terminals' function registers (DI n at base + n), and how many a multi-axis drive has.
constexpr int kDiBase = 0x0600;
constexpr int kDoBase = 0x0614;
constexpr int kMultiAxisDiBase = 0x8300;
constexpr int kMultiAxisDoBase = 0x830A;
constexpr int kMultiAxisDiCount = 4;
constexpr int kMultiAxisDoCount = 2;
// A dialog opening waits for at most this many tries of a register before naming none.
constexpr int kTerminalReadAttempts = 3;

// Takes LF and CR LF alike by dropping one trailing CR. A final line end yields no extra empty
// line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "channel=index" with both parts whole decimal numbers.
bool parseAxisLine(const std::string& line, int& channel, int& index) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    // Parsed into locals first, so the caller's values stay untouched when either half fails.
    int c = 0, i = 0;
    if (platform::parseNumber(std::string_view(line).substr(0, eq), c) != platform::NumberError::None ||
        platform::parseNumber(std::string_view(line).substr(eq + 1), i) != platform::NumberError::None)
        return false;
    channel = c;
    index = i;
    return true;
}

// Any run of blanks or tabs counts as one separator, so a name containing a blank splits into two
// fields and its row no longer has exactly two.
std::vector<std::string> blankSeparated(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

} // namespace

// The empty result for another language makes LoadTriggerObjects return no rows without trying to
// open a file.
std::string TriggerObjectFile(int localeId) {
    switch (localeId) {
    case platform::kLocaleChineseSimplified:
        return "config/Triger.txt";
    case platform::kLocaleChineseTraditional:
        return "config/Triger_T.txt";
    case platform::kLocaleEnglishUS:
        return "config/Triger_E.txt";
    default:
        return {};
    }
}

std::vector<CTrigerObject> LoadTriggerObjects(const std::string& path, int localeId) {
    std::vector<CTrigerObject> rows;
    std::string text;
    if (path.empty() || !platform::readTextFileForLocale(path, localeId, text))
        return rows;
    const std::vector<std::string> lines = platform::splitLines(text);
    // Without a closing line end the last code may have lost digits: "12" could be the start of
    // "125". Such a row is dropped even if it parses.
    const bool cut = !text.empty() && text.back() != '\n';
    // Index 0 is the header line. Logged line numbers count from 1, hence i + 1.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = blankSeparated(lines[i]);
        if (fields.empty())
            continue;
        // A look-up table: a line that is not a name and a whole code is passed over and logged.
        CTrigerObject row;
        if (fields.size() != 2 || (cut && i + 1 == lines.size()) || fields[1].size() > kMaxFieldChars ||
            platform::parseNumber(fields[1], row.code) != platform::NumberError::None) {
            LogSkippedLine(path, static_cast<int>(i) + 1, "not a name and a code");
            continue;
        }
        // An overlong name is shortened, whereas an overlong code was refused above, since a
        // shortened code would be a different number.
        const std::string name = platform::utf8Left(fields[0], kMaxFieldChars);
        row.kind = 1;
        // The row "Ready 200" becomes code 200 with the text "200: Ready". The digits are kept as
        // the file spells them.
        row.text = fields[1] + ": " + name;
        rows.push_back(row);
    }
    return rows;
}

unsigned TerminalFunctionRegister(bool input, int n, bool multiAxis, int axisOffset) {
    if (multiAxis) {
        if (n < 1 || n > (input ? kMultiAxisDiCount : kMultiAxisDoCount))
            return 0;
        // DI2 on axis 1 (offset 0x1000) gives 0x8300 + 2 + 0x1000 = 0x9302. The offset is not
        // applied on a single-axis drive.
        return static_cast<unsigned>((input ? kMultiAxisDiBase : kMultiAxisDoBase) + n + axisOffset);
    }
    if (n < 1 || n > (input ? kDiCount : kDoCount))
        return 0;
    return static_cast<unsigned>((input ? kDiBase : kDoBase) + n);
}

// The first parameter at the address that is not an object decides. If its options lack the value,
// the result is empty and later parameters with the same address are not consulted.
std::string OptionNameAt(const std::vector<CDBPARAMETER>& params, unsigned address, unsigned long value) {
    for (const CDBPARAMETER& p : params) {
        if (p.IsObject || static_cast<unsigned>(p.Address) != address)
            continue;
        for (const CSelectVal& option : p.Options)
            if (static_cast<unsigned long>(option.VALUE) == value) {
                // Cut at the first dash alone: "3-Stop-A" gives "Stop-A".
                const std::size_t dash = option.DESCRIPTION.find('-');
                return dash == std::string::npos ? option.DESCRIPTION : option.DESCRIPTION.substr(dash + 1);
            }
        return {};
    }
    return {};
}

TerminalFunctions ReadTerminalFunctions(CSysParam& sys) {
    TerminalFunctions out;
    // Both settings are taken once before the loops, so every register in this pass is worked out
    // for the same axis.
    const bool multi = sys.m_bMultiAxis.load() != 0;
    const int offset = sys.m_nAxisOffset.load();
    auto read = [&](bool input, int n, std::string& name) {
        const unsigned reg = TerminalFunctionRegister(input, n, multi, offset);
        // A terminal the drive lacks counts as success with an empty name. Returning false here
        // would end the loop at DI5 on a multi-axis drive and leave the outputs unread.
        if (reg == 0)
            return true;
        unsigned long value = 0;
        if (!sys.readRegister(reg, value, kTerminalReadAttempts))
            return false;
        name = OptionNameAt(sys.m_ParamList, reg, value);
        return true;
    };
    // Giving up at the first failure keeps the wait to one register's tries instead of repeating
    // it for each terminal. If DI4 fails, the names of DI1 to DI3 are still returned.
    for (int n = 1; n <= kDiCount; ++n)
        if (!read(true, n, out.inputs[static_cast<std::size_t>(n - 1)]))
            return out;
    for (int n = 1; n <= kDoCount; ++n)
        if (!read(false, n, out.outputs[static_cast<std::size_t>(n - 1)]))
            return out;
    return out;
}

std::vector<CTrigerObject> BuildTriggerObjectList(const std::vector<TrigerObj>& channels, bool online,
                                                  const TerminalFunctions& functions,
                                                  const std::vector<CTrigerObject>& fileRows) {
    std::vector<CTrigerObject> list;
    // This entry must stay first: ComputeTriggerWords treats position 0 as off. The positions
    // after it shift with the number of channels; with three channels, DI1 is at position 4
    // although its code stays 16.
    list.push_back({0, 0, 0, LoadLangString("IDS_NewTrigerDlg_1")});
    for (const TrigerObj& c : channels)
        list.push_back({c.channel, 0, 1, c.name});
    for (int n = 1; n <= kDiCount; ++n)
        list.push_back({kFirstDiCode - 1 + n, 1, 0,
                        online ? FormatText("DI%d: %s", n, functions.inputs[static_cast<std::size_t>(n - 1)])
                               : FormatLangString("IDS_NewTrigerDlg_2", n)});
    for (int n = 1; n <= kDoCount; ++n)
        list.push_back({kFirstDoCode - 1 + n, 1, 0,
                        online ? FormatText("DO%d: %s", n, functions.outputs[static_cast<std::size_t>(n - 1)])
                               : FormatLangString("IDS_NewTrigerDlg_3", n)});
    list.insert(list.end(), fileRows.begin(), fileRows.end());
    return list;
}

std::vector<TrigerObj> TriggerCandidates(const ChannelCatalogue& catalogue,
                                         const std::vector<std::string>& names) {
    std::vector<TrigerObj> candidates;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty())
            continue;
        const int entry = FindCatalogueEntry(catalogue, names[k]);
        if (entry < 0)
            continue;
        const CChannelInfo& info = catalogue[static_cast<std::size_t>(entry)];
        if (info.m_nCode < kFirstAnalogueCode)
            continue;
        // The channel number comes from the slot, not from the count of candidates: if slot 1 is
        // empty and slot 2 qualifies, the first candidate has channel 2.
        candidates.push_back(
            {info.m_strName, info.m_nRangeLow, info.m_nRangeHigh, static_cast<int>(k) + 1, info.m_fScale});
    }
    return candidates;
}

unsigned TriggerDepth(int points, int slots, int layoutKind) {
    if (points <= 0 || slots <= 0)
        return 0;
    // Rounding down to thousands comes before the layout factor. 10000 points over 6 slots give
    // 1666, then 1000, and kind 3 makes that 4000. Fewer than 1000 points per slot give 0, and
    // kind 10 can end on a half thousand such as 500.
    unsigned depth = static_cast<unsigned>(points / slots / 1000 * 1000);
    if (layoutKind == 3)
        depth *= 4;
    else if (layoutKind == 4)
        depth *= 2;
    else if (layoutKind == 10)
        depth /= 2;
    return depth;
}

// The pointer refers into the caller's list and is valid only until that list is changed or
// destroyed.
const CTrigerObject* FindTriggerObject(const std::vector<CTrigerObject>& list, const std::string& text) {
    for (const CTrigerObject& o : list)
        if (o.text == text)
            return &o;
    return nullptr;
}

const TrigerObj* FindTriggerChannel(const std::vector<TrigerObj>& channels, const std::string& name) {
    for (const TrigerObj& c : channels)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Words 0, 1 and 6 hold trigger A (object, level low, level high) and 2, 3 and 7 trigger B. Word 4
// is the combination, word 5 the pre-trigger share in samples, and 8 to 10 the axis pairs.
TriggerWords ComputeTriggerWords(const std::vector<CTrigerObject>& list, const TriggerChoice& choice,
                                 unsigned depth) {
    TriggerWords w{};
    auto word = [](long long v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    // One trigger: its object word, level low and level high; all 0 while it is off.
    auto trigger = [&](int object, int condition, int level, int wordIndex, int highIndex) {
        // Covers position 0, the -1 of an empty list and a position past the end. The words keep
        // the zeros they were initialised with.
        if (object < 1 || object >= static_cast<int>(list.size()))
            return;
        // The text comes from the list itself, so the search cannot return null. Entries with
        // equal texts all yield the code of the first one.
        const CTrigerObject* entry = FindTriggerObject(list, list[static_cast<std::size_t>(object)].text);
        // The code sits in the high byte and the condition below it: DI1 (code 16) with condition
        // 2 gives 0x1002.
        w[static_cast<std::size_t>(wordIndex)] =
            word((static_cast<long long>(entry->code) << 8) | word(condition));
        w[static_cast<std::size_t>(wordIndex + 1)] = word(level);
        // Shifted as unsigned, so a negative level splits into its two's complement halves: -2
        // gives 0xFFFE low and 0xFFFF high. Level 70000 gives 0x1170 and 1.
        w[static_cast<std::size_t>(highIndex)] = word(static_cast<std::uint32_t>(level) >> 16);
    };
    trigger(choice.objectA, choice.conditionA, choice.levelA, 0, 6);
    trigger(choice.objectB, choice.conditionB, choice.levelB, 2, 7);
    w[4] = word(choice.combination);
    // A depth of 4000 samples at 25 percent gives 1000.
    w[5] = word(static_cast<std::uint32_t>(depth * static_cast<unsigned>(choice.percent)) / 100u);
    for (int k = 0; k < 3; ++k) {
        const int high = choice.axes[static_cast<std::size_t>(2 * k)];
        const int low = choice.axes[static_cast<std::size_t>(2 * k + 1)];
        // Two channels share a word, the odd-numbered one in the high byte, and bit 7 of each byte
        // is set. Positions 1 and 2 give 0x0102 | 0x8080 = 0x8182; two unselected lists (-1) give
        // 0xFFFF.
        w[static_cast<std::size_t>(8 + k)] = word((static_cast<long long>(high) << 8) | low | 0x8080);
    }
    return w;
}

int AxisCountOfVariant(int variant) {
    // A variant from 3 to 6 is itself the axis count; any other value counts as two axes.
    return variant >= 3 && variant <= 6 ? variant : 2;
}

bool ReadAxisSelection(const std::string& path, std::array<int, 6>& indexes) {
    std::string bytes;
    if (!platform::readFileBytes(path, bytes))
        return false;
    const std::vector<std::string> lines = splitLines(bytes);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        int channel = 0, index = 0;
        // Only channels found in the file are written, so the caller must preset indexes for the
        // rest. A line with a channel outside 1 to 6 goes to the log, while one without '=' is
        // passed over silently.
        if (parseAxisLine(lines[n], channel, index) && channel >= 1 && channel <= 6)
            indexes[static_cast<std::size_t>(channel - 1)] = index;
        else if (lines[n].find('=') != std::string::npos)
            LogSkippedLine(path, static_cast<int>(n) + 1, "not \"channel=index\"");
    }
    return true;
}

bool SaveAxisSelection(const std::string& path, int channel, int index) {
    std::string bytes;
    if (!platform::readFileBytes(path, bytes))
        return false;
    std::vector<std::string> lines = splitLines(bytes);
    // Trailing blank lines are dropped so that the rewritten file ends with its last real line.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    bool found = false;
    for (std::string& line : lines) {
        int c = 0, i = 0;
        if (!parseAxisLine(line, c, i))
            continue;
        if (c == channel && !found) {
            i = index;
            found = true;
        }
        line = std::to_string(c) + "=" + std::to_string(i);
    }
    // True here means that nothing went wrong, not that the index was stored; the file is left
    // unwritten.
    if (!found)
        return true;
    std::string out;
    // The separator goes before each line but the first, which leaves no line end after the last.
    for (std::size_t n = 0; n < lines.size(); ++n)
        out += (n ? "\r\n" : "") + lines[n];
    return platform::writeFileAtomic(path, out);
}
