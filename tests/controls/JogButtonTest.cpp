/*
 * Sends mouse events straight to a CJOGButton and checks the order of what its host hears. JogPage
 * keeps one list for two channels: WM_COMMAND messages become "down" and "up", and Qt's clicked
 * signal becomes "click". The rule under test is that a press is followed by exactly one "up",
 * even when the button is hidden, disabled, deleted or interrupted by a dialog.
 */
#include "ControlsFixture.h"

#include "CJOGButton.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

constexpr int kJogId = 1040;

// A page with a jog button that writes down what it hears, in order.
class JogPage : public RecordingHost {
public:
    JogPage() {
        jog = AddControl(kJogId, new CJOGButton(this));
        jog->setText("JOG+");
        jog->resize(80, 30);
        QObject::connect(jog, &QAbstractButton::clicked, [this] { heard.push_back("click"); });
    }
    CJOGButton* jog;
    std::vector<std::string> heard;
    std::function<void(unsigned)> onNotify;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        EXPECT_EQ(msg, WM_COMMAND);
        EXPECT_EQ(LOWORD(wParam), unsigned(kJogId));
        EXPECT_EQ(lParam, 0);
        // The high word of wParam carries the notification and the low word the control's id. A
        // code other than these two is kept as "?", so it would fail the comparisons.
        heard.push_back(HIWORD(wParam) == 0x201 ? "down" : HIWORD(wParam) == 0x202 ? "up" : "?");
        // Runs after the entry is stored, so "down" stays ahead of whatever the handler causes.
        if (onNotify)
            onNotify(HIWORD(wParam));
        return 0;
    }
};

void mouse(QWidget* w, QEvent::Type type, QPoint pos) {
    // A move has no button of its own, but the next argument still reports the left one as held. A
    // release reports none held, since Qt gives the state after the event.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

using Heard = std::vector<std::string>;

TEST(JogButton, PressClickAndReleaseReachTheHostInOrder) {
    JogPage page;
    mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(page.heard, Heard{"down"});
    mouse(page.jog, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(page.heard, (Heard{"down", "click", "up"}));
}

TEST(JogButton, AReleaseOutsideGivesNoClick) {
    JogPage page;
    mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
    // The button is 80 wide, so x = 300 lies outside it.
    mouse(page.jog, QEvent::MouseMove, {300, 10});
    mouse(page.jog, QEvent::MouseButtonRelease, {300, 10});
    EXPECT_EQ(page.heard, (Heard{"down", "up"}));
}

TEST(JogButton, ADoubleClickIsASecondPress) {
    JogPage page;
    mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
    mouse(page.jog, QEvent::MouseButtonRelease, {10, 10});
    // Qt delivers the second press of a double click as this event type, in place of a normal
    // press.
    mouse(page.jog, QEvent::MouseButtonDblClick, {10, 10});
    mouse(page.jog, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(page.heard, (Heard{"down", "click", "up", "down", "click", "up"}));
}

TEST(JogButton, APressEndedByABoxPoppingUpStillEndsWithOneRelease) {
    JogPage page;
    page.show();
    page.activateWindow();
    page.jog->setFocus();
    // The host's handler of the press shows a box; the user answers it with the mouse, so the
    // button's release never comes.
    page.onNotify = [&](unsigned code) {
        if (code != 0x201)
            return;
        QDialog box(&page);
        // The zero timer fires inside the event loop of exec, so the box opens and closes while
        // the press is still being handled.
        QTimer::singleShot(0, &box, [&] { box.accept(); });
        box.exec();
    };
    mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(page.heard, (Heard{"down", "up"}));
    mouse(page.jog, QEvent::MouseButtonRelease, {10, 10}); // late: no second release
    EXPECT_EQ(std::count(page.heard.begin(), page.heard.end(), "up"), 1);
}

TEST(JogButton, APressEndsWhenTheButtonIsHiddenOrDisabled) {
    // Pass 0 hides the button, pass 1 disables it; the number is printed on failure.
    for (int how = 0; how < 2; ++how) {
        JogPage page;
        page.show();
        mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
        if (how == 0)
            page.jog->hide();
        else
            page.jog->setEnabled(false);
        EXPECT_EQ(page.heard, (Heard{"down", "up"})) << how;
    }
}

TEST(JogButton, APressEndsWhenTheButtonIsDeleted) {
    JogPage page;
    page.show();
    mouse(page.jog, QEvent::MouseButtonPress, {10, 10});
    // Deleting the child also takes it out of the page, which therefore does not delete it again.
    // The page is still alive to hear the "up".
    delete page.jog;
    EXPECT_EQ(page.heard, (Heard{"down", "up"}));
}

TEST(JogButton, HasNoHoverAndSendsNothingWithoutAHost) {
    JogPage page;
    page.jog->SetColor(CStateButton::kFaceOver, makeColorRef(255, 0, 0));
    page.jog->SetColor(CStateButton::kFaceOut, makeColorRef(0, 255, 0));
    // With different colours for the two faces, the pixel tells which one is painted after the
    // pointer enters: it must stay green.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(page.jog, &enter);
    mouse(page.jog, QEvent::MouseMove, {10, 10});
    EXPECT_EQ(pixelAt(page.jog->grab().toImage(), 3, 3), makeColorRef(0, 255, 0));

    CJOGButton alone;
    alone.resize(80, 30);
    mouse(&alone, QEvent::MouseButtonPress, {10, 10});
    mouse(&alone, QEvent::MouseButtonRelease, {10, 10}); // nowhere to go: nothing happens
}

} // namespace
