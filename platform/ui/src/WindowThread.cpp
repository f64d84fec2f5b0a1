#include "platform/ui/WindowThread.h"

#include <QMetaObject>
#include <QThread>

namespace platform::ui {

void runOnThreadOf(QObject* target, const std::function<void()>& fn) {
    if (!target || target->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        target, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void postToThreadOf(QObject* target, std::function<void()> fn) {
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

} // namespace platform::ui
