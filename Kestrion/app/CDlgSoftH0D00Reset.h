#pragma once

#include "platform/ui/Window.h"

#include <QDialog>

class CSysParam;
class CMyProgressCtrl;
class QPushButton;

// "驱动器软复位": restarts the drive's controller. One write of the soft-reset command, a
// six-second countdown while the drive reboots, and, when the link was lost by the restart, a
// silent port search and a reopen of the port before the dialog ends. The main frame runs it
// modally with CSysParam::m_softResetPending set; closing always clears that flag.
class CDlgSoftH0D00Reset : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 149;
    static constexpr int IDC_RESET = 1142;
    static constexpr int IDC_PROGRESS = 1143;
    static constexpr int IDC_NOTE = 1407;
    static constexpr int kCountdownTimer = 1;
    static constexpr int kCountdownPeriodMs = 1000;
    static constexpr int kLastTick = 5;

    explicit CDlgSoftH0D00Reset(CSysParam& sys, QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnInitDialog();
    void OnReset();
    // Esc, the close box and the end of the countdown.
    void OnCancel();
    void OnTimer(int id) override;
    void reject() override { OnCancel(); }

    int m_nTicks = 0;
    CMyProgressCtrl* m_progress = nullptr;

private:
    CSysParam& m_sys;
    QPushButton* m_reset = nullptr;
};
