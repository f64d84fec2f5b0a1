#include "platform/ui/Window.h"
#include "platform/ui/ColorRef.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace platform::ui;

namespace {

constexpr unsigned kMsgProgress = WM_USER + 5100;

class ProbeDialog : public Window<QDialog> {
public:
    ProbeDialog() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(AddControl(1151, new QLabel("status")));
        layout->addWidget(AddControl(1868, new QLineEdit("v")));
        layout->addWidget(AddControl(2, new QPushButton("cancel")));
    }
    std::vector<int> timerHits;
    std::vector<std::pair<unsigned, Qt::HANDLE>> messages;
    std::function<void(int)> onTimer;

protected:
    void OnTimer(int id) override {
        timerHits.push_back(id);
        if (onTimer)
            onTimer(id);
    }
    LRESULT OnMessage(unsigned msg, WPARAM wParam, LPARAM) override {
        messages.emplace_back(msg, QThread::currentThreadId());
        return static_cast<LRESULT>(wParam * 2);
    }
};

TEST(Window, FindsControlsByIdInTemplateOrder) {
    ProbeDialog dlg;
    ASSERT_EQ(dlg.Controls().size(), 3u);
    EXPECT_EQ(dlg.Controls()[0].first, 1151);
    EXPECT_EQ(dlg.GetDlgItemText(1868), "v");
    dlg.SetDlgItemText(1151, "COM3 57600");
    EXPECT_EQ(dlg.Control<QLabel>(1151)->text().toStdString(), "COM3 57600");
    dlg.EnableDlgItem(2, false);
    EXPECT_FALSE(dlg.GetDlgItem(2)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItem(999), nullptr);
    dlg.SetDlgItemText(999, "ignored"); // no such control: nothing happens
}

// The control with the focus is drawn with its focus frame as soon as a dialog opens, before any
// Tab: the user sees what Enter and Space will act on. Two like buttons differ only by the focus.
TEST(Window, ADialogDrawsItsFocusedControlFromTheStart) {
    ProbeDialog dlg;
    auto* focused = dlg.Control<QPushButton>(2);
    auto* other = dlg.AddControl(3, new QPushButton("cancel", &dlg));
    dlg.layout()->addWidget(other);
    // Not a default button, whose own look would show without any focus.
    for (QPushButton* button : {focused, other})
        button->setAutoDefault(false);
    dlg.show();
    dlg.activateWindow();
    focused->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(focused->hasFocus());
    ASSERT_EQ(focused->size(), other->size());
    EXPECT_NE(focused->grab().toImage(), other->grab().toImage()) << "no focus to be seen";
}

TEST(Window, NumberedTimersFireReplaceAndStopAlsoInsideModalLoops) {
    ProbeDialog dlg;
    dlg.SetTimer(1, 5);
    dlg.SetTimer(1, 10); // replaces, does not add a second timer
    dlg.SetTimer(2, 15);
    dlg.onTimer = [&](int id) {
        if (id == 1)
            dlg.KillTimer(1);
        if (id == 2 && dlg.timerHits.size() >= 3)
            dlg.accept();
    };
    dlg.exec(); // a modal loop: the timers keep firing in it
    EXPECT_EQ(std::count(dlg.timerHits.begin(), dlg.timerHits.end(), 1), 1);
    EXPECT_GE(std::count(dlg.timerHits.begin(), dlg.timerHits.end(), 2), 2);
    EXPECT_FALSE(dlg.IsTimerRunning(1));
}

TEST(Window, MessagesFromAWorkerRunOnTheWindowsThreadWhileTheWorkerWaits) {
    ProbeDialog dlg;
    const Qt::HANDLE uiThread = QThread::currentThreadId();
    EXPECT_EQ(dlg.SendMessage(kMsgProgress, 4), 8); // same thread: handled at once
    ASSERT_EQ(dlg.messages.size(), 1u);

    std::atomic<LRESULT> workerResult{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerResult = dlg.SendMessage(kMsgProgress, 21);
        dlg.PostMessage(kMsgProgress + 1, 0);
        done = true;
    });
    QTimer::singleShot(0, &dlg, [&] {
        // Let the event loop run until the worker is through, then leave.
        auto* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, &dlg, [&] {
            if (done && dlg.messages.size() == 3)
                dlg.accept();
        });
        poll->start(1);
    });
    dlg.exec();
    worker.join();
    EXPECT_EQ(workerResult, 42);
    ASSERT_EQ(dlg.messages.size(), 3u);
    for (const auto& [msg, thread] : dlg.messages)
        EXPECT_EQ(thread, uiThread) << msg;
    EXPECT_EQ(dlg.messages[2].first, kMsgProgress + 1);
}

TEST(Window, AControlReachesTheNearestWindowAboveItWithoutKnowingItsType) {
    ProbeDialog dlg;
    auto* group = new QWidget(&dlg);
    auto* control = new QPushButton(group);
    WindowBase* host = parentWindowOf(control);
    ASSERT_EQ(host, static_cast<WindowBase*>(&dlg));
    EXPECT_EQ(host->SendMessage(WM_COMMAND, MAKEWPARAM(1001, 0x201)), LRESULT(MAKEWPARAM(1001, 0x201) * 2));
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_EQ(dlg.messages[0].first, WM_COMMAND);
    EXPECT_EQ(HIWORD(MAKEWPARAM(1001, 0x201)), 0x201u);
    EXPECT_EQ(LOWORD(MAKEWPARAM(1001, 0x201)), 1001u);
    EXPECT_EQ(parentWindowOf(&dlg), nullptr);
    // Its id is the one the window registered it under, also for a control inside a group.
    EXPECT_EQ(dlgCtrlIdOf(dlg.GetDlgItem(1868)), 1868);
    EXPECT_EQ(dlgCtrlIdOf(control), 0);
    dlg.AddControl(1042, control);
    EXPECT_EQ(dlgCtrlIdOf(control), 1042);
    EXPECT_EQ(dlgCtrlIdOf(nullptr), 0);
}

TEST(Window, TimerStateCanBeAskedFromAWorker) {
    ProbeDialog dlg;
    dlg.SetTimer(7, 60000);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = dlg.IsTimerRunning(7) ? 1 : 0; });
    while (answer < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, 1);
}

TEST(ColorRef, KeepsTheByteOrderOfStoredColours) {
    const COLORREF darkRed = makeColorRef(139, 0, 0);
    EXPECT_EQ(darkRed, 0x0000008Bu);
    EXPECT_EQ(makeColorRef(255, 69, 0), 0x000045FFu);
    EXPECT_EQ(toQColor(0x00FF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(toColorRef(QColor(1, 2, 3)), 0x00030201u);
}

} // namespace

// Run only by the watchdog's own check in tests/CMakeLists.txt: it must end the program.
TEST(WatchdogProbe, DISABLED_HangsInAModalDialog) {
    QDialog dlg;
    dlg.exec();
}
