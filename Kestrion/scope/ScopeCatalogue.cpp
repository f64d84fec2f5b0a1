#include "ScopeCatalogue.h"

#include "ScopeError.h"
#include "platform/AppLocale.h"
#include "platform/AtomicFile.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <charconv>
#include <string_view>

BitSelection g_ScopeBitSelection;
std::array<BitTraceSelection, 4> g_SlotTraceSel;

namespace {

constexpr size_t kTokenChars = 99;      // the readers' token buffers held 100 bytes
constexpr size_t kShortTokenChars = 11; // the bit-word file's flag and code: 12 bytes
constexpr size_t kCatalogueColumns = 7;
constexpr size_t kBitWordColumns = 19;
constexpr size_t kBitSelectionColumns = 2;

// The text's tokens: runs of characters other than blanks, tabs and line breaks.
std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n\f\v", i);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(" \t\r\n\f\v", start);
        if (end == std::string_view::npos)
            end = text.size();
        out.emplace_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

// The rows of a token file after its header row, each cut to its columns' limits; an incomplete
// last row is not a row.
bool readRows(const std::string& path, int localeId, size_t columns,
              std::vector<std::vector<std::string>>& rows, size_t (*limitOf)(size_t column)) {
    std::string text;
    if (path.empty() || !platform::readTextFileForLocale(path, localeId, text))
        return false;
    const std::vector<std::string> all = tokens(text);
    rows.clear();
    for (size_t first = columns; first + columns <= all.size(); first += columns) {
        std::vector<std::string> row(all.begin() + static_cast<long>(first),
                                     all.begin() + static_cast<long>(first + columns));
        for (size_t c = 0; c < columns; ++c)
            row[c] = platform::utf8Left(row[c], limitOf(c));
        rows.push_back(std::move(row));
    }
    return true;
}

size_t anyColumn(size_t) {
    return kTokenChars;
}

size_t bitWordColumn(size_t column) {
    return column < 2 ? kShortTokenChars : kTokenChars;
}

int toInt(const std::string& token) {
    return platform::parseProfileInt(token);
}

// The leading decimal number of a token, as the C library reads one; 0 when there is none.
double toReal(const std::string& token) {
    std::string_view s = token;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() ? value : 0.0;
}

template <class List, class Match> int firstIndex(const List& list, Match match) {
    for (size_t i = 0; i < list.size(); ++i)
        if (match(list[i]))
            return static_cast<int>(i);
    return -1;
}

void setFound(bool* found, bool value) {
    if (found)
        *found = value;
}

} // namespace

std::string ChannelCatalogueFile(int localeId, bool multiAxis, bool linearMotor) {
    switch (localeId) {
    case platform::kLocaleChineseSimplified:
        if (multiAxis)
            return "config/NewChannel_Multi.set";
        return linearMotor ? "config/NewChannel_Line.set" : "config/NewChannel_Rotate.set";
    case platform::kLocaleChineseTraditional:
        return "config/NewChannel_T.set";
    case platform::kLocaleEnglishUS:
        return "config/NewChannel_E.set";
    default:
        return {};
    }
}

std::string BitWordFile(int localeId) {
    switch (localeId) {
    case platform::kLocaleChineseSimplified:
        return "config/ChBit.txt";
    case platform::kLocaleChineseTraditional:
        return "config/ChBit_T.txt";
    case platform::kLocaleEnglishUS:
        return "config/ChBit_E.txt";
    default:
        return {};
    }
}

std::string ScopeFilePath(const std::string& appDir, const std::string& relative) {
    if (relative.empty())
        return {};
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return platform::resolveInFolder(appDir, relative);
    const std::string folder = platform::resolveInFolder(appDir, relative.substr(0, slash));
    return platform::resolveInFolder(folder, relative.substr(slash + 1));
}

bool LoadChannelCatalogue(const std::string& path, int localeId, ChannelCatalogue& catalogue) {
    std::vector<std::vector<std::string>> rows;
    if (!readRows(path, localeId, kCatalogueColumns, rows, anyColumn))
        return false;
    catalogue.clear();
    for (const auto& row : rows) {
        CChannelInfo info;
        info.m_nCode = toInt(row[0]);
        info.m_strName = row[1];
        info.m_bSigned = toInt(row[2]) > 0 ? 1 : 0;
        info.m_fScale = static_cast<float>(toReal(row[3]));
        const int kind = toInt(row[4]);
        info.m_nKind = kind >= 0 && kind <= 2 ? kind : 3;
        info.m_nRangeLow = toInt(row[5]);
        info.m_nRangeHigh = toInt(row[6]);
        catalogue.push_back(std::move(info));
    }
    return true;
}

