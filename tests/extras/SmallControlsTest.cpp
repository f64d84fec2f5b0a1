// The small controls on their own: the delay button and spin control's reports, the slider's
// pointer and trace, the segmented bar's cells, the picture box's files, the read-only edit and
// the memory context.

#include "CAdjustProgressCtrl.h"
#include "CDelayButton.h"
#include "CLogFile.h"
#include "CMemDC.h"
#include "CMyMemDC.h"
#include "CMySlider.h"
#include "CMySpinButtonCtrl.h"
#include "CPictureBox.h"
#include "CReadOnlyEdit.h"
#include "ChildWindow.h"
#include "ControlsFixture.h"
#include "WindowMessages.h"

#include "platform/ui/DeviceContext.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// ---- delay button and spin control ----

TEST(DelayButton, AClickBlocksItUntilTimerOneThenTheParentHearsOnce) {
    RecordingHost host;
    auto* button = new CDelayButton(&host);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->IsTimerRunning(CDelayButton::kTimerId));
    button->click(); // blocked: nothing more is started or sent
    EXPECT_TRUE(host.messages.empty());

    // Calling OnTimer directly stands in for the timeout, so the test does not have to wait. The
    // id has to be the one the click started; 2 is ignored, as the last step shows.
    button->OnTimer(CDelayButton::kTimerId);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->IsTimerRunning(CDelayButton::kTimerId));
    const RecordingHost::Message ready{0x1225, 0, 0};
    EXPECT_EQ(host.messages, std::vector<RecordingHost::Message>{ready});
    EXPECT_EQ(WM_DELAYBUTTON_READY, 0x1225u);

    button->OnTimer(2); // another timer changes nothing
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST(SpinButton, LosingTheFocusPostsOneMessageToTheParent) {
    RecordingHost host;
    auto* spin = new CMySpinButtonCtrl(&host);
    // The event is sent straight to the control, so the test does not depend on the window system
    // moving the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(spin, &out);
    EXPECT_TRUE(host.messages.empty()); // posted, not sent
    QApplication::processEvents();
    const RecordingHost::Message lost{WM_USER + 102, 0, 0};
    EXPECT_EQ(host.messages, std::vector<RecordingHost::Message>{lost});
}

