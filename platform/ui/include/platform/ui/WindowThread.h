#pragma once

#include <QObject>
#include <functional>

namespace platform::ui {

// Runs fn on the thread that owns target and returns when it has run: at once when the caller
// is that thread, else by a queued call the caller waits for. A worker that reports to a window
// this way must never be waited for by that window's thread while it waits in turn.
void runOnThreadOf(QObject* target, const std::function<void()>& fn);

// Queues fn to run later on the thread that owns target (dropped when target is gone).
void postToThreadOf(QObject* target, std::function<void()> fn);

} // namespace platform::ui
