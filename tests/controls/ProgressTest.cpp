/*
 * Checks two progress bars by their displayed text, by the pixels of a grabbed image and by the
 * number of paint events. CTextProgressCtrl gets different colours for bar, background and both
 * parts of the text, so that one pixel tells what was drawn there. PaintCounter watches a bar from
 * outside through an event filter. CMyProgressCtrl is also driven from a second thread, where the
 * new position takes effect only once the window's thread has processed its events.
 */
#include "ControlsFixture.h"

#include "CMyProgressCtrl.h"
#include "CTextProgressCtrl.h"

#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

using namespace platform::ui;

namespace {

constexpr COLORREF kBar = makeColorRef(0, 0, 128);
constexpr COLORREF kBack = makeColorRef(255, 255, 255);
constexpr COLORREF kTextOverBar = makeColorRef(255, 255, 0);
constexpr COLORREF kTextOverBack = makeColorRef(255, 0, 0);

// Without antialiasing a text pixel has exactly one of the two text colours; smoothed edges would
// give blends that the exact comparisons reject.
void colour(CTextProgressCtrl& bar) {
    bar.SetBarColor(kBar);
    bar.SetBackColor(kBack);
    bar.SetBarTextColor(kTextOverBar);
    bar.SetBackTextColor(kTextOverBack);
    QFont font = bar.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(18);
    bar.setFont(font);
}

// A caption pixel in the row would lower the count, so the tests read row 1, close to the top
// edge.
int countInRow(const QImage& image, int y, COLORREF c) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += pixelAt(image, x, y) == c;
    return n;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST(TextProgress, FillsTheTruncatedWidthAndShowsTheTruncatedPercentage) {
    CTextProgressCtrl bar;
    colour(bar);
    bar.resize(201, 30);
    EXPECT_EQ(bar.DisplayText(), "0%");
    EXPECT_EQ(bar.SetPos(50), 0);
    // Half of 201 pixels is 100.5, which is cut to 100.
    EXPECT_EQ(countInRow(bar.grab().toImage(), 1, kBar), 100);
    EXPECT_EQ(bar.DisplayText(), "50%");

    // The odd texts fit a floating-point share that is cut and not rounded: 29 / 100.0 * 100 is
    // 28.999999999999996 in a double, hence 28%, and 57 falls just short in the same way.
    const std::pair<int, const char*> cases[] = {{29, "28%"}, {100, "100%"}, {0, "0%"}, {57, "56%"}};
    for (const auto& [pos, text] : cases) {
        bar.SetPos(pos);
        EXPECT_EQ(bar.DisplayText(), text) << pos;
    }
}

TEST(TextProgress, AWindowTextReplacesThePercentageUntilItIsEmptied) {
    CTextProgressCtrl bar;
    bar.resize(100, 20);
    bar.SetPos(29);
    setWindowText(&bar, "Erasing");
    EXPECT_EQ(bar.DisplayText(), "Erasing");
    EXPECT_EQ(windowText(&bar), "Erasing");
    bar.SetWindowText("");
    EXPECT_EQ(bar.DisplayText(), "28%");
    bar.SetShowText(false);
    EXPECT_EQ(bar.DisplayText(), "");
}

TEST(TextProgress, TheTextChangesColourExactlyAtTheBarsEndInsideACharacter) {
    CTextProgressCtrl bar;
    colour(bar);
    bar.resize(120, 30);
    bar.SetWindowText(QString(QChar(0x2588))); // a full block: one solid character over the middle
    bar.SetPos(50);
    const QImage image = bar.grab().toImage();
    // 50 % of 120 pixels: columns 0 to 59 belong to the bar, and 60 is the first column of the
    // background.
    const int end = 60;
    bool overBar = false, overBack = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = pixelAt(image, x, y);
            if (x < end)
                ASSERT_TRUE(c == kBar || c == kTextOverBar) << x << "," << y;
            else
                ASSERT_TRUE(c == kBack || c == kTextOverBack) << x << "," << y;
        }
        // Looks at the two columns next to the end. Text pixels in both show that the glyph really
        // crosses it; without that the colour checks above would say nothing about the change.
        overBar |= pixelAt(image, end - 1, y) == kTextOverBar;
        overBack |= pixelAt(image, end, y) == kTextOverBack;
    }
    EXPECT_TRUE(overBar && overBack) << "the character spans the bar's end";
}

