#pragma once

#include "CDBPARAMETER.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Recipe files of the parameter and object pages: line 1 names the database the recipe was made
// with, then one row per ticked record; every line is written with CR LF, and read ending in CR LF,
// LF or CR alone (old Macs), also mixed. Files that earlier Windows installations wrote in the
// Chinese code page still open: the fixed field positions of their rows count bytes of that code
// page, so rows are measured re-encoded in it.
namespace recipe {

// Longer lines never fitted the reader's buffer: a file with one is damaged.
constexpr size_t kMaxLineBytes = 126;
// No real recipe comes near this size; a larger file is refused before it is parsed.
constexpr size_t kMaxFileBytes = 16u << 20;

// "%04d%02d%02d%02d%02d%02d[%s]": the time and the first 8 characters of the database file.
std::string defaultName(const std::string& dbFile, const std::tm& now);
// The folder of a chosen path with its trailing '/', or empty for a bare name.
std::string folderOf(const std::string& path);

// The writers put values in the form earlier installations write and read (valueTextForFile):
// 32-bit ones as signed 32-bit numbers (an unsigned 4294967295 as -1), 16-bit ones as the record
// shows them.
// Parameter files, rows in the order given (the callers sort by register): "code,CurValue".
std::string currentValuesText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records);
// "code,value" of the set values: the text before a ':', an option's description as its value;
// records whose value is unknown ("[---]") are left out.
std::string setValuesText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records);
// Object files: "code sub-index CurValue".
std::string objectText(const std::string& dbFile, const std::vector<CDBPARAMETER>& records);

struct Row {
    std::string code;
    std::string value; // parameter rows: the text as written
    int subIndex = 0;  // object rows
    long long number = 0; // object rows: the value as written, not cut to any register
    int line = 0;      // its line in the file, counted from 1
};
struct File {
    std::string dbFile; // line 1
    std::vector<Row> rows;
    int badLine = 0; // the first line that cannot be read (counted from 1); 0: the file is intact
    // Why badLine cannot be loaded when the line itself is sound (a whole number no 32-bit form
    // holds, valueOutOfRangeText); empty when the line is damaged.
    std::string badReason;
};

// A row is a parameter row when a comma follows its five-byte code: code at bytes 0-4, the value
// from byte 6. Otherwise it is a user-parameter row when any single character of "UserParam"
// occurs in its text; its code sits at bytes 10-14 and its value from byte 16. Object rows
// otherwise: code, sub-index and value separated by blanks (four- and five-character codes
// alike). Bytes count in the old code page. Values are whole decimal numbers (a parameter value
// may take an option's form, "3-description", in any language). Blank lines are passed over; the
// last row may lack its line end. A row too short for its fields, with other fields or a value
// that is not a number, or a line over kMaxLineBytes makes the file damaged: badLine names it and
// no rows are returned. A whole number outside -2147483648..4294967295 refuses the file the same
// way, with badReason naming the row's code, that range and the number.
File parseParamFile(const std::string& text);
File parseObjectFile(const std::string& text);

// An object row's code as the refusals name it: "6040:0", index and sub-index.
std::string objectCode(const std::string& code, int subIndex);

// Why a sound row cannot be loaded into its record of the database dbFile; empty when it can.
// A parameter row whose value the record does not take ("480-5" of a record without options).
std::string paramRowRefusal(const CDBPARAMETER& record, const Row& row, const std::string& dbFile);
// An object row whose number the object's register would read as another value (-1 of a 16-bit
// unsigned object, 4294967295 of a signed 32-bit one), named with the register's range: never
// taken cut to the register. Other values the register cannot hold (70000 of a 16-bit object) are
// loaded and refused at the write.
std::string objectRowRefusal(const CDBPARAMETER& record, const Row& row);

// The text a parameter row's value is shown with in record's row. An option's form whose text is
// not this database's ("1-Speed mode" in a Chinese one) is read by its number: the option of that
// number as the database words it, or the bare number when the record has none (the range check
// then speaks); other records take the number alone. Whole numbers show the value the file's
// number stands for (valueTextFromFile: an unsigned 32-bit record's -1 as 4294967295).
std::string valueTextFor(const CDBPARAMETER& record, const std::string& value);

// What opening a parameter recipe does to the database: offline, a recipe of another model
// switches to that model's file (switchTo; empty when the current one serves). A recipe of
// another family than the database it would load into, or of an unknown model whose own file
// does not exist, is refused before anything changes.
struct OpenPlan {
    bool refused = false;
    std::string switchTo;
};
// The database an offline open takes for a recipe's line 1: by the model table (its first 7,
// else 6 characters), else line 1's own file name when exists() finds it; empty for none.
std::string databaseForModel(const std::string& line1, const std::function<bool(const std::string&)>& exists);
OpenPlan planOpen(const std::string& currentDb, const std::string& line1, bool online,
                  const std::function<bool(const std::string&)>& exists);

} // namespace recipe
