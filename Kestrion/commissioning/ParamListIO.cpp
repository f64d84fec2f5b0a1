/*
 * Moves parameter values between the drive's registers, the CDBPARAMETER records and the rows of a
 * list. collect gets the records by code, fill shows them, and readPass and writePass then walk
 * the rows, using readRecord and writeRecord for the link and valueText and cellValue for the cell
 * texts. Row r of the list stands for records[r], so the two must be kept in the same order. A
 * pass stops at the first row the link or the drive fails, and what earlier rows transferred stays
 * in place.
 */
#include "ParamListIO.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamTransfer.h"
#include "ParamValueText.h"
#include "ReportList.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

namespace param_list {

namespace {

// Widths are in bits. For a record of another width, readRecord and writeRecord make no link call.
constexpr int kWidth16 = 16;
constexpr int kWidth32 = 32;

// The link routine, with the link lock held across all attempts when asked.
template <class Call>
LinkResult retry(CSysParam& sys, bool holdLock, Call&& call,
                 std::initializer_list<unsigned long> stopCodes = {}) {
    // Declared outside the if so that the lock lives until the function returns, covering the
    // pauses between attempts too. The mutex is recursive, so the same thread may lock it again
    // further down.
    std::optional<std::unique_lock<std::recursive_mutex>> hold;
    if (holdLock)
        hold.emplace(sys.m_Lock);
    return sys.RetryLinkCall(kAttempts, call, stopCodes);
}

// Takes the first option whose description matches exactly, null if none does. The pointer leads
// into the record's own Options and is good only as long as these are unchanged.
const CSelectVal* optionByDescription(const CDBPARAMETER& record, const std::string& text) {
    for (const CSelectVal& option : record.Options)
        if (option.DESCRIPTION == text)
            return &option;
    return nullptr;
}

// A cell value within the record's limits; a 16-bit signed record takes 32768..65535 as the
// negative values a read shows that way.
bool withinLimits(const CDBPARAMETER& record, long long value) {
    // For example 65535 becomes -1 and 32768 becomes -32768, while -5 or 100 is checked as it
    // stands.
    if (record.Width == kWidth16 && record.Sign && value >= 0x8000 && value <= 0xFFFF)
        value -= 0x10000;
    return valueInRange(record, static_cast<int>(value));
}

// Another model's database is shown: its registers are not the drive's. The pass says so with
// the box the other paths show, unless it is one that reports nothing.
bool refusedForeign(const CSysParam& sys, const Box& offline, void* owner) {
    // An empty text means the database shown fits the drive, and the pass may go on.
    if (sys.ForeignDatabaseText().empty())
        return false;
    if (offline.text)
        sys.RefuseForeignDatabase(owner);
    return true;
}

// CurValue is left out of the comparison: a record that differs only by a value read from the
// drive counts as the same, so recollect does not throw that value away.
bool sameRecord(const CDBPARAMETER& a, const CDBPARAMETER& b) {
    const auto sameOption = [](const CSelectVal& x, const CSelectVal& y) {
        return x.VALUE == y.VALUE && x.DESCRIPTION == y.DESCRIPTION;
    };
    return a.NUM == b.NUM && a.Name == b.Name && a.Unit == b.Unit && a.Address == b.Address &&
           a.Width == b.Width && a.Sign == b.Sign && a.Input == b.Input && a.Min == b.Min && a.Max == b.Max &&
           a.DefaultValue == b.DefaultValue && a.Rw == b.Rw && std::equal(a.Options.begin(), a.Options.end(), b.Options.begin(), b.Options.end(), sameOption);
}

} // namespace

// A box with a null text is how a caller asks for silence.
void show(const Box& box, void* owner) {
    if (!box.text)
        return;
    platform::messageBox(LoadLangString(box.text), LoadLangString(box.caption), platform::MsgButtons::Ok,
                         box.icon, owner);
}

// A code the database does not have is skipped, so the result keeps the order of codes but may be
// shorter; an index into codes is no index into the records.
std::vector<CDBPARAMETER> collect(const CSysParam& sys, const std::vector<const char*>& codes) {
    std::vector<CDBPARAMETER> records;
    for (const char* code : codes) {
        CDBPARAMETER record;
        if (sys.FindParameter(code, record))
            records.push_back(std::move(record));
    }
    return records;
}

// On true the records were replaced, and a list filled from the old ones no longer matches them
// row for row until it is filled again. On false they are untouched, read values included.
bool recollect(const CSysParam& sys, const std::vector<const char*>& codes,
               std::vector<CDBPARAMETER>& records) {
    std::vector<CDBPARAMETER> now = collect(sys, codes);
    if (sameRecords(now, records))
        return false;
    records = std::move(now);
    return true;
}

// Order counts, and lists of different length are unequal, because std::equal gets both ends.
bool sameRecords(const std::vector<CDBPARAMETER>& a, const std::vector<CDBPARAMETER>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord);
}

