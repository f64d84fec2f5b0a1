/*
 * Tests the drawing, state and focus of CStateButton, along with the numbered icons it shows and
 * the menu member it carries. Most checks draw the button into an image and read pixels back;
 * since every colour slot has its own colour, a pixel names the slot it came from. Two inputs meet
 * in a drawing: the item state passed to DrawItem, and what the button keeps itself, such as hover
 * and check flag, which earlier events and calls have set. Focus and clicks are tested with the
 * button inside a RecordingHost.
 */
#include "ControlsFixture.h"

#include "CIconMenu.h"
#include "CStateButton.h"
#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The index is the slot number. As the cases below show, 0 and 1 are face and text under the
// pointer, 2 and 3 the same at rest, 4 the face with focus, and 6 the face when pressed or
// checked. The colours must stay distinct, or a pixel could no longer be traced to its slot.
constexpr COLORREF kFaces[7] = {makeColorRef(255, 200, 200), makeColorRef(200, 0, 0),
                                makeColorRef(200, 255, 200), makeColorRef(0, 0, 200),
                                makeColorRef(200, 200, 255), makeColorRef(0, 160, 0),
                                makeColorRef(255, 255, 160)};

// A button with a colour for every slot and a font drawn without smoothing, so that text pixels
// carry the text colour exactly.
void paintable(CStateButton& b, const char* caption = "Jog") {
    for (unsigned char i = 0; i < 7; ++i)
        b.SetColor(i, kFaces[i]);
    QFont font = b.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(16);
    font.setBold(true);
    b.setFont(font);
    b.setText(caption);
    b.resize(90, 40);
}

QImage draw(CStateButton& b, unsigned itemState) {
    QImage image(b.size(), QImage::Format_RGB32);
    // Magenta is none of the slot colours, so a spot the button leaves unpainted cannot pass for a
    // face.
    image.fill(Qt::magenta);
    QPainter p(&image);
    // DrawItem is handed this painter, so the button's unsmoothed font has to be set on it here.
    p.setFont(b.font());
    b.DrawItem(p, image.rect(), itemState);
    return image;
}

// Hover comes from enter and leave events, so it can be set without moving the real pointer. The
// button remembers it until the next such event.
void setHover(CStateButton& b, bool over) {
    if (over) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
    }
}

