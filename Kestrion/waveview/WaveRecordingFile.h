#pragma once

// The wave viewer's files: the parameter records that travel with a recording, the recording file
// (.csv) it writes and reads back, the text import (.txt) and a saved recording loaded as
// compare traces. Every reader reads the whole file first and changes nothing when it refuses it.

#include "WaveViewData.h"

#include <cstddef>
#include <string>
#include <vector>

class CSysParam;
class ScopePlot;

// The outcome of a file routine, as the page reports it: the file's own error, which names the
// reason (errorText under the caption of errorCaptionKey: a date that is no date, a damaged line,
// a scope's file, a file that cannot be read or written), else the refusal (textKey under
// captionKey). Keys are language keys; each part is empty when it does not apply.
struct WaveFileResult {
    bool ok = false;
    std::string errorText;
    std::string errorCaptionKey;
    std::string textKey;
    std::string captionKey;
};
// Shows the one box of a failed result, the error when there is one; nothing for a success.
void ShowWaveFileResult(const WaveFileResult& result);

// The parameter dialog's 15 and the recording's 22 records, copied from the parameter table by
// code (the first record of each code; a code the table lacks is skipped).
void BuildParameterLists(const CSysParam& sys, WaveViewData& data);
// The parameter dialog's record of that code takes the value; false when there is none.
bool SetSnapshotValue(WaveViewData& data, const std::string& num, long value);
// Reads the recording's records from the drive, 10 attempts each. False after a message when the
// link is down (IDS_WaveView_119/_120) or a record cannot be read (_121/_122); the records read
// before keep their new values, and read (when given) counts them.
bool ReadParameterSnapshot(CSysParam& sys, WaveViewData& data, std::size_t* read = nullptr);
// The parameters a fresh recording carries: the records read from the drive now, at the end of
// the recording, become the recorded parameters; after a failure (its message shown) only those
// read before it.
bool TakeRecordingParameters(CSysParam& sys, WaveViewData& data);

// The recording file's text: capture time, the recorded parameters, base unit and time per point
// (four decimals, as earlier installations print them; more only where four would not read back
// as the same period), point count, the names of plot channels 1-3 and one row per point.
std::string FormatRecording(const WaveViewData& data, const ScopePlot& plot);
// Writes the recording with its own parameters and times in one step: a file that cannot be
// written is left as it was (caption IDS_WaveView_48).
WaveFileResult SaveWaveFile(const std::string& path, const WaveViewData& data, const ScopePlot& plot);

// Opens a recording: on success the data's capture time, recorded parameters and parameter
// dialog values, base unit, period, time per point, source positions and trace names, the plot's
// time per point and channel kinds, and the buffers take the file's; the page then shows the
// traces (ShowTraces). Refused with IDS_WaveView_2/_3 and the error that names the reason
// (caption IDS_WaveView_49): a scope's wave file, a first line without a recording time, no
// points, a damaged line, a date that is no date, a time per point not 1 to 255 base units.
WaveFileResult LoadWaveCsv(const std::string& path, WaveViewData& data, ScopePlot& plot);
// Imports a text recording: base unit, period 1, up to three named channels of 1000 points.
// Refused with IDS_WaveView_4/_5 (a file that cannot be opened first shows IDS_WaveView_95; a
// damaged line or a base unit that is no usable number names the file and line).
WaveFileResult LoadWaveTxt(const std::string& path, WaveViewData& data, ScopePlot& plot);
// Loads a recording of the same base unit, time per point and channel names as compare traces
// 5-7 and sets the plot's compare flag; the plot is not repainted. Refused with IDS_WaveView_123/
// _124, _50/_51 or _52/_53; a damaged file shows its error (caption IDS_WaveView_57); a file
// without a capture time is refused without a message.
WaveFileResult LoadCompareCsv(const std::string& path, const WaveViewData& data, ScopePlot& plot);
