/*
 * Writes parameter and object recipes as text, reads them back into rows, and decides which
 * database a recipe needs. Both parsers start from splitFile, which pairs each line's text with
 * its encoded bytes; fields at fixed positions are cut from the bytes, and blank-separated ones
 * are read from the text. A parser returns either all rows or a single bad line. The refusal
 * functions then test a sound row against its record, which the parsers do not know. planOpen only
 * describes a database switch; carrying it out is left to the caller.
 */
#include "RecipeFile.h"

#include "LangText.h"
#include "ParamValueText.h"

#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>

namespace recipe {

namespace {

constexpr size_t kNameModelChars = 8;
constexpr size_t kCodeChars = 5;
constexpr size_t kValueStart = 6;
constexpr size_t kUserCodeStart = 10;
constexpr size_t kUserValueStart = 16;
constexpr size_t kModelKeyLong = 7;
constexpr size_t kModelKeyShort = 6;
constexpr size_t kFamilyChars = 3;
constexpr const char* kUserParamLetters = "UserParam";
constexpr const char* kLineEnd = "\r\n";

// The model of a recipe's line 1 and the database an offline open loads for it.
constexpr std::pair<const char*, const char*> kModelDatabases[] = {
    {"KX520A", "KX520A_Params.mdb"},   {"KX520B", "KX520B_Params.mdb"},   {"KX520D", "KX520D_Params.mdb"},
    {"KX590A", "KX590A_Params.mdb"},   {"KX590B", "KX590B_Params.mdb"},   {"KX330B", "KX330B_Params.mdb"},
    {"KX210A", "KX210A_Params.mdb"},   {"KX620B2", "KX620B2_Params.mdb"}, {"KX620B3", "KX620B3_Params.mdb"},
    {"KX620B4", "KX620B4_Params.mdb"}, {"KX620B5", "KX620B5_Params.mdb"}, {"KX620B6", "KX620B6_Params.mdb"},
    {"KX670B", "KX670B6_Params.mdb"},
};

// Counts characters, not bytes, so a name with Chinese characters is not cut inside one.
std::string left(const std::string& text, size_t chars) {
    return platform::utf8Left(text, chars);
}

// The rows of a file: each line's text and its bytes in the code page the fixed positions
// count in. The whole text is encoded once; no trail byte of that code page is a CR or a line
// feed, so its lines are the text's lines.
struct Line {
    int number = 0;
    std::string text;  // UTF-8
    std::string bytes; // GB18030
};
struct Lines {
    std::string first;
    std::vector<Line> rows;
    int badLine = 0;
};
Lines splitFile(const std::string& text) {
    Lines lines;
    std::vector<std::string> texts = platform::splitLines(text);
    std::vector<std::string> encoded = platform::splitLines(platform::encodeGb18030(text));
    if (encoded.size() != texts.size()) {
        lines.badLine = 1;
        return lines;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (i == 0) {
            lines.first = std::move(texts[i]);
            continue;
        }
        if (encoded[i].size() > kMaxLineBytes) {
            lines.badLine = number;
            return lines;
        }
        // Blank lines give no row but still count, because the number was taken from the index
        // before this test; messages therefore name the line as an editor shows it.
        if (platform::trimBlanks(texts[i]).empty())
            continue;
        lines.rows.push_back({number, std::move(texts[i]), std::move(encoded[i])});
    }
    return lines;
}

// The letters are looked for among the decoded characters: a trail byte of a Chinese character
// in the old code page may equal an ASCII letter. A row with the comma of a parameter row after
// its code is one, whatever letters its value holds ("F0300,1-Speed mode"); a user row has a
// letter of its marker there.
bool isUserParamRow(const Line& line) {
    if (line.bytes.size() > kCodeChars && line.bytes[kCodeChars] == ',')
        return false;
    return line.text.find_first_of(kUserParamLetters) != std::string::npos;
}

// Fields cut from rows by byte position, decoded together in one conversion.
class FieldDecoder {
public:
    // Returns the field's index in the decoded list. The line feed is the separator, so a field
    // must not contain a line break; pieces cut from a split line never do.
    size_t add(std::string_view bytes) {
        m_joined.append(bytes);
        m_joined += '\n';
        return m_count++;
    }
    std::vector<std::string> decode() const {
        std::vector<std::string> fields = platform::splitLines(platform::decodeGb18030(m_joined));
        // Forces one entry per added field, so callers can index the result even when the last
        // fields are empty.
        fields.resize(m_count);
        return fields;
    }

private:
    std::string m_joined;
    size_t m_count = 0;
};

// A whole decimal integer (optional sign) from -2147483648 to 4294967295, as written: whether
// its record's register holds it is the page's question.
bool wholeNumber(std::string_view text, long long& value) {
    // Parsed in 64 bits so that the range test sees the real number instead of a wrapped one. On
    // failure the caller's value stays as it was.
    long long n = 0;
    if (platform::parseNumber(text, n) != platform::NumberError::None || n < INT32_MIN || n > UINT32_MAX)
        return false;
    value = n;
    return true;
}

File damaged(int line) {
    File file;
    file.badLine = line;
    return file;
}

// A row whose value is a whole number beyond every form a file's value takes
// (-2147483648..4294967295): refused by its code, that range and the number. Anything else
// that is no number leaves the line damaged.
File beyondEveryForm(int line, std::string_view value, const std::string& code) {
    File file = damaged(line);
    long long number = 0;
    if (platform::parseNumber(value, number) == platform::NumberError::None &&
        (number < INT32_MIN || number > UINT32_MAX))
        file.badReason = valueOutOfRangeText(code, INT32_MIN, UINT32_MAX, number);
    return file;
}

// The cut at the colon comes before the option search, so a description is compared without what
// follows its colon. For a record with options, a text equal to a description becomes that
// option's number; a text matching none goes out unchanged.
std::string setValueOf(const CDBPARAMETER& record) {
    std::string text = record.ValueText;
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(colon);
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.DESCRIPTION == text)
                return std::to_string(option.VALUE);
    return text;
}

} // namespace

