#pragma once

// The four-channel scope's stream without a window: the start checks in this page's order, the
// frame check over this scope's decoder state, and the stream engine over its sample set, state
// and run flag.

#include "SampleDecoding4.h"

namespace scope4 {

// The stream start's checks and words: online, no other capture or stream, layout 5 refused, the
// baud index, then the period against the line's minimum (0 included: refused with the minimum
// for the period edit), the run record of the four channels.
PreparedCapture PrepareStream4(CSysParam& sys, const CaptureSetup& setup, const ChannelCatalogue& catalogue,
                               const BitWordList& bitWords);

// Checks one 137-byte frame and decodes its payload into g_DecodedSamples, with the sequence
// bookkeeping of g_StreamState: true for a good frame (lost the frames missing before it, a bad
// frame already reported not counted again), false with lost 1 for a frame failing its sum.
bool DecodeStreamFrame4(const std::uint8_t* frame, const SamplingRun& run, int& lost);

// The four-channel stream's worker: the stream engine over g_DecodedSamples, g_StreamState and
// g_bStreamRun, reporting to the page's events.
class ContinuousSamplingThread4 : public StreamEngine {
public:
    ContinuousSamplingThread4(CSysParam& sys, AcquisitionEvents& events)
        : StreamEngine(sys, events, g_DecodedSamples, g_StreamState, g_bStreamRun) {}
};

} // namespace scope4
