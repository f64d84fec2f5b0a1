/*
 * Renders the two button classes and the drawing manager's work once per language and saves the
 * result as one picture. The test builds a page of buttons, puts some of them into hover and
 * pressed states, checks that the captions fit, and stacks a grab of the page above the sheet from
 * drawingSheet. The saved picture is not compared with a reference, so the automatic checks are
 * the caption fit and the successful save. Random numbers are seeded before each half, so one half
 * does not depend on how many the other used.
 */
#include "CDrawManager.h"
#include "CFlatHoverButton.h"
#include "CShadedButton.h"
#include "ControlsFixture.h"
#include "ShadePattern.h"
#include "TextFit.h"

#include "platform/Numeric.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Captions a dialog would give these buttons, per language.
struct Captions {
    // Selects the delivered language and also ends up in the picture's file name, so it must be
    // unique in the table and valid in a path.
    const char* language;
    const char* ok;
    const char* cancel;
    const char* open;
    const char* apply;
};
const Captions kCaptions[] = {
    {"ChineseS", "确定", "取消", "打开", "应用"},
    {"ChineseT", "確定", "取消", "打開", "應用"},
    {"EnglishUS", "OK", "Cancel", "Open", "Apply"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Captions.
// Failures then name the language instead of dumping the struct.
void PrintTo(const Captions& c, std::ostream* os) {
    *os << c.language;
}

class ExtrasGallery : public ::testing::TestWithParam<Captions> {};

// Sends the event straight to the widget, so no real pointer is needed and the state is set when
// the call returns, even before the page is shown.
void hover(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &enter);
}

// A picture with a magenta background, a blue disc and a yellow bar, for the effects.
Bitmap samplePicture() {
    // The painter does not smooth edges by default, so each pixel has exactly one of three colours
    // and keying out magenta leaves no blended fringe.
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 255));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 220));
    p.drawEllipse(3, 3, 22, 22);
    p.fillRect(14, 20, 16, 8, QColor(250, 210, 20));
    // Painting has to end before the image is handed on, because an image should not be copied
    // while a painter is active on it.
    p.end();
    return Bitmap::fromImage(img);
}

// Fills 0 to 15, the line styles, the image effects and the shadows.
QImage drawingSheet() {
    QImage sheet(700, 420, QImage::Format_RGB32);
    sheet.fill(qRgb(236, 236, 236));
    QPainter painter(&sheet);
    DeviceContext dc(painter);
    // Without this the style numbers would paint a background box over the fills they label.
    dc.SetBkMode(TRANSPARENT);
    CDrawManager dm;
    platform::seedRand15(1);
    const COLORREF colour = makeColorRef(40, 90, 200), middle = makeColorRef(240, 240, 250),
                   end = makeColorRef(200, 40, 60);
    for (int style = 0; style < 16; ++style) {
        // Eight cells to a row, 85 by 65 pixels apart: style 9 lands at (95, 75), and style 15
        // ends at x 685, inside the 700 pixel sheet.
        const QRect r(10 + style % 8 * 85, 10 + style / 8 * 65, 80, 55);
        dm.FillBackground(dc, style, r, colour, middle, end, 12, 10);
        dc.TextOut(r.left() + 3, r.top() + 2, QString::number(style));
    }
    for (int style = 0; style <= 7; ++style) {
        // The last style, 7, is drawn at y 248, clear of the effects row that starts at 272.
        const int y = 150 + style * 14;
        dm.DrawLine(dc, 10, y, 200, y, makeColorRef(0, 0, 0), style, 1);
        dm.DrawLine(dc, 220, y, 400, y, makeColorRef(0, 0, 160), style, 3);
    }
    for (int style = 1; style <= 6; ++style)
        dm.DrawFrame(dc, QRect(420 + (style - 1) * 45, 150, 40, 40), makeColorRef(255, 255, 255),
                     makeColorRef(90, 90, 90), style, style == 6 ? 1 : 2);
    const Bitmap picture = samplePicture();
    const COLORREF magenta = makeColorRef(255, 0, 255);
    const unsigned effects[] = {0,
                                CDrawManager::EffectGray,
                                CDrawManager::EffectDarken,
                                CDrawManager::EffectLighten,
                                CDrawManager::EffectGray | CDrawManager::EffectDarken,
                                CDrawManager::EffectOneColor,
                                CDrawManager::EffectInvert};
    int x = 10;
    for (unsigned e : effects) {
        dm.DrawBitmap(dc, x, 280, 32, 32, &picture, true, magenta, e, false, 0, 0, 0, 0, makeColorRef(0, 140, 0));
        x += 45;
    }
    // The enlarged copy starts 8 pixels higher than the row, so both sizes are centred on y 296.
    dm.DrawBitmap(dc, x, 272, 48, 48, &picture, true, magenta);
    x = 10;
    const struct {
        unsigned effect;
        int blur;
    } shadows[] = {{CDrawManager::EffectShadow, 0}, {CDrawManager::EffectSoftShadow, 4},
                   {CDrawManager::EffectSoftShadow, 9}, {CDrawManager::EffectSoftShadow, 15}};
    for (const auto& s : shadows) {
        dm.DrawBitmap(dc, x, 340, 48, 48, &picture, true, magenta, s.effect, true, 6, 6, s.blur, s.blur,
                      makeColorRef(60, 60, 60));
        x += 80;
    }
    const Icon icon = Icon::fromNumbered(191, QSize(32, 32));
    // The four shadows have moved x from 10 to 330, so the icons continue the same row.
    dm.DrawIcon(dc, x, 340, 32, 32, &icon, CDrawManager::EffectSoftShadow, true, 4, 4, 7, 7, 0);
    dm.DrawIcon(dc, x + 60, 340, 48, 48, &icon, CDrawManager::EffectGray);
    return sheet;
}

