// The graph control: layout, mapping, readout search and zoom without pixels; then its pictures,
// hostile values and the .bmp file.

#include "CKVGGraph.h"
#include "ControlsFixture.h"
#include "FileSizeLimit.h"
#include "ScriptedUserInterface.h"

#include "platform/Numeric.h"
#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace platform::ui;

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFFFF00 is blue plus green.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kCyan = 0xFFFF00;

// A graph of the given size, laid out as its first resize lays it out, with curve "a" over
// y 0..10 (and "b" when asked) added.
void setUp(CKVGGraph& g, int width = 640, int height = 400, bool second = false) {
    // Qt holds back the resize event of a widget that is not shown, so OnSize is called by hand,
    // after the size is set.
    g.resize(width, height);
    g.OnSize(width, height);
    // The y axis has ten steps: from 0 by 1 gives 0..10 here, and from -50 by 10 gives -50..50 for
    // "b".
    g.AddCurve("a", "Hz", "dB", kRed, 0, 2, 0.0f, 1.0f, 0.0f, 1.0f);
    if (second)
        g.AddCurve("b", "Hz", "deg", kCyan, 0, 2, -50.0f, 10.0f, 0.0f, 1.0f);
}

// Painting also gives the points their screenX and screenY, so a test that reads those paints
// first, and paints again after adding points.
QImage paint(CKVGGraph& g) {
    QImage image(g.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DeviceContext dc(painter);
    g.Paint(dc);
    return image;
}

// ---- layout, mapping, search ----

TEST(KVGGraph, LayoutReservesThirtyPixelsPerAxisOfEachVisibleCurve) {
    // Each visible curve takes 30 pixels at the left for its y axis and 30 at the bottom for its x
    // axis. With two curves the left goes from 30 to 30 + 2 * 30 = 90 and the bottom from 370 to
    // 370 - 2 * 30 = 310.
    CKVGGraph g;
    setUp(g, 640, 400, true);
    const KVGRect base{30, 35, 610, 370};
    EXPECT_EQ(g.view().base, base);
    EXPECT_EQ(g.view().frame, (KVGRect{90, 35, 610, 310}));
    EXPECT_EQ(g.view().view, g.view().frame);
    // The flags are plain fields that trigger nothing, so the layout has to be recalculated after
    // a change. SetShowAxes below does that itself.
    g.GetCurve(1)->m_bShowXAxis = 0;
    g.RecalcLayout();
    EXPECT_EQ(g.view().frame, (KVGRect{90, 35, 610, 340}));
    g.GetCurve(1)->m_bVisible = 0;
    g.RecalcLayout();
    EXPECT_EQ(g.view().frame, (KVGRect{60, 35, 610, 340}));
    g.SetShowAxes(false);
    EXPECT_EQ(g.view().frame, base);
}

// The x axis spans four decades from 1, so its three inner lines stand at 10, 100 and 1000, and
// 100 is halfway across. Of the nine inner lines over y 0..10, index 4 is the one at 5.
TEST(KVGGraph, InLogModeAHundredLiesOnTheSecondInnerGridLine) {
    CKVGGraph g;
    setUp(g);
    g.AddPoint("a", 100.0f, 5.0f, 0);
    g.AddPoint("a", 1.0f, 0.0f, 0);
    paint(g);
    const KVGPoint hundred = g.GetCurve(0)->Points()[0];
    ASSERT_EQ(g.VerticalGridLines().size(), 3u);
    EXPECT_EQ(hundred.screenX, g.VerticalGridLines()[1].left);
    EXPECT_EQ(hundred.screenY, g.HorizontalGridLines()[4].top);
    const KVGPoint one = g.GetCurve(0)->Points()[1];
    EXPECT_EQ(one.screenX, g.view().view.left);
    EXPECT_EQ(one.screenY, g.view().view.bottom);
}

// The last case shows that rounding comes before the choice of the suffix: 999.99999 becomes 1000
// and so reads 1k, not 1000.
TEST(KVGGraph, DecadeLabelsReadOneToTenK) {
    const std::pair<double, const char*> cases[] = {
        {1, "1"}, {10, "10"}, {100, "100"}, {999, "999"}, {1000, "1k"}, {10000, "10k"}, {999.99999, "1k"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(CKVGGraph::FormatDecade(v), text) << v;
}

TEST(KVGGraph, ACurveNeedsANewNonEmptyName) {
    CKVGGraph g;
    setUp(g);
    // A refused curve gives -1 and an accepted one gives the new number of curves, which is why
    // "A" below returns 2 and not its index 1.
    EXPECT_EQ(g.AddCurve("", "x", "y", 0, 0, 0, 0, 1, 0, 1), -1);
    EXPECT_EQ(g.AddCurve("a", "x", "y", 0, 0, 0, 0, 1, 0, 1), -1);
    EXPECT_EQ(g.GetCurveCount(), 1);
    EXPECT_EQ(g.AddCurve("A", "x", "y", 0, 0, 0, 0, 1, 0, 1), 2); // names are case-sensitive
    EXPECT_EQ(g.AddPoint("", 1, 1, 0), 0);
    EXPECT_EQ(g.AddPoint("c", 1, 1, 0), 0);
    // The cast picks the overload that takes a curve pointer rather than a name.
    EXPECT_EQ(g.AddPoint(static_cast<CKVGCurve*>(nullptr), 1, 1, 0), 0);
    EXPECT_EQ(g.RemoveCurve("c"), 0);
    EXPECT_EQ(g.RemoveCurve(5), 0);
    EXPECT_EQ(g.RemoveCurve("a"), 1);
    // Removing a curve moves the later ones down, so "A" goes from index 1 to 0; an index kept
    // from before a removal is stale.
    EXPECT_EQ(g.GetCurveIndex(g.FindCurve("A")), 0);
}

// The limits are strict: 96 is 4 pixels from the first point and counts, 95 is 5 away and does
// not. For the points at 100 and 103 the tolerance is 3 / 2 = 1, and 101 is not less than 1 away
// from 100, so it gets 103. Right wins even over a nearer left point: 150 is 47 from 103 and 50
// from 200, yet gives 200.
TEST(KVGGraph, NearestPointInXUsesHalfTheGapBetweenClosePoints) {
    CKVGCurve curve;
    for (int x : {100, 103, 200}) {
        curve.AddPoint(0, 0, 0);
        // The pixel position is set by hand, so the search is tested without a graph or painting.
        curve.Points().back().screenX = x;
    }
    const struct {
        int cursor;
        bool found;
        int x;
    } cases[] = {
        {95, false, 0},  {96, true, 100},  // the first point only within 5 pixels
        {100, true, 100},                  // 3 pixels apart: tolerance 1, so the point on the cursor
        {101, true, 103}, {102, true, 103}, // otherwise the one to the right
        {150, true, 200},                  // between far points always an answer
        {204, true, 200}, {205, false, 0}, // the last point only within 5 pixels
    };
    for (const auto& c : cases) {
        KVGPoint found;
        EXPECT_EQ(curve.FindNearestPointX(QPoint(c.cursor, 0), found), c.found) << c.cursor;
        if (c.found) {
            EXPECT_EQ(found.screenX, c.x) << c.cursor;
        }
    }
    KVGPoint found;
    EXPECT_FALSE(CKVGCurve().FindNearestPointX(QPoint(0, 0), found));
    // The same cursor got an answer in the search by x alone, where the points around it are
    // enough.
    EXPECT_FALSE(curve.FindNearestPoint(QPoint(150, 0), found)); // by distance: none within 5
    EXPECT_TRUE(curve.FindNearestPoint(QPoint(198, 3), found));
    EXPECT_EQ(found.screenX, 200);
}

// The scale on each axis is the frame's size over the rectangle's, never below 1, and the first
// corner goes to the frame's corner. A rectangle with no width or no height is refused before it
// can become a divisor, and the view stays as it was.
TEST(KVGGraph, ZoomToARectangleScalesAndShiftsTheView) {
    CKVGGraph g;
    setUp(g);
    const KVGRect frame = g.view().frame; // 60, 35, 610, 340
    EXPECT_FALSE(g.ZoomToRect(QPoint(100, 100), QPoint(100, 200)));
    EXPECT_FALSE(g.ZoomToRect(QPoint(100, 100), QPoint(300, 100)));
    EXPECT_EQ(g.view().view, frame);

    // Larger than the frame: only a shift by the first corner's distance from the frame.
    ASSERT_TRUE(g.ZoomToRect(QPoint(50, 30), QPoint(700, 380)));
    EXPECT_EQ(g.view().view, (KVGRect{frame.left + 10, frame.top + 5, frame.right + 10, frame.bottom + 5}));

    // A rectangle zoom builds on the current view, so the shift has to be undone before the next
    // one is measured.
    g.OnRButtonDown(QPoint(1, 1));
    EXPECT_EQ(g.view().view, frame);
    // The left half of the width and the top half of the height fill the frame.
    ASSERT_TRUE(g.ZoomToRect(QPoint(frame.left, frame.top), QPoint(frame.left + 275, frame.top + 152)));
    EXPECT_EQ(g.view().view.width(), 2 * frame.width());
    EXPECT_GE(g.view().view.height(), 2 * frame.height());
    EXPECT_EQ(g.view().view.left, frame.left);
    EXPECT_EQ(g.view().view.top, frame.top);
    EXPECT_EQ(g.view().home, frame); // zoom by rectangle leaves home alone
}

TEST(KVGGraph, WheelZoomsAboutTheCursorAndNeverShrinksBelowTheFrame) {
    CKVGGraph g;
    setUp(g);
    const KVGRect frame = g.view().frame;
    // OnMouseWheel takes a direction and no position, so the last mouse move supplies the point to
    // zoom about. This one is the middle of the frame, which makes the growth equal on both sides:
    // 5 pixels left and right, 3 above and below.
    g.OnMouseMove(QPoint(335, 187));
    g.OnMouseWheel(false);
    EXPECT_EQ(g.view().view, frame);
    g.OnMouseWheel(true);
    EXPECT_EQ(g.view().view, (KVGRect{frame.left - 5, frame.top - 3, frame.right + 5, frame.bottom + 3}));
    // The wheel moves home together with the view, unlike a zoom by rectangle; the right button
    // puts both back to the frame.
    EXPECT_EQ(g.view().home, g.view().view);
    g.OnMouseMove(QPoint(10, 10)); // outside the frame: no zoom
    g.OnMouseWheel(true);
    EXPECT_EQ(g.view().home, (KVGRect{frame.left - 5, frame.top - 3, frame.right + 5, frame.bottom + 3}));
    g.OnRButtonDown(QPoint(10, 10));
    EXPECT_EQ(g.view().view, frame);
    EXPECT_EQ(g.view().home, frame);
}

TEST(KVGGraph, AWheelStepTakesAWholeNotchForwardToZoomIn) {
    CKVGGraph g;
    setUp(g);
    const KVGRect frame = g.view().frame;
    g.OnMouseMove(QPoint(335, 187));
    // Sends a real wheel event through the widget's own handler. Qt counts 120 for one notch, so
    // two turns of 60 have to be added up across events before the view changes.
    const auto turn = [&g](int delta) {
        QWheelEvent wheel(QPointF(335, 187), QPointF(335, 187), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&g, &wheel);
    };
    turn(60); // half a notch: nothing yet
    EXPECT_EQ(g.view().view, frame);
    turn(60);
    EXPECT_EQ(g.view().view, (KVGRect{frame.left - 5, frame.top - 3, frame.right + 5, frame.bottom + 3}));
    turn(-120); // back: out, held to the frame
    EXPECT_EQ(g.view().view, frame);
}

TEST(KVGGraph, ADragShowsItsRubberBandAndZoomsOnRelease) {
    CKVGGraph g;
    setUp(g);
    const KVGRect frame = g.view().frame;
    const QPoint start(frame.left + 100, frame.top + 50), end(frame.left + 375, frame.top + 202);
    QTest::mousePress(&g, Qt::LeftButton, {}, start);
    QTest::mouseMove(&g, end);
    const QPoint origin(frame.left, frame.top);
    // Looks for white inside the frame only, then shifts the bounds back to widget coordinates so
    // that they compare with the mouse positions.
    const auto inFrame = [&](const QImage& image) {
        return boundsOfColour(image.copy(frame.left, frame.top, frame.width(), frame.height()), 0xFFFFFF)
            .translated(origin);
    };
    // QRect takes its second corner as included, while the band stops one pixel before the end
    // point, hence the (1, 1).
    EXPECT_EQ(inFrame(paint(g)), QRect(start, end - QPoint(1, 1))); // the band, in the background's complement
    QTest::mouseRelease(&g, Qt::LeftButton, {}, end);
    EXPECT_EQ(g.view().view.width(), 2 * frame.width());
    // The drag is 275 of 550 pixels wide, so the scale is 2, and the 100 pixels left of its start
    // become 200 beyond the frame's left edge.
    EXPECT_EQ(g.view().view.left, frame.left - 200);
    EXPECT_TRUE(inFrame(paint(g)).isEmpty());
    QTest::mouseClick(&g, Qt::RightButton, {}, start);
    EXPECT_EQ(g.view().view, frame);
}

TEST(KVGGraph, PanMovesTheViewOnlyWhileItStaysAroundTheFrame) {
    CKVGGraph g;
    setUp(g);
    const KVGRect frame = g.view().frame;
    g.PanBy(10, 10); // not zoomed: it would uncover the frame
    EXPECT_EQ(g.view().view, frame);
    g.OnMouseMove(QPoint(335, 187));
    // Each step adds a margin around the frame, which leaves room for the small pan that follows.
    for (int i = 0; i < 5; ++i)
        g.OnMouseWheel(true);
    const KVGRect zoomed = g.view().view;
    // The shift is the second point minus the first, (-2, -1), and home moves along with the view.
    g.Pan(QPoint(100, 100), QPoint(98, 99));
    EXPECT_EQ(g.view().view, (KVGRect{zoomed.left - 2, zoomed.top - 1, zoomed.right - 2, zoomed.bottom - 1}));
    EXPECT_EQ(g.view().home, g.view().view);
}

// ---- pictures ----

TEST(KVGGraph, PointsOutsideTheFrameAreNotJoinedToTheLineBefore) {
    CKVGGraph g;
    setUp(g);
    g.AddPoint("a", 10.0f, 5.0f, 0);
    g.AddPoint("a", 100.0f, 50.0f, 0); // far above the frame
    g.AddPoint("a", 1000.0f, 5.0f, 0);
    const QImage image = paint(g);
    const auto& p = g.GetCurve(0)->Points();
    const KVGRect frame = g.view().frame;
    const QPoint clamped(p[1].screenX, frame.top);
    // The middles of the two segments tell them apart: a pixel there is far from the other line.
    const QPoint leaving((p[0].screenX + clamped.x()) / 2, (p[0].screenY + clamped.y()) / 2);
    const QPoint returning((clamped.x() + p[2].screenX) / 2, (clamped.y() + p[2].screenY) / 2);
    EXPECT_NE(pixelAt(image, leaving.x(), leaving.y()), kRed);
    const QRect drawn = boundsOfColour(image.copy(frame.left, frame.top, frame.width(), frame.height()), kRed);
    EXPECT_FALSE(drawn.isEmpty());
    // The bounds are relative to the copied part, so the frame's left edge is taken off the
    // point's position too.
    EXPECT_LE(drawn.right(), p[2].screenX - frame.left);
    // The line resumes from where the point left the frame.
    bool resumed = false;
    // Allows a pixel on either side for the rounding of a slanted line.
    for (int dx = -1; dx <= 1; ++dx)
        resumed = resumed || pixelAt(image, returning.x() + dx, returning.y()) == kRed;
    EXPECT_TRUE(resumed);
}

TEST(KVGGraph, TheReadoutBoxAndCursorLineStandAtTheCursor) {
    CKVGGraph g;
    setUp(g, 640, 400, true);
    g.SetReadout(true);
    for (float x : {2.0f, 10.0f, 50.0f, 200.0f})
        g.AddPoint("a", x, 3.0f, 0);
    // Has the same x as a point of "a", so one cursor position gets an answer from both curves.
    g.AddPoint("b", 10.0f, -20.0f, 0);
    paint(g); // places the points
    const KVGPoint ten = g.GetCurve(0)->Points()[1];
    const QPoint cursor(ten.screenX + 1, 150);
    g.OnMouseMove(cursor);
    const QImage image = paint(g);
    // Two curves answer: a box 15 * 2 + 18 pixels high and 100 wide, left-bottom at the cursor.
    const COLORREF box = 0xFFFFFF;
    // The box is 48 high and 100 wide, so the probes 3 and 44 pixels up and 90 and 95 across are
    // inside, while 52 up or 103 across is outside.
    EXPECT_EQ(pixelAt(image, cursor.x() + 95, cursor.y() - 3), box);
    EXPECT_EQ(pixelAt(image, cursor.x() + 90, cursor.y() - 44), box);
    EXPECT_NE(pixelAt(image, cursor.x() + 95, cursor.y() - 52), box);
    EXPECT_NE(pixelAt(image, cursor.x() + 103, cursor.y() - 3), box);
    const QRect line = boundsOfColour(image, CKVGGraph::kCursorLineColour);
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(line.left(), cursor.x());
    EXPECT_EQ(line.right(), cursor.x());
    EXPECT_EQ(line.top(), 32);
    EXPECT_LE(line.bottom(), 400 - 21);

    // The last point, at 200, is around x 376, while this cursor is at 608, well beyond the 5
    // pixels allowed past the last point.
    g.OnMouseMove(QPoint(g.view().frame.right - 2, 150)); // nothing near: no readout, no line
    const QImage away = paint(g);
    EXPECT_TRUE(boundsOfColour(away, CKVGGraph::kCursorLineColour).isEmpty());
}

// Feeds values that have no logarithm or overflow a pixel, then zooms without end. Mapped points
// have to stay within kPixelLimit and the view within kMaxSpan, so that later integer arithmetic
// on them stays in range.
TEST(KVGGraph, HostileValuesAndEndlessZoomKeepTheViewBounded) {
    CKVGGraph g;
    setUp(g);
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {std::nanf(""), inf, -inf, 0.0f, -1.0f, 3e38f, -3e38f, 1e-38f})
        g.AddPoint("a", v, v, 1);
    g.AddCurve("flat", "x", "y", kCyan, 0, 2000000000, 5.0f, 0.0f, 0.0f, 0.0f); // zero steps, huge markers
    g.AddPoint("flat", 10.0f, 5.0f, 1);
    g.AddPoint("flat", 100.0f, 7.0f, 1);
    g.SetMarkPoints(true);
    g.SetReadout(true);
    g.OnMouseMove(QPoint(300, 200));
    paint(g);
    for (const KVGPoint& p : g.GetCurve(0)->Points()) {
        // Widened before abs, because the lowest int has no positive counterpart.
        EXPECT_LE(std::abs(static_cast<long long>(p.screenX)), platform::kPixelLimit);
        EXPECT_LE(std::abs(static_cast<long long>(p.screenY)), platform::kPixelLimit);
    }
    const KVGRect frame = g.view().frame;
    // A rectangle of 1 by 1 scales the width by 550 each round: 550, 302500, 166375000, and the
    // third zoom would pass the range of an int without the cap.
    for (int i = 0; i < 1000; ++i) {
        const QPoint at(frame.left + 10 + i % 50, frame.top + 10 + i % 30);
        g.OnLButtonDown(at);
        g.OnLButtonUp(at + QPoint(1, 1));
        g.OnMouseWheel(true);
    }
    const KVGRect view = g.view().view;
    // A width or height that had wrapped around would show up here as zero or negative.
    EXPECT_GT(view.width(), 0);
    EXPECT_GT(view.height(), 0);
    EXPECT_LE(view.width(), KVGView::kMaxSpan);
    EXPECT_LE(view.height(), KVGView::kMaxSpan);
    paint(g);
    g.OnRButtonDown(QPoint(0, 0));
    EXPECT_EQ(g.view().view, frame);
}

TEST(KVGGraph, SaveBitmapWritesThePictureAs32BitBmp) {
    DeliveredLanguage language;
    ScopedScriptedUi ui;
    CKVGGraph g;
    setUp(g, 320, 240, true);
    g.SetReadout(true);
    for (float x : {2.0f, 10.0f, 50.0f})
        g.AddPoint("a", x, static_cast<float>(x / 10), 0);
    paint(g);
    // Puts the mouse on a point, so that a readout is active while the picture is saved.
    g.OnMouseMove(QPoint(g.GetCurve(0)->Points()[1].screenX, 100));
    const std::string path = language.program.path() + "graph.bmp";
    ASSERT_TRUE(g.SaveBitmap(path));
    const QImage expected = g.Picture();
    // QImage compares formats as well as pixels, so the loaded file is converted first.
    EXPECT_EQ(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32), expected);
    const std::string bytes = readWholeFile(path);
    ASSERT_GE(bytes.size(), 54u);
    // Reads four bytes, lowest first, whatever the machine's own order. The cast to unsigned keeps
    // a byte above 127 from being extended with ones.
    const auto u32 = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // 14 bytes of file header, 40 of picture header and 320 * 240 * 4 = 307200 of pixels make
    // 307254.
    EXPECT_EQ(u32(2), 54u + 320 * 240 * 4);
    EXPECT_EQ(bytes.size(), 54u + 320 * 240 * 4);
    EXPECT_EQ(u32(10), 54u);                    // the pixels right after the 40-byte header
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 320u);
    EXPECT_EQ(u32(22), 240u);
    // Two 16-bit fields read as one number: 1 plane in the low half and 32 bits in the high half.
    EXPECT_EQ(u32(26), 1u | 32u << 16);         // planes, bits per pixel
    EXPECT_EQ(u32(30), 0u);                     // no compression
    EXPECT_EQ(u32(34), 320u * 240 * 4);
    EXPECT_TRUE(ui->boxTexts().empty());

    writeWholeFile(path, "old picture");
    {
        // 1000 bytes is far less than the picture needs, so the write fails. The old file has to
        // survive that, and the user gets exactly one message.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(g.SaveBitmap(path));
    }
    EXPECT_EQ(readWholeFile(path), "old picture");
    ASSERT_EQ(ui->calls().size(), 1u);
    EXPECT_EQ(ui->calls()[0].text, "Unable to open the file when saving bitmap");
    EXPECT_EQ(ui->calls()[0].caption, "");
    EXPECT_EQ(ui->calls()[0].icon, platform::MsgIcon::Error);

    // With no pixels there is nothing to describe in a header: this fails with its own message and
    // creates no file.
    CKVGGraph empty;
    empty.resize(0, 0);
    EXPECT_FALSE(empty.SaveBitmap(language.program.path() + "empty.bmp"));
    EXPECT_EQ(ui->boxTexts().back(), "Unable to retrieve colour format, width and height of bitmap");
    EXPECT_FALSE(std::filesystem::exists(language.program.path() + "empty.bmp"));
}

} // namespace
