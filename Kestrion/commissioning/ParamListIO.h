#pragma once

#include "CDBPARAMETER.h"

#include "platform/UserInterface.h"

#include <string>
#include <vector>

class CSysParam;
class ReportList;
struct LinkResult;

// The parameter lists of the commissioning pages: records collected by code, rows filled, read
// and write passes over a list, the soft-reset offer and the parameter file. Each page passes
// its own messages, so that every page keeps its texts.
namespace param_list {

constexpr int kAttempts = 10;
constexpr int kValueColumn = 2;
constexpr unsigned kRegFaultCode = 0x3782;
constexpr unsigned long kSoftResetCommand = 8;

// A box of a pass: language keys of text and caption, and its icon. A box without a text is
// not shown: a pass that a timer runs reports nothing.
struct Box {
    const char* text;
    const char* caption;
    platform::MsgIcon icon = platform::MsgIcon::None;
};
void show(const Box& box, void* owner);

// The first record of the parameter table with each code, copied; a code the table lacks is
// left out.
std::vector<CDBPARAMETER> collect(const CSysParam& sys, const std::vector<const char*>& codes);
// A list's records as the database in use has them now: true when they differ from records in
// anything but their values (another database was loaded since they were collected), and records
// then holds the new ones, to be shown anew.
bool recollect(const CSysParam& sys, const std::vector<const char*>& codes,
               std::vector<CDBPARAMETER>& records);
// Whether two lists hold the same records, in the same order, in everything but their values.
bool sameRecords(const std::vector<CDBPARAMETER>& a, const std::vector<CDBPARAMETER>& b);

// A column of a list: heading, alignment (LVCFMT_) and width in pixels.
struct Column {
    const char* heading;
    int format;
    int width;
};
// Empties the list and gives it these columns (headings from the language file), grid lines,
// full-row selection and a tick box per row.
void setColumns(ReportList& list, const std::vector<Column>& columns);
// The headings of the list's columns, from the language file, as after a change of language.
void setHeadings(ReportList& list, const std::vector<Column>& columns);
// The columns of the wizards' short lists: code 120, name 160 and value 80 pixels, centred.
const std::vector<Column>& codeNameValueColumns();
// Replaces the list's columns and rows: one row per record with its code, name, value (formatValue)
// and unit, and with limits its minimum and maximum; no row ticked; column 2 edited in place.
void fill(ReportList& list, const std::vector<Column>& columns, const std::vector<CDBPARAMETER>& records,
          bool withLimits);

// The text column 2 shows for a value: an option's description, or the number (16-bit values
// unsigned, 32-bit ones as the record's sign reads them: an unsigned code's 3000000000 is never
// shown as the negative number the register cannot hold).
std::string valueText(const CDBPARAMETER& record, unsigned long value);

// The text column 2 shows for a value text from a parameter file: a number that stands there for
// another value of the record (valueFromFile: an unsigned 32-bit code's -1) as a read shows that
// value (4294967295); any other text as written.
std::string fileCellText(const CDBPARAMETER& record, const std::string& text);

// The value a cell's text stands for: an option's description is its VALUE; otherwise a whole
// decimal number (for an enumerated record also in an option's form, "3-description"). False for
// a text that is neither, or a number the record's register cannot hold as its sign reads it
// (valueFitsRegister; a signed 16-bit record also takes 32768..65535 as its negative values).
bool cellValue(const CDBPARAMETER& record, const std::string& text, long long& value);

// One register access of a record by its Width (any other Width fails without a request), up to
// ten attempts through the link routine. holdLock keeps the link lock across the attempts. A
// write the drive refuses ends at once, with the refusal's code.
bool readRecord(CSysParam& sys, const CDBPARAMETER& record, unsigned long& value, bool holdLock = false);
LinkResult writeRecord(CSysParam& sys, const CDBPARAMETER& record, unsigned long value,
                       bool holdLock = false);

// Foreign: another model's database is shown; nothing was read or written (see
// CSysParam::ForeignDatabaseText).
enum class PassEnd { Offline, Foreign, Failed, Done };

struct ReadBoxes {
    Box offline;
    Box failed;
};
// Reads every row's record into it and column 2. Offline or at the first record that cannot be
// read: its box, and the pass ends.
PassEnd readPass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records, const ReadBoxes& boxes,
                 void* owner, bool holdLock = false);
// The same with a choice of rows: tickedOnly reads the ticked rows only. rows: the rows read, in
// order (up to the one that failed).
struct ReadOptions {
    bool holdLock = false;
    bool tickedOnly = false;
};
struct ReadResult {
    PassEnd end = PassEnd::Done;
    std::vector<int> rows;
};
ReadResult readPass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records, const ReadBoxes& boxes,
                    void* owner, const ReadOptions& options);

struct WriteBoxes {
    Box offline;
    Box failed;
    Box badValue; // a ticked row whose cell is no value of its record: that row is not written
};
struct WriteResult {
    PassEnd end = PassEnd::Done;
    int written = 0;
    std::vector<int> rows; // the rows written, in order
};
// Writes the ticked rows' column-2 values. Offline or at the first row that cannot be written:
// its box, and the pass ends. checkLimits also refuses a value outside the record's Min..Max
// (a 16-bit signed record reads 32768..65535 as the negative values a read shows that way).
WriteResult writePass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records,
                      const WriteBoxes& boxes, void* owner, bool holdLock = false, bool checkLimits = false);

// After a successful write: when the drive reports a fault code, offers the soft reset that
// makes it take the changes; Yes writes the command once and says the link will drop.
struct SoftResetBoxes {
    Box question;
    Box linkDropped;
};
void offerSoftReset(CSysParam& sys, const SoftResetBoxes& boxes, void* owner);
// The question of the offer whatever the drive reports: Yes writes the command once.
void askSoftReset(CSysParam& sys, const SoftResetBoxes& boxes, void* owner);

} // namespace param_list
