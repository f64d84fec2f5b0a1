/*
 * Runs the parameter transfers over the drive link and supplies the list operations around them.
 * Reads and writes both pass through recordRequest, which hands one record's request to the
 * retrying link routine together with the stop flag; the two write workers share writeRun and
 * differ only in where a value comes from, what is skipped, pacing and unlocking. Each worker
 * takes its records in order, reports through the sink as it goes and returns an outcome that is
 * finished only if the whole list was walked. The merge functions then match read results to table
 * rows by code, while compareRead's results are matched by position.
 */
#include "ParamTransfer.h"

#include "CSysParam.h"
#include "DriveFamily.h"
#include "LangText.h"
#include "ParaPageLogic.h"
#include "ParamValueText.h"

#include <algorithm>
#include <cstdint>
#include <map>

void TransferStop::request() {
    // Notified under the lock: a worker woken by it cannot end (and its owner free this) first.
    std::lock_guard lock(m_mutex);
    // Set under the mutex that pauseFor waits with. Without it the flag could change between the
    // waiter's test and its sleep, and the wake-up would be lost until the pause ran out.
    m_flag = true;
    m_wake.notify_all();
}

bool TransferStop::pauseFor(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping, so a stop requested earlier returns true at once,
    // and a spurious wake-up goes back to waiting. On a timeout the result is the flag's value at
    // that moment.
    return m_wake.wait_for(lock, pause, [this] { return m_flag.load(); });
}

