/*
 * Tests a popup colour table and the picker button that opens it. The first tests call the popup's
 * layout and key logic directly, without a window; the rest open a real popup, send it key and
 * mouse events and read two message lists. The popup reports to the picker, whose subclass notes
 * the message and passes it on, and the picker tells the host less than it hears itself. The popup
 * is deleted late, so the tests settle it after closing and before they go on.
 */
#include "ControlsFixture.h"

#include "CColourPicker.h"
#include "ColourTable.h"
#include "LangText.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

constexpr int kPickerId = 1224;
// Entries count from 1 along rows of eight, so row 1, column 1 is 1 * 8 + 1 + 1 = 10. colourName
// counts from 0 and takes 9 for the same cell.
constexpr COLORREF kOrange = makeColorRef(255, 104, 32); // entry 10: row 1, column 1
constexpr COLORREF kGreen = makeColorRef(0, 147, 0);     // entry 12: row 1, column 3
constexpr COLORREF kOffTable = makeColorRef(1, 2, 3);

using Message = RecordingHost::Message;
using Messages = std::vector<Message>;

// A picker that writes down what its popup tells it.
class ListeningPicker : public CColourPicker {
public:
    using CColourPicker::CColourPicker;
    // In order of arrival. Opening a popup does not clear it, so a test that opens several must do
    // so itself.
    Messages heard;

protected:
    // The message must still reach the base class: that is what changes the picker's colour and
    // tells the host.
    LRESULT OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        heard.push_back({msg, wParam, lParam});
        return CColourPicker::OnMessage(msg, wParam, lParam);
    }
};

