/*
 * Raises real signals in the test process and checks that a live object turns them into an orderly
 * quit: modal dialogs are rejected, windows close and the main loop returns 0. Signals are raised
 * from zero-delay timers, so they arrive once the loop under test is running. Signal handlers
 * belong to the whole process, so two tests read them with sigaction to check who owns them and
 * that they are put back.
 */
#include "platform/ui/QuitOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using platform::ui::QuitOnSignal;

namespace {

TEST(QuitOnSignal, ASignalWhileStartUpWaitsInADialogClosesItAndEveryLaterOne) {
    QuitOnSignal quit;
    QDialog first;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    EXPECT_EQ(first.exec(), QDialog::Rejected);
    EXPECT_TRUE(quit.quitRequested());

    QDialog later; // a question that comes after the request is not waited for either
    EXPECT_EQ(later.exec(), QDialog::Rejected);
}

TEST(QuitOnSignal, ASignalWhileTheMainLoopRunsClosesTheWindowsAndEndsTheLoop) {
    QuitOnSignal quit;
    QMainWindow frame;
    frame.show();
    QDialog about(&frame);
    // The outer timer opens the dialog from the main loop and the inner one fires inside the
    // dialog's own loop, so the signal has to end two nested loops.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { std::raise(SIGINT); });
        about.exec();
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit.quitRequested());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(about.isVisible());
}

TEST(QuitOnSignal, PutsThePreviousHandlersBack) {
    struct sigaction before {};
    // With a null new action, sigaction reads the current handler and changes nothing.
    sigaction(SIGTERM, nullptr, &before);
    {
        QuitOnSignal quit;
        struct sigaction during {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(QuitOnSignal, ASecondObjectStaysInactiveAndLeavesTheFirstInCharge) {
    QuitOnSignal first;
    ASSERT_TRUE(first.isActive());
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    {
        QuitOnSignal second;
        EXPECT_FALSE(second.isActive());
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, during.sa_handler); // the second one put nothing back
    QDialog dialog;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(first.quitRequested());
}

} // namespace
