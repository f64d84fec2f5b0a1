/*
 * Finds and parses the scope's text files and answers look-ups between object names, codes, kinds
 * and traced bits. File names come from the language and drive kind, become full paths in
 * ScopeFilePath, and the files pass through readRows, which cuts them into checked rows that each
 * loader then turns into records. The loaders differ in strictness: one bad row refuses a whole
 * catalogue, while the bit-word and bit-selection loaders pass over the row and keep the rest. The
 * look-ups are linear searches in which the first match counts. Saving a bit selection with its
 * asRead copy merges into the file as it stands then, so that copy must come from the matching
 * load.
 */
#include "ScopeCatalogue.h"

#include "DamagedFile.h"
#include "ScopeError.h"
#include "platform/AppLocale.h"
#include "platform/AtomicFile.h"
#include "platform/NumberField.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <string_view>

BitSelection g_ScopeBitSelection;
std::array<BitTraceSelection, 4> g_SlotTraceSel;

namespace {

constexpr size_t kTokenChars = 99;      // the readers' token buffers held 100 bytes
constexpr size_t kShortTokenChars = 11; // the bit-word file's flag and code: 12 bytes
constexpr size_t kCatalogueColumns = 7;
// Flag, code and name, then 16 bit names: 3 + 16 = 19, so the last token of a good row is t[18].
constexpr size_t kBitWordColumns = 19;
constexpr size_t kBitSelectionColumns = 2;

// The text's tokens: runs of characters other than blanks, tabs and line breaks.
std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        // Each pass starts on a separator or at the text's start and ends behind one whole token,
        // so runs of blanks yield no empty tokens: " 12\t\tab" gives "12" and "ab". A blank line
        // gives an empty list.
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

// One row of a token file: its tokens and the number of its line.
struct Row {
    int line = 0;
    std::vector<std::string> tokens;
};

// The rows of a token file after its header line, one per line that is not blank. A line with
// another number of tokens than the file's columns, or a last line without its line end (a cut
// file), is a bad row (no tokens).
bool readRows(const std::string& path, int localeId, size_t columns, std::vector<Row>& rows) {
    std::string text;
    // An empty path, as a language without files produces, counts as unreadable. The caller's rows
    // are cleared only after a successful read.
    if (path.empty() || !platform::readTextFileForLocale(path, localeId, text))
        return false;
    const std::vector<std::string> lines = platform::splitLines(text);
    const bool cut = !text.empty() && text.back() != '\n';
    rows.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        Row row{static_cast<int>(i) + 1, tokens(lines[i])};
        if (row.tokens.empty())
            continue;
        // Clearing the tokens marks the row as bad while its line number stays for the message.
        // Blank lines were dropped just above, so for the loaders an empty token list can only
        // mean a damaged line.
        if (row.tokens.size() != columns || (cut && i + 1 == lines.size()))
            row.tokens.clear();
        rows.push_back(std::move(row));
    }
    return true;
}

// A numeric token, whole; a token longer than the reader's buffer is no number either.
bool toInt(const std::string& token, size_t limit, int& value) {
    // The limit is inclusive: with kTokenChars a token of 99 characters is still parsed and one of
    // 100 is refused.
    return token.size() <= limit && platform::parseNumber(token, value) == platform::NumberError::None;
}

bool toReal(const std::string& token, double& value) {
    return token.size() <= kTokenChars && platform::parseNumber(token, value) == platform::NumberError::None;
}

// A text token, cut to the reader's buffer as it always was.
std::string textToken(const std::string& token) {
    // Unlike an overlong number, an overlong text doesn't make the row bad. Look-ups compare with
    // the shortened name.
    return platform::utf8Left(token, kTokenChars);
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
        // Several axes take precedence over the motor type. Only Simplified Chinese has a file for
        // each drive kind; the other two languages use one file for all.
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
    // The folder and the file name are resolved one after the other: "config/ChBit.txt" first
    // finds "config" in the program folder, then "ChBit.txt" in the folder found.
    const std::string folder = platform::resolveInFolder(appDir, relative.substr(0, slash));
    return platform::resolveInFolder(folder, relative.substr(slash + 1));
}