namespace {

void report(const std::function<void(const std::string&)>& to, const std::string& text) {
    // Calling an empty std::function throws std::bad_function_call, so an unset sink member is
    // passed over here.
    if (to)
        to(text);
}

void reportProgress(const TransferSink& sink, int done) {
    if (sink.progress)
        sink.progress(done);
}

// Unlocks the hidden group before a record of it; true when the record may be sent.
bool unlockFor(CSysParam& sys, const CDBPARAMETER& record) {
    if (!isAdminGroup(record.GroupNO, sys.m_bMultiAxis != 0))
        return true;
    // Called again for each hidden record: nothing here remembers that an earlier record already
    // unlocked the group.
    return sys.UnlockHiddenGroup() == 1;
}

// Gives the reason of a failed unlock. unlockFor returns only true or false, so the read worker
// fetches the code from the Modbus object, holding the lock for that access alone.
unsigned long lastError(CSysParam& sys) {
    std::lock_guard lock(sys.m_Lock);
    return sys.m_Modbus.GetLastErrorCode();
}

// One request for a record through the link routine, given its register, whether it is an
// object (the sub-address form) and its sub-index.
template <class Request>
LinkResult recordRequest(CSysParam& sys, const CDBPARAMETER& record, TransferStop& stop,
                         std::initializer_list<unsigned long> stopCodes, Request&& request) {
    const auto reg = static_cast<unsigned>(record.Address);
    const bool sub = record.IsObject != 0;
    const auto subIndex = static_cast<unsigned>(record.SubAddress);
    // The inner lambda holds its captures by reference and adds the record's own fields to what
    // the link routine supplies. The stop flag goes along so that a stop can end the attempts for
    // one record, not just the walk between records.
    return sys.RetryLinkCall(
        kTransferAttempts,
        [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int wordOrder) {
            return request(modbus, port, station, wordOrder, reg, sub, subIndex);
        },
        stopCodes, &stop.flag());
}

// One record written, 16 or 32 bits. The drive's refusal ends it at once: it would refuse the
// same value again.
LinkResult writeRecord(CSysParam& sys, const CDBPARAMETER& record, long long value, TransferStop& stop) {
    const auto pattern = static_cast<std::uint32_t>(registerPattern(value));
    return recordRequest(sys, record, stop, {kStopOnRefusal},
                         [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int wordOrder,
                             unsigned reg, bool sub, unsigned subIndex) {
                             // A 16-bit write sends only the low half of the pattern: 0xFFFFFFFE
                             // goes out as 0xFFFE. The caller must have checked that the value
                             // fits, since the mask would cut a larger one silently.
                             if (record.Width == 16)
                                 return modbus.WriteSingleRegisterSubAddress(port, station, reg,
                                                                             pattern & 0xFFFF, sub, subIndex);
                             if (record.Width == 32)
                                 return modbus.WriteDoubleRegisterSubAddress(port, station, reg, pattern,
                                                                             wordOrder, sub, subIndex);
                             // Any other width makes no Modbus call and yields 0.
                             return 0;
                         });
}

// One record read, 16 or 32 bits.
LinkResult readRecord(CSysParam& sys, const CDBPARAMETER& record, unsigned long& reply, TransferStop& stop) {
    // The stop-code list is empty here, unlike in writeRecord, where a refusal is named as a
    // reason to give up. The reply is meaningful only when the result reports success.
    return recordRequest(sys, record, stop, {},
                         [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int wordOrder,
                             unsigned reg, bool sub, unsigned subIndex) {
                             if (record.Width == 16)
                                 return modbus.ReadSingleRegisterSubAddress(port, station, reg, &reply, sub,
                                                                            subIndex);
                             if (record.Width == 32)
                                 return modbus.ReadDoubleRegisterSubAddress(port, station, reg, &reply,
                                                                            wordOrder, sub, subIndex);
                             return 0;
                         });
}

// A read reply as the record's value: 16 bits sign-extended when the record is signed.
int recordValue(const CDBPARAMETER& record, unsigned long reply) {
    // For a 16-bit reply of 0xFFFE a signed record gives -2 and an unsigned one 65534. A 32-bit
    // reply keeps its bit pattern whatever the sign, so an unsigned 0xFFFFFFFE also becomes -2
    // here; valueInRange turns it back to unsigned before comparing.
    if (record.Width == 16)
        return record.Sign ? static_cast<std::int16_t>(reply & 0xFFFF) : static_cast<int>(reply & 0xFFFF);
    return static_cast<int>(static_cast<std::uint32_t>(reply));
}

// The value a write would send, as the user sees it: an object's CurValue as its sign reads it,
// else the value text.
std::string shownValue(const CDBPARAMETER& record) {
    return record.IsObject ? formatValue(record, record.CurValue) : record.ValueText;
}

// The write workers' common loop; `valueOf` gives a record's value or false to fail it unsent (a
// value its register cannot hold fails unsent too), `skip` passes a record over, `unlock` applies
// the hidden-group rule.
template <class ValueOf, class Skip>
TransferOutcome writeRun(CSysParam& sys, const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                         TransferStop& stop, const WritePacing* pacing, bool unlock, ValueOf valueOf,
                         Skip skip) {
    // Every early return below is a stop: it leaves finished false but keeps the failures and
    // results gathered so far. The record being handled at that moment is counted neither as
    // written nor as failed.
    TransferOutcome out;
    out.count = static_cast<int>(records.size());
    if (records.empty()) {
        out.finished = true;
        return out;
    }
    std::string status = FormatLangString("IDS_DlgParamUpload_1", out.count);
    report(sink.status, status);
    int sincePause = 0;
    int taken = 0; // records not passed over: each written or failed
    for (size_t i = 0; i < records.size(); ++i) {
        const CDBPARAMETER& record = records[i];
        // Counted before the skip test, so records passed over also bring the pause nearer. With
        // every = 100 the first pause comes before index 99, the hundredth record, and the next
        // before index 199.
        if (pacing && ++sincePause >= pacing->every) {
            sincePause = 0;
            if (sink.pausing)
                sink.pausing(static_cast<int>(i));
            if (stop.pauseFor(pacing->pause))
                return out;
        }
        // Without pacing this is the only stop check between records; with it, it also covers the
        // records that have no pause before them.
        if (stop.requested())
            return out;
        if (!skip(record)) {
            ++taken;
            long long value = 0;
            bool ok = valueOf(record, value);
            // The general failure text is prepared first; an unfit value or a drive refusal
            // replaces it with a more specific one, while a failed parse, unlock or link keeps it.
            std::string failure = FormatLangString("IDS_DlgParamUpload_3", record.NUM, record.Name);
            // The fit is checked before the unlock, so a value that cannot be sent never causes an
            // unlock. When valueOf has already failed, both branches are passed by and ok stays
            // false.
            if (ok && !valueFitsRegister(record, value)) {
                ok = false;
                failure = valueDoesNotFitText(record, shownValue(record));
            } else if (ok) {
                ok = !unlock || unlockFor(sys, record);
            }
            if (ok) {
                const LinkResult result = writeRecord(sys, record, value, stop);
                if (result.stopped)
                    return out;
                ok = result.ok != 0;
                // Only a refusal is followed by a read back. Other errors, such as a link that
                // gave no answer after its attempts, go straight to the failure count.
                if (!ok && isDriveRefusal(result.error)) {
                    // The drive keeps its own value: read it back, to report and to show it.
                    unsigned long reply = 0;
                    // The read back has its own attempts and can be stopped too; the run then ends
                    // before this refusal is counted or reported.
                    const LinkResult back = readRecord(sys, record, reply, stop);
                    if (back.stopped)
                        return out;
                    std::string held;
                    if (back) {
                        CRunData drive;
                        drive.m_nValue = recordValue(record, reply);
                        drive.m_strNum = record.NUM;
                        drive.m_nSubAddress = record.SubAddress;
                        // Only refused records that could be read back land here, so an index into
                        // results is not an index into records. They have to be matched by code
                        // and sub-address.
                        out.results.push_back(drive);
                        held = formatValue(record, drive.m_nValue);
                    }
                    failure = refusedValueText(fmt::format("{} ({})", record.NUM, record.Name),
                                               shownValue(record), result.error, held);
                }
            }
            if (ok) {
                status = FormatLangString("IDS_DlgParamUpload_2", record.NUM, record.Name);
            } else {
                ++out.failures;
                report(sink.failureLine, failure);
            }
        }
        // Progress moves for skipped records as well, so a full run ends at the record count.
        reportProgress(sink, static_cast<int>(i + 1));
        // From the first failure on, the running tally replaces each later record's own success
        // text, so that a good record does not hide an earlier failure.
        if (out.failures > 0)
            status = FormatLangString("IDS_DlgParamUpload_4", taken, out.failures);
        report(sink.status, status);
    }
    // The end counts what was written, never a record passed over (no set value, or read-only):
    // a run with failures ends saying so, and one that passed records over names how many.
    const int skipped = out.count - taken;
    std::string end = out.failures > 0 ? FormatLangString("IDS_DlgParamUpload_4", taken, out.failures)
                                       : FormatLangString("IDS_DlgParamUpload_5", taken);
    if (skipped > 0)
        end += FormatLangString("IDS_DlgParamUpload_12", skipped);
    report(sink.status, end);
    out.finished = true;
    return out;
}

} // namespace

