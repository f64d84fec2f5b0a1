#pragma once

// Wave files: what a scope's plot holds as comma-separated text with a header of the sampling
// configuration, timing, capture time and a parameter snapshot, one row per sample with N
// analogue values (6 in the six-channel scope, 4 in the four-channel one) and the DI and DO
// words. Header lines are formatted from language texts so their labels are in the user's
// language; files of earlier installations (legacy code pages, other label texts) are read too.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ScopeTraces;

struct WaveParamRow {
    std::string code; // "F0102"
    std::string name;
    long value = 0;
};

struct WaveDocument {
    int snapshot = 0;                      // 1: the parameter rows were read for this file
    std::array<std::uint16_t, 10> words{}; // configuration block words 0-9
    double samplePeriodMs = 0.0;           // between two stored samples
    double tickMs = 0.0;                   // one tick of the drive's sample rate
    std::time_t captureTime = 0;
    std::vector<WaveParamRow> params;
    std::vector<std::string> names;            // N channel names
    std::vector<std::vector<double>> channels; // N columns; a short column writes 0.000 past its end
    std::vector<std::uint32_t> di, dout;       // a short column writes 0 past its end
    int rows = 0;                              // sample rows
};

// The document of a plot: its first `channels` live traces, DI and DO, with P the longest trace.
// Each trace gives its whole array up to P (an empty trace gives none).
WaveDocument WaveDocumentOf(const ScopeTraces& traces, int channels);

// The file's text. A header text of the language file that does not fit its values is replaced
// by the built-in text for that line, so the file stays readable.
std::string FormatWaveFile(const WaveDocument& doc);
// Writes the file in one step (temporary file, then rename). False with the reason, naming the
// file, when it cannot be written; the target is then unchanged.
bool SaveWaveFile(const std::string& path, const WaveDocument& doc, std::string& error);

enum class WaveFileUse { Open, Compare };

struct WaveReadResult {
    enum Status {
        Read,    // the document holds the file
        Refused, // not a wave file (message text of the key in `text`)
        Quiet,   // no samples or no capture time: nothing to show, no message
        Failed,  // unreadable, truncated or an invalid value: message `text`, caption `caption`
    };
    Status status = Failed;
    std::string text;
    std::string caption;
    bool ok() const { return status == Read; }
};

// Reads a wave file for a plot of `channels` analogue channels. Line 1 is accepted when its label
// is the wave (Open) or compare (Compare) label of any of the three languages, or when the header
// has a wave file's shape; a sample period or tick that is not above 0 refuses the file. The file's
// analogue columns are counted on its first row: the document gets the first `channels` of them,
// and empty channels past the file's; the names line is read by the same count (a label and one
// name per column, or, in files of earlier installations, the names alone). Rows past the end of
// the file are not invented: `rows` is what was read. A capture time the calendar does not have
// and a file far larger than any a page writes are refused with their message. `doc` changes only
// when the result is Read.
WaveReadResult ReadWaveFile(const std::string& path, int channels, WaveFileUse use, WaveDocument& doc);

// The compare checks: block words, sample period and tick (within 0.001) must match the plot's.
// The key of the refusal ("IDS_NewScopeView_101" to "_103"), or empty when the file fits.
std::string CompareRefusal(const WaveDocument& doc, const std::array<std::uint16_t, 10>& words,
                           double samplePeriodMs, double tickMs);

// Shows a failed read's message (nothing for Read and Quiet).
void ShowWaveReadResult(const WaveReadResult& result);