bool LoadBitNames(const std::string& path, int localeId, BitWordList& bitWords) {
    std::vector<std::vector<std::string>> rows;
    if (!readRows(path, localeId, kBitWordColumns, rows, bitWordColumn))
        return false;
    bitWords.clear();
    for (const auto& row : rows) {
        if (toInt(row[0]) != 0)
            continue;
        CHBit word;
        word.m_nCode = toInt(row[1]);
        word.m_strName = row[2];
        for (size_t b = 0; b < word.m_BitNames.size(); ++b)
            word.m_BitNames[b] = row[3 + b];
        bitWords.push_back(std::move(word));
    }
    return true;
}

CatalogueLoad LoadScopeCatalogues(const std::string& appDir, bool multiAxis, bool linearMotor,
                                  ChannelCatalogue& catalogue, BitWordList& bitWords) {
    const int locale = platform::appLocale();
    CatalogueLoad result;
    result.catalogue = LoadChannelCatalogue(
        ScopeFilePath(appDir, ChannelCatalogueFile(locale, multiAxis, linearMotor)), locale, catalogue);
    result.bitWords = LoadBitNames(ScopeFilePath(appDir, BitWordFile(locale)), locale, bitWords);
    return result;
}

void LoadBitSelection(const std::string& path, BitSelection& selection) {
    std::vector<std::vector<std::string>> rows;
    if (!readRows(path, 0, kBitSelectionColumns, rows, anyColumn)) // digits only
        return;
    selection.clear();
    for (const auto& row : rows) {
        // The first 16 characters, the rightmost of them bit 0.
        const std::string bits = row[1].substr(0, 16);
        if (bits.find_first_not_of("01") != std::string::npos)
            continue;
        BitSetCh record;
        record.ID = toInt(row[0]);
        for (size_t i = 0; i < bits.size(); ++i)
            record.bitset.set(bits.size() - 1 - i, bits[i] == '1');
        selection.push_back(record);
    }
}

bool SaveBitSelection(const std::string& path, const BitSelection& selection) {
    std::string text = "ID\tbitset\r\n";
    for (const BitSetCh& record : selection)
        text += std::to_string(record.ID) + "\t" + record.bitset.to_string() + "\r\n";
    return platform::writeFileAtomic(path, text);
}

int FindCatalogueEntry(const ChannelCatalogue& catalogue, const std::string& name) {
    return firstIndex(catalogue, [&](const CChannelInfo& e) { return e.m_strName == name; });
}

int FindBitWord(const BitWordList& bitWords, const std::string& name) {
    return firstIndex(bitWords, [&](const CHBit& e) { return e.m_strName == name; });
}

int GetObjectCode(const ChannelCatalogue& catalogue, const BitWordList& bitWords, const std::string& name,
                  bool* found) {
    setFound(found, true);
    if (const int i = FindCatalogueEntry(catalogue, name); i >= 0)
        return catalogue[static_cast<size_t>(i)].m_nCode;
    if (const int i = FindBitWord(bitWords, name); i >= 0)
        return bitWords[static_cast<size_t>(i)].m_nCode;
    setFound(found, false);
    return kCodeNone;
}

std::string GetCatalogueName(const ChannelCatalogue& catalogue, int code, bool* found) {
    const int i = firstIndex(catalogue, [&](const CChannelInfo& e) { return e.m_nCode == code; });
    setFound(found, i >= 0);
    return i >= 0 ? catalogue[static_cast<size_t>(i)].m_strName : std::string();
}

std::string GetObjectName(const ChannelCatalogue& catalogue, const BitWordList& bitWords, int code,
                          bool* found) {
    const int i = firstIndex(bitWords, [&](const CHBit& e) { return e.m_nCode == code; });
    if (i >= 0) {
        setFound(found, true);
        return bitWords[static_cast<size_t>(i)].m_strName;
    }
    return GetCatalogueName(catalogue, code, found);
}

int GetCatalogueKind(const ChannelCatalogue& catalogue, const std::string& name, bool* found) {
    const int i = FindCatalogueEntry(catalogue, name);
    setFound(found, i >= 0);
    return i >= 0 ? catalogue[static_cast<size_t>(i)].m_nKind : 0;
}

std::bitset<16> GetBitSelection(const BitSelection& selection, int code) {
    const int i = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == code; });
    return i >= 0 ? selection[static_cast<size_t>(i)].bitset : std::bitset<16>();
}

void SetBitSelection(BitSelection& selection, int code, const std::bitset<16>& bits) {
    const int i = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == code; });
    if (i >= 0)
        selection[static_cast<size_t>(i)].bitset = bits;
    else
        selection.push_back({code, bits});
}

CChannelInfo SlotRecordFor(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                           const std::string& name, bool bitWordAllowed) {
    if (const int i = FindCatalogueEntry(catalogue, name); i >= 0)
        return catalogue[static_cast<size_t>(i)];
    if (bitWordAllowed) {
        if (const int i = FindBitWord(bitWords, name); i >= 0) {
            CChannelInfo record;
            record.m_nCode = bitWords[static_cast<size_t>(i)].m_nCode;
            return record;
        }
    }
    throw ScopeArgumentError("no channel source named \"" + name + "\"");
}