TEST(SpinButton, ArrowsStepThePositionInsideTheRange) {
    CMySpinButtonCtrl spin;
    spin.resize(16, 24);
    spin.SetRange(0, 2);
    // The control is 24 pixels high: y = 3 hits the upper arrow, which counts up, and y = 20 the
    // lower one. Three clicks up in a range of 0 to 2 end at 2, so the position stops at the limit
    // and does not wrap.
    QTest::mouseClick(&spin, Qt::LeftButton, {}, QPoint(8, 3));
    QTest::mouseClick(&spin, Qt::LeftButton, {}, QPoint(8, 3));
    QTest::mouseClick(&spin, Qt::LeftButton, {}, QPoint(8, 3));
    EXPECT_EQ(spin.GetPos(), 2);
    QTest::mouseClick(&spin, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_EQ(spin.GetPos(), 1);
    // SetPos returns the position it replaces, here 1, and clamps the new one, so -5 becomes 0.
    EXPECT_EQ(spin.SetPos(-5), 1);
    EXPECT_EQ(spin.GetPos(), 0);
}

// ---- slider ----

TEST(Slider, ThePointerStandsAtTheValueBetweenMaximumLeftAndMinimumRight) {
    // The track runs from x = 20 to x = 220 and values grow to the left. For the limits 0 and 8
    // and the value 2 the pointer stands at 220 - 200 * 2 / 8 = 170. Equal limits leave no span to
    // divide by, and the middle, 120, is taken instead.
    const QRect client(0, 0, 240, 80);
    const struct {
        const char* what;
        int minimum, maximum, current;
        int px;
    } cases[] = {
        {"the maximum at the left end", 0, 7, 7, 20},
        {"the minimum at the right end", 0, 7, 0, 220},
        {"equal limits in the middle", 4, 4, 4, 120},
        {"a quarter from the right", 0, 8, 2, 170},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SliderGeometry g = sliderGeometry(client, c.minimum, c.maximum, c.current);
        EXPECT_EQ(g.xl, 20);
        EXPECT_EQ(g.xr, 220);
        EXPECT_EQ(g.y, 40);
        EXPECT_EQ(g.px, c.px);
    }
}

TEST(Slider, CreateMakesAChildRegisteredUnderItsIdWithTheArrowCursor) {
    RecordingHost host;
    CMySlider shown, hidden;
    ASSERT_TRUE(shown.Create("slider", kWsVisible, QRect(10, 20, 200, 60), &host, 1201));
    ASSERT_TRUE(hidden.Create("", 0, QRect(0, 0, 50, 20), &host, 1202));
    // A child counts as visible only once its parent is shown, so the isVisible() check below
    // depends on this.
    host.show();
    EXPECT_EQ(host.GetDlgItem(1201), &shown);
    EXPECT_EQ(shown.geometry(), QRect(10, 20, 200, 60));
    EXPECT_EQ(shown.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(CMySlider().Create("", kWsVisible, QRect(), nullptr, 1));
    // The sliders are locals, which a parent must not delete as its children, so they are detached
    // before the scope ends.
    shown.setParent(nullptr);
    hidden.setParent(nullptr);
}

TEST(Slider, ValuesWidenTheLimitsAndAreTracedInTheSystemLog) {
    DeliveredLanguage language;
    theSysLog.Init("Kestrion_Sys.log");
    // theSysLog is global: tracing is switched on for this test and off again before the file is
    // read, so that later tests add no lines.
    theSysLog.SetEnabled(1);
    CMySlider slider;
    slider.SetMaxValue(5);
    slider.SetMinValue(-3);
    // Reset writes no line to the log. The old limits 5 and -3 are gone afterwards: the value 7
    // gives a maximum of 7 over a minimum of 0.
    slider.Reset();
    slider.SetCurValue(7);
    EXPECT_EQ(slider.GetMaxValue(), 7);
    EXPECT_EQ(slider.GetMinValue(), 0);
    slider.SetMaxValue(-2); // below the minimum: the minimum follows
    EXPECT_EQ(slider.GetMinValue(), -2);
    slider.SetMinValue(4); // above the maximum: the maximum follows
    EXPECT_EQ(slider.GetMaxValue(), 4);
    theSysLog.SetEnabled(0);
    // SetCurValue writes three lines, while a limit setter writes only the limit it was given; the
    // other limit, when it follows, leaves no trace.
    EXPECT_EQ(language.program.read("Kestrion_Sys.log"), "CMySlider::SetMaxValue: m_maxValue=:5 \n"
                                                         "CMySlider::SetMinValue: m_minValue=:-3 \n"
                                                         "CMySlider::SetCurValue: m_curValue=:7 \n"
                                                         "CMySlider::SetCurValue: m_maxValue=:7 \n"
                                                         "CMySlider::SetCurValue: m_minValue=:0 \n"
                                                         "CMySlider::SetMaxValue: m_maxValue=:-2 \n"
                                                         "CMySlider::SetMinValue: m_minValue=:4 \n");
}

TEST(Slider, DrawsTheGreenPointerAndTheLimitsInTheComplementColour) {
    CMySlider slider;
    slider.resize(240, 80);
    slider.Reset();
    slider.SetCurValue(7);
    const QImage image = slider.grab().toImage();
    // The value equals the maximum, so the tip is at x = 20. The widest row, i = 19, is row 21 and
    // runs from x = 1 to x = 38; QRect counts both corners as inside.
    const QRect pointer = boundsOfColour(image, 0x24FB78);
    ASSERT_FALSE(pointer.isEmpty());
    // Rows 1 to 19 above the tip at (20, 40), each from px - i to px + i less its end pixel.
    EXPECT_EQ(pointer, QRect(QPoint(1, 21), QPoint(38, 39)));
    // The exclusive or flips every bit of the three channels. One box encloses both labels, so its
    // left edge belongs to the maximum and its right edge to the minimum.
    const QRect labels = boundsOfColour(image, 0xFFFFFF ^ GetSysColor(COLOR_BTNFACE));
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_GE(labels.top(), 46);
    EXPECT_LE(labels.bottom(), 60);
    EXPECT_LT(labels.left(), 50);   // the maximum under the left end
    EXPECT_GT(labels.right(), 190); // the minimum under the right end
}

// ---- segmented progress bar ----

TEST(AdjustProgress, CellsRunFromGreenToRedAndLightUpToThePosition) {
    const QRect client(0, 0, 400, 30);
    // COLORREF keeps red in the low byte, so 0x00FF00 is green and 0x0000FF red. Positions 0 to 30
    // take 31 cells, and a cell is lit when its index is not above the position, so cell 0 is lit
    // even at 0.
    const auto cells = progressCells(client, 0, 30, 0, 0x00FF00, 0x0000FF);
    ASSERT_EQ(cells.size(), 31u);
    EXPECT_TRUE(cells[0].lit);
    EXPECT_FALSE(cells[1].lit);
    EXPECT_EQ(cells[0].colour, makeColorRef(0, 255, 0));
    // The last cell is 30/31 of the way to red, not all of it: 255 * 30 / 31 gives 246 for red,
    // and 255 / 31 leaves 8 for green.
    EXPECT_EQ(cells[30].colour, makeColorRef(246, 8, 0));
    EXPECT_EQ(cells[0].left, 20);
    EXPECT_EQ(cells[0].top, 5);
    EXPECT_EQ(cells[0].bottom, 25);
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const int gap = cells[i].left - cells[i - 1].right;
        EXPECT_GE(gap, 1) << i;
        EXPECT_LE(gap, 3) << i;
    }
    const auto all = progressCells(client, 0, 30, 30, 0x00FF00, 0x0000FF);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const ProgressCell& c) { return c.lit; }));
    EXPECT_TRUE(progressCells(client, 5, 4, 0, 0, 0).empty());
}

