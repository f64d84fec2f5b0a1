/*
 * Checks an info tip drawn as a balloon with a tail: first its size and shape as plain geometry,
 * then when it appears and where, and last its pixels. The fixture replaces the mouse position and
 * the window lookup with members that a test sets, and the tests call the timer handler
 * themselves, so nothing waits or needs real input. A relayed move picks the tool and arms the
 * delay, the show timer places the tip, and the hide timer looks whether the pointer has left the
 * tool.
 */
#include "CInfoTip.h"
#include "ControlsFixture.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The tip with its timers' handler at hand.
class TestTip : public CInfoTip {
public:
    using CInfoTip::OnTimer;
};

// The width is the text plus 24, and with an icon also the icon plus 5: 100 + 24 + 32 + 5 = 161.
// The body is as high as the taller of the icon and the text plus 20, and the tail adds 25: for
// the 48 pixel icon max(35, 48) + 25 = 73.
TEST(InfoTipBalloon, WrapsTextAndIconWithTheTailBelow) {
    const struct {
        QSize text, icon, size;
    } cases[] = {
        {QSize(100, 15), QSize(), QSize(124, 60)},            // one line: 25 below the body
        {QSize(100, 30), QSize(), QSize(124, 75)},            // two lines
        {QSize(100, 15), QSize(32, 32), QSize(161, 60)},      // 37 wider for the icon
        {QSize(100, 15), QSize(48, 48), QSize(177, 73)},      // as high as the icon
        {QSize(100, 15), QSize(256, 256), QSize(385, 281)},   // counted in full
        {QSize(100, 15), QSize(300, 300), QSize(429, 325)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.icon.width());
        QSize size;
        const Region balloon = infoTipBalloon(c.text, c.icon, size);
        EXPECT_EQ(size, c.size);
        const int w = size.width(), h = size.height() - 25;
        // The body fills its rectangle but for the rounded corners.
        EXPECT_TRUE(balloon.contains(QPoint(6, 1)));
        EXPECT_TRUE(balloon.contains(QPoint(w - 1, h / 2)));
        EXPECT_FALSE(balloon.contains(QPoint(0, 0)));
        EXPECT_FALSE(balloon.contains(QPoint(w - 1, h - 1)));
        // The tail's tip is its lowest pixel, just left of 12 from the right edge.
        const QRect bounds = balloon.boundingRect();
        // Using the region's own height here pins the left, top and width; the bottom is checked
        // separately.
        EXPECT_EQ(bounds, QRect(0, 0, w, bounds.height()));
        EXPECT_GE(bounds.bottom(), h + 13);
        // In the first case w is 124 and h is 35, so on row 47 the pixel at x 111 is inside while
        // 104 and 112 are outside: the tail has narrowed to a few pixels.
        EXPECT_TRUE(balloon.contains(QPoint(w - 13, h + 12)));
        EXPECT_FALSE(balloon.contains(QPoint(w - 12, h + 12)));
        EXPECT_FALSE(balloon.contains(QPoint(w - 20, h + 12)));
    }
    EXPECT_EQ(infoTipTextRect(QRect(0, 0, 161, 60), 32, true).topLeft(), QPoint(49, 10)); // 5 right of the icon
    EXPECT_EQ(infoTipTextRect(QRect(0, 0, 124, 60), 0, false).topLeft(), QPoint(12, 10));
}

// The tip is declared after its owner and so is destroyed before it; the three plain widgets are
// children that the owner deletes.
class InfoTip : public ::testing::Test {
protected:
    void SetUp() override {
        owner.resize(300, 200);
        a = new QWidget(&owner);
        b = new QWidget(&owner);
        other = new QWidget(&owner);
        tip.Create(&owner);
        // Both lambdas read the members when called, so a test moves the pointer by assigning
        // cursor or under, without registering anything again.
        tip.SetPointerSource([this] { return cursor; });
        tip.SetWindowFinder([this](const QPoint&) { return under; });
        tip.AddTool(a, "Tool A");
        tip.AddTool(b, "Tool B\nsecond line", Icon::fromNumbered(191, QSize(32, 32)));
    }
    // The relayed event carries no position or window: the tip asks the finder, so under has to be
    // set first.
    void moveTo(QWidget* window) {
        under = window;
        tip.RelayEvent(QEvent::MouseMove);
    }
    enum Who { None, A, B, Other };
    QWidget* who(Who w) const { return w == A ? a : w == B ? b : w == Other ? other : nullptr; }
    bool armed() const { return tip.IsTimerRunning(CInfoTip::kShowTimerId); }

    QWidget owner;
    QWidget *a = nullptr, *b = nullptr, *other = nullptr;
    TestTip tip;
    QPoint cursor{400, 300};
    QWidget* under = nullptr;
};

