// The four-channel page's stream: the shared stream of the scope page with this page's start
// checks, its worker over the four-channel sample set, and its channel rules at the start.

#include "CNewScopeView4.h"

#include "StreamAcquisition4.h"
#include "WindowMessages.h"

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// The stream worker's failure, and the step after it once the worker was let go.
constexpr unsigned kMsgStreamFailed = WM_SCOPE_STREAM_FRAME + 100;
constexpr unsigned kMsgStreamEnded = WM_SCOPE_STREAM_FRAME + 101;

} // namespace

// Hands each frame and a failure to the page with a blocking send, so the decoded samples are
// read only while the worker waits.
class CNewScopeView4::StreamEvents : public AcquisitionEvents {
public:
    explicit StreamEvents(CNewScopeView4& view) : m_view(view) {}
    void onBlockProgress(int) override {}
    void onCaptureDone() override {}
    void onStreamFrame(int good, int lost) override {
        m_view.SendMessage(WM_SCOPE_STREAM_FRAME, WPARAM(good), LPARAM(lost));
    }
    void onFailure(const std::string& key, unsigned long code) override {
        m_view.m_streamFailureKey = key;
        m_view.m_streamFailureCode = code;
        m_view.SendMessage(kMsgStreamFailed);
    }

private:
    CNewScopeView4& m_view;
};

void CNewScopeView4::createStream() {
    m_streamEvents = std::make_unique<StreamEvents>(*this);
    m_stream = std::make_unique<scope4::ContinuousSamplingThread4>(m_sys, *m_streamEvents);
}

LRESULT CNewScopeView4::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SCOPE_STREAM_FRAME:
        OnStreamFrame(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case kMsgStreamFailed:
        // The worker still waits in this event: the stream is stopped once it returned.
        PostMessage(kMsgStreamEnded);
        return 0;
    case kMsgStreamEnded:
        streamWorkerEnded(m_streamFailureKey, m_streamFailureCode);
        return 0;
    default:
        return ScopePageView::OnMessage(msg, wParam, lParam);
    }
}

void CNewScopeView4::OnContinuousSampling() {
    toggleStream();
}

void CNewScopeView4::OnStreamFrame(int good, int lost) {
    takeStreamFrame(good, lost);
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
