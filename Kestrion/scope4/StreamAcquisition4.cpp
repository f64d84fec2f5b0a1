/*
 * Binds the shared stream start and frame decoder to the four-channel scope's globals.
 */
#include "StreamAcquisition4.h"

namespace scope4 {

PreparedCapture PrepareStream4(CSysParam& sys, const CaptureSetup& setup, const ChannelCatalogue& catalogue,
                               const BitWordList& bitWords) {
    return PrepareStream(sys, setup, catalogue, bitWords, ZeroStreamPeriod::BelowMinimum);
}

bool DecodeStreamFrame4(const std::uint8_t* frame, const SamplingRun& run, int& lost) {
    // Only a result of 1 means a good frame; other results give false.
    return DecodeStreamFrame(frame, run, lost, g_DecodedSamples, g_StreamState) == 1;
}

} // namespace scope4
