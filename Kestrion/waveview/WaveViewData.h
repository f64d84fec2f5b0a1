#pragma once

// The wave viewer page's data without its window: the channel table, the parameter records, the
// recording's time base and what each of the three channels shows. The page keeps one, shows it
// in its controls, and hands it to the trace and file routines.

#include "CDBPARAMETER.h"
#include "ScopeCatalogue.h"
#include "WaveFile.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr int kWaveChannels = 3;  // plot channels 1-3 (indices 0-2), compare traces 5-7
constexpr int kWavePoints = 1000; // a recording's points per channel
constexpr int kWaveMaxPeriod = 255;
constexpr double kWaveDefaultBaseUnit = 0.125; // ms: the drive's 8 kHz

struct WaveViewData {
    ChannelCatalogue table;                 // the channel table; row 0 stands for no quantity
    std::vector<CDBPARAMETER> parDlgParams; // the parameter dialog's records (15 codes)
    std::vector<CDBPARAMETER> savedParams;  // the records a recording reads from the drive (22 codes)
    // The parameters the shown recording carries and a save writes: the drive's values read when
    // it was recorded, or the rows of the file it was opened from, as they stand there.
    std::vector<WaveParamRow> recordedParams;
    std::time_t captureTime = 0;            // start of the recording, or the loaded file's time
    double baseUnit = kWaveDefaultBaseUnit; // milliseconds per period unit
    int period = 1;                         // points are period × baseUnit apart, 1 .. 255
    // Milliseconds between two points as recorded: period × the drive's base unit, or the loaded
    // file's own time (its printed base unit times the period may lie a rounding off it).
    double sampleTime = kWaveDefaultBaseUnit;
    // The list position of each channel's source combo (0: no quantity).
    std::array<int, kWaveChannels> sourcePos{};
    // The name each channel's trace shows, empty for none: the table row of its source for a
    // recording; a loaded file's own name when the table has no row of that name.
    std::array<std::string, kWaveChannels> traceNames;
    std::array<std::uint32_t, kWaveChannels> traceColours{}; // 0x00BBGGRR
    std::uint32_t backColour = 0;
};

// The trace names of the sources chosen at those positions: the table row's name, empty for
// position 0 and for a position past the table.
std::array<std::string, kWaveChannels> TraceNamesOf(const ChannelCatalogue& table,
                                                    const std::array<int, kWaveChannels>& sourcePos);
