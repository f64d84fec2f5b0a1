#pragma once

#include "ParamTransferDlg.h"

#include <QPointer>

class CParaView;

// "参数写入": writes the value texts of m_Params to the drive, pausing before every 100th
// record. After it closes, the parameter page refreshes its view at once.
class CDlgParamUpload : public ParamTransferDlg {
public:
    static constexpr int IDD = 138;
    static constexpr int IDC_STATUS = 1098;
    static constexpr int IDC_PROGRESS = 1141;
    static constexpr int IDC_BUTTON = 1261;
    static constexpr int IDC_AUTOCLOSE = 1900;
    static constexpr int kTimer = 2;

    explicit CDlgParamUpload(CSysParam& sys);

    // The page to refresh afterwards; without one, the main frame's parameter page if open.
    QPointer<CParaView> m_pPage;
    // The breather between records (tests shorten it).
    WritePacing m_pacing;
    // Called on the worker's thread before each pause (tests watch it).
    std::function<void(int record)> m_onPause;

protected:
    TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                              TransferStop& stop) override;
    void OnClosed() override;
    const char* ButtonStartKey() const override { return "IDS_DlgParamUpload_6"; }
    const char* CountdownKey() const override { return "IDS_DlgParamUpload_9"; }
    const char* ClosingKey() const override { return "IDS_DlgParamUpload_10"; }
    const char* CancelTextKey() const override { return "IDS_DlgParamUpload_7"; }
    const char* CancelCaptionKey() const override { return "IDS_DlgParamUpload_8"; }
};