// The buttons argument is what is held during the move; the event itself reports no button as
// changed.
void moveMouse(QWidget& w, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

// Raised means light at the top left and shadow at the bottom right; Sunken is the reverse.
enum class Border { None, Raised, Sunken };

struct LookCase {
    const char* name;
    bool hover, selected, focus, checked, checkStyle;
    // Both are slot numbers, used as indexes into kFaces.
    int face, text;
    Border border;
    // True when the caption moves one pixel right and down, which in the table happens for a
    // pressed push button but not for a check button.
    bool shift;
};

TEST(StateButton, StatesPaintTheirFaceTextBorderAndShift) {
    // The rows also fix which state wins. The pointer beats the check for the face, so a checked
    // button under the pointer takes slot 0 and not 6, yet its border stays sunken. Pressed with
    // the pointer dragged off, the face is 6 with the text colour of slot 1.
    const LookCase cases[] = {
        {"at rest", false, false, false, false, false, 2, 3, Border::None, false},
        {"pointer over", true, false, false, false, false, 0, 1, Border::Raised, false},
        {"pressed under the pointer", true, true, false, false, false, 0, 1, Border::Sunken, true},
        {"pressed, pointer dragged off", false, true, false, false, false, 6, 1, Border::Sunken, true},
        {"focus", false, false, true, false, false, 4, 3, Border::None, false},
        {"push button ignores a check", false, false, true, true, false, 4, 3, Border::None, false},
        {"checked", false, false, false, true, true, 6, 1, Border::Sunken, false},
        {"checked under the pointer", true, false, false, true, true, 0, 1, Border::Sunken, false},
        {"check button held down", false, true, true, false, true, 6, 1, Border::Sunken, false},
    };
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);

    // Where the caption lies unshifted, in either text colour.
    CStateButton reference;
    paintable(reference);
    const QRect restText = boundsOfColour(draw(reference, 0), kFaces[3]);
    setHover(reference, true);
    const QRect overText = boundsOfColour(draw(reference, 0), kFaces[1]);
    ASSERT_FALSE(restText.isEmpty());
    // Both text colours must cover the same rectangle, so that restText can serve as the reference
    // for either.
    ASSERT_EQ(restText, overText);

    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStateButton b;
        paintable(b);
        // The type comes before SetCheck, because a push button ignores a check. 0xB has the bit
        // 0x2 that makes a check button, and 0x0 does not.
        b.PreSubclassWindow(c.checkStyle ? 0xB : 0x0);
        b.SetCheck(c.checked);
        setHover(b, c.hover);
        unsigned state = 0;
        if (c.selected)
            state |= CStateButton::ODS_SELECTED;
        if (c.focus)
            state |= CStateButton::ODS_FOCUS;
        const QImage image = draw(b, state);

        // The point (3, 3) is inside the border and clear of the caption, so it shows the plain
        // face.
        EXPECT_EQ(pixelAt(image, 3, 3), kFaces[c.face]);
        const QRect text = boundsOfColour(image, kFaces[c.text]);
        EXPECT_EQ(text, restText.translated(c.shift ? QPoint(1, 1) : QPoint(0, 0)));
        // The text is drawn in slot 1 or slot 3; whichever is not expected must not appear
        // anywhere.
        EXPECT_TRUE(boundsOfColour(image, kFaces[c.text == 1 ? 3 : 1]).isEmpty()) << "other text colour";
        const COLORREF topLeft = pixelAt(image, 0, 0);
        const COLORREF bottomRight = pixelAt(image, image.width() - 1, image.height() - 1);
        switch (c.border) {
        case Border::None:
            EXPECT_EQ(topLeft, kFaces[c.face]);
            EXPECT_EQ(bottomRight, kFaces[c.face]);
            break;
        case Border::Raised:
            EXPECT_EQ(topLeft, light);
            EXPECT_EQ(bottomRight, shadow);
            break;
        case Border::Sunken:
            EXPECT_EQ(topLeft, shadow);
            EXPECT_EQ(bottomRight, light);
            break;
        }
        // The look the subclasses and the painting share says the same.
        const StateButtonLook look =
            stateButtonLook({c.hover, c.selected, c.focus, false, c.checkStyle, c.checked});
        EXPECT_EQ(look.faceColour, c.face);
        EXPECT_EQ(look.shift, c.shift);
    }
}

// A disabled caption uses neither of the button's own text colours, although the slots are filled;
// the shadow colour must appear instead.
TEST(StateButton, ADisabledCaptionIsEmbossedInTheDesktopsColours) {
    CStateButton b;
    paintable(b);
    const QImage image = draw(b, CStateButton::ODS_DISABLED);
    const QRect shadow = boundsOfColour(image, GetSysColor(COLOR_BTNSHADOW));
    ASSERT_FALSE(shadow.isEmpty());
    EXPECT_TRUE(boundsOfColour(image, kFaces[3]).isEmpty());
    EXPECT_TRUE(boundsOfColour(image, kFaces[1]).isEmpty());
}

TEST(StateButton, TemplateButtonTypesGiveCheckStyleAndDefault) {
    for (unsigned type = 0; type < 16; ++type) {
        // These are exactly the types with the bit 0x2 set: 6 is 0110 and 10 is 1010, while 5
        // (0101) and 12 (1100) lack it.
        const bool checkStyle = type == 2 || type == 3 || type == 6 || type == 7 || type == 10 ||
                                type == 11 || type == 14 || type == 15;
        // The style bits above the type must not matter: 0x50010003 has to be read as type 3.
        const ButtonTypeTraits traits = buttonTypeTraits(type | 0x50010000u); // with window style bits
        EXPECT_EQ(traits.checkStyle, checkStyle) << type;
        EXPECT_EQ(traits.isDefault, type == 1) << type;
    }
}