class ColourPicker : public ::testing::Test {
protected:
    ColourPicker() {
        // The id matters twice: data exchange finds the picker by it, and the host gets it as
        // lParam when the colour changes.
        picker = host.AddControl(kPickerId, new ListeningPicker(&host));
        picker->setGeometry(10, 10, 60, picker->height());
        host.resize(200, 100);
        host.show();
    }
    // Sets the colour first, because the popup starts from it and hands it back on a cancel.
    // Setting it sends the host nothing, so the host's list holds just what the popup caused.
    // Returns null if the click opened no popup.
    CColourPopup* open(COLORREF colour) {
        picker->SetColour(colour);
        picker->click();
        return picker->findChild<CColourPopup*>();
    }
    // Delivered at once, not queued: the popup has handled the key when this returns.
    static void key(QWidget* w, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // Lets the popup's deferred deletion happen.
    void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the host so that the language is selected before the controls exist and
    // outlives them.
    DeliveredLanguage language;
    RecordingHost host;
    ListeningPicker* picker;
};

// Left and Right wrap within the row: Left from (2, 0) gives (2, 7), not (1, 7). Up and Down leave
// the table for the custom box. With no current cell, Down and Right enter at the first cell,
// while Up and Left enter in the last row.
TEST(ColourPopupLogic, ArrowKeysMoveAsTheTableSays) {
    struct Case {
        ColourCell from;
        PopupKey key;
        ColourCell to;
    };
    const Case cases[] = {
        {{2, 0}, PopupKey::Left, {2, 7}},      {{2, 7}, PopupKey::Right, {2, 0}},
        {{2, 3}, PopupKey::Up, {1, 3}},        {{2, 3}, PopupKey::Down, {3, 3}},
        {{4, 5}, PopupKey::Down, kCustomCell}, {{0, 5}, PopupKey::Up, kCustomCell},
        {kNoCell, PopupKey::Down, {0, 0}},     {kNoCell, PopupKey::Right, {0, 0}},
        {kNoCell, PopupKey::Up, {4, 0}},       {kNoCell, PopupKey::Left, {4, 7}},
        {kCustomCell, PopupKey::Left, {4, 7}}, {kCustomCell, PopupKey::Down, {0, 0}},
    };
    for (const Case& c : cases) {
        ColourPopupLogic logic(kOrange, QSize(80, 14), 2);
        logic.select(c.from);
        EXPECT_EQ(logic.keyTarget(c.key), c.to)
            << c.from.row << "," << c.from.column << " key " << int(c.key);
    }
}

TEST(ColourPopupLogic, LaysOutFortyCellsUnderTheCustomBoxAndFindsThemUnderThePointer) {
    ColourPopupLogic logic(kOrange, QSize(80, 14), 2);
    EXPECT_EQ(logic.rows(), 5);
    EXPECT_EQ(logic.chosen(), (ColourCell{1, 1}));
    // Text area 14 + 4 * 2 + 2 = 24 high; the cells start under it and a margin.
    EXPECT_EQ(logic.customRect(), QRect(2, 2, 148 - 4, 24));
    // Width is eight columns of 18 plus two margins, 8 * 18 + 2 * 2 = 148, which outweighs the 80
    // of the text. Height comes to 4 + 90 + 24 + 2 = 120.
    EXPECT_EQ(logic.windowSize(), QSize(148, 2 * 2 + 5 * 18 + 24 + 2));
    EXPECT_EQ(logic.cellRect({1, 3}), QRect(3 * 18 + 2, 18 + 2 + 24 + 2, 18, 18));
    // Rows run from 0 to 4, so row 5 gives an empty rectangle.
    EXPECT_TRUE(logic.cellRect({5, 0}).isEmpty());
    EXPECT_EQ(logic.cellAt(logic.cellRect({1, 3}).center()), (ColourCell{1, 3}));
    EXPECT_EQ(logic.cellAt(QPoint(40, 10)), kCustomCell);
    EXPECT_EQ(logic.cellAt(QPoint(40, 500)), kNoCell);

    // select returns the colour to preview, or nothing when the cell is already current. On the
    // custom box it previews the initial colour.
    EXPECT_EQ(logic.select({1, 3}), std::optional<COLORREF>(kGreen));
    EXPECT_EQ(logic.select({1, 3}), std::nullopt); // unchanged: no preview
    EXPECT_EQ(logic.select(kCustomCell), std::optional<COLORREF>(kOrange));
    EXPECT_EQ(logic.colour(), kGreen); // the custom box does not change the colour to report

    // Without a caption there is no custom box to show, yet a colour missing from the table still
    // counts as the custom cell.
    EXPECT_EQ(ColourPopupLogic(kOffTable, QSize(), 2).chosen(), kCustomCell);
    EXPECT_FALSE(ColourPopupLogic(kOffTable, QSize(), 2).customShown());
}

// The last argument is the picker's height, needed to clear it when the popup flips upwards. A
// window at x 700, 150 wide, would end at 850 on an 800 wide screen, so it moves to 650. One at y
// 500, 120 high, would end at 620 of 600 and goes to 500 - 120 - 22 = 358.
TEST(ColourPopupLogic, FitsOnTheScreenAboveThePickerNearTheBottom) {
    const QRect screen(0, 0, 800, 600);
    struct Case {
        QRect window;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(100, 100, 150, 120), {100, 100}},            // fits
        {QRect(700, 100, 150, 120), {650, 100}},            // off the right: moved left
        {QRect(-20, 100, 150, 120), {0, 100}},              // off the left
        {QRect(100, 500, 150, 120), {100, 500 - 120 - 22}}, // off the bottom: above the picker
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourPopupLogic::fitOnScreen(c.window, screen, 22).topLeft(), c.expected) << c.window.x();
}