bool valueInRange(const CDBPARAMETER& record, int value) {
    if (record.Sign)
        return value >= record.Min && value <= record.Max;
    // Limits and value are stored as int, so an unsigned limit above the int range is held as a
    // negative number. With Min 0 and Max -1 (0xFFFFFFFF) a value of -2 lies inside here, though a
    // signed comparison would reject it.
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return u(value) >= u(record.Min) && u(value) <= u(record.Max);
}

std::string readStatusText(int count, int failures, int rangeErrors, const std::string& ok) {
    // The combined case must come first, or one of the two counts would be left out of the text.
    if (rangeErrors > 0 && failures > 0)
        return FormatLangString("IDS_DlgParamDownload_5", count, failures, rangeErrors);
    if (rangeErrors > 0)
        return FormatLangString("IDS_DlgParamDownload_6", count, rangeErrors);
    if (failures > 0)
        return FormatLangString("IDS_DlgParamDownload_7", count, failures);
    return ok;
}

// Each record fully handled adds one result, failed ones included with their error code, so
// results stay in step with records from the start of the list. A stop during a record leaves it
// without a result.
TransferOutcome ParamReadThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                    const TransferSink& sink, TransferStop& stop) {
    TransferOutcome out;
    out.count = static_cast<int>(records.size());
    if (records.empty()) {
        out.finished = true;
        return out;
    }
    report(sink.status, FormatLangString("IDS_DlgParamDownload_1", out.count));
    // Holds the text of the latest good read. readStatusText shows it only while both trouble
    // counts are zero, and they never go down, so it cannot reappear after a failure.
    std::string ok;
    for (size_t i = 0; i < records.size(); ++i) {
        const CDBPARAMETER& record = records[i];
        if (stop.requested())
            return out;
        CRunData result;
        result.m_strNum = record.NUM;
        result.m_nSubAddress = record.SubAddress;
        unsigned long reply = 0;
        bool read = false;
        if (unlockFor(sys, record)) {
            const LinkResult r = readRecord(sys, record, reply, stop);
            if (r.stopped)
                return out;
            read = r.ok != 0;
            if (!read)
                result.m_nError = static_cast<unsigned>(r.error);
        } else {
            result.m_nError = static_cast<unsigned>(lastError(sys));
        }
        if (read) {
            ok = FormatLangString("IDS_DlgParamDownload_2", record.NUM, record.Name);
            result.m_nValue = recordValue(record, reply);
            // Only a value the drive gave is checked against the limits.
            if (!valueInRange(record, result.m_nValue)) {
                ++out.rangeErrors;
                report(sink.failureLine, FormatLangString("IDS_DlgParamDownload_4", record.NUM, record.Min,
                                                          record.Max, result.m_nValue));
            }
        } else {
            ++out.failures;
            report(sink.failureLine, FormatLangString("IDS_DlgParamDownload_3", record.NUM, record.Name));
        }
        out.results.push_back(result);
        reportProgress(sink, static_cast<int>(i + 1));
        report(sink.status, readStatusText(out.count, out.failures, out.rangeErrors, ok));
    }
    report(sink.status, FormatLangString("IDS_DlgParamDownload_8", out.count));
    out.finished = true;
    return out;
}

