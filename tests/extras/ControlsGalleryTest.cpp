// The small controls and the graph control on one page per language, saved for review; the
// graph's labels must fit the readout's label column.

#include "CAdjustProgressCtrl.h"
#include "CComBoxAdjust.h"
#include "CDelayButton.h"
#include "CKVGGraph.h"
#include "CMySlider.h"
#include "CMySpinButtonCtrl.h"
#include "CPictureBox.h"
#include "CReadOnlyEdit.h"
#include "ControlsFixture.h"
#include "TextFit.h"

#include "platform/ui/PlotPaint.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Texts a window would give these controls, per language.
struct Texts {
    // Sets the language for the run and ends the picture's file name, so each row needs its own
    // value or one run would overwrite another's picture.
    const char* language;
    const char* frequency;
    const char* gain;
    const char* phase;
    // The test adds these in order and selects index 1, so "Speed" is what the English page shows
    // in the closed box.
    const char* modes[3];
    const char* run;
};
const Texts kTexts[] = {
    {"ChineseS", "频率", "增益", "相位", {"关闭", "速度", "转矩"}, "执行"},
    {"ChineseT", "頻率", "增益", "相位", {"關閉", "速度", "轉矩"}, "執行"},
    {"EnglishUS", "Freq", "Gain", "Phase", {"Off", "Speed", "Torque"}, "Run"},
};

// GoogleTest finds this by argument-dependent lookup and names a failing parameter by its language
// instead of dumping the bytes of the struct.
void PrintTo(const Texts& t, std::ostream* os) {
    *os << t.language;
}

class ControlsGallery : public ::testing::TestWithParam<Texts> {};

// A small picture for the picture box: a sky, a sun and a hill.
std::string writePicture(const std::string& dir) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(120, 180, 240));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(30, 4, 12, 12);
    p.setBrush(QColor(40, 140, 60));
    p.drawEllipse(-10, 18, 50, 30);
    // Painting must end before the save, so that the image is finished and no painter still holds
    // it.
    p.end();
    const std::string path = dir + "picture.bmp";
    image.save(QString::fromStdString(path));
    return path;
}

TEST_P(ControlsGallery, ShowsTheSmallControlsAndAGraphWithItsReadout) {
    const Texts& t = GetParam();
    // Declared before the page, so it outlives every control on it; its program directory also
    // receives picture.bmp further down.
    DeliveredLanguage language(t.language);
    QWidget page;
    page.setWindowTitle("Kestrion");
    auto* grid = new QGridLayout(&page);
    auto* graph = new CKVGGraph(&page);
    graph->setFixedSize(620, 340);
    grid->addWidget(graph, 0, 0, 1, 4);

    // Puts a name in column c and its control in c + 1. Callers pass 0 or 2 for c, which fills the
    // four columns the graph spans in row 0. The layout makes the labels children of the page, so
    // nothing here is deleted by hand.
    const auto row = [&](int r, int c, const char* name, QWidget* w) {
        grid->addWidget(new QLabel(name), r, c);
        grid->addWidget(w, r, c + 1);
    };
    auto* slider = new CMySlider(&page);
    slider->setFixedSize(240, 70);
    slider->SetNoCentreMark(false);
    slider->SetCurValue(-120);
    slider->SetCurValue(300);
    slider->SetCurValue(75);
    row(1, 0, "CMySlider", slider);
    auto* bar = new CAdjustProgressCtrl(&page);
    bar->setFixedSize(240, 30);
    bar->SetPos(18);
    row(1, 2, "CAdjustProgressCtrl", bar);
    auto* combo = new CComBoxAdjust(&page);
    for (const char* mode : t.modes)
        combo->addItem(QString::fromUtf8(mode));
    combo->setCurrentIndex(1);
    row(2, 0, "CComBoxAdjust", combo);
    auto* button = new CDelayButton(&page);
    button->setText(QString::fromUtf8(t.run));
    row(2, 2, "CDelayButton", button);
    auto* spin = new CMySpinButtonCtrl(&page);
    spin->setFixedSize(16, 24);
    row(3, 0, "CMySpinButtonCtrl", spin);
    auto* edit = new CReadOnlyEdit(&page);
    edit->setText("1500 rpm");
    row(3, 2, "CReadOnlyEdit", edit);
    auto* picture = new CPictureBox(&page);
    picture->setFixedSize(96, 64);
    picture->SetImagePath(QString::fromStdString(writePicture(language.program.path())));
    row(4, 0, "CPictureBox", picture);

    page.show();
    QApplication::processEvents();
    const QString frequency = QString::fromUtf8(t.frequency);
    // ASSERT, because the points and GetCurve(0) below need the curves to exist. The results 1 and
    // 2 count from one, while GetCurve counts from zero.
    ASSERT_EQ(graph->AddCurve("gain", frequency, QString::fromUtf8(t.gain), makeColorRef(255, 200, 0), 0, 2, -40.0f,
                              5.0f, 0.0f, 1.0f),
              1);
    ASSERT_EQ(graph->AddCurve("phase", frequency, QString::fromUtf8(t.phase), makeColorRef(0, 200, 255), 0, 2,
                              -180.0f, 20.0f, 0.0f, 1.0f),
              2);
    graph->SetReadout(true);
    // 161 points, 40 to a decade, from 10^0 = 1 up to 10^4 = 10000.
    for (int i = 0; i <= 160; ++i) {
        const double f = std::pow(10.0, i / 40.0);
        // A second-order low-pass response with its corner at 300. At f = 300, w is 1: the gain is
        // -10 * log10(2), about -3 dB, and the phase is -45 * 2 = -90 degrees. Far above the
        // corner the phase nears -180.
        const double w = f / 300.0;
        graph->AddPoint("gain", static_cast<float>(f), static_cast<float>(-10 * std::log10(1 + w * w * w * w)), 0);
        graph->AddPoint("phase", static_cast<float>(f), static_cast<float>(-std::atan(w) * 360 / M_PI), 0);
    }
    // The repaint that update() queues runs in processEvents, before screenX of a point is read
    // for the mouse position.
    graph->update();
    QApplication::processEvents();
    // Point 100 is f = 10^2.5, about 316, just past the corner, so the readout has values well
    // away from zero: roughly -3.5 dB and -93 degrees.
    graph->OnMouseMove(QPoint(graph->GetCurve(0)->Points()[100].screenX, 150));
    QApplication::processEvents();

    expectTextsFit(&page, t.language);
    // The readout writes each label and its colon in 47 pixels.
    const QFontMetrics metrics(plotFont());
    // EXPECT rather than ASSERT, so each label that is too wide is reported and the picture is
    // still saved to look at.
    for (const char* label : {t.frequency, t.gain, t.phase})
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(label) + ":"), 47) << label;

    const std::string dir = KESTRION_SCREENSHOT_DIR;
    // Creates missing parent directories as well and accepts one that already exists; a real
    // failure throws and fails the test.
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(page.grab().save(QString::fromStdString(dir + "/controls-" + t.language + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, ControlsGallery, ::testing::ValuesIn(kTexts));

} // namespace
