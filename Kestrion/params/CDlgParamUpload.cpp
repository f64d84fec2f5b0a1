/*
 * Runs the record write on the dialog's worker, then hands its results to the parameter page and
 * lets the page refresh on closing.
 */
#include "CDlgParamUpload.h"

#include "CDlgParamDownload.h"
#include "CParaView.h"
#include "CSysParam.h"

TransferOutcome CDlgParamUpload::RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                                           TransferStop& stop) {
    // The sink is const, so the pause callback goes into a copy.
    TransferSink paced = sink;
    paced.pausing = m_onPause;
    return ParamWriteThreadProc(m_sys, records, paced, stop, m_pacing);
}

void CDlgParamUpload::OnRunFinished() {
    if (m_outcome.results.empty())
        return;
    if (CParaView* page = transferPage(m_pPage.data()))
        page->ShowDriveValues(m_outcome.results);
}

void CDlgParamUpload::OnClosed() {
    m_sys.m_bRefreshStopped = 0;
    if (CParaView* page = transferPage(m_pPage.data()))
        page->RefreshSelectedGroupNow();
}
