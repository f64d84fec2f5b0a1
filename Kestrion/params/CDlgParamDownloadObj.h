#pragma once

#include "ParamTransferDlg.h"

// "参数写入" for bus objects: writes each record's CurValue in the sub-address form, without
// pauses or skips.
class CDlgParamDownloadObj : public ParamWriteDlg {
public:
    explicit CDlgParamDownloadObj(CSysParam& sys) : ParamWriteDlg(sys) {}

protected:
    TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                              TransferStop& stop) override;
};
