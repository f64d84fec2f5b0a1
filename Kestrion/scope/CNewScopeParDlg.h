#pragma once

#include "CDBPARAMETER.h"
#include "ToolWindow.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <functional>
#include <vector>

class CMyListCtrl;
class CSysParam;

// "参数设置": the scope's modeless list of the parameters that matter for a capture, read from
// the drive, edited in place and written back row by row. Made once and kept by its page; the
// rows are built again at every opening. It holds the page's wave-file parameters and hands
// them back unchanged when it closes (WM_SCOPEPARDLG_CLOSED). Its rows are the records of the
// database in use.
class CNewScopeParDlg : public platform::ui::Window<QDialog>, public RecordHolder {
public:
    static constexpr int IDD = 184;
    static constexpr int kList = 1052;
    static constexpr int kRead = 1057;
    static constexpr int kWrite = 1058;
    static constexpr int kSelectAll = 1149;

    CNewScopeParDlg(CSysParam& sys, const std::vector<CDBPARAMETER>& fileParams, QWidget* owner);

    // The page's opening: the window at its screen position, rows and list built, shown.
    void Create();
    bool HasWindow() const { return isVisible(); }
    void OnInitDialog();
    void FillParameterList();
    void SetupParameterList();
    void OnReadParameters();
    void OnWriteParameters();
    void OnSelectAll();
    void OnCancel();
    // The page's wave-file parameters. When they are a file's values (recorded), the rows of
    // their codes show them instead of the table's, at once when the window is open.
    void SetFileValues(const std::vector<CDBPARAMETER>& values, bool recorded);
    // The rows as the database in use has them; listed anew, without ticks, when they changed.
    void SyncRecords() override;

    std::vector<CDBPARAMETER> m_WaveParams;
    std::vector<CDBPARAMETER> m_ListParams;
    CMyListCtrl* m_List = nullptr;

protected:
    void reject() override { OnCancel(); }
    void accept() override {} // Enter does nothing
    void closeEvent(QCloseEvent* event) override;
    // A new language: the template's texts and the column headings; the rows and values stay.
    void changeEvent(QEvent* event) override;

private:
    // The rows' records in the database in use, with the recorded values.
    std::vector<CDBPARAMETER> listedRecords() const;
    // A recorded value for row record p, or null.
    const CDBPARAMETER* recordedFor(const CDBPARAMETER& p) const;

    CSysParam& m_sys;
    QWidget* m_owner;
    bool m_bRecorded = false;
};

// The face the parameter dialogs share: the list (1052) over a row of "全选" (1149), "读取参数"
// (1057) and "写入参数" (1058), laid out in dialog and registered with host. Returns the list.
struct ParameterFaceActions {
    std::function<void()> selectAll, read, write;
};
CMyListCtrl* buildParameterFace(QDialog& dialog, platform::ui::ControlHost& host, const ParameterFaceActions& actions);
// The rows of the parameter dialogs' list: code, name, value, default, unit, minimum, maximum,
// each value as the parameter page shows it; typed values are checked against these records.
void fillParameterRows(CMyListCtrl& list, const std::vector<CDBPARAMETER>& records);
