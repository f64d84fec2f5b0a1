#pragma once

#include "ParamTransfer.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <thread>
#include <vector>

class CMyProgressCtrl;
class CSysParam;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// What the three progress dialogs of the transfers share: a status line, a progress bar, a list
// of failure lines, one button and the "close after 1 s" box. At its first showing the dialog
// starts its worker on a thread; the worker reports through queued calls and ends by posting
// "run finished", on which the dialog (on its own thread) applies the run's results. The button
// asks to stop a running worker and closes a finished one; the dialog closes only once the
// worker has ended, so no thread is ever abandoned. Enter and Escape close a finished dialog, as
// its button does, and do nothing while the worker runs.
class ParamTransferDlg : public platform::ui::Window<QDialog> {
public:
    struct Ids {
        int templateId;
        int status;
        int progress;
        int button;
        int autoClose;
        int timer;
    };
    static constexpr int IDC_LIST = 1088;
    static constexpr int kTimerMs = 500;
    static constexpr int kCountdownTicks = 2;

    int DoModal() { return exec(); }

    // The records to transfer; the caller appends copies before DoModal.
    std::vector<CDBPARAMETER> m_Params;

    CMyProgressCtrl* m_Progress = nullptr;
    QListWidget* m_ListBox = nullptr;
    int m_nCountdown = kCountdownTicks;
    bool m_bDone = false; // "run finished" has arrived
    TransferStop m_bStop;
    TransferOutcome m_outcome; // of the finished run

    // The button: asks to stop a running transfer (after a question) or closes a finished one.
    void OnCancel();
    // The check box: the automatic close on or off, written to config.ini at once.
    void OnAutoClose();
    // The failure lines shown so far.
    std::vector<std::string> FailureLines() const;

protected:
    ParamTransferDlg(CSysParam& sys, const Ids& ids);
    ~ParamTransferDlg() override;

    // The worker, on its own thread: it must not touch a widget.
    virtual TransferOutcome RunWorker(const std::vector<CDBPARAMETER>& records, const TransferSink& sink,
                                      TransferStop& stop) = 0;
    // On the dialog's thread once the worker has ended, before the dialog may close.
    virtual void OnRunFinished() {}
    // After the dialog has closed.
    virtual void OnClosed() {}
    // Texts of the button: at start (empty keeps the template's), during the countdown, closing;
    // and the cancel question's text and caption.
    virtual const char* ButtonStartKey() const { return nullptr; }
    virtual const char* CountdownKey() const = 0;
    virtual const char* ClosingKey() const = 0;
    virtual const char* CancelTextKey() const = 0;
    virtual const char* CancelCaptionKey() const = 0;

    void OnTimer(int id) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void accept() override {}
    void reject() override {}

    CSysParam& m_sys;

private:
    void OnInitDialog();
    void runFinished(TransferOutcome outcome);
    void closeNow();

    const Ids m_ids;
    QLabel* m_status = nullptr;
    QPushButton* m_button = nullptr;
    QString m_doneText; // the button's own text, which a finished run shows again
    QCheckBox* m_check = nullptr;
    std::thread m_worker;
    bool m_initialised = false;
    bool m_closing = false;
};

// The two write dialogs' template 138 and texts.
class ParamWriteDlg : public ParamTransferDlg {
public:
    static constexpr int IDD = 138;
    static constexpr int IDC_STATUS = 1098;
    static constexpr int IDC_PROGRESS = 1141;
    static constexpr int IDC_BUTTON = 1261;
    static constexpr int IDC_AUTOCLOSE = 1900;
    static constexpr int kTimer = 2;

protected:
    explicit ParamWriteDlg(CSysParam& sys)
        : ParamTransferDlg(sys, {IDD, IDC_STATUS, IDC_PROGRESS, IDC_BUTTON, IDC_AUTOCLOSE, kTimer}) {
        setWindowTitle("参数写入");
    }
    const char* ButtonStartKey() const override { return "IDS_DlgParamUpload_6"; }
    const char* CountdownKey() const override { return "IDS_DlgParamUpload_9"; }
    const char* ClosingKey() const override { return "IDS_DlgParamUpload_10"; }
    const char* CancelTextKey() const override { return "IDS_DlgParamUpload_7"; }
    const char* CancelCaptionKey() const override { return "IDS_DlgParamUpload_8"; }
};
