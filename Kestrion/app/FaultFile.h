#pragma once

#include <optional>
#include <string>
#include <vector>

// The fault descriptions of config/Servo_Err.txt and the texts of the drive's fault history,
// kept apart from the fault dialog so that tests check them without a window.

// One line of the file: "<code>=<name>\<x><cause>?<remedy>", where "\<x>" is a backslash and
// the character after it, both skipped. Full-width semicolons "；" stand for line breaks.
struct FaultDescription {
    std::string name;
    std::string cause;
    std::string remedy;
};

// The description of code from the file's lines: the first line with "=" whose code (the whole
// field before the first "=", decimal) equals code. A matching line without a backslash, or
// without "?" after the cause, gives empty texts. Nothing when no line matches. A line whose
// code is not a number is skipped, and logged with its number when the file is named.
std::optional<FaultDescription> FindFaultDescription(const std::vector<std::string>& lines, int code,
                                                     const std::string& file = {});

// The fault descriptions of the language below the program folder, its "config" folder created
// when missing: config/Servo_Err.txt in Simplified Chinese, Servo_Err_T.txt in Traditional
// Chinese and Servo_Err_E.txt in English.
std::string FaultFilePath(const std::string& appDir, int localeId);

// One record of the drive's fault history as read; a field that could not be read is empty
// (nullopt) and shows as an empty cell.
struct FaultHistoryRecord {
    std::optional<unsigned long> code; // bits 12-15 axis number minus 1, bits 0-11 fault code
    std::optional<unsigned long> value;
    std::optional<unsigned long> speed;
    std::optional<unsigned long> current;
    std::optional<unsigned long> voltage;
    std::optional<unsigned long> word1;
    std::optional<unsigned long> word2;
};

// The eight cells of history row `row`. The first row's record with fault code 0 shows the
// axis the history belongs to (zeroAxis, from 1) instead of the one in the record.
std::vector<std::string> FaultHistoryRow(int row, const FaultHistoryRecord& record, int zeroAxis);
