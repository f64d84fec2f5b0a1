#include "CDlgParamDownloadObj.h"

CDlgParamDownloadObj::CDlgParamDownloadObj(CSysParam& sys)
    : ParamTransferDlg(sys, {IDD, IDC_STATUS, IDC_PROGRESS, IDC_BUTTON, IDC_AUTOCLOSE, kTimer}) {
    setWindowTitle("参数写入");
}

TransferOutcome CDlgParamDownloadObj::RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                                                TransferStop& stop) {
    return ParamObjWriteThreadProc(m_sys, records, sink, stop);
}
