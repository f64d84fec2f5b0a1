// The HTML text drawer's links, hover, animation, settings and resource tools.

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"

#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A window that keeps what it was sent; a message link's text is read during the send.
class RecordingWindow : public WindowBase {
public:
    struct Message {
        unsigned msg;
        WPARAM wParam;
        LPARAM lParam;
        // A copy of the text, since the pointer in wParam is only relied on during the send.
        std::string text;
    };
    std::vector<Message> messages;
    // Set this only when wParam carries a text pointer. Hover messages carry a link number there,
    // and reading 0 or 1 as an address would crash.
    bool readsText = false;
    LRESULT SendMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        messages.push_back({msg, wParam, lParam, readsText ? reinterpret_cast<const char*>(wParam) : ""});
        // A value the drawer does not produce by itself in these tests, so seeing it returned
        // proves that the window's answer was passed back.
        return 42;
    }
    // Posted messages are dropped, so the message counts cover sent ones only.
    void PostMessage(unsigned, WPARAM, LPARAM) override {}
};

// Link areas are filled by drawing, not by the markup alone, so tests call this before hit
// testing. Drawing at (0, 0) makes the points equal to the text's own offsets.
void draw(CHtmlDrawer& drawer, const std::string& markup) {
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, markup, size);
    drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size));
}

TEST(HtmlLinks, HitTestsIncludeTheEdges) {
    CHtmlDrawer drawer;
    draw(drawer, "x<a href=y>ab</a>");
    ASSERT_EQ(drawer.LinkAreas().size(), 1u);
    struct Case {
        QPoint point;
        // The index of the area, or -1 for none. "ab" spans x 8 to 24 and y 0 to 13, and both end
        // values still hit, so the first misses are at 7, 25 and 14.
        int area;
    } cases[] = {{{8, 0}, 0}, {{24, 13}, 0}, {{16, 6}, 0}, {{7, 6}, -1}, {{25, 6}, -1}, {{16, 14}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(drawer.HitTestLink(c.point), c.area) << c.point.x() << "," << c.point.y();
}

TEST(HtmlLinks, HoverReportsEachNewLinkAndLeavingOnce) {
    CHtmlDrawer drawer;
    RecordingWindow window;
    drawer.SetHoverTarget(&window, WM_USER + 7, 9);
    // The first link covers x 0 to 16 and the second 16 to 32, so (20, 2) lies on the one without
    // a target.
    draw(drawer, "<a href=u>ab</a><a>cd</a>");
    EXPECT_EQ(drawer.TrackHover({2, 2}), 1); // a target: the hand
    EXPECT_EQ(drawer.TrackHover({4, 2}), 1);
    EXPECT_EQ(drawer.TrackHover({20, 2}), 0); // no target: tracked, no hand
    EXPECT_EQ(drawer.TrackHover({100, 100}), 0);
    EXPECT_EQ(drawer.TrackHover({100, 90}), 0);
    // Five moves give three messages: entering link 0, entering link 1 and leaving. Moving within
    // a link or staying outside sends nothing.
    ASSERT_EQ(window.messages.size(), 3u);
    EXPECT_EQ(window.messages[0].wParam, 0u);
    EXPECT_EQ(static_cast<LPARAM>(window.messages[1].wParam), 1);
    // wParam is unsigned, so it is cast back to compare with -2, the value for no link.
    EXPECT_EQ(static_cast<LPARAM>(window.messages[2].wParam), -2);
    EXPECT_EQ(window.messages[2].msg, WM_USER + 7);
    EXPECT_EQ(window.messages[2].lParam, 9);
    EXPECT_EQ(drawer.HotLink(), -2);
}

TEST(HtmlLinks, TheHoveredLinkTakesTheHoverRuleOnTheNextPass) {
    CHtmlDrawer drawer;
    HtmlRecordingCanvas before;
    QSize size;
    drawer.MeasureMarkup(before, "<a href=u>ab</a>", size);
    drawer.DrawPrepared(before, QRect(QPoint(0, 0), size));
    EXPECT_FALSE(before.of("text")[0].font.underline);
    drawer.TrackHover({2, 2});
    // A second canvas, because the first still holds the calls of the earlier pass. The text is
    // not measured again: the hover rule is applied while drawing.
    HtmlRecordingCanvas after;
    drawer.DrawPrepared(after, QRect(QPoint(0, 0), size));
    EXPECT_TRUE(after.of("text")[0].font.underline);
    EXPECT_EQ(after.of("text")[0].colour, makeColorRef(0, 0, 255));
}

TEST(HtmlLinks, AMessageLinkDeliversItsTextAndAnEmptyTargetIsNotFollowed) {
    CHtmlDrawer drawer;
    RecordingWindow window;
    window.readsText = true;
    drawer.SetLinkTarget(&window, WM_USER + 3, 5);
    draw(drawer, "<a msg=\"open drive\">ab</a><a>cd</a>");
    // The result tells the cases apart: the window's answer when a message was sent, 0 when there
    // is a link but nothing to follow, and -1 when no link is at the point.
    EXPECT_EQ(drawer.FollowLinkAt({2, 2}), 42);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "open drive");
    EXPECT_EQ(window.messages[0].lParam, 5);
    EXPECT_EQ(drawer.FollowLinkAt({20, 2}), 0);
    EXPECT_EQ(drawer.FollowLinkAt({200, 2}), -1);
    EXPECT_EQ(window.messages.size(), 1u);
    drawer.SetLinkTarget(nullptr, WM_USER + 3, 5);
    // Without a target window the same link sends nothing and gives 0.
    EXPECT_EQ(drawer.FollowLinkAt({2, 2}), 0);
}

TEST(HtmlLinks, AnimatedStripsStepTheirFrames) {
    CHtmlDrawer drawer;
    QImage image(64, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const Bitmap strip = Bitmap::fromImage(image);
    drawer.RegisterBitmapHandle(&strip);
    HtmlRecordingCanvas canvas;
    QSize size;
    drawer.MeasureMarkup(canvas, "<ilst handle=1 index=3 speed=2><ilst handle=1 index=1>", size);
    // Only the strip with a speed is listed; the other keeps its fixed cell.
    ASSERT_EQ(drawer.Animations().size(), 1u);
    // With speed=2 the frame moves on each second step, and the result is 1 only when a frame
    // changed. Starting at index 3, the four steps end on frame 1.
    EXPECT_EQ(drawer.StepAnimations(), 0);
    EXPECT_EQ(drawer.StepAnimations(), 1);
    EXPECT_EQ(drawer.Animations()[0].frame, 0); // wrapped after the last of 4 cells
    EXPECT_EQ(drawer.StepAnimations(), 0);
    EXPECT_EQ(drawer.StepAnimations(), 1);
    drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size));
    const auto cells = canvas.of("cell");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].index, 1);
    EXPECT_EQ(cells[1].index, 1);
    drawer.MeasureMarkup(canvas, "<ilst handle=1 index=3 speed=2>", size);
    EXPECT_EQ(drawer.Animations()[0].frame, 3); // a new measure starts from the index again
}

