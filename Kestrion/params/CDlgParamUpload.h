#pragma once

#include "ParamTransferDlg.h"

#include <QPointer>

class CParaView;

// "参数写入": writes the value texts of m_Params to the drive, pausing before every 100th
// record. After it closes, the parameter page refreshes its view at once.
class CDlgParamUpload : public ParamWriteDlg {
public:
    explicit CDlgParamUpload(CSysParam& sys) : ParamWriteDlg(sys) {}

    // The page to refresh afterwards; without one, the main frame's parameter page if open.
    QPointer<CParaView> m_pPage;
    // The breather between records (tests shorten it).
    WritePacing m_pacing;
    // Called on the worker's thread before each pause (tests watch it).
    std::function<void(int record)> m_onPause;

protected:
    TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                              TransferStop& stop) override;
    // The rows of refused values show what the drive holds.
    void OnRunFinished() override;
    void OnClosed() override;
};
