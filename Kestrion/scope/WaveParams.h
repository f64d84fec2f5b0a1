#pragma once

// The wave files' parameter rows and automatic saving: the eight drive parameters a file
// records, their snapshot from the drive, the values a file read brings back, and the
// automatic file after a single shot with its browse list.

#include "CDBPARAMETER.h"
#include "WaveFile.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

class CSysParam;

struct WaveParamLists {
    std::vector<CDBPARAMETER> fileParams;     // values of the last file read
    std::vector<CDBPARAMETER> snapshotParams; // values written into every file
    bool fromFile = false;                    // fileParams hold a file's values, not the table's
};

// The names of the automatic files written since the page opened, oldest first, and the
// position from the end of the one shown last by browsing (1 the newest).
struct WaveBrowseList {
    std::vector<std::string> names;
    int pos = 0;
};

// The codes <letter>0102, 0103, 0104, 0200-0204 of the parameter table, copied whole: letter F on
// a single-axis drive, A-F for the axis 0-5 a multi-axis drive reports (read once per list);
// any other axis gives empty lists.
void BuildWaveParamLists(CSysParam& sys, WaveParamLists& lists);
// Reads every snapshot record from the drive (10 attempts each). False after a message when the
// link is down ("IDS_NewScopeView_94"/"_95") or a read fails ("_96"/"_97"); the records read
// before keep their new values.
bool TakeWaveParamSnapshot(CSysParam& sys, std::vector<CDBPARAMETER>& records);
// The snapshot read itself with the page's own messages: the text and caption keys for a link
// that is down and for a record that could not be read. Records of another width than 16 or 32
// are never asked for and fail. read (when given) counts the records read, from the first.
struct SnapshotMessages {
    const char* offlineText;
    const char* offlineCaption;
    const char* failedText;
    const char* failedCaption;
};
bool TakeParamSnapshot(CSysParam& sys, std::vector<CDBPARAMETER>& records, const SnapshotMessages& messages,
                       std::size_t* read = nullptr);
// The first record with the code takes the value; false when none has it.
bool SetFileParamValue(std::vector<CDBPARAMETER>& records, const std::string& code, long value);
// The values a wave file records become the records' values: every record first takes the
// parameter table's value again, so a code the file lacks shows no earlier file's value; then
// each recorded row goes to the record of its code.
void ApplyFileParamValues(const CSysParam& sys, std::vector<CDBPARAMETER>& records,
                          const std::vector<WaveParamRow>& rows);
// The rows a file records of these records.
std::vector<WaveParamRow> WaveParamRowsOf(const std::vector<CDBPARAMETER>& records);

// Writes the file in one step; false after a message naming the file and the reason (caption
// "IDS_NewScopeView_90").
bool WriteWaveFile(const std::string& path, const WaveDocument& doc);

// The automatic file: with the snapshot flag set the snapshot is taken first (the lists rebuilt
// first on a multi-axis drive: the axis may have changed); the file goes to <program
// folder>/ScopeData under the local time (a second file of the same second gets "_1", …) and its
// name joins the browse list even when writing fails. The path written, or empty after a message.
std::string WriteAutoSaveFile(CSysParam& sys, WaveParamLists& lists, WaveDocument doc, int snapshot,
                              WaveBrowseList& browse, std::time_t now);
// The automatic save after a single shot: flagged when the plot holds a single shot's length
// (1000, 2000 or 4000 samples).
std::string AutoSaveWave(CSysParam& sys, WaveParamLists& lists, const WaveDocument& doc,
                         WaveBrowseList& browse, std::time_t now);