TEST(TextProgress, RepaintsOnlyWhenTheFilledWidthChanges) {
    CTextProgressCtrl bar;
    bar.SetRange(0, 1000);
    bar.resize(100, 20);
    bar.show();
    // The first paint after show() has to be over before the counter is installed, or it would be
    // counted too.
    QApplication::processEvents();
    PaintCounter counter(&bar);
    bar.SetPos(500);
    // Read without processing events: SetPos has painted by the time it returns.
    EXPECT_EQ(counter.paints, 1);
    bar.SetPos(505); // still 50 pixels
    bar.SetPos(509);
    EXPECT_EQ(counter.paints, 1);
    // With 100 pixels for 1000 steps, 509 gives 50.9, cut to 50, while 510 gives 51 and so a new
    // width.
    bar.SetPos(510);
    EXPECT_EQ(counter.paints, 2);

    bar.resize(100, 30); // same width, but the stored width is forgotten
    QApplication::processEvents();
    // Drops the paints caused by the resize, so that the one counted next comes from SetPos,
    // although the position is already 510.
    counter.paints = 0;
    bar.SetPos(510);
    EXPECT_EQ(counter.paints, 1);
}

TEST(TextProgress, AnEmptyRangePaintsAnEmptyBarWithoutText) {
    // A range of no width, and one whose lower end lies above its upper end.
    for (const auto& [lower, upper] : {std::pair{5, 5}, std::pair{10, 0}}) {
        CTextProgressCtrl bar;
        colour(bar);
        bar.resize(80, 20);
        bar.SetRange(lower, upper);
        bar.SetPos(7);
        EXPECT_EQ(bar.DisplayText(), "");
        const QImage image = bar.grab().toImage();
        EXPECT_EQ(boundsOfColour(image, kBack), image.rect()) << lower;
    }
}

TEST(MyProgress, ThreeOfFiveShowsSixtyPercentAndThreeFifthsOfTheBar) {
    CMyProgressCtrl bar;
    bar.resize(200, 24);
    bar.SetRange(0, 5);
    bar.SetPos(3);
    EXPECT_EQ(bar.DisplayText(), "60%");
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(countInRow(image, 1, 0xFF8080), 120);
    EXPECT_EQ(countInRow(image, 1, GetSysColor(COLOR_BTNFACE)), 80);

    bar.SetPos(9); // beyond the range: the nearest end
    EXPECT_EQ(bar.GetPos(), 5);
    EXPECT_EQ(bar.DisplayText(), "100%");
}

TEST(MyProgress, APositionSetFromAWorkerArrivesOnTheWindowsThread) {
    CMyProgressCtrl bar;
    bar.SetRange(0, 5);
    std::thread worker([&] { bar.SetPos(4); });
    // If SetPos waited for this thread the join would not return, since this thread processes no
    // events while it is blocked.
    worker.join(); // the worker did not wait for the window
    EXPECT_EQ(bar.GetPos(), 0);
    QApplication::processEvents();
    EXPECT_EQ(bar.GetPos(), 4);
    EXPECT_EQ(bar.DisplayText(), "80%");
}

TEST(MyProgress, AnEmptyRangePaintsAnEmptyBarWithoutText) {
    CMyProgressCtrl bar;
    bar.resize(80, 20);
    bar.SetRange(0, 0);
    EXPECT_EQ(bar.DisplayText(), "");
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(boundsOfColour(image, GetSysColor(COLOR_BTNFACE)), image.rect());
}

TEST(MyProgress, DrawsInASerifChineseFaceAtTwelvePoints) {
    const QFont font = CMyProgressCtrl::textFont();
    EXPECT_EQ(font.pointSize(), 12);
    // Two entries make the first family and the fallback at the end different ones, and the fatal
    // check keeps front() and back() off an empty list.
    ASSERT_GE(font.families().size(), 2);
    EXPECT_TRUE(font.families().front().startsWith("AR PL UMing"));
    EXPECT_EQ(font.families().back(), "WenQuanYi Micro Hei");
}

} // namespace