TEST(StateButton, AClickTogglesACheckButtonAndTakesTheFocusBeforeTheHostHearsOfIt) {
    for (unsigned type : {0x0u, 0x1u, 0x2u, 0x3u, 0xBu}) {
        SCOPED_TRACE(type);
        RecordingHost host;
        auto* other = new QPushButton("other", &host);
        auto* b = host.AddControl(1724, new CStateButton(&host));
        b->PreSubclassWindow(type);
        // Another control holds the focus first, so the button has to take it.
        // QAbstractButton::click() does not move the focus by itself.
        other->setFocus();
        std::vector<int> seen;
        // Reads the flag inside the handler. A first value of 1 means the flag has already changed
        // when the signal goes out; the second click brings it back to 0.
        QObject::connect(b, &QAbstractButton::clicked, [&] { seen.push_back(b->GetCheck()); });
        b->click();
        b->click();
        const bool toggles = type & 0x2;
        EXPECT_EQ(seen, (toggles ? std::vector<int>{1, 0} : std::vector<int>{0, 0}));
        EXPECT_EQ(host.focusWidget(), b);
    }
}

TEST(StateButton, SetColorAndSetCheckAnswerAsTheyAlwaysHave) {
    CStateButton b;
    paintable(b);
    const QImage before = draw(b, 0);
    EXPECT_EQ(b.SetColor(5, makeColorRef(1, 2, 3)), 0); // stored, never drawn
    EXPECT_EQ(draw(b, 0), before);
    // Slots run from 0 to 6. 7 is the first number outside and 255 the largest an unsigned char
    // can hold; both are answered with 3 and leave the drawing as it was.
    EXPECT_EQ(b.SetColor(7, makeColorRef(1, 2, 3)), 3);
    EXPECT_EQ(b.SetColor(255, makeColorRef(1, 2, 3)), 3);
    EXPECT_EQ(draw(b, 0), before);

    EXPECT_EQ(b.SetCheck(1), 0); // a push button has no check flag
    EXPECT_EQ(b.GetCheck(), 0);
    // From here on the button is a check button, so the flag is kept; any value other than 0 is
    // expected to read back as 1, as 2 does here.
    b.PreSubclassWindow(0x3);
    b.SetCheck(2);
    EXPECT_EQ(b.GetCheck(), 1);
    b.SetCheck(0);
    EXPECT_EQ(b.GetCheck(), 0);
}

TEST(StateButton, APressBegunElsewhereAndDraggedOnDoesNotHighlight) {
    CStateButton b;
    paintable(b);
    // Draws with item state 0, so the face depends only on what the button remembers from the
    // moves: slot 0 when lit, slot 2 when not.
    const auto face = [&] { return pixelAt(draw(b, 0), 3, 3); };
    moveMouse(b, {10, 10}, Qt::LeftButton); // dragged on with the button held
    EXPECT_EQ(face(), kFaces[2]);
    moveMouse(b, {10, 10}, Qt::NoButton);
    EXPECT_EQ(face(), kFaces[0]);
    moveMouse(b, {12, 10}, Qt::LeftButton); // pressed on it: stays lit
    EXPECT_EQ(face(), kFaces[0]);
    // x = 200 is outside the button's 90 pixels, so the highlight goes although the button is
    // still held.
    moveMouse(b, {200, 10}, Qt::LeftButton); // dragged off
    EXPECT_EQ(face(), kFaces[2]);
    // Lit once more, so that the loss of focus has a highlight to clear.
    setHover(b, true);
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&b, &focusOut);
    EXPECT_EQ(face(), kFaces[2]);
}

