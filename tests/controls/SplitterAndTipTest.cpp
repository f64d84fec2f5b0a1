/*
 * Tests a splitter bar, a combo box with tips for cut-off texts, and a splitter of comma-separated
 * lines. Mouse input is made up and sent straight to the widgets, so its effect can be checked on
 * the next line. For the splitter, Form receives the WM_NOTIFY messages and keeps a copy of each,
 * which is then compared with where the bar ended up. The tips also depend on the real cursor and
 * on a timer, so those tests place the cursor and run the event loop through waitUntil. Two tests
 * save pictures as well.
 */
#include "CCommaSubStr.h"
#include "CSplitterControl.h"
#include "CTipComboBox.h"

#include "platform/ui/WindowText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(CommaSubStr, HandsOutTrimmedFieldsByNumber) {
    // A field number past the last field gives an empty text, and -1 gives the first field.
    // Spaces, tabs and a trailing carriage return are trimmed, so a line read with its "\r" still
    // ends in a clean "2.5".
    const std::tuple<const char*, int, const char*> cases[] = {
        {"a, b ,c", 0, "a"}, {"a, b ,c", 1, "b"}, {"a, b ,c", 2, "c"}, {"a, b ,c", 3, ""},
        {"a,b,", 2, ""},     {"a,,c", 1, ""},     {"a,,c", 2, "c"},    {"", 0, ""},
        {"", 2, ""},         {" x ,y", -1, "x"},  {"\tx\t", 0, "x"},   {"1.5,2.5\r", 1, "2.5"},
    };
    for (const auto& [line, n, field] : cases)
        EXPECT_EQ(CCommaSubStr(line).GetSubStr(n), field) << '"' << line << "\" field " << n;
    // SetStr must replace the whole line: field 1 is then "d", with nothing left of "a,b".
    CCommaSubStr reused("a,b");
    reused.SetStr("c,d");
    EXPECT_EQ(reused.GetSubStr(1), "d");
}

