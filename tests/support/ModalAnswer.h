#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Answers the next modal dialog once its loop runs (the watchdog fails a test left hanging).
inline void whenModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start(5);
}
