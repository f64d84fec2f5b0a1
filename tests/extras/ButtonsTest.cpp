/*
 * Paints shaded and flat hover buttons into off-screen images and checks single pixels or whole
 * faces. Each image is first filled with a marker colour, so a pixel the button left alone can be
 * told from one it painted. The mouse is simulated by an enter event whose effect lasts for the
 * later paints of the same test, so the checks of the resting look have to come before it.
 */
#include "CFlatHoverButton.h"
#include "CShadedButton.h"
#include "ShadePattern.h"

#include "platform/Numeric.h"
#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Opaque magenta: the alpha must be FF, because pixel() on a Format_RGB32 image returns an opaque
// value and the comparison would otherwise never match.
constexpr QRgb kUnpainted = 0xFFFF00FF;

// The button's faces, to compare with what it paints.
class ShadedProbe : public CShadedButton {
public:
    QImage face(bool over) {
        QImage img(size(), QImage::Format_RGB32);
        img.fill(kUnpainted);
        QPainter p(&img);
        DeviceContext dc(p);
        (over ? m_dOver : m_dNormal).Draw(dc, 0, 0);
        return img;
    }
};

// sendEvent delivers at once, so the next paint already sees the mouse over the button.
void hover(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &enter);
}

// Calls DrawItem directly with the given state, so a pressed look needs no mouse press.
QImage paint(CStateButton& b, unsigned state) {
    QImage img(b.size(), QImage::Format_RGB32);
    img.fill(kUnpainted);
    QPainter p(&img);
    b.DrawItem(p, b.rect(), state);
    return img;
}

// True when the picture shows the face shifted by (d, d) inside the one-pixel frame.
bool showsFace(const QImage& shown, const QImage& face, int d) {
    // The margin of 2 skips the frame and the line a shift by 1 uncovers. At 48 by 20 and d = 1, x
    // runs from 2 to 45 and reads face columns 1 to 44.
    for (int y = 2; y < shown.height() - 2; ++y)
        for (int x = 2; x < shown.width() - 2; ++x)
            if (shown.pixel(x, y) != face.pixel(x - d, y - d))
                return false;
    return true;
}

TEST(ShadedButton, ShowsTheNormalFaceAwayAndTheHoverFaceUnderTheMouse) {
    ShadedProbe b;
    b.resize(48, 20);
    platform::seedRand15(11);
    b.SetShade(static_cast<int>(ShadeKind::DiagShade), 8, 40, 20, makeColorRef(0, 0, 255));
    const QImage normal = b.face(false), over = b.face(true);
    // Guards the comparisons below: with blank or equal faces they could pass whichever face was
    // shown.
    ASSERT_NE(normal.pixel(10, 10), kUnpainted);
    ASSERT_NE(normal, over) << "the hover face is lighter";

    EXPECT_TRUE(showsFace(paint(b, 0), normal, 0));
    EXPECT_TRUE(showsFace(paint(b, CStateButton::ODS_SELECTED), normal, 0)) << "pressed, mouse away";
    hover(&b);
    EXPECT_TRUE(showsFace(paint(b, 0), over, 0));
    const QImage pressed = paint(b, CStateButton::ODS_SELECTED);
    // Pressed under the mouse the face moves by one: pixel (10, 10) shows face pixel (9, 9).
    EXPECT_TRUE(showsFace(pressed, over, 1));
    EXPECT_EQ(pressed.pixel(0, 0), toQColor(GetSysColor(COLOR_BTNSHADOW)).rgb()) << "sunken frame";
}

TEST(ShadedButton, AnEmptyButtonsFacesDrawNothing) {
    ShadedProbe b;
    b.resize(0, 0);
    ASSERT_TRUE(b.size().isEmpty());
    b.SetShade(8, 200, 50, 50, 0);
    b.SetShade(7, 3);
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(kUnpainted);
    QPainter p(&img);
    QRect r = img.rect();
    b.PaintBackground(&p, &r);
    p.end();
    EXPECT_EQ(img.pixel(0, 0), kUnpainted);
    EXPECT_EQ(img.pixel(9, 9), kUnpainted);
}

TEST(FlatHoverButton, UnderTheMouseAFramedRectangleInTheHoverColourWithoutBorder) {
    CFlatHoverButton b;
    b.resize(40, 20);
    const COLORREF face = makeColorRef(200, 220, 100), rest = makeColorRef(30, 60, 90);
    b.SetColor(CStateButton::kFaceOver, face);
    b.SetColor(CStateButton::kFaceOut, rest);
    const QRgb black = qRgb(0, 0, 0);

    EXPECT_EQ(paint(b, 0).pixel(0, 0), toQColor(rest).rgb()) << "flat at rest";
    hover(&b);
    for (unsigned state : {0u, unsigned{CStateButton::ODS_SELECTED}}) {
        const QImage square = paint(b, state);
        EXPECT_EQ(square.pixel(0, 0), black);
        // A QPainter::drawRect over the full 40 by 20 rectangle would put this edge at column 40
        // and row 20, outside the image.
        EXPECT_EQ(square.pixel(39, 19), black) << "framed to the last pixel";
        EXPECT_EQ(square.pixel(20, 19), black);
        EXPECT_EQ(square.pixel(1, 1), toQColor(face).rgb()) << "no 3D border";
        EXPECT_EQ(square.pixel(38, 18), toQColor(face).rgb());
    }
    // The button is still hovered from above, so only its shape changes.
    b.SetRounded(true);
    const QImage round = paint(b, 0);
    EXPECT_EQ(round.pixel(0, 0), kUnpainted) << "the corner is left out";
    EXPECT_EQ(round.pixel(20, 0), black);
    EXPECT_EQ(round.pixel(20, 19), black);
    EXPECT_EQ(round.pixel(20, 10), toQColor(face).rgb());
}

} // namespace