// ---- splitter ----

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos) {
    // Follows Qt's convention: a move has no changed button but reports the left one as held,
    // while a release names the left button as changed and reports none as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A form that records the notifications of its bars.
class Form : public platform::ui::Window<QWidget> {
public:
    struct Note {
        unsigned id, code;
        int delta;
        QWidget* from;
    };
    std::vector<Note> notes;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override {
        if (msg == platform::ui::WM_NOTIFY) {
            // lParam carries the address of the notification. Its fields are copied into the note,
            // so the notes do not depend on how long the sender keeps the structure.
            const auto* nm = reinterpret_cast<const NMSPLITTER*>(lParam);
            // The control's number travels twice, in wParam and in the header, and both must
            // agree.
            EXPECT_EQ(nm->hdr.idFrom, wParam);
            notes.push_back({nm->hdr.idFrom, nm->hdr.code, nm->delta, nm->hdr.hwndFrom});
        }
        return 0;
    }
};

// Drags a bar from its centre to the point (parent coordinates) across the bar.
void drag(CSplitterControl& bar, const std::vector<int>& acrossPoints) {
    const QPoint centre = bar.rect().center();
    sendMouse(&bar, QEvent::MouseButtonPress, centre);
    // With no points the release happens where the press was, which makes a drag of zero length.
    QPoint last = centre;
    for (int across : acrossPoints) {
        const QPoint inParent = bar.type() == CSplitterControl::Vertical
                                    ? QPoint(across, bar.geometry().center().y())
                                    : QPoint(bar.geometry().center().x(), across);
        // The points are given in the parent's coordinates, but mouse events need the bar's own,
        // so each is mapped from where the bar is at that moment.
        last = bar.mapFromParent(inParent);
        sendMouse(&bar, QEvent::MouseMove, last);
    }
    sendMouse(&bar, QEvent::MouseButtonRelease, last);
}

TEST(SplitterControl, ADragIsClampedToItsRangeAndReportedOncePerRelease) {
    // A bar centred at x = 200, allowed from 150 to 240.
    struct Case {
        std::vector<int> moves;
        int delta;
    };
    // The delta is the last point, clamped to 150..240, minus 200. So 400 becomes 240 and gives
    // 40, and -50 becomes 150 and gives -50. In the last row the clamped 300 leaves no trace, as
    // 180 gives -20. The empty row is still reported, with a delta of 0.
    const Case cases[] = {
        {{210, 230}, 30}, {{400}, 40}, {{-50}, -50}, {{}, 0}, {{300, 180}, -20},
    };
    for (const auto& [moves, delta] : cases) {
        Form form;
        form.resize(400, 300);
        CSplitterControl bar;
        // The rectangle's width of 8 is not kept: the bar becomes 3 pixels thick at the same left
        // edge, covering 199 to 201, which puts its centre at 200.
        bar.Create(QRect(199, 10, 8, 200), &form, 2000);
        // The two values are distances from the bar's present centre and not coordinates: 200 - 50
        // = 150 and 200 + 40 = 240. The bar therefore needs its place before the range is set.
        bar.SetRange(50, 40);
        EXPECT_EQ(bar.type(), CSplitterControl::Vertical);
        EXPECT_EQ(bar.geometry(), QRect(199, 10, 3, 200));
        EXPECT_EQ(bar.rangeMin(), 150);
        EXPECT_EQ(bar.rangeMax(), 240);

        drag(bar, moves);
        ASSERT_EQ(form.notes.size(), 1u);
        EXPECT_EQ(form.notes[0].id, 2000u);
        EXPECT_EQ(form.notes[0].code, SPN_MOVED);
        EXPECT_EQ(form.notes[0].from, &bar);
        EXPECT_EQ(form.notes[0].delta, delta);
        EXPECT_EQ(bar.geometry().center().x(), 200 + delta);
        EXPECT_EQ(bar.geometry().top(), 10);
        EXPECT_FALSE(bar.isDragging());
    }
}

TEST(SplitterControl, TheTrackingLineFollowsThePointerInsideTheParent) {
    Form form;
    form.resize(400, 300);
    CSplitterControl bar;
    bar.Create(QRect(10, 100, 300, 3), &form, 7);
    // The bar covers y = 100 to 102, so its centre is 101 and the range runs from 81 to 121; the
    // pointer at 200 lies well past it.
    bar.SetRange(20, 20);
    sendMouse(&bar, QEvent::MouseButtonPress, bar.rect().center());
    sendMouse(&bar, QEvent::MouseMove, bar.mapFromParent(QPoint(50, 200)));
    ASSERT_TRUE(bar.trackLine());
    EXPECT_EQ(bar.trackLine()->parentWidget(), &form);
    EXPECT_EQ(bar.trackLine()->geometry(), QRect(10, 120, 300, 3)); // clamped to 121, one pixel either side
    sendMouse(&bar, QEvent::MouseButtonRelease, bar.mapFromParent(QPoint(50, 200)));
    EXPECT_EQ(bar.trackLine(), nullptr);
    EXPECT_EQ(bar.geometry().top(), 120);
    ASSERT_EQ(form.notes.size(), 1u);
    EXPECT_EQ(form.notes[0].delta, 20);
}

// Pins the tie: with equal sides neither direction is longer, and the bar comes out horizontal, at
// full width and 3 pixels high.
TEST(SplitterControl, ASquareBarIsHorizontal) {
    QWidget form;
    CSplitterControl bar;
    bar.Create(QRect(0, 0, 20, 20), &form, 1);
    EXPECT_EQ(bar.type(), CSplitterControl::Horizontal);
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 20, 3));
}

TEST(SplitterControl, MoveHorizontalEdgeMovesTheRightOrTheLeftEdge) {
    QWidget form;
    // Declared after their parent so that they are destroyed first. A Qt parent deletes the
    // children it still has, which must not happen to widgets on the stack.
    QWidget tree(&form), list(&form);
    tree.setGeometry(0, 0, 200, 100);
    list.setGeometry(203, 0, 200, 100);
    CSplitterControl::MoveHorizontalEdge(&tree, 30, 1);
    // The amount is added to the width in both modes; the last argument selects the edge that
    // gives way. With 2 the right edge stays at 403, so -30 takes the width from 200 to 170 and
    // moves the left edge from 203 to 233.
    CSplitterControl::MoveHorizontalEdge(&list, -30, 2);
    EXPECT_EQ(tree.geometry(), QRect(0, 0, 230, 100));
    EXPECT_EQ(list.geometry(), QRect(233, 0, 170, 100));
    // An edge number other than 1 and 2 changes nothing.
    CSplitterControl::MoveHorizontalEdge(&list, 5, 3);
    EXPECT_EQ(list.geometry(), QRect(233, 0, 170, 100));
    // A widget without a parent keeps its geometry, even with a valid edge number.
    QWidget alone;
    alone.setGeometry(0, 0, 50, 50);
    CSplitterControl::MoveHorizontalEdge(&alone, 10, 1);
    EXPECT_EQ(alone.geometry(), QRect(0, 0, 50, 50));
}

