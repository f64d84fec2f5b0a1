#pragma once

#include "CDBPARAMETER.h"
#include "ParamListIO.h"
#include "ToolWindow.h"

#include <string>
#include <vector>

class CMyListCtrl;
class CSysParam;

// The last step of both commissioning wizards: reads the motor and tuning parameters from the
// drive and saves them with the drive model as a parameter file in the recipe folder. The list
// that holds them and its read button are not shown.
class CAjustFivth : public ToolPage {
public:
    static constexpr int IDD = 352;
    enum : int {
        IDC_LIST = 1716,
        IDC_READ = 1712,
        IDC_SAVE = 1780,
    };

    CAjustFivth(CSysParam& sys, QWidget* host);
    // The list's headings named again.
    void Retranslate() override;

    // Reads every row from the drive; a read that worked shows nothing.
    void ReadParams();
    // Reads every row from the drive, then saves the values this read got. Offline, over another
    // model's database, at a row that cannot be read or with no row listed: no file, and one box
    // that says why.
    void OnSaveParams();

    CMyListCtrl* List() const { return m_list; }
    // The list holds the records of the database in use and of the motor connected (linear or
    // rotary); filled anew when they changed.
    void SyncRecords() override;
    std::vector<CDBPARAMETER> m_Params;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Why a save wrote no file after this read.
    std::string notSavedText(const param_list::ReadResult& read) const;

    CSysParam& m_sys;
    CMyListCtrl* m_list = nullptr;
};
