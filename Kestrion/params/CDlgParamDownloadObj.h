#pragma once

#include "ParamTransferDlg.h"

// "参数写入" for bus objects: writes each record's CurValue in the sub-address form, without
// pauses or skips.
class CDlgParamDownloadObj : public ParamTransferDlg {
public:
    static constexpr int IDD = 138;
    static constexpr int IDC_STATUS = 1098;
    static constexpr int IDC_PROGRESS = 1141;
    static constexpr int IDC_BUTTON = 1261;
    static constexpr int IDC_AUTOCLOSE = 1900;
    static constexpr int kTimer = 2;

    explicit CDlgParamDownloadObj(CSysParam& sys);

protected:
    TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                              TransferStop& stop) override;
    const char* ButtonStartKey() const override { return "IDS_DlgParamUpload_6"; }
    const char* CountdownKey() const override { return "IDS_DlgParamUpload_9"; }
    const char* ClosingKey() const override { return "IDS_DlgParamUpload_10"; }
    const char* CancelTextKey() const override { return "IDS_DlgParamUpload_7"; }
    const char* CancelCaptionKey() const override { return "IDS_DlgParamUpload_8"; }
};
