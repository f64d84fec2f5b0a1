#pragma once

#include "RecipeFile.h"

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CSysParam;
struct CDBPARAMETER;

// The parameter file of the commissioning pages: line 1 the drive's database file, then one
// line "code,value" per row, CR LF, UTF-8. Files of earlier installations in the Chinese code
// page are read too.
namespace recipe_file {

using Row = std::pair<std::string, std::string>; // code, value text

// Longer lines never fitted the old reader: a file with one is damaged.
constexpr size_t kLineLimit = 126;

// The file name the pages' recipes propose.
using recipe::defaultName;
// A file fits a drive when the first five characters of their models are equal, or one is
// KX520 and the other KX590.
bool modelFits(const std::string& fileModel, const std::string& driveModel);
std::string content(const std::string& model, const std::vector<Row>& rows);

struct ReadRow {
    std::string code;
    std::string value;
    int line = 0; // counted from 1
};
struct Recipe {
    std::string model;
    std::vector<ReadRow> rows;
    int badLine = 0; // the first line that cannot be read (counted from 1); 0: the file is intact
};
// Splits a file's decoded text: line 1, then each line's code (its first 5 characters), a comma
// and the value (from its seventh character on): a number, or an option as the lists show it.
// Blank lines are passed over; the last row may lack its line end. A line over kLineLimit
// characters, or a row without its comma or value or with a value that is no number makes the
// file damaged: badLine names it and no rows are returned.
Recipe parse(const std::string& text);

// Asks for a path (in the recipe folder, named after the time and model), writes the rows and
// says so; the folder is remembered and the save logged. False when cancelled or not written.
// Values go in the form earlier installations read (valueTextForFile, by the record of the
// database in use: an unsigned 32-bit code's 4294967295 as -1).
bool save(CSysParam& sys, const std::vector<Row>& rows, void* owner);
// The record a page lists under a code, or null when it lists none.
using RecordOf = std::function<const CDBPARAMETER*(const std::string& code)>;
// Asks for a file and reads it; false when cancelled, unreadable (with a box naming the file),
// damaged (with a box naming the file and line), made for another model (silently) or giving the
// page no row (with a box naming the file). A row's value must be one of its record (no text
// after the number of a parameter without options), else the file is damaged. recipe gets the
// rows of the page only, their values as the lists show them (param_list::fileCellText: an
// unsigned 32-bit code's -1 as 4294967295). The folder is remembered and a loaded file logged.
bool load(CSysParam& sys, const RecordOf& recordOf, Recipe& recipe, void* owner);

} // namespace recipe_file
