#pragma once

// How a recording's three series become the plot's traces: names, colours, automatic scales, the
// per-division and time lists, and the rules that give related quantities (the table's code
// groups 1-2, 4-5-6, 7-8 and 10-11-12) one value range and put the other traces' zero lines on
// the same grid line.

#include "WaveViewData.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CChannel;
class ScopePlot;

// The three series of the last recording or file, point k of channel c at [c][k]; the capture
// and the file readers fill them, ShowTraces reads them.
using WaveBuffer = std::array<double, kWavePoints>;
extern std::array<WaveBuffer, kWaveChannels> g_WaveBuffers;
void ClearWaveBuffers();

using WaveRange = std::pair<double, double>; // lo, hi as CChannel::GetRange

// One range for two quantities shown together: the one that holds the other, else ten
// divisions of a 1-2-5 step (0.01 .. 5000, else 10000) over both, on a centre index for kinds 0
// to 3 and around zero for any other kind.
WaveRange MergeRanges(WaveRange a, WaveRange b, int kind);
// The first 1-2-5 step (0.01 .. 5000, else 10000) not below twice perDiv.
double WidenedStep(double perDiv);

// Plot channels 1-3.
using WaveChannels = std::array<CChannel*, kWaveChannels>;
WaveChannels WaveChannelsOf(ScopePlot& plot);

// When the channels show both names: one merged range for the matched channels, and the zero of
// every other channel showing a name moved to the grid line of their zero.
void AlignChannelPair(const WaveChannels& channels, const std::string& a, const std::string& b);
// The triple of table codes x, y, z: all three shown share one range; else pair by pair.
void AlignChannelTriple(const WaveChannels& channels, const ChannelCatalogue& table, int x, int y, int z);
void AlignChannels78(const WaveChannels& channels, const ChannelCatalogue& table);
void AlignChannels12(const WaveChannels& channels, const ChannelCatalogue& table);

// What the page's lists show after ShowTraces.
struct WaveTraceLists {
    // Per channel: the per-division list (empty for a channel that shows nothing) and the index
    // of the entry of its final value per division (-1 for none).
    std::array<std::vector<std::string>, kWaveChannels> perDiv;
    std::array<int, kWaveChannels> perDivIndex{-1, -1, -1};
    // The time-per-division list (100 down to 1 points per division) and its selected index.
    std::vector<std::string> timeDiv;
    int timeDivIndex = -1;
};

// Puts the buffers on plot channels 1-3: a channel with a trace name gets its buffer, that name,
// its colour and an automatic scale, the others are emptied; then the plot's background and
// sample time (the recording's time per point), 100 points per division from the start, and the
// alignment rules. The plot is not repainted; the page fills its lists from the result.
WaveTraceLists ShowTraces(ScopePlot& plot, const WaveViewData& data);