TEST_F(ColourPicker, EscapeReportsOnlyTheCancelAndTheHostHearsNothing) {
    CColourPopup* popup = open(kOrange);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(picker->IsPopupOpen());
    // Orange is marked as chosen, but no cell is current yet, so Right enters at (0, 0) instead of
    // going on to (1, 2).
    key(popup, Qt::Key_Right);
    key(popup, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(picker->findChild<CColourPopup*>());
    EXPECT_EQ(picker->heard, (Messages{{WM_COLOURCHANGED, makeColorRef(0, 0, 0), 0}, // preview of (0, 0)
                                       {WM_COLOURCANCELLED, kOrange, 0}}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(picker->GetColour(), kOrange);
    EXPECT_FALSE(picker->IsPopupOpen());
}

// With no current cell, Enter reports the colour the popup started with. The picker finds it
// unchanged and leaves out WM_COLOURCHANGED.
TEST_F(ColourPicker, PickingTheColourAlreadySetTellsTheHostOnlyThatAPickEnded) {
    CColourPopup* popup = open(kOrange);
    key(popup, Qt::Key_Return);
    settle();
    EXPECT_EQ(picker->heard, (Messages{{WM_COLOURSELECTED, kOrange, 0}}));
    EXPECT_EQ(host.messages, (Messages{{WM_COLOURPICKED, 0, 0}}));
}

TEST_F(ColourPicker, ANewColourIsPreviewedPickedAndReportedWithTheControlId) {
    CColourPopup* popup = open(kOrange);
    const QRect cell = popup->logic().cellRect({1, 3});
    QMouseEvent move(QEvent::MouseMove, cell.center(), popup->mapToGlobal(cell.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // No button is held: moving the pointer is enough for a preview.
    QApplication::sendEvent(popup, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), popup->mapToGlobal(cell.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The release lands on the cell that is already current, so the pick follows without a second
    // preview.
    QApplication::sendEvent(popup, &release);
    settle();
    EXPECT_EQ(picker->heard, (Messages{{WM_COLOURCHANGED, kGreen, 0}, {WM_COLOURSELECTED, kGreen, 0}}));
    // The host's WM_COLOURCHANGED comes from the pick, not from the preview: a preview that ends
    // in a cancel leaves the host's list empty.
    EXPECT_EQ(host.messages, (Messages{{WM_COLOURCHANGED, kGreen, kPickerId}, {WM_COLOURPICKED, 0, 0}}));
    EXPECT_EQ(picker->GetColour(), kGreen);
}

TEST_F(ColourPicker, AReleaseOutsideThePopupCancels) {
    CColourPopup* popup = open(kOrange);
    const QPoint outside = popup->geometry().bottomRight() + QPoint(30, 30);
    // Sent straight to the popup, with a local position outside its rectangle that agrees with the
    // global one.
    QMouseEvent release(QEvent::MouseButtonRelease, popup->mapFromGlobal(outside), outside, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &release);
    settle();
    EXPECT_EQ(picker->heard, (Messages{{WM_COLOURCANCELLED, kOrange, 0}}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ColourPicker, AColourOffTheTableMarksTheCustomBoxAndEnterKeepsIt) {
    CColourPopup* popup = open(kOffTable);
    EXPECT_EQ(popup->logic().chosen(), kCustomCell);
    key(popup, Qt::Key_Enter);
    settle();
    EXPECT_EQ(picker->heard, (Messages{{WM_COLOURSELECTED, kOffTable, 0}}));
    EXPECT_EQ(picker->GetColour(), kOffTable);
}

// Answers the colour dialog the popup opens, once it is up.
void answerColourDialog(bool ok, COLORREF colour) {
    // Must be called before the key that opens the dialog, because that key does not return until
    // the dialog closes. The timer then fires inside the dialog's own event loop, and queues
    // itself again if no dialog is up yet.
    QTimer::singleShot(0, [ok, colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerColourDialog(ok, colour);
            return;
        }
        EXPECT_EQ(toColorRef(dialog->currentColor()), kOrange);
        // Set before a reject too, so the cancelled run proves that the dialog's colour is
        // dropped.
        dialog->setCurrentColor(toQColor(colour));
        ok ? dialog->accept() : dialog->reject();
    });
}

TEST_F(ColourPicker, TheCustomBoxOpensTheColourDialogAndCancelKeepsTheInitialColour) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        picker->heard.clear();
        CColourPopup* popup = open(kOrange);
        // Up alone would enter at (4, 0), so the way to the custom box leads through the first
        // row.
        key(popup, Qt::Key_Down); // (0, 0)
        key(popup, Qt::Key_Up);   // the custom box
        EXPECT_EQ(popup->logic().current(), kCustomCell);
        answerColourDialog(ok, kOffTable);
        key(popup, Qt::Key_Return);
        settle();
        const COLORREF expected = ok ? kOffTable : kOrange;
        ASSERT_FALSE(picker->heard.empty());
        // Previews come before it, so just the last message counts. Cancelling the dialog still
        // ends in a selection, of the initial colour, and not in WM_COLOURCANCELLED.
        EXPECT_EQ(picker->heard.back(), (Message{WM_COLOURSELECTED, expected, 0}));
        EXPECT_EQ(picker->GetColour(), expected);
    }
}

TEST_F(ColourPicker, ThePopupOpensUnderThePickerOrAboveItNearTheBottomOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    host.move(screen.left() + 20, screen.top() + 20);
    CColourPopup* popup = open(kOrange);
    EXPECT_EQ(popup->geometry().topLeft(), picker->mapToGlobal(QPoint(0, picker->height())));
    key(popup, Qt::Key_Escape);
    settle();

    // The picker sits 10 pixels into the host, so about 90 remain to its right, less than the 8 *
    // 18 = 144 the cells need. The popup has to move left as well as up.
    host.move(screen.right() - 100, screen.bottom() - 40);
    popup = open(kOrange);
    const QRect button(picker->mapToGlobal(QPoint(0, 0)), picker->size());
    EXPECT_EQ(popup->geometry().bottom(), button.top() - 1); // just above it
    EXPECT_EQ(popup->geometry().right(), screen.right());    // moved left to fit
    key(popup, Qt::Key_Escape);
    settle();
}

TEST_F(ColourPicker, EachCellHasItsNameAsATip) {
    // Names count from 0 and their language strings from 1: index 9 reads string 10. Cell (1, 3)
    // below is index 1 * 8 + 3 = 11.
    EXPECT_EQ(colourName(9).toStdString(), LoadLangString("IDS_ColourPopup_10"));
    EXPECT_EQ(colourName(9), "Orange");
    CColourPopup* popup = open(kOrange);
    const QPoint at = popup->logic().cellRect({1, 3}).center();
    QHelpEvent help(QEvent::ToolTip, at, popup->mapToGlobal(at));
    QApplication::sendEvent(popup, &help);
    EXPECT_EQ(QToolTip::text(), colourName(11));
    key(popup, Qt::Key_Escape);
    settle();
}

// False loads the control from the variable, true reads it back. The selection mode decides which
// colour is read: the background is still green when text mode yields orange.
TEST_F(ColourPicker, DataExchangeMovesTheColourBothWays) {
    COLORREF colour = kGreen;
    DDX_PickedColour(host, false, kPickerId, colour);
    EXPECT_EQ(picker->GetBkColour(), kGreen);
    picker->SetSelectionMode(CColourPicker::kTextMode);
    picker->SetTextColour(kOrange);
    DDX_PickedColour(host, true, kPickerId, colour);
    EXPECT_EQ(colour, kOrange);
    DDX_PickedColour(host, true, 9999, colour); // no such control: nothing changes
    EXPECT_EQ(colour, kOrange);
}

TEST_F(ColourPicker, HasTheHeightOfItsArrowAndAtLeastTwiceItsWidth) {
    const QRect arrow = picker->ArrowRect();
    EXPECT_EQ(picker->height(), arrow.height() + 2 * arrow.top());
    // QRect::right() is the last column inside the rectangle, hence the - 1. The gap on the right
    // equals the one above and below the arrow.
    EXPECT_EQ(arrow.right(), picker->width() - 1 - arrow.top());
    EXPECT_GE(picker->minimumWidth(), 2 * arrow.width());
}

} // namespace
