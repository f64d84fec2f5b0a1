#pragma once

#include "PortSearch.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <thread>

class CSysParam;
class QLabel;
class QProgressBar;

// The modal port search "串口搜索": runs a PortSearch on a worker, shows its progress and closes
// when the worker has ended. "取消搜索" (and the window's close box) asks the worker to stop; the
// dialog still closes only once the worker has finished its request and let go of its port, so
// the caller can open the port at once. Enter and Escape do nothing. On closing, the settings
// found are handed to CSysParam.
class CBaudAutoDetectDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 165;
    static constexpr int IDC_PROGRESS = 1150;
    static constexpr int IDC_STATUS = 1151;
    static constexpr int IDC_HINT = 1384;
    static constexpr int IDC_START = 1; // hidden
    static constexpr int IDC_CANCEL = 2;

    explicit CBaudAutoDetectDlg(CSysParam& sys);
    ~CBaudAutoDetectDlg() override;

    int DoModal() { return exec(); }
    PortSearch& search() { return m_search; }

    // OK does nothing; Cancel asks the search to stop.
    void accept() override {}
    void reject() override;

protected:
    CBaudAutoDetectDlg(CSysParam& sys, bool quiet);

    void OnTimer(int id) override;
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr int kTimerStart = 1;
    static constexpr int kTimerDone = 2;

    static void BaudSearchThreadProc(CBaudAutoDetectDlg* dlg);
    void finish();

    PortSearch m_search;
    std::thread m_worker;
    bool m_initialised = false;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};

// Installs the search dialogs as sys.m_portSearch: CBaudAutoDetectDlg for RunPortSearch and its
// quiet twin CBaudAutoDetectDlg1 for RunPortSearchSilent.
void InstallPortSearchDialogs(CSysParam& sys);