std::string defaultName(const std::string& dbFile, const std::tm& now) {
    // tm counts years from 1900 and months from 0, hence the two additions. 5 January 2024,
    // 09:30:00 with "KX520A_Params.mdb" gives "20240105093000[KX520A_P]".
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    return std::string(stamp) + "[" + left(dbFile, kNameModelChars) + "]";
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string currentValuesText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records) {
    std::string text = dbFile + kLineEnd;
    for (const CDBPARAMETER& record : records)
        text += record.NUM + "," + valueTextForFile(record, formatValue(record, record.CurValue)) + kLineEnd;
    return text;
}

std::string setValuesText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records) {
    std::string text = dbFile + kLineEnd;
    for (const CDBPARAMETER& record : records) {
        const std::string value = setValueOf(record);
        // Compared before valueTextForFile, while the text is still the record's own marker for an
        // unknown value.
        if (value != kUnknownValueText)
            text += record.NUM + "," + valueTextForFile(record, value) + kLineEnd;
    }
    return text;
}

std::string objectText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records) {
    std::string text = dbFile + kLineEnd;
    for (const CDBPARAMETER& record : records)
        text += record.NUM + " " + std::to_string(record.SubAddress) + " " +
                valueTextForFile(record, formatValue(record, record.CurValue)) + kLineEnd;
    return text;
}

File parseParamFile(const std::string& text) {
    const Lines lines = splitFile(text);
    if (lines.badLine)
        return damaged(lines.badLine);
    File file;
    file.dbFile = lines.first;
    FieldDecoder fields;
    for (const Line& line : lines.rows) {
        const size_t codeAt = isUserParamRow(line) ? kUserCodeStart : 0;
        // An ordinary row has its comma at byte 5 and its value from byte 6; a user row has them
        // at bytes 15 and 16.
        const size_t valueAt = codeAt + kCodeChars + 1;
        const std::string& bytes = line.bytes;
        // The size test also demands at least one value byte and keeps the comma lookup inside the
        // row.
        if (bytes.size() <= valueAt || bytes[valueAt - 1] != ',')
            return damaged(line.number);
        fields.add(std::string_view(bytes).substr(codeAt, kCodeChars));
        fields.add(std::string_view(bytes).substr(valueAt));
    }
    const std::vector<std::string> decoded = fields.decode();
    // Two fields were added per row, code then value, so row i owns entries 2i and 2i + 1. Adding
    // a field above means changing this arithmetic too.
    for (size_t i = 0; i < lines.rows.size(); ++i) {
        const std::string& value = decoded[2 * i + 1];
        if (!parseValueNumber(value, true))
            return beyondEveryForm(lines.rows[i].number, value, decoded[2 * i]);
        file.rows.push_back({decoded[2 * i], value, 0, 0, lines.rows[i].number});
    }
    return file;
}

