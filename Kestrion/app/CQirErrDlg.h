#pragma once

#include "platform/ui/Window.h"

#include <QDialog>
#include <string>

class CSysParam;
class CStateButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReportList;

// "Qir故障信息": the drive's faults in two views of one window. The current-fault view shows
// the fault text, the fault's name, cause and remedy from config/Servo_Err.txt and a reset
// button; the history view reads the drive's last ten fault records, one every 500 ms. The main
// frame owns one, modeless with the desktop as owner; closing it only hides it.
class CQirErrDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 291;
    static constexpr int IDC_FAULT_TEXT = 1749;
    static constexpr int IDC_RESET = 1750;
    static constexpr int IDC_CURRENT_GROUP = 1408;
    static constexpr int IDC_DETAIL_GROUP = 1409;
    static constexpr int IDC_NAME = 1110;
    static constexpr int IDC_NAME_LABEL = 1811;
    static constexpr int IDC_CAUSE = 1806;
    static constexpr int IDC_CAUSE_LABEL = 1809;
    static constexpr int IDC_REMEDY = 1807;
    static constexpr int IDC_REMEDY_LABEL = 1808;
    static constexpr int IDC_AXIS_LABEL = 1810;
    static constexpr int IDC_FAULT_AXES = 1756;
    static constexpr int IDC_HISTORY = 1154;
    static constexpr int IDC_CURRENT_VIEW = 1863;
    static constexpr int IDC_HISTORY_VIEW = 1862;
    static constexpr int IDC_READ_HISTORY = 32824;
    static constexpr int IDC_HISTORY_AXIS_LABEL = 1881;
    static constexpr int IDC_HISTORY_AXIS = 1812;
    static constexpr int kHistoryTimer = 6;
    static constexpr int kHistoryPeriodMs = 500;
    static constexpr int kHistoryRecords = 10;

    // Builds the window with the history registers of the drive family in force.
    explicit CQirErrDlg(CSysParam& sys);
    // The main frame's form: the shared state of the application.
    CQirErrDlg();
    ~CQirErrDlg() override;

    // Creates the window modeless (a dialog of owner when one is given) and initialises it.
    void Create(QWidget* owner);
    void OnInitDialog();
    // The active language for the window already made, open or hidden: its controls, headings and
    // axis lists, and the fault shown, named again from the new language's fault file.
    void Retranslate();

    void SetFaultText(const std::string& text);
    void ShowCurrentView();
    void FillFaultAxes();
    void ShowCurrentFault();
    void ShowHistoryView();
    void ReadHistory();
    void OnReset();
    void OnFaultAxisChanged();
    void OnHistoryAxisChanged();
    void OnCancel();
    void OnTimer(int id) override;
    void reject() override { OnCancel(); }

    std::string m_strFault;
    int m_nHistoryCount = 0;
    int m_nSavedIndex = 0;
    int m_nRegIndex = 0;
    int m_nRegCode = 0;
    int m_nRegValue = 0;
    int m_nRegSpeed = 0;
    int m_nRegCurrent = 0;
    int m_nRegVoltage = 0;
    int m_nRegWord1 = 0;
    int m_nRegWord2 = 0;
    int m_nHistoryAxis = 1;
    int m_nFaultAxis = 0;
    int m_bHistoryLoaded = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // Steps of the initialisation that need the drive; run at the first show while online when
    // the dialog was made offline.
    void setUpOnline();
    void setHistoryRegisters();
    // The history's axis list: the axes of a multi-axis drive, its current axis chosen; empty
    // otherwise.
    void fillHistoryAxes();
    int historyAxisCount() const;
    // The drive connected now may not be the one the dialog was set up on: its axes are listed
    // and its history registers used.
    void followDrive();
    void clearFaultFields();
    void takeHistoryAxisFromList();
    unsigned long readFaultSummary();
    unsigned long readAxisFaultCode(int axis);
    int readCurrentAxis();

    CSysParam& m_sys;
    bool m_bSetUpDone = false;
    bool m_bIndexSaved = false; // m_nSavedIndex holds what the drive had
    QLineEdit* m_faultText = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_cause = nullptr;
    QLabel* m_remedy = nullptr;
    QComboBox* m_faultAxes = nullptr;
    QComboBox* m_historyAxis = nullptr;
    ReportList* m_history = nullptr;
    CStateButton* m_currentButton = nullptr;
    CStateButton* m_historyButton = nullptr;
};
