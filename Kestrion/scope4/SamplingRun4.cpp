/*
 * Builds the record an acquisition runs on from four channel names, and derives the set-up words
 * and the channel control rules. Single shot and stream have separate static records, so filling
 * one leaves the other alone.
 */
#include "SamplingRun4.h"

#include "ScopePageLogic.h"

namespace scope4 {

SamplingRun& SingleShotRun() {
    static SamplingRun run;
    return run;
}

SamplingRun& StreamRun() {
    static SamplingRun run;
    return run;
}

bool FillSamplingRun(SamplingRun& run, const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                     const ChannelNames& names, int layoutKind, bool stream, std::string& missing) {
    // Slots 5 and 6 are never named: both builders are given four slots only.
    std::array<std::string, kScopeSlots> sources;
    std::copy(names.begin(), names.end(), sources.begin());
    // Must precede the slot lookup, so that a leftover name on a channel outside the layout cannot
    // make the fill fail.
    sources = ApplyNullRule(sources, layoutKind, scope4::kChannels);
    if (!BuildStreamSlots(catalogue, bitWords, sources, run, missing))
        return false;
    // Layout kind 2 stays 2 for a single shot and becomes 7 for a stream.
    run.kind = stream ? layoutKind + 5 : layoutKind;
    return true;
}

std::array<std::uint16_t, 2> ChannelCodeWords(const SamplingRun& run) {
    const ConfigBlock block = BuildSamplingConfigBlock(run.kind, 0, SlotCodesOf(run), TriggerWords{});
    return {block[2], block[3]};
}

const std::array<ChannelGroupIds, kChannels>& ChannelGroups() {
    static const std::array<ChannelGroupIds, kChannels> groups = {{
        {1192, 0, {1186, 1187, 1188, 1189, 1190, 1191}},
        {1203, 0, {1197, 1198, 1199, 1200, 1201, 1202}},
        {1208, 1215, {1209, 1211, 1212, 1213, 1214, 0}},
        {1219, 1226, {1224, 1220, 1221, 1222, 1223, 0}},
    }};
    return groups;
}

bool ChannelInLayout(int layoutItem, int channel) {
    // The range check comes first because SlotInLayout takes a zero-based slot.
    return channel >= 1 && channel <= kChannels && SlotInLayout(layoutItem, channel - 1);
}

ChannelGroupEnable EnableChannelGroup(int channel, bool on, int objectCode) {
    ChannelGroupEnable e;
    e.objectBox = on;
    // Code 5 enables the bit button on channel 3, but the analogue controls on channel 1.
    const bool bitWord = channel >= 3 && objectCode >= kCodeDI && objectCode < kFirstAnalogueCode;
    e.bitButton = on && bitWord;
    e.analogue = on && !bitWord;
    return e;
}

} // namespace scope4