TEST(HtmlLinks, ModulesAreFoldersOfNumberedResources) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("Tips/String");
    QDir(dir.path()).mkpath("Tips/bitmap");
    const std::string long600(600, 'k');
    {
        // The block closes the file, so its text is on disk before the drawer reads it.
        QFile f(dir.path() + "/Tips/String/9.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(long600.c_str());
        QImage strip(64, 16, QImage::Format_RGB32);
        strip.fill(Qt::red);
        ASSERT_TRUE(strip.save(dir.path() + "/Tips/bitmap/4.bmp"));
    }
    // This setting is global and must be undone at the end for later tests. Only EXPECT checks
    // follow, so a failed one does not skip the reset.
    platform::setProgramDirForTesting(dir.path().toStdString() + "/");
    CHtmlDrawer drawer;
    // The folder on disk is "Tips": module names are matched without regard to case.
    const std::string name = "tips";
    EXPECT_EQ(drawer.LoadModuleString(9, &name), long600);
    EXPECT_EQ(drawer.LoadModuleString(0, &name), "");
    // Naming a module in the call above used it for that call only; a null name refers to the
    // module held by LoadResourceModule.
    EXPECT_EQ(drawer.LoadModuleString(9, nullptr), ""); // no module held
    const std::string missing = "nothing";
    EXPECT_FALSE(drawer.LoadResourceModule(&missing));
    EXPECT_TRUE(drawer.LoadResourceModule(&name));
    EXPECT_EQ(drawer.LoadModuleString(9, nullptr), long600);
    EXPECT_EQ(drawer.LoadBitmapFromModule(4, nullptr).size(), QSize(64, 16));
    HtmlRecordingCanvas canvas;
    // Reaches the same bitmap in three ways: through the held module, through a module named in
    // the tag, and through a file path. The last two use backslashes and a different case from the
    // folders on disk.
    drawer.DrawMarkupAt(canvas, "<ilst iddll=4 index=2><bmp iddll=4 srcdll=\".\\TIPS\"><bmp file=\"tips\\BITMAP\\4.bmp\">",
                        QPoint(0, 0));
    EXPECT_EQ(canvas.of("cell").size(), 1u);
    EXPECT_EQ(canvas.of("bitmap").size(), 2u);
    // A style sheet from the module's strings.
    drawer.LoadStyleSheetResource(9, &name);
    EXPECT_EQ(drawer.GetStyleSheetText(), long600);
    drawer.LoadStyleSheetResource(10, &name);
    // A string that is not found empties the style sheet instead of leaving the previous one in
    // place.
    EXPECT_EQ(drawer.GetStyleSheetText(), "");
    EXPECT_EQ(drawer.GetRule("body"), nullptr);
    platform::setProgramDirForTesting("");
}

