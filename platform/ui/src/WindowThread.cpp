#include "platform/ui/WindowThread.h"

#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
// Qt hands calls between threads through its own, uninstrumented locks: tell ThreadSanitizer
// that whatever the caller did happens before the call, and the call before the caller goes on.
#define KX_HAPPENS_BEFORE(token) __tsan_release(token)
#define KX_HAPPENS_AFTER(token) __tsan_acquire(token)
#else
#define KX_HAPPENS_BEFORE(token) (void)(token)
#define KX_HAPPENS_AFTER(token) (void)(token)
#endif

namespace platform::ui {

namespace {
int g_postedCalls = 0; // the token of posted calls
} // namespace

void runOnThreadOf(QObject* target, const std::function<void()>& fn) {
    if (!target || target->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    const void* token = &fn;
    KX_HAPPENS_BEFORE(const_cast<void*>(token));
    QMetaObject::invokeMethod(
        target,
        [&fn, token] {
            KX_HAPPENS_AFTER(const_cast<void*>(token));
            fn();
            KX_HAPPENS_BEFORE(const_cast<void*>(token));
        },
        Qt::BlockingQueuedConnection);
    KX_HAPPENS_AFTER(const_cast<void*>(token));
}

void postToThreadOf(QObject* target, std::function<void()> fn) {
    KX_HAPPENS_BEFORE(&g_postedCalls);
    QMetaObject::invokeMethod(
        target,
        [fn = std::move(fn)] {
            KX_HAPPENS_AFTER(&g_postedCalls);
            fn();
        },
        Qt::QueuedConnection);
}

} // namespace platform::ui
