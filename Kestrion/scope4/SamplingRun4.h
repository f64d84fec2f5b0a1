#pragma once

// The four-channel scope's run record and what its page derives from its layout: the objects
// of the four channels as slot records, the set-up words that carry their codes, and which
// controls of a channel are enabled.

#include "ScopeAcquisition.h"

#include <array>
#include <string>

namespace scope4 {

constexpr int kChannels = 4;

using ChannelNames = std::array<std::string, kChannels>;

// The record an acquisition runs on: slots 1-4 are channels 1-4 (5 and 6 stay empty), kind the
// single-shot layout kind or the stream kind, and the receiver of the worker's reports.
struct SamplingRun : SamplingThreadParam {
    AcquisitionEvents* target = nullptr;
};

// The single-shot and the stream run records, made on first use and kept for the whole run.
SamplingRun& SingleShotRun();
SamplingRun& StreamRun();

// Fills a run record from the four object names: the channels the layout leaves out become
// "NULL", channels 1 and 2 take their catalogue entry, channels 3 and 4 theirs or the code of
// the bit word of that name. kind is the layout kind, plus 5 for a stream. False when a name is
// found nowhere (missing names it); the slots before it are then filled.
bool FillSamplingRun(SamplingRun& run, const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                     const ChannelNames& names, int layoutKind, bool stream, std::string& missing);

// The set-up words 2 and 3 of a filled record: the codes of channels 1 and 2, and of 3 and 4,
// one byte each, the first in the high byte.
std::array<std::uint16_t, 2> ChannelCodeWords(const SamplingRun& run);

// The controls of one channel's group on the page.
struct ChannelGroupIds {
    int objectBox;
    int bitButton;               // DI or DO button of channels 3 and 4, 0 for channels 1 and 2
    std::array<int, 6> analogue; // the other controls of the group; 0 ends the list
};
const std::array<ChannelGroupIds, kChannels>& ChannelGroups();

// Whether the layout list item (0-5) samples channel 1-4.
bool ChannelInLayout(int layoutItem, int channel);

// What of a channel's group is enabled when the group is switched on or off, with the code of
// the object its box shows: a bit word (1-127) on channel 3 or 4 enables the bit button instead
// of the analogue controls.
struct ChannelGroupEnable {
    bool objectBox = false;
    bool bitButton = false;
    bool analogue = false;
};
ChannelGroupEnable EnableChannelGroup(int channel, bool on, int objectCode);

} // namespace scope4
