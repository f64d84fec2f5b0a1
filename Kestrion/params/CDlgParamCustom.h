#pragma once

#include "ParamDbEdit.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <string>
#include <vector>

class CSysParam;
class ReportList;
class QLineEdit;

// "自定义功能码组": every code of the loaded table on the left, the custom group on the right,
// buttons to move codes across and a search box. Each command changes table CUSTOMS at once and
// reloads it; when the dialog goes, the window that opened it hears WM_CUSTOMGROUP_CLOSED.
class CDlgParamCustom : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 141;
    static constexpr int IDC_LIST_ALL = 2020;
    static constexpr int IDC_LIST_CUSTOM = 2021;
    static constexpr int IDC_SEARCH = 1757;
    static constexpr int IDC_ADD = 1090;
    static constexpr int IDC_DELETE = 1091;
    static constexpr int IDC_ADD_ALL = 1092;
    static constexpr int IDC_REMOVE_ALL = 1093;
    static constexpr int IDC_DEFAULT = 1759;
    static constexpr int kCaptionTimer = 1;
    static constexpr int kCaptionPeriodMs = 500;

    CDlgParamCustom(CSysParam& sys, platform::ui::WindowBase* parentWnd, QWidget* parent = nullptr);
    ~CDlgParamCustom() override;

    int DoModal() { return exec(); }
    void OnInitDialog();
    void OnAdd();
    void OnDelete();
    void OnAddAll();
    void OnRemoveAll();
    void OnSearchChanged();
    void OnLeftClicked(int row);
    void OnRightClicked(int row);
    void RefillCustomList();
    void OnTimer(int id) override;

    platform::ui::WindowBase* m_pParentWnd = nullptr;
    ReportList* m_ListAll = nullptr;
    ReportList* m_ListCustom = nullptr;
    QLineEdit* m_editSearch = nullptr;
    int m_nLeftClicked = -1;
    int m_nRightClicked = -1;
    int m_nOldCount = 0;
    CaptionTicker m_caption;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The codes of the selected rows of a list.
    static std::vector<std::string> selectedCodes(const ReportList* list);
    // Reloads table CUSTOMS and shows it.
    void reloadCustoms();

    CSysParam& m_sys;
};
