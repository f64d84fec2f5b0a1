/*
 * Tests the curve window by feeding it a sampled move, sending it mouse messages and reading back
 * pixels from a grab of the window. The expected readout box is computed with the window's own
 * coordinate and lookup methods plus readoutBox, so text widths need not be written down here.
 * Other cases cover empty lists, samples without any spread in x, and the message a right click
 * sends to the parent.
 */
#include "CCurveWnd.h"
#include "CFormula.h"
#include "ControlsFixture.h"
#include "QuinticProfile.h"
#include "SendMouse.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A COLORREF holds blue, green and red from high to low byte, so 0x0000FF is red, 0xD2FFFF a pale
// yellow and 0x00FFFF full yellow.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kReadoutFill = 0xD2FFFF;
constexpr COLORREF kReadoutLine = 0x00FFFF;

// A move of 100 from rest to rest in 2 s, sampled 201 times: position and velocity.
void sCurve(CurveSamples& position, CurveSamples& velocity) {
    // 200 steps over 2 s put the samples 0.01 s apart, so sample 100 lies at 1.0 s.
    sampleMove(CFormula(0, 100, 0, 0, 0, 0), 2, 201, position, velocity);
}

class CurveWnd : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(520, 380);
        curve = new CCurveWnd(&host);
        // Mouse points and pixels in the tests are relative to this window, not to the host, which
        // is why the offset of 10 never appears in them.
        curve->Create(QRect(10, 10, 500, 360), &host);
        sCurve(position, velocity);
    }
    // The readout box the window should draw for the mouse at that point.
    ReadoutBox expectedBox(QPoint mouse) const {
        // Only the x value is used, so the y range can be passed as 0, 0.
        const double x = curve->ScreenToData(position.front().first, position.back().first, 0, 0, mouse).first;
        const QRect plot = curve->PlotRect();
        // left + width is the edge just past the plot; QRect::right() would be one pixel less and
        // could flip the box at a different mouse position.
        return readoutBox(mouse.x(), mouse.y(), plot.left() + plot.width(),
                          readoutTexts(x, curve->PositionAt(x), curve->VelocityAt(x), 60));
    }

    DeliveredLanguage language;
    RecordingHost host;
    // A child of host, which deletes it.
    CCurveWnd* curve = nullptr;
    CurveSamples position, velocity;
};

TEST_F(CurveWnd, DrawsTheSCurveWithTheReadoutBesideTheMouse) {
    curve->SetData(position, velocity, 60);
    curve->m_bShowReadout = 1;
    const QPoint mouse(200, 120);
    sendMouse(curve, QEvent::MouseMove, mouse);
    const QImage shot = curve->grab().toImage();

    const ReadoutBox box = expectedBox(mouse);
    // The box opens 5 pixels to the right of the mouse: 200 + 5.
    EXPECT_EQ(box.left, 205);
    // The fill lies inside a frame one pixel wide, hence the inset of 1 at the left and top and a
    // width and height smaller by 2.
    EXPECT_EQ(boundsOfColour(shot, kReadoutFill),
              QRect(box.left + 1, box.top + 1, box.right - box.left - 2, box.bottom - box.top - 2));
    EXPECT_EQ(pixelAt(shot, box.left + 4, box.top), 0u); // the black frame
    EXPECT_EQ(pixelAt(shot, mouse.x(), curve->PlotRect().top() + 1), kReadoutLine);
    // The position curve starts at the bottom left of its range and ends at the top right.
    double low = 0, high = 100;
    // Changes low and high in place to the rounded range; the expected positions below must use
    // the new values.
    CCurveWnd::NiceRange(low, high);
    EXPECT_EQ(pixelAt(shot, 50, curve->DataToScreen(0, 2, low, high, {0, 0}).y()), kRed);
    const QPoint end = curve->DataToScreen(0, 2, low, high, {2, 100});
    // The plot runs from x = 50 to 450 and from y = 330 up to 30. With a range of exactly 0 to
    // 100, the value 100 would land at 330 - 300 = 30; a wider range puts it lower.
    EXPECT_EQ(end, QPoint(450, 330 - (100 - low) * 300 / (high - low)));
    EXPECT_EQ(pixelAt(shot, end.x() - 1, end.y()), kRed);
}

TEST_F(CurveWnd, TheReadoutFlipsLeftOfTheMouseAtTheRightEdgeAndLeavesWithIt) {
    curve->SetData(position, velocity, 60);
    curve->m_bShowReadout = 1;
    const QPoint mouse(430, 200);
    sendMouse(curve, QEvent::MouseMove, mouse);
    const ReadoutBox box = expectedBox(mouse);
    EXPECT_EQ(box.right, mouse.x() - 5);
    // box.right is exclusive: the frame takes box.right - 1, so the last filled column is
    // box.right - 2.
    EXPECT_EQ(boundsOfColour(curve->grab().toImage(), kReadoutFill).right(), box.right - 2);

    // x = 20 is left of the plot, which begins at 50, so the readout must vanish.
    sendMouse(curve, QEvent::MouseMove, QPoint(20, 200)); // in the margin
    EXPECT_TRUE(boundsOfColour(curve->grab().toImage(), kReadoutFill).isEmpty());
    curve->m_bShowReadout = 0;
    sendMouse(curve, QEvent::MouseMove, mouse);
    EXPECT_TRUE(boundsOfColour(curve->grab().toImage(), kReadoutFill).isEmpty());
}

TEST_F(CurveWnd, AnEmptyListChangesNothing) {
    curve->SetData(position, velocity, 60);
    // One empty list refuses the whole call: neither the other list nor the new last argument may
    // replace what the first SetData stored.
    curve->SetData({}, velocity, 2);
    curve->SetData(position, {}, 2);
    EXPECT_EQ(curve->PositionData(), position);
    EXPECT_EQ(curve->PositionAt(1.0), position[100].second);
    EXPECT_EQ(curve->VelocityAt(-1), 0);
}

TEST_F(CurveWnd, SamplesOfOneXAreDrawnAtTheLeftMargin) {
    CurveSamples still, slow;
    for (int i = 0; i < 20; ++i) {
        still.emplace_back(3, i % 5);
        // Neighbouring samples differ by 2e308, more than a double can hold, so the velocity range
        // overflows to infinity while the range in x is zero. Drawing has to survive both.
        slow.emplace_back(3, 1e308 * (i % 2 ? 1 : -1));
    }
    curve->SetData(still, slow, 1e10);
    const QImage shot = curve->grab().toImage();
    const QRect plot = curve->PlotRect();
    // The copy starts one column right of the plot's edge, so any red found here would be a point
    // drawn away from the left margin.
    const QRect red = boundsOfColour(shot.copy(plot.adjusted(1, 0, 0, 0)), kRed);
    EXPECT_TRUE(red.isEmpty()) << red.x();
    EXPECT_EQ(pixelAt(shot, plot.left(), plot.top() + plot.height() / 2), kRed);
}

TEST_F(CurveWnd, ARightClickReachesTheParent) {
    sendMouse(curve, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton);
    sendMouse(curve, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    // Two presses but one message: the left button must not be reported.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], (RecordingHost::Message{WM_USER + 103, 0, 0}));
    // WM_USER is 0x400, and 103 is 0x67.
    EXPECT_EQ(WM_CURVEWND_RBUTTONDOWN, 0x467u);
}

} // namespace