TEST_F(InfoTip, ArmsShowsAndHidesByTheWindowUnderThePointer) {
    // The rows form one sequence: each starts from the state the row before it left, so they
    // cannot be reordered. A null window depends on the step: a tick over it keeps the tip, a move
    // over it hides the tip.
    enum Step { MoveA, MoveB, MoveOther, MoveNone, Press, Show, Tick };
    const struct {
        Step step;
        Who window; // under the pointer
        bool visible, armed;
        Who current;
    } table[] = {
        {MoveA, A, false, true, A},             // a registered window arms
        {Show, None, true, false, A},                  // the delay runs out
        {MoveA, A, true, false, A},             // a move within it does not re-arm
        {MoveOther, Other, false, false, None},        // off the tool: hidden
        {MoveB, B, false, true, B},
        {Press, None, false, false, None},                    // a button hides and disarms
        {MoveB, B, false, true, B},
        {Show, None, true, false, B},
        {Tick, B, true, false, B},              // still on the tool
        {Tick, None, true, false, B},                  // over no window: kept
        {Tick, Other, false, false, None},             // left it: hidden
        {MoveA, A, false, true, A},
        {MoveNone, None, false, false, None},                 // none while a tool is current
    };
    int row = 0;
    for (const auto& t : table) {
        SCOPED_TRACE(row++);
        QWidget* window = who(t.window);
        switch (t.step) {
        case MoveA:
        case MoveB:
        case MoveOther:
        case MoveNone:
            moveTo(window);
            break;
        case Press:
            tip.RelayEvent(QEvent::MouseButtonPress);
            break;
        case Show:
            tip.OnTimer(CInfoTip::kShowTimerId);
            EXPECT_TRUE(tip.IsTimerRunning(CInfoTip::kHideTimerId));
            break;
        case Tick:
            // Set without relaying a move, so it is the timer's own look at the window that
            // decides.
            under = window;
            tip.OnTimer(CInfoTip::kHideTimerId);
            EXPECT_TRUE(tip.IsTimerRunning(CInfoTip::kHideTimerId)); // never stopped
            break;
        }
        EXPECT_EQ(tip.isVisible(), t.visible);
        EXPECT_EQ(armed(), t.armed);
        EXPECT_EQ(tip.CurrentTool(), who(t.current));
    }
}

TEST_F(InfoTip, TakesTheToolsTextAndIconAndPutsTheTailOnThePointer) {
    moveTo(b);
    EXPECT_EQ(tip.Text(), "Tool B\nsecond line");
    EXPECT_EQ(tip.IconSize(), QSize(32, 32));
    // Changed after the tool was picked, which shows that the position is read when the delay
    // ends. A tip of 124 by 60 would go to (420 - 112, 310 - 50) = (308, 260).
    cursor = QPoint(420, 310);
    tip.OnTimer(CInfoTip::kShowTimerId);
    QSize size;
    const Region region = tip.MakeRegion(size);
    EXPECT_EQ(tip.size(), size);
    EXPECT_EQ(tip.pos() + QPoint(size.width() - 12, size.height() - 10), cursor);
    EXPECT_EQ(tip.mask(), region.qregion());
    EXPECT_EQ(tip.Anchor(), cursor);

    moveTo(a); // an icon-less tool
    EXPECT_EQ(tip.IconSize(), QSize(0, 0));
    // Once removed, the widget is treated like an unregistered window, although it still exists.
    tip.RemoveTool(b);
    moveTo(b);
    EXPECT_EQ(tip.CurrentTool(), nullptr);

    cursor = QPoint(50, 60);
    // Show works with no tool under the pointer: it takes the text and the anchor at once and arms
    // the delay.
    tip.Show("Direct");
    EXPECT_TRUE(armed());
    EXPECT_EQ(tip.Anchor(), QPoint(50, 60));
    EXPECT_EQ(tip.Text(), "Direct");
}

TEST_F(InfoTip, ABigIconCountsInFull) {
    tip.SetIcon(Icon::fromNumbered(191, QSize(256, 256)));
    EXPECT_EQ(tip.IconSize(), QSize(256, 256));
    QSize size;
    // No text was set, so the icon decides the height: 256 for the body and 25 for the tail.
    tip.MakeRegion(size);
    EXPECT_EQ(size.height(), 256 + 25);
}

TEST_F(InfoTip, PaintsOnlyInsideTheBalloonWithItsFrames) {
    moveTo(b);
    tip.OnTimer(CInfoTip::kShowTimerId);
    QSize size;
    const Region region = tip.MakeRegion(size);
    QImage image(size, QImage::Format_RGB32);
    // Red and blue are equal in this colour, so it has the same value whichever of them comes
    // first.
    const COLORREF magenta = 0xFF00FF;
    image.fill(toQColor(magenta));
    {
        // The braces end the painter before the pixels are read.
        QPainter painter(&image);
        DeviceContext dc(painter);
        tip.Paint(dc);
    }
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (!region.contains(QPoint(x, y))) {
                // An assertion stops at the first stray pixel instead of reporting thousands of
                // them.
                ASSERT_EQ(pixelAt(image, x, y), magenta) << x << "," << y;
            }
        }
    }
    // A third of the way down is inside the body, clear of the rounded corners and the tail. Going
    // in from the left edge there is one pixel of outer frame, two of inner frame, then the
    // background.
    const int mid = size.height() / 3;
    EXPECT_EQ(pixelAt(image, 0, mid), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(pixelAt(image, 1, mid), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(pixelAt(image, 2, mid), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(pixelAt(image, 3, mid), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(pixelAt(image, size.width() / 2, 0), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(pixelAt(image, size.width() / 2, 2), GetSysColor(COLOR_SCROLLBAR));
    // The icon at (12, 10).
    const QImage icon = image.copy(12, 10, 32, 32);
    // Counts what differs from the background; more than 100 of the 1024 pixels shows that an icon
    // was drawn without tying the test to its picture.
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            drawn += pixelAt(icon, x, y) != GetSysColor(COLOR_WINDOW);
    EXPECT_GT(drawn, 100);
}

} // namespace
