// The four-channel page's stream: the shared stream of the scope page with this page's start
// checks, its worker over the four-channel sample set, and its channel rules at the start.

#include "CNewScopeView4.h"

#include "StreamAcquisition4.h"

void CNewScopeView4::OnContinuousSampling() {
    toggleStream();
}

PreparedCapture CNewScopeView4::prepareStream(const CaptureSetup& setup) {
    return scope4::PrepareStream4(m_sys, setup, m_ChannelCatalogue, m_BitWordList);
}

const SampleSet& CNewScopeView4::streamSamples() const {
    return scope4::g_DecodedSamples;
}

void CNewScopeView4::streamStarted() {
    // Channels 3 and 4 show their DI, DO or bit button or their analogue controls as their
    // objects say, before the stream locks the object boxes.
    OnObjectChanged3();
    OnObjectChanged4();
}