bool LoadChannelCatalogue(const std::string& path, int localeId, ChannelCatalogue& catalogue, int* badLine,
                          std::vector<int>* rowLines) {
    std::vector<Row> rows;
    if (!readRows(path, localeId, kCatalogueColumns, rows))
        return false;
    // Rows collect in a local list that replaces the caller's only after the last one has passed,
    // so a refusal half way leaves no mixture of old and new entries.
    ChannelCatalogue read;
    for (const Row& row : rows) {
        const std::vector<std::string>& t = row.tokens;
        CChannelInfo info;
        int isSigned = 0, kind = 0;
        double scale = 0.0;
        // The empty test must come first: it guards the indexing, and a row that passes it has
        // exactly seven tokens, t[0] to t[6]. badLine is written only for a damaged row, so an
        // unreadable file leaves it as the caller set it.
        if (t.empty() || !toInt(t[0], kTokenChars, info.m_nCode) || !toInt(t[2], kTokenChars, isSigned) ||
            !toReal(t[3], scale) || !toInt(t[4], kTokenChars, kind) ||
            !toInt(t[5], kTokenChars, info.m_nRangeLow) || !toInt(t[6], kTokenChars, info.m_nRangeHigh)) {
            // A damaged catalogue is refused whole: the list keeps what it held.
            if (badLine)
                *badLine = row.line;
            return false;
        }
        info.m_strName = textToken(t[1]);
        info.m_bSigned = isSigned > 0 ? 1 : 0;
        info.m_fScale = static_cast<float>(scale);
        // Kinds 0, 1 and 2 are kept and every other number falls into kind 3, so both 7 and -1
        // become 3.
        info.m_nKind = kind >= 0 && kind <= 2 ? kind : 3;
        read.push_back(std::move(info));
    }
    catalogue = std::move(read);
    if (rowLines) {
        rowLines->clear();
        for (const Row& row : rows)
            rowLines->push_back(row.line);
    }
    return true;
}

bool LoadBitNames(const std::string& path, int localeId, BitWordList& bitWords) {
    std::vector<Row> rows;
    if (!readRows(path, localeId, kBitWordColumns, rows))
        return false;
    // The old list goes as soon as the file could be read, so a file whose rows are all skipped
    // leaves an empty list and still returns true.
    bitWords.clear();
    for (const Row& row : rows) {
        const std::vector<std::string>& t = row.tokens;
        int flag = 0;
        CHBit word;
        // A look-up table: a bad line is passed over and logged, the good ones stay.
        if (t.empty() || !toInt(t[0], kShortTokenChars, flag) ||
            !toInt(t[1], kShortTokenChars, word.m_nCode)) {
            LogSkippedLine(path, row.line,
                           t.empty() ? "not a row of 19 fields" : "the flag or code is not a number");
            continue;
        }
        // A non-zero flag leaves the row out on purpose, so unlike a damaged row it isn't logged.
        if (flag != 0)
            continue;
        word.m_strName = textToken(t[2]);
        for (size_t b = 0; b < word.m_BitNames.size(); ++b)
            word.m_BitNames[b] = textToken(t[3 + b]);
        bitWords.push_back(std::move(word));
    }
    return true;
}

CatalogueLoad LoadScopeCatalogues(const std::string& appDir, bool multiAxis, bool linearMotor,
                                  ChannelCatalogue& catalogue, BitWordList& bitWords) {
    // The language is read once so that both files belong to the same one. The two loads are
    // independent: a refused catalogue doesn't keep the bit words from loading. catalogueBadLine
    // stays 0 when the file couldn't be read at all, which tells that case from a damaged row.
    const int locale = platform::appLocale();
    CatalogueLoad result;
    result.cataloguePath = ScopeFilePath(appDir, ChannelCatalogueFile(locale, multiAxis, linearMotor));
    result.catalogue =
        LoadChannelCatalogue(result.cataloguePath, locale, catalogue, &result.catalogueBadLine);
    result.bitWords = LoadBitNames(ScopeFilePath(appDir, BitWordFile(locale)), locale, bitWords);
    return result;
}

int FindObjectCodeInAnyLanguage(const std::string& appDir, bool multiAxis, bool linearMotor,
                                const std::string& name, bool* found) {
    const int inForce = platform::appLocale();
    // With US English in force the order is English, Simplified, Traditional. A language in force
    // that has no files still takes the first pass, finds nothing, and the other three follow.
    std::vector<int> locales = {inForce};
    for (int locale : {platform::kLocaleChineseSimplified, platform::kLocaleChineseTraditional,
                       platform::kLocaleEnglishUS})
        if (locale != inForce)
            locales.push_back(locale);
    for (int locale : locales) {
        // The lists must be new in each pass: a loader that fails leaves its list as it was, so
        // shared lists would go on answering with the previous language's names. That is also why
        // the load results can be ignored here.
        ChannelCatalogue catalogue;
        BitWordList bitWords;
        LoadChannelCatalogue(ScopeFilePath(appDir, ChannelCatalogueFile(locale, multiAxis, linearMotor)), locale,
                             catalogue);
        LoadBitNames(ScopeFilePath(appDir, BitWordFile(locale)), locale, bitWords);
        bool here = false;
        const int code = GetObjectCode(catalogue, bitWords, name, &here);
        // The flag decides, not the code, because 0 is also what GetObjectCode returns for an
        // unknown name.
        if (here) {
            if (found)
                *found = true;
            return code;
        }
    }
    if (found)
        *found = false;
    return 0;
}

