/*
 * Lays out the program's custom controls on one page, once per language, checks that their
 * captions fit and saves a picture of the page with an open colour popup beside it. A second test
 * turns the fit check on itself, with plain Qt widgets first made too narrow and then given room.
 * Both take their captions from one table of UTF-8 texts. The order matters in the first:
 * language, controls, show, layout, then measuring and grabbing.
 */
#include "ControlsFixture.h"

#include "CColourPicker.h"
#include "CJOGButton.h"
#include "CMyProgressCtrl.h"
#include "CStateButton.h"
#include "CTextProgressCtrl.h"
#include "TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// The captions a page of the program would give its buttons, per language.
struct Captions {
    // Selects the language, and also ends up in the picture's file name and in the test's name,
    // where googletest allows no spaces or punctuation.
    const char* language;
    const char* servoOff;
    const char* servoOn;
    const char* start;
    const char* jogForward;
    const char* jogReverse;
    const char* erasing;
};
const Captions kCaptions[] = {
    {"ChineseS", "伺服OFF", "伺服ON", "开始", "正转", "反转", "正在擦除"},
    {"ChineseT", "伺服OFF", "伺服ON", "開始", "正轉", "反轉", "正在擦除"},
    {"EnglishUS", "Servo OFF", "Servo ON", "Start", "Forward", "Reverse", "Erasing"},
};

// googletest finds this through the argument's type, so it must stay in the same namespace as
// Captions. A failing test is then described by its language.
void PrintTo(const Captions& c, std::ostream* os) {
    *os << c.language;
}

// Holds no state: each test builds its own page from the parameter.
class Gallery : public ::testing::TestWithParam<Captions> {};

CStateButton* servoButton(QWidget* parent, const char* caption) {
    auto* b = new CStateButton(parent);
    b->PreSubclassWindow(0xB);
    b->SetIcon(191);
    b->SetColor(0, makeColorRef(192, 255, 255));
    b->SetColor(2, makeColorRef(207, 207, 207));
    b->SetColor(4, makeColorRef(207, 207, 207));
    b->SetColor(6, makeColorRef(255, 128, 128));
    b->setText(QString::fromUtf8(caption));
    // A fixed size keeps the layout from widening the button to suit its caption, which would
    // leave the fit check nothing to find.
    b->setFixedSize(110, 32);
    return b;
}