TEST(AdjustProgress, LitCellsShowTheirColourAndUnlitOnesAreWhiteInBlack) {
    CAdjustProgressCtrl bar;
    bar.resize(400, 30);
    bar.SetPos(1);
    const QImage image = bar.grab().toImage();
    // The bar keeps its default range and colours; they have to match these arguments, or the
    // points probed below would not lie in the cells drawn.
    const auto cells = progressCells(bar.rect(), 0, 30, 1, 0x00FF00, 0x0000FF);
    const auto middle = [](const ProgressCell& c) { return QPoint((c.left + c.right) / 2, 15); };
    EXPECT_EQ(pixelAt(image, middle(cells[0]).x(), 15), cells[0].colour);
    EXPECT_EQ(pixelAt(image, middle(cells[1]).x(), 15), cells[1].colour);
    EXPECT_EQ(pixelAt(image, middle(cells[2]).x(), 15), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(image, cells[2].left, 15), 0u); // the black frame of an unlit cell
    EXPECT_EQ(pixelAt(image, cells[0].left, 15), cells[0].colour); // a lit cell covers its frame
}

// ---- picture box ----

// A 2 by 2 GIF: red, green on top; blue, white below. Each pixel's code follows a clear code,
// so the 3-bit codes never grow.
QByteArray tinyGif() {
    QByteArray gif("GIF89a", 6);
    gif += QByteArray::fromHex("0200" "0200" "81" "00" "00");                // screen, 4-colour table
    gif += QByteArray::fromHex("ff0000" "00ff00" "0000ff" "ffffff");         // the table
    gif += QByteArray::fromHex("2c" "00000000" "0200" "0200" "00" "02");     // image, code size 2
    // Codes, 3 bits each, low bits first: 4 0 4 1 4 2 4 3 5.
    std::uint32_t bits = 0;
    int count = 0;
    QByteArray data;
    for (int code : {4, 0, 4, 1, 4, 2, 4, 3, 5}) {
        // New codes go in above the bits still waiting. After 4, 0, 4 there are 9 bits with the
        // value 0x104: the byte 0x04 goes out and one bit, 1, stays behind.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    gif += static_cast<char>(data.size());
    gif += data;
    gif += QByteArray::fromHex("00" "3b");
    return gif;
}

// Red, green, blue and white quarters, top-left, top-right, bottom-left, bottom-right.
QImage quarters() {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 16, 16, Qt::red);
    p.fillRect(16, 0, 16, 16, Qt::green);
    p.fillRect(0, 16, 16, 16, Qt::blue);
    return image;
}

bool near(COLORREF a, COLORREF b) {
    // JPEG is lossy even at quality 100, so colours are compared with a tolerance: a channel may
    // be off by 39 but not by 40.
    return std::abs(redOf(a) - redOf(b)) < 40 && std::abs(greenOf(a) - greenOf(b)) < 40 &&
           std::abs(blueOf(a) - blueOf(b)) < 40;
}

class PictureBox : public ::testing::Test {
protected:
    PictureBox() {
        box = new CPictureBox(&page);
        box->setGeometry(0, 0, 64, 48);
        page.resize(64, 48);
        page.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        page.setPalette(palette);
    }
    std::string write(const char* name, const QByteArray& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is used. The name is appended to dir.path() with no separator between.
        std::ofstream(dir.path() + name, std::ios::binary).write(bytes.constData(), bytes.size());
        return dir.path() + name;
    }
    QImage shown() { return page.grab().toImage(); }

    TempDir dir;
    QWidget page;
    CPictureBox* box;
};

