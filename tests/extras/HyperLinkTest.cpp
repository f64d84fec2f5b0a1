/*
 * Exercises the hyperlink control as a real widget inside a dialog, with the pointer position, the
 * shell's answer and the message boxes under the test's control. A test sets a text or a target
 * first and then calls PreSubclassWindow, which fills in whichever is missing, resets the
 * underline mode and fits the window to the text. Mouse moves start a hover that a timer later
 * ends, and colours and underline are read back from the rendered widget and its font. Clicks go
 * to the shell first, then to a registered browser, and end in a visited link or a warning box.
 */
#include "CHyperLink.h"
#include "ControlsFixture.h"
#include "SendMouse.h"
#include "RecordingBrowser.h"
#include "ScriptedUserInterface.h"

#include "platform/TargetOpener.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The link with its hover timer's handler at hand and the pointer where the test puts it.
class TestLink : public CHyperLink {
public:
    explicit TestLink(QWidget* parent) : CHyperLink(parent) {
        // The position is read each time the link asks, so assigning to pointer is enough to move
        // it. Mouse events sent by a test do not change it.
        SetPointerSource([this] { return mapToGlobal(pointer); });
    }
    using CHyperLink::OnTimer;
    QPoint pointer{5, 5}; // in the link's coordinates
};

class HyperLink : public ::testing::Test {
protected:
    // The glyphs are large and bold so that their strokes have solid cores; thin, smoothed text
    // might hold no pixel of the exact colour that shows() looks for. The geometry set here is
    // also the starting window of the fitting test.
    void SetUp() override {
        dialog.resize(400, 200);
        link = new TestLink(&dialog);
        link->setGeometry(20, 30, 300, 40);
        QFont big = link->font();
        big.setPixelSize(24);
        big.setBold(true);
        link->setFont(big);
        dialog.show();
    }
    // Press and release fall on the same point, near the corner, so that it still lies inside the
    // link after the window has shrunk to its text.
    void click() {
        sendMouse(link, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        sendMouse(link, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    }
    // Whether some pixel of the rendered link has the colour (glyph cores are drawn solid).
    bool shows(COLORREF colour) { return !boundsOfColour(link->grab().toImage(), colour).isEmpty(); }

    // Declared first, so the language is in place before the widgets are built and outlives them.
    DeliveredLanguage language{"EnglishUS"};
    ScopedScriptedUi ui;
    QWidget dialog;
    // Owned by the dialog as its child, so the fixture does not delete it.
    TestLink* link = nullptr;
};

TEST_F(HyperLink, TextAndTargetDefaultFromEachOther) {
    link->SetLink("https://example.com/manual");
    link->PreSubclassWindow(SS_LEFT);
    EXPECT_EQ(link->text(), "https://example.com/manual");
    EXPECT_EQ(link->toolTip(), "https://example.com/manual");

    // The opposite direction: only a text is given and it becomes the target. A target set later
    // replaces the tooltip but leaves the text alone.
    auto* named = new CHyperLink(&dialog);
    named->setText("Kestrion");
    named->PreSubclassWindow(SS_LEFT);
    EXPECT_EQ(named->GetLink(), "Kestrion");
    named->SetLink("https://example.com/");
    EXPECT_EQ(named->toolTip(), "https://example.com/");
    EXPECT_EQ(named->text(), "Kestrion");
    EXPECT_EQ(named->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HyperLink, DrawsTheTextInTheColourOfItsState) {
    link->setText("Kestrion");
    link->PreSubclassWindow(SS_LEFT);
    // Colours are COLORREF values with red in the lowest byte, so 0xEE0000 is a blue and 0x0000FF
    // below is pure red.
    EXPECT_TRUE(shows(0xEE0000));
    link->SetVisitedState(true);
    EXPECT_TRUE(shows(0x8B1A55));
    EXPECT_FALSE(shows(0xEE0000));
    // Hovering takes precedence over visited, which is still set here.
    sendMouse(link, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_TRUE(shows(0x0000FF));
    // The highlight constant stands for a system colour and GetHoverColor gives the resolved one.
    // No timer tick has ended the hover, so the new colour shows at once.
    link->SetLinkColors(0x00AA00, 0x8B1A55, CHyperLink::kHighlightColour);
    EXPECT_EQ(link->GetHoverColor(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(shows(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(pixelAt(link->grab().toImage(), link->width() - 1, 0), GetSysColor(COLOR_BTNFACE));
}

TEST_F(HyperLink, UnderlinesByModeAndSubclassingResetsTheMode) {
    link->setText("Kestrion");
    link->SetUnderlineMode(1); // before the control exists: only stored
    link->PreSubclassWindow(SS_LEFT);
    // The stored mode 1 did not survive PreSubclassWindow, so a mode has to be set after it to
    // last.
    EXPECT_EQ(link->GetUnderlineMode(), -1);
    EXPECT_FALSE(link->font().underline());

    const struct {
        int mode;
        // Mode -1 underlines only during a hover, 1 at all times and 0 not at all.
        bool atRest, hovering, afterLeaving;
    } cases[] = {{-1, false, true, false}, {1, true, true, true}, {0, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        link->SetUnderlineMode(c.mode);
        EXPECT_EQ(link->font().underline(), c.atRest);
        link->pointer = QPoint(5, 5);
        sendMouse(link, QEvent::MouseMove, link->pointer);
        EXPECT_EQ(link->font().underline(), c.hovering);
        link->pointer = QPoint(-20, 5);
        // The tick finds the pointer outside and ends the hover. Without it the next mode would
        // start in the hovering state and its check at rest would be wrong.
        link->OnTimer(CHyperLink::kHoverTimerId);
        EXPECT_EQ(link->font().underline(), c.afterLeaving);
    }
}

TEST_F(HyperLink, TheHoverTimerEndsTheHoverOnlyWhenThePointerHasLeft) {
    link->setText("Kestrion");
    link->PreSubclassWindow(SS_LEFT);
    sendMouse(link, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_TRUE(link->IsOver());
    EXPECT_TRUE(link->IsTimerRunning(CHyperLink::kHoverTimerId));
    link->OnTimer(CHyperLink::kHoverTimerId); // still inside
    EXPECT_TRUE(link->IsOver());
    // Three pixels below the link. No leave event is sent: the timer notices by asking for the
    // pointer position.
    link->pointer = QPoint(5, link->height() + 3);
    link->OnTimer(CHyperLink::kHoverTimerId);
    EXPECT_FALSE(link->IsOver());
    EXPECT_FALSE(link->IsTimerRunning(CHyperLink::kHoverTimerId));
    EXPECT_TRUE(shows(0xEE0000));
}

// Spare room is split or moved by the style: centred, x is 20 + (300 - 100) / 2 = 120; to the
// right, 20 + 300 - 100 = 220; centred in height, y is 30 + (40 - 20) / 2 = 40. SS_NOTIFY has no
// effect on the result.
TEST_F(HyperLink, FitsItsWindowToTheTextByAlignment) {
    const QRect window(20, 30, 300, 40);
    const QSize text(100, 20);
    const struct {
        unsigned style;
        QRect fitted;
    } cases[] = {
        {SS_LEFT, QRect(20, 30, 100, 20)},
        {SS_CENTER, QRect(120, 30, 100, 20)},
        {SS_RIGHT, QRect(220, 30, 100, 20)},
        {SS_CENTERIMAGE, QRect(20, 40, 100, 20)},
        {SS_RIGHT | SS_CENTERIMAGE | SS_NOTIFY, QRect(220, 40, 100, 20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitToTextRect(window, window.size(), text, c.style), c.fitted) << c.style;
    // A frame of 2 pixels each side is kept around the text.
    EXPECT_EQ(fitToTextRect(window, QSize(296, 36), text, SS_LEFT), QRect(20, 30, 104, 24));

    link->setText("Kestrion");
    link->PreSubclassWindow(SS_CENTER | SS_CENTERIMAGE);
    // The fit uses the underlined font although the link at rest is not underlined, so the
    // expected size has to be measured the same way.
    QFont underlined = link->font();
    underlined.setUnderline(true);
    const QFontMetrics metrics(underlined);
    const QSize size(metrics.horizontalAdvance("Kestrion"), metrics.height());
    EXPECT_EQ(link->geometry(), fitToTextRect(window, window.size(), size, SS_CENTER | SS_CENTERIMAGE));
    EXPECT_EQ(link->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // With fitting off, neither the longer text nor a new target changes the size.
    link->SetFitToText(false);
    link->setText("Kestrion servo drives");
    link->SetLink("https://example.com/");
    EXPECT_EQ(link->geometry().size(), size);
}

TEST_F(HyperLink, AClickThatOpensMarksTheLinkVisited) {
    link->SetLink("https://example.com/");
    link->PreSubclassWindow(SS_LEFT);
    // The shell's answer has to be scripted before the click, which asks for it.
    ui->shellResult(true);
    click();
    EXPECT_TRUE(link->GetVisitedState());
    EXPECT_TRUE(ui->boxTexts().empty());
    ASSERT_EQ(ui->calls().size(), 1u);
    EXPECT_EQ(ui->calls()[0].text, "https://example.com/");
}

TEST_F(HyperLink, AFailedClickClearsVisitedAndSaysWhy) {
    // An empty configuration directory leaves no registered browser to fall back on, so the
    // shell's failure reaches the user. The directory is declared before the variable that points
    // to it and is therefore removed after the variable is restored.
    TempDir emptyRegistry;
    ScopedEnv config("XDG_CONFIG_HOME", emptyRegistry.path());
    link->SetLink("https://example.com/");
    link->PreSubclassWindow(SS_LEFT);
    // Set beforehand, so that the failed click has something to clear.
    link->SetVisitedState(true);
    ui->shellResult(false);
    click();
    EXPECT_FALSE(link->GetVisitedState());
    EXPECT_FALSE(link->IsOver());
    const auto calls = ui->calls();
    // The first call is the attempt to open, the second the warning box.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "box");
    EXPECT_EQ(calls[1].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(calls[1].text, "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
}

TEST_F(HyperLink, ErrorTextsFollowTheResult) {
    CHyperLink::ShowOpenError(26);
    // A code without a text of its own is reported by its number.
    CHyperLink::ShowOpenError(42);
    CHyperLink::ShowOpenError(0);
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{
                                  "Unable to open hyperlink:\n\nA sharing violation occurred. ",
                                  "Unable to open hyperlink:\n\nUnknown Error (42) occurred.",
                                  "Unable to open hyperlink:\n\nThe operating system is out\nof memory or resources.",
                              }));
    // The texts are the system's own in the Simplified Chinese file too.
    DeliveredLanguage chinese("ChineseS");
    EXPECT_EQ(hyperLinkErrorText(26), "Unable to open hyperlink:\n\nA sharing violation occurred. ");
}

TEST_F(HyperLink, TheBrowserFallbackGetsTheTargetAsOneArgument) {
    RecordingBrowser browser;
    ui->shellResult(false);
    // Blanks, quotes and a semicolon would split this into several words, or into a second
    // command, if a shell read it. The record shows one argument, holding the target unchanged
    // between brackets.
    const std::string target = "https://example.com/a page?q=\"x y\"; touch pwned";
    link->SetLink(QString::fromStdString(target));
    link->PreSubclassWindow(SS_LEFT);
    click();
    EXPECT_EQ(browser.recorded(), "1\n[" + target + "]\n");
    EXPECT_TRUE(link->GetVisitedState());
    EXPECT_TRUE(ui->boxTexts().empty());

    // A browser that cannot start: its result stands and is shown.
    browser.registerCommand("/no/such/browser %1");
    // The shell still fails, so the click reaches the new command. The link was visited after the
    // first click, and this one clears it.
    click();
    EXPECT_FALSE(link->GetVisitedState());
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"Unable to open hyperlink:\n\nThe specified file was not found."});
}

TEST_F(HyperLink, ReadsTheDefaultValueOfARegistryKey) {
    RecordingBrowser browser;
    std::string value = "untouched";
    EXPECT_EQ(CHyperLink::ReadRegDefault("HKEY_CLASSES_ROOT", ".htm", value), 0);
    EXPECT_EQ(value, "webpage");
    // Reset so that the failing reads below can show they leave the value as it was. Their results
    // are Windows error codes: 2 for a key that is not found, 234 for data too long for the
    // buffer, here 300 characters.
    value = "untouched";
    EXPECT_EQ(CHyperLink::ReadRegDefault("HKEY_CLASSES_ROOT", ".html", value), 2);
    browser.registerCommand(std::string(300, 'x'));
    EXPECT_EQ(CHyperLink::ReadRegDefault("HKEY_CLASSES_ROOT", "webpage\\shell\\open\\command", value), 234);
    EXPECT_EQ(value, "untouched");
}

} // namespace