// Numbers are checked row by row as they are met, unlike in parseParamFile. Only the codes of user
// rows wait: they are decoded together after the loop and filled in by the second one.
File parseObjectFile(const std::string& text) {
    const Lines lines = splitFile(text);
    if (lines.badLine)
        return damaged(lines.badLine);
    File file;
    file.dbFile = lines.first;
    FieldDecoder userCodes;
    std::vector<bool> userRow;
    for (const Line& line : lines.rows) {
        Row row;
        row.line = line.number;
        userRow.push_back(isUserParamRow(line));
        if (userRow.back()) {
            // These rows carry no sub-index; they stand for sub-index 0.
            const std::string& bytes = line.bytes;
            if (bytes.size() <= kUserValueStart || bytes[kUserValueStart - 1] != ',')
                return damaged(line.number);
            const std::string_view value = std::string_view(bytes).substr(kUserValueStart);
            const std::string_view code = std::string_view(bytes).substr(kUserCodeStart, kCodeChars);
            // The collected codes are not decoded yet at this point, so a refusal decodes this one
            // code by itself for its message.
            if (!wholeNumber(value, row.number))
                return beyondEveryForm(line.number, value,
                                       objectCode(platform::trimBlanks(platform::decodeGb18030(code)), 0));
            userCodes.add(code);
        } else {
            std::istringstream fields(line.text);
            std::string sub, value, extra;
            long long subIndex = 0;
            // Exactly three fields are accepted: a fourth makes the row damaged, as does a
            // sub-index that is no whole 32-bit number.
            if (!(fields >> row.code >> sub >> value) || (fields >> extra) || !wholeNumber(sub, subIndex))
                return damaged(line.number);
            // The cast keeps the 32-bit pattern, so a sub-index written as 4294967295 is stored as
            // -1.
            row.subIndex = static_cast<int>(static_cast<std::uint32_t>(subIndex));
            if (!wholeNumber(value, row.number))
                return beyondEveryForm(line.number, value, objectCode(row.code, row.subIndex));
        }
        file.rows.push_back(std::move(row));
    }
    const std::vector<std::string> codes = userCodes.decode();
    // next moves on only at user rows, since codes holds no entry for the others, while userRow,
    // file.rows and lines.rows share the index i.
    for (size_t i = 0, next = 0; i < file.rows.size(); ++i) {
        if (userRow[i])
            file.rows[i].code = platform::trimBlanks(codes[next++]);
        // A user row can pass the layout check with blanks in its code bytes; after trimming it
        // has no code to look up.
        if (file.rows[i].code.empty())
            return damaged(lines.rows[i].number);
    }
    return file;
}

std::string objectCode(const std::string& code, int subIndex) {
    return code + ":" + std::to_string(subIndex);
}

std::string paramRowRefusal(const CDBPARAMETER& record, const Row& row, const std::string& dbFile) {
    return parseValueText(record, row.value) ? std::string()
                                             : FormatLangString("IDS_FileDamaged_6", row.code, dbFile, row.value);
}

std::string objectRowRefusal(const CDBPARAMETER& record, const Row& row) {
    const long long value = valueFromFile(record, row.number);
    // The value is turned into register bits and read back by the record's own width and sign. A
    // difference means the register would show another number than the file does. The message
    // quotes row.number, the number as written.
    if (patternValue(record, registerPattern(value)) == value)
        return {};
    const RegisterRange range = registerRange(record.Width, record.Sign != 0);
    return valueOutOfRangeText(objectCode(row.code, row.subIndex), range.low, range.high, row.number);
}

// An exact description wins first. Next, plain numbers and texts that are no number in either form
// go to valueTextFromFile. What remains is an option's form such as "1-Speed mode", which is
// resolved by its number.
std::string valueTextFor(const CDBPARAMETER& record, const std::string& value) {
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.DESCRIPTION == value)
                return value;
    const std::optional<long long> number = parseValueNumber(value, true);
    if (!number || parseValueNumber(value, false))
        return valueTextFromFile(record, value);
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (option.VALUE == static_cast<int>(static_cast<std::uint32_t>(*number)))
                return option.DESCRIPTION;
    return valueTextFromFile(record, std::to_string(*number));
}

std::string databaseForModel(const std::string& line1,
                             const std::function<bool(const std::string&)>& exists) {
    // The longer key is tried over the whole table first: "KX620B2_Params.mdb" matches at 7
    // characters. "KX520A_Params.mdb" matches nothing as "KX520A_" and is found at 6. A table hit
    // is returned without asking exists().
    for (size_t chars : {kModelKeyLong, kModelKeyShort})
        for (const auto& [model, database] : kModelDatabases)
            if (left(line1, chars) == model)
                return database;
    // Only a plain name in the data folder, never a path out of it.
    const bool plainName =
        !line1.empty() && line1.find_first_of("/\\") == std::string::npos && line1 != "." && line1 != "..";
    return plainName && exists(line1) ? line1 : std::string();
}

OpenPlan planOpen(const std::string& currentDb, const std::string& line1, bool online,
                  const std::function<bool(const std::string&)>& exists) {
    OpenPlan plan;
    std::string target = currentDb;
    // Online the open database stays the target whatever the recipe's model; only the family test
    // below can then refuse it.
    if (!online && left(currentDb, kModelKeyLong) != left(line1, kModelKeyLong)) {
        target = databaseForModel(line1, exists);
        if (target.empty()) {
            plan.refused = true;
            return plan;
        }
        if (target != currentDb)
            plan.switchTo = target;
    }
    // Compares the recipe with the database it would load into, not the one open before. Online, a
    // KX520B recipe passes on a KX520A database ("KX5" on both sides), while a KX330B one is
    // refused. switchTo is cleared so that a refused plan never asks for a switch.
    if (line1.empty() || left(target, kFamilyChars) != left(line1, kFamilyChars)) {
        plan.refused = true;
        plan.switchTo.clear();
    }
    return plan;
}

} // namespace recipe