// Every control in its states, its captions fitting it in each language; the sheet with the
// colour popup beside them is saved for review.
TEST_P(Gallery, ShowsTheControlsInTheirStatesWithTheirCaptionsWhole) {
    const Captions& c = GetParam();
    // Must come before the page, so that the language is in place when the controls are made and
    // still there when they are destroyed.
    DeliveredLanguage language(c.language);
    RecordingHost page;
    page.setWindowTitle("Kestrion");
    auto* grid = new QGridLayout(&page);
    int row = 0;
    // Captures row by reference and so writes to whichever row is being filled at the time.
    const auto label = [&](const QString& text) { grid->addWidget(new QLabel(text), row, 0); };

    label("CStateButton");
    auto* rest = servoButton(&page, c.servoOff);
    auto* over = servoButton(&page, c.servoOff);
    // Gives a control its hover look without moving the real pointer. The same event serves the
    // pressed button further down.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(over, &enter);
    auto* checked = servoButton(&page, c.servoOn);
    checked->SetCheck(1);
    auto* disabled = servoButton(&page, c.servoOff);
    disabled->setEnabled(false);
    // Column 0 belongs to the labels, so each row of controls starts at 1.
    int column = 1;
    for (QWidget* w : {rest, over, checked, disabled})
        grid->addWidget(w, row, column++);
    ++row;

    label("push / icon");
    auto* push = new CStateButton(&page);
    push->setText(QString::fromUtf8(c.start));
    push->SetColor(2, makeColorRef(200, 230, 255));
    push->setFixedSize(110, 32);
    auto* pressed = new CStateButton(&page);
    pressed->setText(QString::fromUtf8(c.start));
    pressed->SetColor(0, makeColorRef(255, 255, 0));
    pressed->setFixedSize(110, 32);
    QApplication::sendEvent(pressed, &enter);
    // Shows the pressed state without a click.
    pressed->setDown(true);
    auto* iconOnly = new CStateButton(&page);
    iconOnly->SetIcon(405);
    iconOnly->setFixedSize(40, 32);
    column = 1;
    for (QWidget* w :
         {static_cast<QWidget*>(push), static_cast<QWidget*>(pressed), static_cast<QWidget*>(iconOnly)})
        grid->addWidget(w, row, column++);
    ++row;

    label("CJOGButton");
    auto* reverse = new CJOGButton(&page);
    reverse->SetIcon(404);
    reverse->setText(QString::fromUtf8(c.jogReverse));
    auto* forward = new CJOGButton(&page);
    forward->SetIcon(405);
    forward->setText(QString::fromUtf8(c.jogForward));
    forward->setDown(true);
    column = 1;
    for (CJOGButton* b : {reverse, forward}) {
        b->SetColor(0, makeColorRef(255, 255, 0));
        b->SetColor(6, makeColorRef(255, 255, 0));
        b->setFixedSize(110, 32);
        grid->addWidget(b, row, column++);
    }
    ++row;

    label("CTextProgressCtrl");
    auto* text = new CTextProgressCtrl(&page);
    text->SetPos(29);
    auto* named = new CTextProgressCtrl(&page);
    named->SetWindowText(QString::fromUtf8(c.erasing));
    named->SetPos(50);
    // The two bars share a row, in columns 1 to 2 and 3 to 4. The row is advanced after the second
    // one; the bar below spans all four columns.
    grid->addWidget(text, row, 1, 1, 2);
    grid->addWidget(named, row++, 3, 1, 2);
    label("CMyProgressCtrl");
    auto* mine = new CMyProgressCtrl(&page);
    mine->SetRange(0, 5);
    mine->SetPos(3);
    grid->addWidget(mine, row++, 1, 1, 4);
    for (QWidget* w :
         {static_cast<QWidget*>(text), static_cast<QWidget*>(named), static_cast<QWidget*>(mine)})
        w->setFixedHeight(24);

    label("CColourPicker");
    // The last colour is not in the popup's table.
    const COLORREF colours[] = {makeColorRef(255, 0, 0), makeColorRef(0, 147, 0), makeColorRef(1, 2, 3)};
    column = 1;
    CColourPicker* first = nullptr;
    for (COLORREF colour : colours) {
        // Ids run 1201, 1202, 1203, following the column.
        auto* picker = page.AddControl(1200 + column, new CColourPicker(&page));
        picker->SetColour(colour);
        grid->addWidget(picker, row, column++);
        first = first ? first : picker;
    }
    // Lands in column 4, where the loop left off. It gets no id, as nothing looks it up.
    auto* off = new CColourPicker(&page);
    off->setEnabled(false);
    grid->addWidget(off, row++, column);

    page.show();
    // Lets the layout settle, because the texts are measured against the final sizes.
    QApplication::processEvents();
    expectTextsFit(&page, c.language);
    // Taken before the popup opens. The popup is grabbed separately below and the two are joined
    // on one sheet.
    QImage picture = page.grab().toImage();

    // The popup of the first picker, as the user sees it over the page, pointer on a cell.
    first->SetColour(makeColorRef(0, 147, 0));
    first->click();
    auto* popup = first->findChild<CColourPopup*>();
    ASSERT_TRUE(popup);
    const QPoint cell = popup->logic().cellRect({2, 4}).center();
    QMouseEvent move(QEvent::MouseMove, cell, popup->mapToGlobal(cell), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
    const QImage popupPicture = popup->grab().toImage();
    // Leaves 10 pixels on either side of the popup and above and below it: a popup 120 high needs
    // a sheet of at least 140.
    QImage sheet(picture.width() + popupPicture.width() + 20,
                 std::max(picture.height(), popupPicture.height() + 20), QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    {
        // The inner block ends the painter before the sheet is saved.
        QPainter p(&sheet);
        p.drawImage(0, 0, picture);
        p.drawImage(picture.width() + 10, 10, popupPicture);
    }
    popup->close();

    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // The language in the name keeps the runs from overwriting each other's picture.
    EXPECT_TRUE(sheet.save(QString::fromStdString(dir + "/controls-" + c.language + ".png")));
}

// The fit check itself: a label, button, check box, group-box title and list heading each made
// too narrow for its text fails, naming the widget, its text and the language; given room, none.
TEST_P(Gallery, TheFitCheckNamesEveryTextMadeTooNarrow) {
    const Captions& c = GetParam();
    QWidget page;
    page.resize(400, 300);
    auto* label = new QLabel(QString::fromUtf8(c.erasing), &page);
    auto* button = new QPushButton(QString::fromUtf8(c.servoOff), &page);
    auto* check = new QCheckBox(QString::fromUtf8(c.jogForward), &page);
    auto* box = new QGroupBox(QString::fromUtf8(c.start), &page);
    auto* list = new QTableWidget(1, 1, &page);
    list->setHorizontalHeaderLabels({QString::fromUtf8(c.jogReverse)});
    // The order must be the one in which the fit check reports, since the two lists are compared
    // by index. The heading is listed under its header view, the widget that draws it, not under
    // the table.
    const std::pair<QWidget*, const char*> texts[] = {{label, c.erasing},
                                                      {button, c.servoOff},
                                                      {check, c.jogForward},
                                                      {box, c.start},
                                                      {list->horizontalHeader(), c.jogReverse}};
    // Stacks the four widgets 50 apart, at y 0, 50, 100 and 150, with the list at 200. It ends at
    // 260, inside the page's 300.
    const auto place = [&](int width) {
        int y = 0;
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(check), static_cast<QWidget*>(box)}) {
            w->setGeometry(0, y, width, 40);
            y += 50;
        }
        list->setGeometry(0, y, 380, 60);
        // The list itself keeps its 380; a heading is limited by its section, so that is what gets
        // narrowed.
        list->horizontalHeader()->resizeSection(0, width);
    };
    page.show();
    place(6);
    const std::vector<std::string> clipped = clippedTexts(&page, c.language);
    // Must stop the test on a mismatch, because the loop indexes clipped by the position in texts.
    ASSERT_EQ(clipped.size(), std::size(texts)) << testing::PrintToString(clipped);
    for (size_t i = 0; i < std::size(texts); ++i) {
        const std::string& line = clipped[i];
        SCOPED_TRACE(line);
        // The class name comes from the widget itself, so the heading's line has to name
        // QHeaderView.
        EXPECT_NE(line.find(texts[i].first->metaObject()->className()), std::string::npos);
        EXPECT_NE(line.find(std::string("\"") + texts[i].second + "\""), std::string::npos);
        EXPECT_NE(line.find(std::string(" in ") + c.language + ":"), std::string::npos);
    }
    // The same widgets with room to spare: an empty result shows that the check does not report
    // texts that fit.
    place(300);
    EXPECT_EQ(clippedTexts(&page, c.language), std::vector<std::string>{});
}

// Names each run after its language instead of a number, so one language can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Languages, Gallery, ::testing::ValuesIn(kCaptions),
                         [](const auto& info) { return std::string(info.param.language); });

} // namespace
