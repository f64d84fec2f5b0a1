#pragma once

// Reading and writing lists of parameters or bus objects, without windows: the three workers
// that the transfer dialogs run on a thread, and the pure pieces the parameter page builds its
// transfer, merge, copy, paste, restore and compare commands from.

#include "CDBPARAMETER.h"
#include "CRunData.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CSysParam;

// A stop request that a worker checks before every request and that ends its pauses at once.
class TransferStop {
public:
    void request();
    void clear() { m_flag = false; }
    bool requested() const { return m_flag.load(); }
    const std::atomic<bool>& flag() const { return m_flag; }
    // Waits for `pause` or until a stop is requested; true when stopped.
    bool pauseFor(std::chrono::milliseconds pause);

private:
    std::atomic<bool> m_flag{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

// Where a worker reports, from its own thread. Every member is optional.
struct TransferSink {
    std::function<void(int done)> progress;              // records done so far
    std::function<void(const std::string&)> failureLine; // one line per failed record
    std::function<void(const std::string&)> status;      // the status line's new text
    std::function<void(int record)> pausing;             // a write pause starts before this record
};

// What a run did. A stopped run ends before the next record (or attempt) and is not finished.
struct TransferOutcome {
    bool finished = false;
    int count = 0; // records handed to the run
    int failures = 0;
    int rangeErrors = 0;
    // Read runs: one per record processed, in order. Write runs: what the drive holds of each
    // record whose value it refused, where that could be read back.
    std::vector<CRunData> results;
};

// The parameter write's breather: it sleeps before every `every`-th record.
struct WritePacing {
    int every = 100;
    std::chrono::milliseconds pause{3000};
};

constexpr int kTransferAttempts = 10;

// Reads each record (16 or 32 bits, in the sub-address form for objects), unlocking the hidden
// groups first, and reports failures and values outside the limits.
TransferOutcome ParamReadThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                    const TransferSink& sink, TransferStop& stop);
// Writes each record's value text; passes over "[---]" and records with Rw set, unsent and
// without a line. The last status counts the records written and names those passed over. A value
// the drive refuses is sent once; its failure line says why and what the drive holds.
TransferOutcome ParamWriteThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                     const TransferSink& sink, TransferStop& stop, WritePacing pacing = {});
// Writes each object record's CurValue, without pauses, skips or unlocks.
TransferOutcome ParamObjWriteThreadProc(CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                                        const TransferSink& sink, TransferStop& stop);

// A value inside the record's limits, compared signed when Sign is set, else unsigned.
bool valueInRange(const CDBPARAMETER& record, int value);
// The read dialog's status line after a record: the counts of a run with trouble, else ok.
std::string readStatusText(int count, int failures, int rangeErrors, const std::string& ok);

// ---- merges of a read run into the page ----

struct RangeReport {
    std::string code;
    int min = 0, max = 0, value = 0;
};
// Good results become the value text (as the record shows them, formatValue) of every page record
// with their code, in place;
// a value outside the record's limits is reported instead. 0 when there is nothing to merge.
int mergeReadValues(std::vector<CDBPARAMETER>& page, const std::vector<CRunData>& results,
                    std::vector<RangeReport>& outOfRange);
// Good results become the value texts of the ticked records with their code, unchecked.
int mergeTableValues(std::vector<CDBPARAMETER>& ticked, const std::vector<CRunData>& results);
// Each recipe record replaces the first page record with its code. 0 when either is empty.
int applyRecipeParams(std::vector<CDBPARAMETER>& page, const std::vector<CDBPARAMETER>& recipe);
// A table loaded again takes the set values of the page's rows before it, by code, where the new
// record still takes the value (its number or option, inside its limits); the rest show none.
void keepSetValues(std::vector<CDBPARAMETER>& fresh, const std::vector<CDBPARAMETER>& shown);
// Ascending by register, compared unsigned; stable for equal registers.
void sortByAddress(std::vector<CDBPARAMETER>& records);

// ---- commands of the page ----

// Groups the write-all command leaves out, by the group number's last two characters.
bool excludedFromWriteAll(const std::string& groupNo, bool multiAxis);
// The confirmation list's line of record `number` (from 1).
std::string confirmationLine(int number, const CDBPARAMETER& record);
// The last four characters of a code: group digits and index, shared by every axis's group.
std::string pasteKey(const std::string& code);
// Puts the copied current values into the value texts of the target group's records with the
// same paste key (a repeated key: the later copy wins); the indexes of the records filled.
std::vector<size_t> pasteValues(std::vector<CDBPARAMETER>& page, const std::vector<CDBPARAMETER>& copied,
                                const std::string& targetGroup);
// The factory-restore registers: 0x1706, or one per axis of a multi-axis drive (at least two).
std::vector<unsigned> factoryRestoreRegisters(bool multiAxis, int axisVariant);

// ---- compare ----

// One read per record, one attempt, plain register forms; a 16-bit value sign-extended when the
// record is signed. Records of another width are not read.
std::vector<CRunData> compareRead(CSysParam& sys, const std::vector<CDBPARAMETER>& records);
// Whether the compare read took a value for this record.
bool compareValueKnown(const CDBPARAMETER& record, const CRunData& result);
