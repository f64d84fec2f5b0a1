/*
 * Draws the curve window, four links and a balloon tip once per language, checks that the texts
 * fit, and saves everything as one picture. The curve is fed with a sampled move, and mouse
 * messages bring up the readout and the hover state of one link before the page is grabbed. The
 * balloon is painted separately into its own image and then placed under the page's picture.
 */
#include "CCurveWnd.h"
#include "CFormula.h"
#include "CHyperLink.h"
#include "CInfoTip.h"
#include "ControlsFixture.h"
#include "LangText.h"
#include "QuinticProfile.h"
#include "SendMouse.h"
#include "TextFit.h"

#include "platform/ui/PlotPaint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Texts a window would give a link and a tip, per language.
struct Texts {
    const char* language;
    const char* link;
    // Holds a line break, so the balloon has to size itself for two lines.
    const char* tip;
};
const Texts kTexts[] = {
    {"ChineseS", "产品手册", "位置环增益\n调整后请保存参数"},
    {"ChineseT", "產品手冊", "位置環增益\n調整後請儲存參數"},
    {"EnglishUS", "Product manual", "Position loop gain\nSave the parameters after tuning"},
};

void PrintTo(const Texts& t, std::ostream* os) {
    *os << t.language;
}

class CurveGallery : public ::testing::TestWithParam<Texts> {};

// The curve window with its readout, four links (normal, visited, under the mouse, always
// underlined) and a balloon with an icon and two lines; saved for review.
TEST_P(CurveGallery, ShowsTheCurveTheLinksAndTheBalloon) {
    const Texts& t = GetParam();
    DeliveredLanguage language(t.language);
    // Looked up after the language object is made, so that the text measured belongs to this run's
    // language.
    const QString unit = QString::fromStdString(LoadLangString("IDS_CurveWnd_1"));
    EXPECT_LE(QFontMetrics(plotFont()).horizontalAdvance(unit), 75) << "the velocity unit's room";

    QWidget page;
    page.setWindowTitle("Kestrion");
    page.resize(620, 480);
    auto* curve = new CCurveWnd(&page);
    curve->Create(QRect(0, 0, 620, 380), &page);
    CurveSamples position, velocity;
    // A move from 0 to 250 in 4 s; 201 samples leave 200 steps of 0.02 s.
    sampleMove(CFormula(0, 250, 0, 0, 0, 0), 4, 201, position, velocity);
    curve->SetData(position, velocity, 60);
    curve->m_bShowReadout = 1;
    std::vector<CHyperLink*> links;
    for (int i = 0; i < 4; ++i) {
        auto* link = new CHyperLink(&page);
        // The links start at x = 10, 160, 310 and 460. Each is 140 wide, so they keep a gap of 10
        // and the last ends at 600, inside the page's 620.
        link->setGeometry(10 + i * 150, 400, 140, 30);
        link->setText(QString::fromUtf8(t.link));
        link->SetLink("https://example.com/manual.pdf");
        link->PreSubclassWindow(SS_LEFT | SS_CENTERIMAGE);
        links.push_back(link);
    }
    // Link 0 stays as created and link 2 gets its state from the mouse message below, so the four
    // links show four different looks.
    links[1]->SetVisitedState(true);
    links[3]->SetUnderlineMode(1);
    page.show();
    QApplication::processEvents();
    // The mouse near the right edge: the readout opens to its left.
    sendMouse(curve, QEvent::MouseMove, QPoint(470, 140));
    sendMouse(links[2], QEvent::MouseMove, QPoint(5, 5));
    expectTextsFit(&page, t.language);
    for (CHyperLink* link : links)
        EXPECT_LE(QFontMetrics(link->font()).horizontalAdvance(link->text()), link->width());

    CInfoTip tip;
    tip.Create(&page);
    tip.SetIcon(Icon::fromNumbered(191, QSize(32, 32)));
    tip.Show(QString::fromUtf8(t.tip));
    QSize size;
    // Fills in size from the icon and the text, so it has to follow SetIcon and Show; the window
    // and the balloon image then take that size.
    tip.MakeRegion(size);
    tip.resize(size);
    QImage balloon(size, QImage::Format_RGB32);
    balloon.fill(Qt::darkGray);
    {
        // The inner scope ends the painter before the balloon is drawn onto the sheet; dc is
        // destroyed first, as it uses the painter.
        QPainter painter(&balloon);
        DeviceContext dc(painter);
        tip.Paint(dc);
    }

    const QImage shot = page.grab().toImage();
    // The 20 extra rows are a margin of 10 above the balloon and 10 below it.
    QImage sheet(shot.width(), shot.height() + size.height() + 20, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    {
        QPainter p(&sheet);
        p.drawImage(0, 0, shot);
        p.drawImage(10, shot.height() + 10, balloon);
    }
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(sheet.save(QString::fromStdString(dir + "/curve-" + t.language + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, CurveGallery, ::testing::ValuesIn(kTexts));

} // namespace
