#pragma once

// Answers the modal transfer dialogs of a test as a user would.

#include "CDlgParamUploadList.h"
#include "ParamTransferDlg.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

// Answers the modal dialogs that open while it lives: every 10 ms the active modal window is
// handed to the handler.
class ModalScript {
public:
    explicit ModalScript(std::function<void(QWidget*)> handler) : m_handler(std::move(handler)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                m_handler(modal);
        });
        m_timer.start(10);
    }

private:
    std::function<void(QWidget*)> m_handler;
    QTimer m_timer;
};

// Accepts every confirmation list (after handing it to atList) and hands each transfer dialog
// whose run has finished to atDone.
inline std::unique_ptr<ModalScript>
onFinishedTransfers(std::function<void(ParamTransferDlg*)> atDone,
                    std::function<void(CDlgParamUploadList*)> atList = {}) {
    return std::make_unique<ModalScript>([atDone, atList](QWidget* modal) {
        if (auto* list = dynamic_cast<CDlgParamUploadList*>(modal)) {
            if (atList)
                atList(list);
            list->accept();
            return;
        }
        auto* transfer = dynamic_cast<ParamTransferDlg*>(modal);
        if (transfer && transfer->m_bDone)
            atDone(transfer);
    });
}