TransferOutcome ParamWriteThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                     const TransferSink& sink, TransferStop& stop, WritePacing pacing) {
    return writeRun(
        sys, records, sink, stop, &pacing, true,
        [](const CDBPARAMETER& record, long long& value) {
            // Text that does not parse makes the record fail unsent; the 0 stored in that case is
            // only a filler that writeRun never sends.
            const std::optional<long long> parsed = parseValueText(record, record.ValueText);
            value = parsed.value_or(0);
            return parsed.has_value();
        },
        [](const CDBPARAMETER& record) { return record.ValueText == kUnknownValueText || record.Rw != 0; });
}

// The values come from CurValue and are not parsed from text, so the only failures before sending
// are values that do not fit the register. As nothing is skipped, a finished run has taken every
// record, including those with Rw set.
TransferOutcome ParamObjWriteThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                        const TransferSink& sink, TransferStop& stop) {
    return writeRun(
        sys, records, sink, stop, nullptr, false,
        [](const CDBPARAMETER& record, long long& value) {
            value = patternValue(record, record.CurValue);
            return true;
        },
        [](const CDBPARAMETER&) { return false; });
}

// ---- merges ----

int mergeReadValues(std::vector<CDBPARAMETER>& page, const std::vector<CRunData>& results,
                    std::vector<RangeReport>& outOfRange) {
    if (results.empty() || page.empty())
        return 0;
    // A multimap, because several rows may carry the same code and all of them are to receive the
    // value. Rows with equal codes keep their page order, so the first match is the topmost row.
    std::multimap<std::string, size_t> byCode;
    for (size_t i = 0; i < page.size(); ++i)
        byCode.emplace(page[i].NUM, i);
    for (const CRunData& result : results) {
        if (result.m_nError != 0)
            continue;
        const auto [first, last] = byCode.equal_range(result.m_strNum);
        if (first == last)
            continue;
        // The first row's limits decide for all rows with this code, which gives one range report
        // per result. The text is then formatted by each row's own record.
        const CDBPARAMETER& record = page[first->second];
        if (!valueInRange(record, result.m_nValue)) {
            outOfRange.push_back({record.NUM, record.Min, record.Max, result.m_nValue});
            continue;
        }
        for (auto it = first; it != last; ++it)
            page[it->second].ValueText = formatValue(page[it->second], result.m_nValue);
    }
    // 1 says only that both lists had entries; it is also returned when every result was skipped
    // or out of range.
    return 1;
}

