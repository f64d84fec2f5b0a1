#include "CWaveFrame.h"

#include "CWaveView.h"
#include "WindowMessages.h"

CWaveFrame::CWaveFrame() : MdiChildFrame(WM_WAVEFRAME_CLOSED, kFrameResource) {
    setWidget(new CWaveView);
}

CWaveView* CWaveFrame::View() const {
    return static_cast<CWaveView*>(widget());
}