TEST_F(PictureBox, DrawsBmpJpegAndGifStretchedAndUpright) {
    ASSERT_TRUE(quarters().save(QString::fromStdString(dir.path() + "q.bmp")));
    ASSERT_TRUE(quarters().save(QString::fromStdString(dir.path() + "q.jpg"), "JPEG", 100));
    const std::string gif = write("q.gif", tinyGif());
    // One box shows all three files in turn, so each picture has to replace the one before. The
    // probes sit near the corners, away from the borders between quarters, where stretching may
    // blend colours.
    for (const std::string& path : {dir.path() + "q.bmp", dir.path() + "q.jpg", gif}) {
        SCOPED_TRACE(path);
        box->SetImagePath(QString::fromStdString(path));
        const QImage image = shown();
        EXPECT_TRUE(near(pixelAt(image, 1, 1), makeColorRef(255, 0, 0)));
        EXPECT_TRUE(near(pixelAt(image, 62, 1), makeColorRef(0, 255, 0)));
        EXPECT_TRUE(near(pixelAt(image, 1, 46), makeColorRef(0, 0, 255)));
        EXPECT_TRUE(near(pixelAt(image, 62, 46), makeColorRef(255, 255, 255)));
    }
}

TEST_F(PictureBox, PaintsNothingWithoutAPictureAndGoesOnWorking) {
    const QImage nothing = shown();
    EXPECT_EQ(pixelAt(nothing, 30, 20), makeColorRef(128, 128, 128));
    QByteArray wmf = QByteArray::fromHex("d7cdc69a0000");
    wmf += QByteArray(200, '\x01');
    // The length 11 is given because the zero byte would otherwise end the BMP text early. Cutting
    // the GIF at 20 bytes ends it inside the colour table, which takes up bytes 13 to 24.
    const std::string files[] = {
        "",
        dir.path() + "missing.bmp",
        write("corrupt.bmp", QByteArray("BM\x10\x00garbage", 11)),
        write("picture.wmf", wmf),
        write("truncated.gif", tinyGif().left(20)),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        box->SetImagePath(QString::fromStdString(path));
        EXPECT_EQ(shown(), nothing);
    }
    ASSERT_TRUE(quarters().save(QString::fromStdString(dir.path() + "q.bmp")));
    box->SetImagePath(QString::fromStdString(dir.path() + "q.bmp"));
    EXPECT_EQ(pixelAt(shown(), 1, 1), makeColorRef(255, 0, 0));
}

// ---- read-only edit ----

TEST(ReadOnlyEdit, ClicksAndKeysChangeNothingAndAClickGivesNoFocus) {
    QWidget page;
    auto* other = new QLineEdit(&page);
    auto* edit = new CReadOnlyEdit(&page);
    edit->setGeometry(0, 30, 120, 24);
    edit->setText("1500 rpm");
    page.show();
    // hasFocus() needs an active window. The other field takes the focus first, so that the edit
    // could gain it only through the clicks.
    QApplication::setActiveWindow(&page);
    other->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, 10));
    // A double click would select a word in a plain QLineEdit, and Ctrl+A below the whole text.
    QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(edit, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_FALSE(edit->hasSelectedText());

    edit->setFocus(); // even with the focus, typing is swallowed
    QTest::keyClicks(edit, "x9");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "1500 rpm");
    EXPECT_FALSE(edit->hasSelectedText());
}

// ---- memory context ----

TEST(MyMemDC, EitherFlagGivesTheMemoryContextsPicture) {
    // Picture 0 is the reference from CMemDC; 1 and 2 come from CMyMemDC with the flag on and off.
    // The shifted origin and the area smaller than the target would reveal a wrong offset or
    // drawing outside the area.
    const auto paint = [](int which) {
        QImage target(50, 40, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter p(&target);
        p.translate(3, 2);
        const QRect area(0, 0, 40, 30);
        const auto draw = [](QPainter& memory) {
            DeviceContext dc(memory);
            dc.FillSolidRect(QRect(5, 5, 10, 8), makeColorRef(200, 30, 30));
            dc.MoveTo(0, 20);
            dc.LineTo(35, 20);
        };
        if (which == 0) {
            CMemDC memory(&p, &area);
            draw(memory);
        } else {
            CMyMemDC memory(&p, &area, which == 1);
            EXPECT_EQ(memory.IsMemoryMode(), which == 1);
            draw(memory);
        }
        // Both kinds of context are out of scope by now; they were given this painter, so it has
        // to stay active until they are destroyed.
        p.end();
        return target;
    };
    const QImage reference = paint(0);
    EXPECT_EQ(paint(1), reference);
    EXPECT_EQ(paint(2), reference);
}

} // namespace
