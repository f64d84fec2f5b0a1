#include "RecipeFile.h"

#include "platform/TextCodec.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::string left(const std::string& text, size_t chars) {
    return platform::utf8Left(text, chars);
}

// The lines of a file's text after line 1, each with its trailing CRs dropped, in the code page
// the fixed positions count in; lines too long for the old reader are left out.
struct Lines {
    std::string first;
    std::vector<std::string> rows; // GB18030 bytes
};
Lines splitFile(const std::string& text) {
    Lines lines;
    bool first = true;
    for (std::string line : platform::splitLines(text)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            lines.first = std::move(line);
            first = false;
            continue;
        }
        std::string bytes = platform::encodeGb18030(line);
        if (bytes.size() > kMaxLineBytes)
            continue;
        lines.rows.push_back(std::move(bytes));
    }
    return lines;
}

bool isUserParamRow(const std::string& bytes) {
    return bytes.find_first_of(kUserParamLetters) != std::string::npos;
}

std::string field(const std::string& bytes, size_t start, size_t count = std::string::npos) {
    return platform::decodeLegacyText(bytes.substr(start, count));
}

// A whole decimal integer (optional sign), kept as its 32-bit pattern.
bool wholeNumber(const std::string& text, int& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > UINT32_MAX)
        return false;
    value = static_cast<int>(static_cast<std::uint32_t>(n));
    return true;
}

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
        text += record.NUM + "," + std::to_string(record.CurValue) + kLineEnd;
    return text;
}

std::string setValuesText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records) {
    std::string text = dbFile + kLineEnd;
    for (const CDBPARAMETER& record : records) {
        const std::string value = setValueOf(record);
        if (value != kUnknownValueText)
            text += record.NUM + "," + value + kLineEnd;
    }
    return text;
}

std::string objectText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records) {
    std::string text = dbFile + kLineEnd;
    for (const CDBPARAMETER& record : records)
        text += record.NUM + " " + std::to_string(record.SubAddress) + " " + std::to_string(record.CurValue) +
                kLineEnd;
    return text;
}

File parseParamFile(const std::string& text) {
    const Lines lines = splitFile(text);
    File file{lines.first, {}};
    for (const std::string& bytes : lines.rows) {
        const bool user = isUserParamRow(bytes);
        const size_t codeAt = user ? kUserCodeStart : 0;
        const size_t valueAt = user ? kUserValueStart : kValueStart;
        if (bytes.size() <= valueAt)
            continue;
        file.rows.push_back({field(bytes, codeAt, kCodeChars), field(bytes, valueAt), 0, 0});
    }
    return file;
}

File parseObjectFile(const std::string& text) {
    const Lines lines = splitFile(text);
    File file{lines.first, {}};
    for (const std::string& bytes : lines.rows) {
        Row row;
        if (isUserParamRow(bytes)) {
            // These rows carry no sub-index; they stand for sub-index 0.
            if (bytes.size() <= kUserValueStart)
                continue;
            row.code = platform::trimBlanks(field(bytes, kUserCodeStart, kCodeChars));
            row.number = std::atoi(bytes.c_str() + kUserValueStart);
        } else {
            std::istringstream fields(bytes);
            std::string code, sub, value, extra;
            if (!(fields >> code >> sub >> value) || (fields >> extra) || !wholeNumber(sub, row.subIndex) ||
                !wholeNumber(value, row.number))
                continue;
            row.code = platform::decodeLegacyText(code);
        }
        if (!row.code.empty())
            file.rows.push_back(std::move(row));
    }
    return file;
}

std::string databaseForModel(const std::string& line1,
                             const std::function<bool(const std::string&)>& exists) {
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
    if (!online && left(currentDb, kModelKeyLong) != left(line1, kModelKeyLong)) {
        target = databaseForModel(line1, exists);
        if (target.empty()) {
            plan.refused = true;
            return plan;
        }
        if (target != currentDb)
            plan.switchTo = target;
    }
    if (line1.empty() || left(target, kFamilyChars) != left(line1, kFamilyChars)) {
        plan.refused = true;
        plan.switchTo.clear();
    }
    return plan;
}

} // namespace recipe