const std::vector<Column>& codeNameValueColumns() {
    static const std::vector<Column> columns = {{"IDS_DebW_9", LVCFMT_CENTER, 120},
                                                {"IDS_DebW_10", LVCFMT_CENTER, 160},
                                                {"IDS_DebW_11", LVCFMT_CENTER, 80}};
    return columns;
}

// Empties the list as well as its columns, so rows have to be inserted afterwards. Column 0 is
// deleted repeatedly because the remaining ones move down.
void setColumns(ReportList& list, const std::vector<Column>& columns) {
    list.DeleteAllItems();
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    list.SetGridLines(true);
    list.SetCheckBoxes(true);
    list.SetFullRowSelect(true);
    for (size_t c = 0; c < columns.size(); ++c)
        list.InsertColumn(static_cast<int>(c), LoadLangString(columns[c].heading), columns[c].format,
                          columns[c].width);
}

// Changes the headings alone and keeps rows, ticks and typed values, which setColumns would
// discard. The smaller count guards against a list whose columns differ in number from those
// given.
void setHeadings(ReportList& list, const std::vector<Column>& columns) {
    const int count = std::min(list.GetColumnCount(), static_cast<int>(columns.size()));
    for (int c = 0; c < count; ++c)
        list.SetColumnHeading(c, LoadLangString(columns[static_cast<size_t>(c)].heading));
}

void fill(ReportList& list, const std::vector<Column>& columns, const std::vector<CDBPARAMETER>& records,
          bool withLimits) {
    // Painting is held back until all rows are in.
    list.SetRedraw(false);
    setColumns(list, columns);
    // A value typed into a row is checked against the row's record, the one the list shows.
    if (auto* edited = dynamic_cast<CMyListCtrl*>(&list))
        edited->SetParams(records);
    for (const CDBPARAMETER& record : records) {
        // setColumns has emptied the list, so appending puts each record at its own index, the
        // pairing both passes rely on.
        const int row = list.InsertItem(list.GetItemCount(), record.NUM);
        list.SetItemText(row, 1, record.Name);
        list.SetItemText(row, kValueColumn, formatValue(record, record.CurValue));
        list.SetItemText(row, 3, record.Unit);
        if (withLimits) {
            list.SetItemText(row, 4, formatValue(record, record.Min));
            list.SetItemText(row, 5, formatValue(record, record.Max));
        }
    }
    list.SetRedraw(true);
}

std::string valueText(const CDBPARAMETER& record, unsigned long value) {
    if (record.Input == 1) {
        // The low 16 bits are compared, so an option of -1 matches a 16-bit reading of 0xFFFF
        // (both 65535). A 32-bit record must match in full as well: 0x10001 does not pass for
        // option 1.
        for (const CSelectVal& option : record.Options)
            if (static_cast<unsigned long>(option.VALUE & 0xFFFF) == (value & 0xFFFF) &&
                (record.Width != kWidth32 || static_cast<unsigned long>(option.VALUE) == value))
                return option.DESCRIPTION;
    }
    if (record.Width == kWidth32)
        return formatValue(record, static_cast<int>(static_cast<std::uint32_t>(value)));
    // Shows the unsigned register pattern whatever the sign: -5 in a signed code appears as 65531,
    // which withinLimits folds back before checking.
    return std::to_string(value & 0xFFFF);
}

