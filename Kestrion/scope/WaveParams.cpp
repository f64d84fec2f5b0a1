/*
 * Keeps the drive parameters that go with wave files and writes the files themselves.
 * BuildWaveParamLists copies records from the parameter table, a snapshot overwrites their current
 * values from the drive, and WaveParamRowsOf turns them into the rows of a document. AutoSaveWave
 * decides whether a snapshot is due and leaves the rest to WriteAutoSaveFile.
 */
#include "WaveParams.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ScopeIntake.h"

#include "platform/UserInterface.h"

#include <filesystem>

namespace {

constexpr unsigned kRegAxisNumber = 0x1700;
constexpr int kAttempts = 10;
constexpr const char* kCodeTails[] = {"0102", "0103", "0104", "0200", "0201", "0202", "0203", "0204"};

void fillList(CSysParam& sys, std::vector<CDBPARAMETER>& list) {
    // Clearing first means that a failed axis read leaves an empty list, not the previous axis's
    // records.
    list.clear();
    char letter = 'F';
    if (sys.m_bMultiAxis.load()) {
        unsigned long axis = 0;
        if (!sys.readAxisRegister(kRegAxisNumber, axis, 1) || axis > 5)
            return;
        // Axis 2 gives the letter C, so the first code looked up is "C0102".
        letter = static_cast<char>('A' + axis);
    }
    for (const char* tail : kCodeTails) {
        const std::string code = std::string(1, letter) + tail;
        // The first table record with the code is copied and a code the table lacks is skipped, so
        // the list can be shorter than the tails but keeps their order.
        for (const CDBPARAMETER& p : sys.m_ParamList) {
            if (p.NUM == code) {
                list.push_back(p);
                break;
            }
        }
    }
}

} // namespace

void BuildWaveParamLists(CSysParam& sys, WaveParamLists& lists) {
    fillList(sys, lists.fileParams);
    fillList(sys, lists.snapshotParams);
    lists.fromFile = false;
}

bool TakeWaveParamSnapshot(CSysParam& sys, std::vector<CDBPARAMETER>& records) {
    return TakeParamSnapshot(sys, records,
                             {"IDS_NewScopeView_94", "IDS_NewScopeView_95", "IDS_NewScopeView_96",
                              "IDS_NewScopeView_97"});
}

bool TakeParamSnapshot(CSysParam& sys, std::vector<CDBPARAMETER>& records, const SnapshotMessages& messages,
                       std::size_t* read) {
    // Set before the link test, so the caller sees 0 when the drive is offline.
    if (read)
        *read = 0;
    if (!sys.m_bOnline.load()) {
        platform::messageBox(LoadLangString(messages.offlineText), LoadLangString(messages.offlineCaption));
        return false;
    }
    for (CDBPARAMETER& p : records) {
        unsigned long value = 0;
        LinkResult r;
        if (p.Width == 16)
            r = sys.readRegister(static_cast<unsigned>(p.Address), value, kAttempts);
        else if (p.Width == 32)
            r = sys.readDoubleRegister(static_cast<unsigned>(p.Address), value, kAttempts);
        // The first failure ends the loop, so one message appears however many records remain.
        if (!r) {
            platform::messageBox(LoadLangString(messages.failedText), LoadLangString(messages.failedCaption));
            return false;
        }
        // The low 32 bits are reinterpreted as signed: 0xFFFFFFFF becomes -1, while 0xFFFF stays
        // 65535.
        p.CurValue = static_cast<int>(static_cast<std::uint32_t>(value));
        if (read)
            ++*read;
    }
    return true;
}

bool SetFileParamValue(std::vector<CDBPARAMETER>& records, const std::string& code, long value) {
    for (CDBPARAMETER& p : records) {
        if (p.NUM == code) {
            p.CurValue = static_cast<int>(value);
            return true;
        }
    }
    return false;
}

void ApplyFileParamValues(const CSysParam& sys, std::vector<CDBPARAMETER>& records,
                          const std::vector<WaveParamRow>& rows) {
    // This pass must come before the file's rows, or it would overwrite them. A record the table
    // does not have keeps its value.
    for (CDBPARAMETER& record : records)
        for (const CDBPARAMETER& p : sys.m_ParamList)
            if (p.NUM == record.NUM) {
                record.CurValue = p.CurValue;
                break;
            }
    // A row whose code no record has is ignored; of two rows with the same code the later one
    // wins.
    for (const WaveParamRow& row : rows)
        SetFileParamValue(records, row.code, row.value);
}

std::vector<WaveParamRow> WaveParamRowsOf(const std::vector<CDBPARAMETER>& records) {
    std::vector<WaveParamRow> rows;
    for (const CDBPARAMETER& p : records)
        rows.push_back({p.NUM, p.Name, p.CurValue});
    return rows;
}

bool WriteWaveFile(const std::string& path, const WaveDocument& doc) {
    std::string error;
    if (SaveWaveFile(path, doc, error))
        return true;
    platform::messageBox(error, LoadLangString("IDS_NewScopeView_90"));
    return false;
}

// The document is taken by value, so the flag and rows set here do not reach the caller's copy.
std::string WriteAutoSaveFile(CSysParam& sys, WaveParamLists& lists, WaveDocument doc, int snapshot,
                              WaveBrowseList& browse, std::time_t now) {
    doc.snapshot = snapshot ? 1 : 0;
    if (doc.snapshot) {
        // Rebuilding also resets fileParams to the table's values and clears fromFile.
        if (sys.m_bMultiAxis.load())
            BuildWaveParamLists(sys, lists); // the axis may have changed
        TakeWaveParamSnapshot(sys, lists.snapshotParams);
    }
    // The rows are written without a snapshot too, with whatever values the list already holds.
    doc.params = WaveParamRowsOf(lists.snapshotParams);

    const std::string folder = CSysParam::GetAppDir() + "ScopeData";
    std::error_code ec;
    // The error code overload keeps a failed folder creation from throwing.
    std::filesystem::create_directories(folder, ec);
    const std::string path = UniqueFileName(AutoSaveFileName(folder, now));
    browse.names.push_back(std::filesystem::path(path).filename().string());
    // Browsing restarts at the newest entry, the name just added.
    browse.pos = 1;
    return WriteWaveFile(path, doc) ? path : std::string();
}

std::string AutoSaveWave(CSysParam& sys, WaveParamLists& lists, const WaveDocument& doc,
                         WaveBrowseList& browse, std::time_t now) {
    // 2000 rows set the flag and lead to a snapshot; 1500 rows do not.
    const bool singleShotLength = doc.rows == 1000 || doc.rows == 2000 || doc.rows == 4000;
    return WriteAutoSaveFile(sys, lists, doc, singleShotLength ? 1 : 0, browse, now);
}