// Both buttons in their states, captioned in each language, beside the drawing manager's work;
// the sheet is saved for review.
TEST_P(ExtrasGallery, ShowsButtonsFillsLinesEffectsAndShadows) {
    const Captions& c = GetParam();
    DeliveredLanguage language(c.language);
    // The page is the parent of the buttons and, through its layout, of the labels, so the plain
    // new calls below need no delete.
    QWidget page;
    page.setWindowTitle("Kestrion");
    auto* grid = new QGridLayout(&page);
    grid->addWidget(new QLabel("CShadedButton"), 0, 0);
    grid->addWidget(new QLabel("CFlatHoverButton"), 1, 0);
    const char* shadedCaptions[] = {c.ok, c.cancel, c.apply, c.ok, c.open};
    const int kinds[] = {1, 4, 6, 7, 8};
    std::vector<CShadedButton*> shaded;
    platform::seedRand15(2);
    for (int i = 0; i < 5; ++i) {
        auto* b = new CShadedButton(&page);
        b->setText(QString::fromUtf8(shadedCaptions[i]));
        b->setFixedSize(96, 30);
        b->SetShade(kinds[i], 8, 30, i == 2 ? 30 : 0, makeColorRef(40, 90, 200));
        grid->addWidget(b, 0, i + 1);
        shaded.push_back(b);
    }
    // Buttons 0 to 2 stay in their normal state, 3 is hovered, and 4 is hovered and pressed.
    hover(shaded[3]);
    hover(shaded[4]);
    shaded[4]->setDown(true);
    std::vector<CFlatHoverButton*> flat;
    for (int i = 0; i < 4; ++i) {
        auto* b = new CFlatHoverButton(&page);
        b->setText(QString::fromUtf8(i % 2 ? c.open : c.apply));
        b->setFixedSize(96, 30);
        b->SetColor(CStateButton::kFaceOver, makeColorRef(200, 225, 255));
        // Buttons 0 and 1 are square, 2 and 3 rounded. With the hover loop below, 0 stays normal,
        // 1 and 2 are hovered and 3 is also pressed.
        b->SetRounded(i >= 2);
        grid->addWidget(b, 1, i + 1);
        flat.push_back(b);
    }
    for (int i : {1, 2, 3})
        hover(flat[i]);
    flat[3]->setDown(true);

    page.show();
    // Lets the pending layout and paint events run, so the fit check sees the final geometry.
    QApplication::processEvents();
    expectTextsFit(&page, c.language);
    const QImage buttons = page.grab().toImage();
    const QImage drawing = drawingSheet();
    QImage sheet(std::max(buttons.width(), drawing.width()), buttons.height() + drawing.height(),
                 QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    {
        // The block ends the painter before the sheet is saved.
        QPainter p(&sheet);
        p.drawImage(0, 0, buttons);
        p.drawImage(0, buttons.height(), drawing);
    }
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    // Saving does not create folders, and an existing folder is no error here.
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(sheet.save(QString::fromStdString(dir + "/extras-" + c.language + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, ExtrasGallery, ::testing::ValuesIn(kCaptions));

} // namespace
