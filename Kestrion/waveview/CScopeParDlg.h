#pragma once

#include "CDBPARAMETER.h"
#include "ToolWindow.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <vector>

class CMyListCtrl;
class CSysParam;

// "参数设置" of the wave viewer: the drive's eight gain parameters F0102-F0104 and F0200-F0204 in a
// list whose value column is edited in place; the ticked rows are read from or written to the
// drive. Modeless; the page makes it once and keeps it. It holds a copy of the page's parameter
// records: a value read or written is also stored in the record of the same code, and closing
// hands them back (WM_WAVE_PARAM_DLG_CLOSED). Its rows are the records of the database in use.
class CScopeParDlg : public platform::ui::Window<QDialog>, public RecordHolder {
public:
    static constexpr int IDD = 132;

    CScopeParDlg(CSysParam& sys, const std::vector<CDBPARAMETER>& ownerParams, QWidget* owner);

    // The page's opening: rows built, the window shown at (420, 0).
    void Create();
    bool HasWindow() const { return isVisible(); }
    void BuildCodeList();
    void FillList();
    // The rows as the database in use has them; listed anew, without ticks, when they changed.
    void SyncRecords() override;
    void OnReadParams();
    void OnWriteParams();
    void OnSelectAll();
    void OnCancel();
    // Reads every owner record from the drive into it; false offline or at the first failure.
    bool ReadParamList();

    std::vector<CDBPARAMETER> m_OwnerParams; // the page's records, handed back at closing
    std::vector<CDBPARAMETER> m_ShownParams; // one per code the parameter table has, in list order
    CMyListCtrl* m_List = nullptr;

protected:
    void reject() override { OnCancel(); }
    void accept() override {} // Enter does nothing
    void closeEvent(QCloseEvent* event) override;

private:
    // The values of these shown rows into the owner records of their codes.
    void storeInOwner(const std::vector<int>& rows);

    CSysParam& m_sys;
    QWidget* m_owner;
};