TEST(HtmlLinks, WidthAttributesFollowTheirMode) {
    CHtmlDrawer drawer;
    struct Case {
        const char* attributes;
        bool percentMode;
        // Without the percent mode a percentage is taken from 200 and kept between 40 and 200,
        // while a plain 300 is not cut. In percent mode a larger figure can give a smaller width:
        // 150% gives 60 but 50% gives 80. Without a width attribute the result is the reference.
        int width; // reference 200, minimum 40
    } cases[] = {
        {"width=50%", false, 100}, {"width=120%", false, 200}, {"WIDTH=50%", false, 100},
        {"width=150%", true, 60},  {"width=50%", true, 80},    {"width=0%", true, 40},
        {"width=0%", false, 40},   {"width=-1", false, 40},    {"width=300", false, 300},
        {"height=5", false, 200},  {"", true, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawer.ParseWidthAttribute(c.attributes, 200, 40, c.percentMode), c.width)
            << c.attributes << (c.percentMode ? " percent" : "");
}

TEST(HtmlLinks, SettingsHoldTheirRanges) {
    CHtmlDrawer drawer;
    EXPECT_EQ(drawer.ShadowColor(), makeColorRef(128, 128, 128));
    drawer.SetShadow(2, 3, 300, false, 1000, -5); // 300 as a byte is 44
    // Matches 255 * (100 - 44) / 100 = 142.8, rounded to 143; by the same sum 100 gives black.
    EXPECT_EQ(drawer.ShadowColor(), makeColorRef(143, 143, 143));
    drawer.SetShadow(2, 3, 100, false, 1, 1);
    EXPECT_EQ(drawer.ShadowColor(), makeColorRef(0, 0, 0));
    EXPECT_EQ(drawer.ParseImageEffects("gs"), CDrawManager::EffectGray | CDrawManager::EffectShadow);
    drawer.SetShadow(0, 0, 50, true, 7, 7);
    // After a call with both offsets at 0, the letter "s" no longer adds a shadow.
    EXPECT_EQ(drawer.ParseImageEffects("gs"), CDrawManager::EffectGray);
    EXPECT_EQ(drawer.GetHandCursor().shape(), Qt::PointingHandCursor);
    const QCursor cross(Qt::CrossCursor);
    drawer.SetHandCursor(&cross);
    EXPECT_EQ(drawer.GetHandCursor().shape(), Qt::CrossCursor);
    // A null cursor brings back the default hand.
    drawer.SetHandCursor(nullptr);
    EXPECT_EQ(drawer.GetHandCursor().shape(), Qt::PointingHandCursor);
    ASSERT_TRUE(CHtmlDrawer::GetStatusFont().has_value());
}

TEST(HtmlLinks, TheImageListServesStripCellsWithoutASource) {
    CHtmlDrawer drawer;
    HtmlRecordingCanvas canvas;
    drawer.DrawMarkupAt(canvas, "<ilst index=0>", QPoint(0, 0));
    EXPECT_TRUE(canvas.of("cell").empty());
    drawer.SetImageListResource(5, 16, 16, 4, makeColorRef(255, 0, 255));
    EXPECT_EQ(drawer.ImageListCount(), 4);
    // Cells are numbered 0 to 3, so index 4 draws nothing, and 50% of a 16 pixel cell is 8. The
    // canvas collects calls from both draws, but the first added no cell.
    drawer.DrawMarkupAt(canvas, "<ilst index=3 width=50%><ilst index=4>", QPoint(0, 0));
    const auto cells = canvas.of("cell");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].index, 3);
    EXPECT_EQ(cells[0].width, 8);
    // Resource 0 removes the list.
    drawer.SetImageListResource(0, 16, 16, 4, 0);
    EXPECT_EQ(drawer.ImageListCount(), 0);
}

} // namespace
