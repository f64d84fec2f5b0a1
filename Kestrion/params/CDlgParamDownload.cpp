#include "CDlgParamDownload.h"

#include "CMainFrame.h"
#include "CParaFrame.h"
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
    if (!m_outcome.finished || m_Params.empty() || m_Params.back().IsObject)
        return;
    if (CParaView* page = transferPage(m_pPage.data())) {
        page->MergeReadValues();
        page->MergeTableValues();
        page->MergeListValues();
        page->update();
    }
}