// While a bar is dragged the picture shows the tracking line where the pointer is, in a colour
// of its own over the form; the picture is saved for review.
TEST(SplitterControl, ThePictureOfADragShowsTheTrackingLineAtThePointer) {
    QWidget form;
    form.resize(300, 160);
    CSplitterControl bar;
    bar.Create(QRect(140, 10, 3, 140), &form, 1);
    // The bar's centre is 141, so the range is 41 to 241 and the pointer at 200 is followed
    // without clamping.
    bar.SetRange(100, 100);
    form.show();
    sendMouse(&bar, QEvent::MouseButtonPress, bar.rect().center());
    sendMouse(&bar, QEvent::MouseMove, bar.mapFromParent(QPoint(200, 80)));
    ASSERT_TRUE(bar.trackLine());
    const QRect line = bar.trackLine()->geometry();
    EXPECT_NEAR(line.center().x(), 200, 1);
    const QImage picture = form.grab().toImage();
    const QPoint onLine(line.left(), 80); // the line's edges are drawn, its middle left open
    EXPECT_NE(picture.pixel(onLine), picture.pixel(onLine + QPoint(30, 0))) << "no line in the picture";
    EXPECT_NE(picture.pixel(onLine), picture.pixel(onLine - QPoint(30, 0))) << "no line in the picture";
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    EXPECT_TRUE(
        platform::ui::renderToPng(&form, std::string(KESTRION_SCREENSHOT_DIR) + "/splitter-drag.png"));
    sendMouse(&bar, QEvent::MouseButtonRelease, bar.mapFromParent(QPoint(200, 80)));
}

// ---- tips ----

TEST(TipDecision, ATipIsNeededOnlyForATextWiderThanItsRoom) {
    const QFontMetrics metrics(QApplication::font());
    const QString text = "Channel 1: motor speed feedback (filtered)";
    const int width = metrics.horizontalAdvance(text);
    // The last argument is room lost to margins: with 6 of width + 6 gone the text fits exactly
    // and needs no tip, and one pixel less makes it too wide.
    EXPECT_FALSE(tipNeeded(metrics, text, width + 6, 6));
    EXPECT_TRUE(tipNeeded(metrics, text, width + 5, 6));
    EXPECT_FALSE(tipNeeded(metrics, "A", width, 3));
    EXPECT_FALSE(tipNeeded(metrics, "", 0, 0));
}

// Runs the event loop until the condition holds or 3 seconds have passed, because focus changes
// and timers take effect only there. It does not report a timeout, so callers must check the
// condition again afterwards.
void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives each test a shown window with a combo 120 pixels wide, in which "Short" fits and longText
// does not. The window is the combo's parent and deletes it, so the fixture has no clean-up of its
// own.
class TipCombo : public ::testing::Test {
protected:
    QWidget window;
    CTipComboBox* combo = new CTipComboBox(&window);
    const QString longText = "Channel 1: motor speed feedback after the filter, in rpm";

