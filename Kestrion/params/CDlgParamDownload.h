#pragma once

#include "ParamTransferDlg.h"

#include <QPointer>

class CParaObjView;
class CParaView;

// "参数读取": reads the records of m_Params from the drive. When a run has ended (not stopped),
// the parameter page, or for objects the object page, takes the values: its three updates run
// here, on the user-interface thread, in order, and the page is repainted.
class CDlgParamDownload : public ParamTransferDlg {
public:
    static constexpr int IDD = 139;
    static constexpr int IDC_STATUS = 1097;
    static constexpr int IDC_PROGRESS = 1140;
    static constexpr int IDC_BUTTON = 1262;
    static constexpr int IDC_AUTOCLOSE = 1901;
    static constexpr int kTimer = 1;

    explicit CDlgParamDownload(CSysParam& sys);

    // The page that takes the results; without one, the main frame's parameter page if open.
    QPointer<CParaView> m_pPage;
    // The object page that takes the results of a run of objects; without one, the main frame's.
    QPointer<CParaObjView> m_pObjPage;

protected:
    TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                              TransferStop& stop) override;
    void OnRunFinished() override;
    const char* CountdownKey() const override { return "IDS_DlgParamDownload_11"; }
    const char* ClosingKey() const override { return "IDS_DlgParamDownload_12"; }
    const char* CancelTextKey() const override { return "IDS_DlgParamDownload_9"; }
    const char* CancelCaptionKey() const override { return "IDS_DlgParamDownload_10"; }
};

// The parameter page the transfer dialogs report to: the given one, else the main frame's.
CParaView* transferPage(CParaView* given);