int mergeTableValues(std::vector<CDBPARAMETER>& ticked, const std::vector<CRunData>& results) {
    if (results.empty() || ticked.empty())
        return 0;
    std::map<std::string, size_t> byCode;
    for (size_t i = 0; i < ticked.size(); ++i)
        byCode[ticked[i].NUM] = i;
    for (const CRunData& result : results) {
        const auto it = byCode.find(result.m_strNum);
        if (result.m_nError == 0 && it != byCode.end())
            ticked[it->second].ValueText = formatValue(ticked[it->second], result.m_nValue);
    }
    return 1;
}

int applyRecipeParams(std::vector<CDBPARAMETER>& page, const std::vector<CDBPARAMETER>& recipe) {
    if (recipe.empty() || page.empty())
        return 0;
    for (const CDBPARAMETER& r : recipe) {
        const auto it =
            std::find_if(page.begin(), page.end(), [&](const CDBPARAMETER& p) { return p.NUM == r.NUM; });
        // The whole record is replaced, limits and name included, not just its value. If the
        // recipe repeats a code, the later entry overwrites the same row again; codes absent from
        // the page are ignored.
        if (it != page.end())
            *it = r;
    }
    return 1;
}

void keepSetValues(std::vector<CDBPARAMETER>& fresh, const std::vector<CDBPARAMETER>& shown) {
    std::map<std::string, const std::string*> setOf;
    // The map points at the texts inside shown and does not copy them. emplace leaves an existing
    // entry alone, so the first row with a set value wins for a repeated code.
    for (const CDBPARAMETER& r : shown)
        if (r.ValueText != kUnknownValueText)
            setOf.emplace(r.NUM, &r.ValueText);
    for (CDBPARAMETER& r : fresh) {
        const auto it = setOf.find(r.NUM);
        if (it == setOf.end())
            continue;
        // The text is parsed against the new record, since its options, width or limits may differ
        // from those of the old row. It is converted to the register pattern for the range test
        // because valueInRange works on that form; a value failing any test leaves the fresh row
        // as loaded.
        const std::optional<long long> value = parseValueText(r, *it->second);
        if (value && valueFitsRegister(r, *value) && valueInRange(r, registerPattern(*value)))
            r.ValueText = *it->second;
    }
}

void sortByAddress(std::vector<CDBPARAMETER>& records) {
    std::stable_sort(records.begin(), records.end(), [](const CDBPARAMETER& a, const CDBPARAMETER& b) {
        // With the cast, a negative Address sorts after all non-negative ones.
        return static_cast<unsigned>(a.Address) < static_cast<unsigned>(b.Address);
    });
}

// ---- commands ----

bool excludedFromWriteAll(const std::string& groupNo, bool multiAxis) {
    // Guards the subtraction below: with fewer than two characters the unsigned size would wrap
    // and substr would throw. Such a group is not excluded.
    if (groupNo.size() < 2)
        return false;
    const std::string tail = groupNo.substr(groupNo.size() - 2);
    // The two drive kinds leave out different groups: a tail of "12" is excluded only with
    // multiAxis, "21" only without it, and "00" in both cases.
    static const std::vector<std::string> multi = {"00", "09", "12", "10"};
    static const std::vector<std::string> single = {"00", "21", "24"};
    const auto& excluded = multiAxis ? multi : single;
    return std::find(excluded.begin(), excluded.end(), tail) != excluded.end();
}