    void SetUp() override {
        window.resize(300, 200);
        combo->setGeometry(10, 10, 120, 26);
        combo->addItem("Short");
        combo->addItem(longText);
        window.show();
    }
    void moveTo(const QPoint& pos) {
        // The real cursor has to agree with the event sent below: a tip also goes when the pointer
        // is found elsewhere without any move event, as TheTipGoesOnceThePointerHasLeft shows.
        QCursor::setPos(combo->mapToGlobal(pos));
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(combo->mapToGlobal(pos)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(combo, &event);
    }
};

TEST_F(TipCombo, ShowsALongSelectionWholeOverItsTextOnly) {
    combo->setCurrentIndex(0);
    moveTo(QPoint(20, 10));
    EXPECT_FALSE(combo->tip().isVisible());

    combo->setCurrentIndex(1);
    moveTo(QPoint(20, 10));
    ASSERT_TRUE(combo->tip().isVisible());
    EXPECT_EQ(combo->tip().text(), longText);
    EXPECT_EQ(combo->tip().pos(), combo->mapToGlobal(QPoint(1, 3)));
    // The timer runs while the tip is up; it is what notices a pointer that leaves without a
    // further move over the combo.
    EXPECT_TRUE(combo->IsTimerRunning(CTipComboBox::kTimerId));

    // Over the drop button it goes.
    moveTo(QPoint(combo->width() - 3, 10));
    EXPECT_FALSE(combo->tip().isVisible());
}

TEST_F(TipCombo, UsesHighlightColoursWhileTheComboHasTheFocus) {
    combo->setCurrentIndex(1);
    combo->setFocus();
    QApplication::setActiveWindow(&window);
    // Focus arrives only once the window is active, and the activation comes through the event
    // loop.
    waitUntil([&] { return combo->hasFocus(); });
    ASSERT_TRUE(combo->hasFocus());
    moveTo(QPoint(20, 10));
    EXPECT_EQ(combo->tip().palette().color(QPalette::Window), combo->palette().color(QPalette::Highlight));

    combo->clearFocus();
    // A fresh move follows the focus change before the colours are read again.
    moveTo(QPoint(20, 10));
    EXPECT_EQ(combo->tip().palette().color(QPalette::Window), combo->palette().color(QPalette::Base));
}

TEST_F(TipCombo, TheTipGoesOnceThePointerHasLeft) {
    combo->setCurrentIndex(1);
    moveTo(QPoint(20, 10));
    ASSERT_TRUE(combo->tip().isVisible());
    QCursor::setPos(window.mapToGlobal(QPoint(250, 150))); // left without a move over the combo
    waitUntil([&] { return !combo->tip().isVisible(); });
    // This check decides the test, since the wait above also ends after its time limit.
    EXPECT_FALSE(combo->tip().isVisible());
    EXPECT_FALSE(combo->IsTimerRunning(CTipComboBox::kTimerId));
}

TEST_F(TipCombo, TheListIsAttachedOnceAndTipsItsLongItems) {
    // Nothing is attached until the list is first opened; a second opening must keep the same
    // view.
    EXPECT_EQ(combo->listBox().attached(), nullptr);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_EQ(combo->listBox().attached(), view);
    combo->hidePopup();
    combo->showPopup();
    EXPECT_EQ(combo->listBox().attached(), view);

    // Qt widens the list to its longest item where the screen allows; here it may not.
    view->window()->resize(combo->width(), view->window()->height());
    // Taken after the resize, in the viewport's coordinates, which is also what the tip's position
    // below is mapped from.
    const QRect longItem = view->visualRect(view->model()->index(1, 0));
    QCursor::setPos(view->viewport()->mapToGlobal(longItem.center()));
    QMouseEvent move(QEvent::MouseMove, QPointF(longItem.center()),
                     QPointF(view->viewport()->mapToGlobal(longItem.center())), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent to the viewport and not to the view, because that is the widget of an item view that
    // receives the mouse.
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_TRUE(combo->listBox().tip().isVisible());
    EXPECT_EQ(combo->listBox().tip().text(), longText);
    EXPECT_EQ(combo->listBox().tip().pos(), view->viewport()->mapToGlobal(longItem.topLeft()));

    // Called directly with viewport coordinates. Moving to the short item takes the tip away, and
    // moving back raises it again, so that closing the list has a tip to remove.
    combo->listBox().OnMouseMove(view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_FALSE(combo->listBox().tip().isVisible());
    combo->listBox().OnMouseMove(longItem.center());
    ASSERT_TRUE(combo->listBox().tip().isVisible());
    // Closing the list takes the tip with it.
    combo->hidePopup();
    waitUntil([&] { return !combo->listBox().tip().isVisible(); });
    EXPECT_FALSE(combo->listBox().tip().isVisible());
}

// The tip shows a selection too long for its combo whole, in Latin and in Chinese script: it is
// as wide and as high as its text by its own font and reaches past the combo. The picture with
// the tip over the window is saved for review.
TEST_F(TipCombo, ThePictureShowsTheTipsTextWhole) {
    combo->addItem(QString::fromUtf8("通道1：滤波后的电机速度反馈，单位为转每分钟"));
    for (int item : {1, 2}) {
        combo->setCurrentIndex(item);
        moveTo(QPoint(20, 10));
        ASSERT_TRUE(combo->tip().isVisible()) << item;
        const QFontMetrics fm(combo->tip().font());
        const QString text = combo->itemText(item);
        EXPECT_GE(combo->tip().width(), fm.horizontalAdvance(text)) << text.toStdString();
        EXPECT_GE(combo->tip().height(), fm.height()) << text.toStdString();
        EXPECT_GT(combo->tip().geometry().right(), combo->mapToGlobal(QPoint(combo->width(), 0)).x());
        // The grab contains just the window itself. The tip lies outside it as a window of its
        // own, so it is grabbed separately and painted in at its screen position, mapped back into
        // the window.
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(combo->tip().pos()),
                           const_cast<TrackingTip&>(combo->tip()).grab());
        // The painter must let go of the pixmap before the picture is saved.
        painter.end();
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        EXPECT_TRUE(
            picture.save(QString(KESTRION_SCREENSHOT_DIR) + "/tip-combo-" + QString::number(item) + ".png"));
        // Over the drop button the tip goes, so the next item starts without one and cannot pass
        // on the tip of the item before.
        moveTo(QPoint(combo->width() - 3, 10));
    }
}

} // namespace
