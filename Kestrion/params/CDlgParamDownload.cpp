/*
 * Runs a read of parameters and hands the values to the page that shows them. The results go into
 * the shared run data list first, because the page updates that follow take no arguments. A
 * stopped run still replaces that list but leaves the pages alone.
 */
#include "CDlgParamDownload.h"

#include "CMainFrame.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CSysParam.h"

CParaView* transferPage(CParaView* given) {
    if (given)
        return given;
    CMainFrame* frame = MainFrame();
    return frame && frame->m_pParaFrame ? frame->m_pParaFrame->GetActiveView() : nullptr;
}

CDlgParamDownload::CDlgParamDownload(CSysParam& sys)
    : ParamTransferDlg(sys, {IDD, IDC_STATUS, IDC_PROGRESS, IDC_BUTTON, IDC_AUTOCLOSE, kTimer}) {
    setWindowTitle("参数读取");
}

TransferOutcome CDlgParamDownload::RunWorker(const std::vector<CDBPARAMETER>& records,
                                             const TransferSink& sink, TransferStop& stop) {
    return ParamReadThreadProc(m_sys, records, sink, stop);
}

void CDlgParamDownload::OnRunFinished() {
    // The run's results, one per record it got to, replace the last run's.
    m_sys.m_RunDataList = m_outcome.results;
    if (!m_outcome.finished || m_Params.empty())
        return;
    // The last record decides for the whole run, so a run must not mix objects with ordinary
    // parameters.
    if (m_Params.back().IsObject) {
        // The QPointer turns null when its page is destroyed during the run; the main frame's
        // object page then steps in, if there is one.
        CParaObjView* page = m_pObjPage.data();
        if (!page)
            if (CMainFrame* frame = MainFrame(); frame && frame->m_pObjFrame)
                page = frame->m_pObjFrame->View();
        if (page) {
            page->ApplyReadValues();
            page->ApplyReadValuesToTicked();
            page->ShowTickedValues();
            page->update();
        }
        return;
    }
    if (CParaView* page = transferPage(m_pPage.data())) {
        page->MergeReadValues();
        page->MergeTableValues();
        page->MergeListValues();
        page->update();
    }
}