// Rewrites a number from a file only when valueFromFile changes it and the result fits the
// register. Text that is no number, or a result that does not fit, leaves the cell as it was in
// the file.
std::string fileCellText(const CDBPARAMETER& record, const std::string& text) {
    const std::optional<long long> number = parseValueNumber(text, false);
    if (!number)
        return text;
    const long long value = valueFromFile(record, *number);
    if (value == *number || !valueFitsRegister(record, value))
        return text;
    // Going through valueText gives the cell the look it would have after a read from the drive.
    return valueText(record, static_cast<std::uint32_t>(registerPattern(value)));
}

// An option's description is tried before a number, so a description "2" standing for value 5
// yields 5. On false, value is left unchanged.
bool cellValue(const CDBPARAMETER& record, const std::string& text, long long& value) {
    if (const CSelectVal* option = optionByDescription(record, text)) {
        value = option->VALUE;
        return true;
    }
    const std::optional<long long> number = parseValueNumber(text, record.Input == 1);
    if (!number)
        return false;
    // The register must hold the number as the record's sign reads it: an unsigned 16-bit
    // code's -5 would be written as 65531.
    const std::optional<long long> asRead = parseValueText(record, text);
    if (!asRead || !valueFitsRegister(record, *asRead))
        return false;
    // asRead serves only the check; the caller gets the number as parsed, and writeRecord cuts it
    // to the register's width.
    value = *number;
    return true;
}

bool readRecord(CSysParam& sys, const CDBPARAMETER& record, unsigned long& value, bool holdLock) {
    const unsigned reg = static_cast<unsigned>(record.Address);
    // The link calls fill a local, so a failed read leaves the caller's value as it was.
    unsigned long got = 0;
    LinkResult read;
    if (record.Width == kWidth16)
        read = retry(sys, holdLock, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.ReadSingleRegister(p, st, reg, &got);
        });
    else if (record.Width == kWidth32)
        read = retry(sys, holdLock, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int order) {
            return m.ReadDoubleRegister(p, st, reg, &got, order);
        });
    if (read)
        value = got;
    return read.ok != 0;
}

// Unlike a read, a write hands kStopOnRefusal to the link routine, so that a value the drive has
// refused is not sent again and again.
LinkResult writeRecord(CSysParam& sys, const CDBPARAMETER& record, unsigned long value, bool holdLock) {
    const unsigned reg = static_cast<unsigned>(record.Address);
    if (record.Width == kWidth16)
        return retry(sys, holdLock,
                     [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
                         // The mask reduces a negative value to its register pattern: -5 is sent
                         // as 0xFFFB.
                         return m.WriteSingleRegister(p, st, reg, value & 0xFFFF);
                     },
                     {kStopOnRefusal});
    if (record.Width == kWidth32)
        return retry(sys, holdLock,
                     [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int order) {
                         // Where unsigned long has 64 bits, the mask drops the upper half of a
                         // negative value: -5 is sent as 0xFFFFFFFB.
                         return m.WriteDoubleRegister(p, st, reg, value & 0xFFFFFFFFUL, order);
                     },
                     {kStopOnRefusal});
    return {};
}

PassEnd readPass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records, const ReadBoxes& boxes,
                 void* owner, bool holdLock) {
    // Returns how the pass ended and drops the list of rows read.
    return readPass(sys, list, records, boxes, owner, ReadOptions{holdLock, false}).end;
}

ReadResult readPass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records, const ReadBoxes& boxes,
                    void* owner, const ReadOptions& options) {
    // A pass that runs to its end never sets end, so the default of ReadResult stands for success.
    ReadResult result;
    if (!sys.m_bOnline) {
        show(boxes.offline, owner);
        result.end = PassEnd::Offline;
        return result;
    }
    if (refusedForeign(sys, boxes.offline, owner)) {
        result.end = PassEnd::Foreign;
        return result;
    }
    // The smaller count keeps the index within records should the list hold more rows.
    const int rows = std::min<int>(list.GetItemCount(), static_cast<int>(records.size()));
    for (int row = 0; row < rows; ++row) {
        if (options.tickedOnly && !list.GetCheck(row))
            continue;
        CDBPARAMETER& record = records[static_cast<size_t>(row)];
        unsigned long value = 0;
        if (!readRecord(sys, record, value, options.holdLock)) {
            show(boxes.failed, owner);
            result.end = PassEnd::Failed;
            return result;
        }
        // Passing through 32 unsigned bits turns the pattern 0xFFFFFFFB into -5.
        record.CurValue = static_cast<int>(static_cast<std::uint32_t>(value));
        list.SetItemText(row, kValueColumn, valueText(record, value));
        result.rows.push_back(row);
    }
    return result;
}

