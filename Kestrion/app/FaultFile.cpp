/*
 * Finds a fault's name, cause and remedy in the lines of a fault text file, builds that file's
 * path for a language, and formats a fault history record as a row of cells. The lookup works on
 * lines the caller has already read and stops at the first one with the wanted code.
 */
#include "FaultFile.h"

#include "DamagedFile.h"
#include "LangText.h"
#include "LanguageVariant.h"

#include "platform/NumberField.h"

#include <cstdint>
#include <filesystem>

namespace {

// The code before the first "=": the whole field as a decimal number.
std::optional<int> codeOf(const std::string& line, size_t equals) {
    int code = 0;
    if (platform::parseNumber(std::string_view(line).substr(0, equals), code) != platform::NumberError::None)
        return std::nullopt;
    return code;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // is not replaced again. The searched text must not be empty, or the loop would not end.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Bytes of the UTF-8 character starting at pos (1 for a stray byte).
size_t charLength(const std::string& text, size_t pos) {
    // The lead byte's top bits give the length: 0xE5 >> 4 is 0xE, so three bytes.
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
    // A character cut off by the end of the text counts only the bytes that are left.
    return pos + length <= text.size() ? length : text.size() - pos;
}

} // namespace

// Expects lines of the form code=name, a backslash, one separator character, cause?remedy. An
// empty file name turns the logging off; nullopt means no line carries the code.
std::optional<FaultDescription> FindFaultDescription(const std::vector<std::string>& lines, int code,
                                                     const std::string& file) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        const size_t equals = raw.find('=');
        if (equals == std::string::npos)
            continue;
        const std::optional<int> lineCode = codeOf(raw, equals);
        if (!lineCode) {
            // The other faults keep their texts; the line is only logged.
            if (!file.empty())
                LogSkippedLine(file, static_cast<int>(i) + 1, "the fault code is not a number");
            continue;
        }
        const std::string line = replaceAll(raw, "；", "\n");
        const size_t start = line.find('=') + 1;
        FaultDescription fault;
        const size_t slash = line.find('\\', start);
        // The backslash and the character after it are skipped, whatever its width.
        size_t causeStart = slash == std::string::npos ? line.size() : slash + 1;
        // The skipped character may take several bytes; stepping over one byte would leave the
        // rest of it at the start of the cause.
        if (causeStart < line.size())
            causeStart += charLength(line, causeStart);
        // Searched from the cause on, so a question mark in the name does not split the line.
        // Without a backslash the search starts at the line's end and fails, so below this check
        // slash is a valid position.
        const size_t question = line.find('?', causeStart);
        if (question == std::string::npos) {
            // A line without its name, cause and remedy (a cut file): logged, its texts left empty.
            if (!file.empty())
                LogSkippedLine(file, static_cast<int>(i) + 1, "no name, cause and remedy");
            // The code is known though its texts are missing, so the caller gets an empty
            // description instead of nullopt.
            if (*lineCode == code)
                return fault;
            continue;
        }
        // Compared only after the form check, so incomplete lines of other codes ahead of the
        // match are logged too.
        if (*lineCode != code)
            continue;
        fault.name = line.substr(start, slash - start);
        fault.cause = line.substr(causeStart, question - causeStart);
        fault.remedy = line.substr(question + 1);
        return fault;
    }
    return std::nullopt;
}

std::string FaultFilePath(const std::string& appDir, int localeId) {
    std::error_code ec;
    // With the error code overload a folder that cannot be made does not throw; the path is
    // returned all the same. appDir must end with a separator.
    std::filesystem::create_directories(appDir + "config", ec);
    return LanguageVariant(appDir + "config/Servo_Err.txt", localeId);
}

// A missing reading gives an empty cell, so the row has eight cells and its columns stay aligned.
std::vector<std::string> FaultHistoryRow(int row, const FaultHistoryRecord& r, int zeroAxis) {
    std::vector<std::string> cells;
    cells.push_back(FormatText("%2d", row));
    if (r.code) {
        // The low 12 bits hold the fault, the next four the axis counted from zero: 0x2065 becomes
        // "3-Er.101".
        const int faultCode = static_cast<int>(*r.code & 0x0FFF);
        int axis = static_cast<int>((*r.code >> 12) & 0xF) + 1;
        // A zero code in row 0 takes its axis from the caller, not from the code's bits.
        if (row == 0 && faultCode == 0)
            axis = zeroAxis;
        cells.push_back(FormatText("%01d-Er.%03d", axis, faultCode));
    } else {
        cells.emplace_back();
    }
    auto cell = [&](const std::optional<unsigned long>& v, auto&& format) {
        cells.push_back(v ? format(*v) : std::string());
    };
    cell(r.value, [](unsigned long v) { return FormatText("%.1f", static_cast<std::int32_t>(v) * 0.1); });
    // The low 16 bits are signed: 0xFF9C reads "-100rpm". Current and voltage below are unsigned.
    cell(r.speed,
         [](unsigned long v) { return FormatText("%drpm", static_cast<int>(static_cast<std::int16_t>(v))); });
    cell(r.current,
         [](unsigned long v) { return FormatText("%.2fA", static_cast<double>(v & 0xFFFF) * 0.01); });
    cell(r.voltage,
         [](unsigned long v) { return FormatText("%.1fV", static_cast<double>(v & 0xFFFF) * 0.1); });
    cell(r.word1, [](unsigned long v) { return FormatText("H%x", static_cast<unsigned>(v & 0xFFFF)); });
    cell(r.word2, [](unsigned long v) { return FormatText("H%x", static_cast<unsigned>(v & 0xFFFF)); });
    return cells;
}