namespace {

// The records of a .bss file; false (selection untouched) when there is none to read.
bool readBitSelection(const std::string& path, BitSelection& selection) {
    std::vector<Row> rows;
    if (!readRows(path, 0, kBitSelectionColumns, rows)) // digits only
        return false;
    selection.clear();
    for (const Row& row : rows) {
        BitSetCh record;
        // A damaged row has no tokens, so this test also protects the access to tokens[1] below.
        if (row.tokens.empty() || !toInt(row.tokens[0], kTokenChars, record.ID))
            continue;
        // The first 16 characters, the rightmost of them bit 0.
        const std::string bits = row.tokens[1].substr(0, 16);
        if (bits.find_first_not_of("01") != std::string::npos)
            continue;
        // Counting from the right end puts the last character in bit 0: "0000000000000101" sets
        // bits 2 and 0. A shorter string works the same way, so "101" gives the same bits.
        for (size_t i = 0; i < bits.size(); ++i)
            record.bitset.set(bits.size() - 1 - i, bits[i] == '1');
        selection.push_back(record);
    }
    return true;
}

bool sameBits(const BitSelection& selection, const BitSetCh& record) {
    // A code that isn't in the selection counts as different, so a newly added record is treated
    // as changed even when all its bits are clear.
    const int i = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == record.ID; });
    return i >= 0 && selection[static_cast<size_t>(i)].bitset == record.bitset;
}

} // namespace

void LoadBitSelection(const std::string& path, BitSelection& selection) {
    readBitSelection(path, selection);
}

bool SaveBitSelection(const std::string& path, const BitSelection& selection) {
    std::string text = "ID\tbitset\r\n";
    // to_string writes bit 15 first, the order readBitSelection expects. The line end after the
    // last row is needed too, since readRows treats an unterminated last line as cut off.
    for (const BitSetCh& record : selection)
        text += std::to_string(record.ID) + "\t" + record.bitset.to_string() + "\r\n";
    return platform::writeFileAtomic(path, text);
}

void LoadBitSelection(const std::string& path, BitSelection& selection, BitSelection& asRead) {
    // When nothing could be read, selection keeps its records but asRead becomes empty, so the
    // next save counts each of those records as changed and writes it.
    if (readBitSelection(path, selection))
        asRead = selection;
    else
        asRead.clear();
}

bool SaveBitSelection(const std::string& path, const BitSelection& selection, BitSelection& asRead) {
    // A file gone or unreadable since counts as still holding what this scope read.
    BitSelection file;
    // Example of the merge: asRead has code 5 with bit 0 and code 9 with no bits. The other scope
    // has since saved code 5 with bits 0 and 1, and this one has set bit 2 of code 9. Only code 9
    // differs from asRead, so the file keeps the other scope's code 5 and gets the new code 9.
    // Codes absent from selection are not removed from the file.
    if (!readBitSelection(path, file))
        file = asRead;
    // Only the first record of a code counts, as for the look-ups.
    for (size_t i = 0; i < selection.size(); ++i) {
        const BitSetCh& record = selection[i];
        // SetBitSelection replaces the first record of a code, so without this test a later
        // duplicate would overwrite the bits that the look-ups use.
        const bool first = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == record.ID; }) ==
                           static_cast<int>(i);
        if (first && !sameBits(asRead, record))
            SetBitSelection(file, record.ID, record.bitset);
    }
    if (!SaveBitSelection(path, file))
        return false;
    // Updated only after a successful write, so a failed save leaves the same differences for the
    // next attempt. It takes this scope's selection rather than the merged file, so records
    // changed only by the other scope don't count as changes here next time.
    asRead = selection;
    return true;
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
    // The catalogue wins when both lists hold the name. As an entry may itself carry code 0, only
    // found tells a match from a miss.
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
    // The order is the reverse of GetObjectCode: for a code held in both lists the bit word gives
    // the name.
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
    // 0 is a valid kind as well as the answer for an unknown name, so a caller that must tell them
    // apart needs found.
    return i >= 0 ? catalogue[static_cast<size_t>(i)].m_nKind : 0;
}

std::bitset<16> GetBitSelection(const BitSelection& selection, int code) {
    const int i = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == code; });
    return i >= 0 ? selection[static_cast<size_t>(i)].bitset : std::bitset<16>();
}

void SetBitSelection(BitSelection& selection, int code, const std::bitset<16>& bits) {
    const int i = firstIndex(selection, [&](const BitSetCh& r) { return r.ID == code; });
    // Replacing in place keeps the order of the records, and with it the order of the rows in a
    // saved file.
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
            // Only the code is filled in: scale, range, sign and kind stay 0 and the name stays
            // empty, so a caller can't take the display name from this record.
            CChannelInfo record;
            record.m_nCode = bitWords[static_cast<size_t>(i)].m_nCode;
            return record;
        }
    }
    // Reached also for a name that exists as a bit word when bitWordAllowed is false, so the
    // message then means that the source isn't allowed in this slot.
    throw ScopeArgumentError("no channel source named \"" + name + "\"");
}
