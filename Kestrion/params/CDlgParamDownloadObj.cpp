/*
 * Passes the records, progress sink and stop flag of a run to the object writer.
 */
#include "CDlgParamDownloadObj.h"

TransferOutcome CDlgParamDownloadObj::RunWorker(const std::vector<CDBPARAMETER>& records,
                                                const TransferSink& sink, TransferStop& stop) {
    return ParamObjWriteThreadProc(m_sys, records, sink, stop);
}