std::string confirmationLine(int number, const CDBPARAMETER& record) {
    if (record.IsObject)
        return FormatText("【%03d】【%s】 【%s】【%02d】", number, record.NUM, record.Name,
                          record.SubAddress);
    return FormatText("【%03d】【%s】 【%s】", number, record.NUM, record.Name);
}

std::string pasteKey(const std::string& code) {
    // Codes "10203" and "20203" both give "0203", which lets pasteValues carry values from one
    // group to another. A code of four characters or fewer is its own key.
    return code.size() <= 4 ? code : code.substr(code.size() - 4);
}

std::vector<size_t> pasteValues(std::vector<CDBPARAMETER>& page, const std::vector<CDBPARAMETER>& copied,
                                const std::string& targetGroup) {
    std::map<std::string, int> values;
    for (const CDBPARAMETER& c : copied)
        values[pasteKey(c.NUM)] = c.CurValue;
    std::vector<size_t> filled;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i].GroupNO != targetGroup)
            continue;
        const auto it = values.find(pasteKey(page[i].NUM));
        if (it == values.end())
            continue;
        // Only the text is set: there is no check against the target's limits here, and the
        // target's CurValue stays as it was.
        page[i].ValueText = formatValue(page[i], it->second);
        filled.push_back(i);
    }
    return filled;
}

std::vector<unsigned> factoryRestoreRegisters(bool multiAxis, int axisVariant) {
    constexpr unsigned kSingle = 0x1706;
    constexpr unsigned kMultiBase = 0x8B06;
    constexpr int kMaxAxes = 6;
    if (!multiAxis)
        return {kSingle};
    // The clamp bounds both ends, so a variant of 0 or 1 still gives two registers and anything
    // above 6 gives six.
    const int axes = std::clamp(axisVariant, 2, kMaxAxes);
    std::vector<unsigned> regs;
    // Each axis lies 0x1000 above the one before: for three axes the registers are 0x8B06, 0x9B06
    // and 0xAB06.
    for (int axis = 0; axis < axes; ++axis)
        regs.push_back(kMultiBase + (static_cast<unsigned>(axis) << 12));
    return regs;
}

// ---- compare ----

std::vector<CRunData> compareRead(CSysParam& sys, const std::vector<CDBPARAMETER>& records) {
    // One result is added for every record, read or not, so the entry at an index belongs to the
    // record at that index. The position is the only link, as the record's code is not copied into
    // the result.
    std::vector<CRunData> results;
    for (const CDBPARAMETER& record : records) {
        CRunData result;
        if (record.Width == 16 || record.Width == 32) {
            unsigned long reply = 0;
            const LinkResult r = sys.RetryLinkCall(1, [&](CModbusRTU& modbus, CSeriesPort& port,
                                                          unsigned char station, int wordOrder) {
                const auto reg = static_cast<unsigned>(record.Address);
                return record.Width == 16 ? modbus.ReadSingleRegister(port, station, reg, &reply)
                                          : modbus.ReadDoubleRegister(port, station, reg, &reply, wordOrder);
            });
            if (r) {
                // The same conversion rule as recordValue: width decides first, and the sign
                // matters only for 16 bits.
                result.m_nValue = record.Width == 32 ? static_cast<int>(static_cast<std::uint32_t>(reply))
                                  : record.Sign      ? static_cast<std::int16_t>(reply & 0xFFFF)
                                                     : static_cast<int>(reply & 0xFFFF);
            } else {
                result.m_nError = static_cast<unsigned>(r.error);
            }
        }
        results.push_back(result);
    }
    return results;
}

bool compareValueKnown(const CDBPARAMETER& record, const CRunData& result) {
    // The width has to be tested as well: a record of another width gets an untouched result with
    // no error recorded by compareRead, which the error code alone could not tell from a real
    // value.
    return (record.Width == 16 || record.Width == 32) && result.m_nError == 0;
}