TEST(StateButton, TheIconIsCentredWithoutACaptionAndBesideOne) {
    const COLORREF face = kFaces[2];
    CStateButton b;
    paintable(b, "");
    b.resize(60, 40);
    ASSERT_EQ(b.SetIcon(405), 0);
    QImage image = draw(b, 0);
    // Grows to the smallest rectangle around the pixels that differ from the face. The caption is
    // empty, so these can only come from the icon.
    QRect icon;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y) != face)
                icon |= QRect(x, y, 1, 1);
    ASSERT_FALSE(icon.isEmpty());
    // The 20-pixel icon at ((60 - 20) / 2, (40 - 20) / 2); its picture stays inside that square.
    EXPECT_TRUE(QRect(20, 10, 20, 20).contains(icon)) << icon.x() << "," << icon.y();
    // Compares the free space left and right inside the square from 20 to 39. One pixel of
    // difference is allowed, as an odd remainder cannot be halved.
    EXPECT_LE(std::abs((icon.left() - 20) - (39 - icon.right())), 1);
    EXPECT_LE(std::abs((icon.top() - 10) - (29 - icon.bottom())), 1);

    b.setText("Jog");
    b.resize(90, 40);
    image = draw(b, 0);
    // Searches just the first 26 columns: a gap of 3, the icon's 20 and 3 more, which stay clear
    // of the caption.
    QRect left;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 26; ++x)
            if (pixelAt(image, x, y) != face)
                left |= QRect(x, y, 1, 1);
    EXPECT_TRUE(QRect(3, 10, 20, 20).contains(left)) << left.x();
    EXPECT_LE(left.left(), 5);
    // The caption is centred in what is right of the icon's width and 3 pixels: where it would be
    // on a button of that width without an icon.
    CStateButton narrow;
    paintable(narrow);
    // 23 is the gap of 3 plus the icon's 20, which leaves 67 pixels for the caption; moved right
    // by 23, both captions must coincide.
    narrow.resize(90 - 23, 40);
    EXPECT_EQ(boundsOfColour(image, kFaces[3]), boundsOfColour(draw(narrow, 0), kFaces[3]).translated(23, 0));

    // Pressing moves both parts by one pixel: the icon from (3, 10) to (4, 11), and the caption's
    // area from (23, 0) to (24, 1) with its size of 67 by 40 unchanged.
    const ButtonIconLayout pressed = layoutButtonIcon(QRect(0, 0, 90, 40), QSize(20, 20), true, true);
    EXPECT_EQ(pressed.icon.topLeft(), QPoint(4, 11));
    EXPECT_EQ(pressed.caption, QRect(24, 1, 67, 40));

    // The answer is 0 as for a known icon, so a caller cannot tell from it that none was found.
    // The earlier icon must be gone, which the columns checked below show.
    EXPECT_EQ(b.SetIcon(9999), 0); // no such icon: the button is left without one
    image = draw(b, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(pixelAt(image, x, y), face);
}

TEST(StateButton, TheNumberedIconsAreTheDrawingSurfacesToo) {
    // The buttons and the surface's icons read one numbered set.
    const platform::ui::Icon own = platform::ui::Icon::fromNumbered(405);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own.size(), QSize(20, 20));
    EXPECT_EQ(own.hotSpot(), QPoint(10, 10));
    // 0x10000 lies just above the low 16 bits, so this still asks for icon 405, now at the size
    // given.
    const platform::ui::Icon large = platform::ui::Icon::fromNumbered(405 | 0x10000, QSize(32, 32));
    EXPECT_EQ(large.size(), QSize(32, 32)); // only the low 16 bits number the icon
    EXPECT_TRUE(platform::ui::Icon::fromNumbered(9999).isNull());
}

TEST(StateButton, DisablingMovesTheFocusToTheNextControlEvenWithoutIt) {
    RecordingHost host;
    auto* layout = new QVBoxLayout(&host);
    auto* first = host.AddControl(1, new QPushButton("first"));
    auto* b = host.AddControl(2, new CStateButton());
    auto* next = host.AddControl(3, new QPushButton("next"));
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(b), static_cast<QWidget*>(next)})
        layout->addWidget(w);
    first->setFocus();
    // The focus is on "first", not on this button, and still moves to the control after it.
    b->setEnabled(false);
    EXPECT_EQ(host.focusWidget(), next);

    // Now the button does hold the focus when it is disabled; the outcome must be the same.
    b->setEnabled(true);
    b->setFocus();
    b->setEnabled(false);
    EXPECT_EQ(host.focusWidget(), next);
}

// The button's drop-down menu member never holds a menu: a press and release by the mouse is one
// click and opens no popup, and the button goes without releasing anything.
TEST(IconMenu, AStateButtonOpensNoMenuAndGoesQuietly) {
    RecordingHost host;
    auto* b = host.AddControl(1, new CStateButton(&host));
    b->setText("Start");
    b->setGeometry(10, 10, 110, 32);
    host.resize(200, 100);
    host.show();
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPointF centre(b->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, centre, b->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, b->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    // Checked between press and release, because a QPushButton with a menu opens it on the press.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QApplication::sendEvent(b, &release);
    // Lets anything still queued by the click run, so that a popup opened late would be found
    // below.
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(b->menu(), nullptr);
    CIconMenu alone;
    EXPECT_FALSE(alone.DestroyMenu()) << "a menu that was never loaded has nothing to release";
}

} // namespace