// Writes the ticked rows from the top. A cell with a bad value is reported and passed over,
// whereas a failed write ends the pass; a normal end therefore does not mean that every ticked row
// was written, which is what written and rows tell.
WriteResult writePass(CSysParam& sys, ReportList& list, std::vector<CDBPARAMETER>& records,
                      const WriteBoxes& boxes, void* owner, bool holdLock, bool checkLimits) {
    WriteResult result;
    if (!sys.m_bOnline) {
        show(boxes.offline, owner);
        result.end = PassEnd::Offline;
        return result;
    }
    if (refusedForeign(sys, boxes.offline, owner)) {
        result.end = PassEnd::Foreign;
        return result;
    }
    const int rows = std::min<int>(list.GetItemCount(), static_cast<int>(records.size()));
    for (int row = 0; row < rows; ++row) {
        if (!list.GetCheck(row))
            continue;
        CDBPARAMETER& record = records[static_cast<size_t>(row)];
        long long value = 0;
        // The limits are checked only after cellValue has succeeded, since value means nothing
        // before that.
        if (!cellValue(record, list.GetItemText(row, kValueColumn), value) ||
            (checkLimits && !withinLimits(record, value))) {
            platform::messageBox(record.NUM + ": " + LoadLangString(boxes.badValue.text),
                                 LoadLangString(boxes.badValue.caption), platform::MsgButtons::Ok,
                                 boxes.badValue.icon, owner);
            // The row keeps its text and the record its CurValue, and the next row follows.
            continue;
        }
        if (const LinkResult written = writeRecord(sys, record, static_cast<unsigned long>(value), holdLock);
            !written) {
            // A refusal is an answer from the drive, so it can be asked what it holds. Other
            // errors, and passes without a failure text, go to the plain box, which stays silent
            // when its text is null.
            if (isDriveRefusal(written.error) && boxes.failed.text) {
                // The row shows what the drive holds instead of the refused value.
                const std::string refusedText = list.GetItemText(row, kValueColumn);
                // refusedText had to be taken before the cell is overwritten. If reading back
                // fails, the cell keeps the refused text and the message gets an empty heldText.
                unsigned long held = 0;
                std::string heldText;
                if (readRecord(sys, record, held, holdLock)) {
                    record.CurValue = static_cast<int>(static_cast<std::uint32_t>(held));
                    heldText = valueText(record, held);
                    list.SetItemText(row, kValueColumn, heldText);
                }
                platform::messageBox(refusedValueText(record.NUM + " (" + record.Name + ")", refusedText,
                                                      written.error, heldText),
                                     LoadLangString(boxes.failed.caption), platform::MsgButtons::Ok,
                                     platform::MsgIcon::Warning, owner);
            } else {
                show(boxes.failed, owner);
            }
            result.end = PassEnd::Failed;
            return result;
        }
        // Reached only after the write succeeded, so written and rows cover just the rows the
        // drive accepted.
        record.CurValue = static_cast<int>(value);
        ++result.written;
        result.rows.push_back(row);
    }
    return result;
}

void offerSoftReset(CSysParam& sys, const SoftResetBoxes& boxes, void* owner) {
    unsigned long fault = 0;
    // A failed read counts as no fault, so the question is not asked on a guess.
    if (!sys.readRegister(kRegFaultCode, fault, kAttempts))
        fault = 0;
    if (fault == 0)
        return;
    askSoftReset(sys, boxes, owner);
}

void askSoftReset(CSysParam& sys, const SoftResetBoxes& boxes, void* owner) {
    if (platform::messageBox(LoadLangString(boxes.question.text), LoadLangString(boxes.question.caption),
                             platform::MsgButtons::YesNo, boxes.question.icon,
                             owner) != platform::MsgAnswer::Yes)
        return;
    // The command goes out once, without the usual retries, and its result is not looked at: the
    // linkDropped box follows either way.
    sys.writeRegister(static_cast<unsigned>(sys.m_nRegSoftReset.load()), kSoftResetCommand, 1);
    show(boxes.linkDropped, owner);
}

} // namespace param_list
