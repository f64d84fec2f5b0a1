/*
 * Drives the About box through its control ids inside a temporary program folder, checking its two
 * views, the version notes, the colours, the web link and the modal call from the application. The
 * language, and the notes file where a test uses one, are in place before the box is made, since
 * both decide what it shows. Most checks need no visible window; those on layout, mouse clicks and
 * modality show the box first. The last test repeats the walk with the delivered notes in three
 * languages and saves pictures.
 */
#include "HanText.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CAboutDlg.h"
#include "CVeltraneApp.h"

#include "platform/ui/WindowText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

class AboutBox : public ::testing::Test {
protected:
    // The language files are copied before the application looks for its folder and loads a
    // language. An empty settings path keeps the test from writing settings back. With ChineseS
    // the notes come from Servo_Updata.txt, the name without a suffix.
    void SetUp() override {
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
        app.InitAppDir();
        app.m_SysParam.m_Config.SetPath("");
        app.SelectLanguage("ChineseS");
    }

    // Qt signals a change only when the index differs from the current one, so choosing the entry
    // already selected triggers nothing.
    static void selectVersion(CAboutDlg& dlg, int index) {
        dlg.Control<QComboBox>(CAboutDlg::kVersionList)->setCurrentIndex(index);
    }
    static void click(CAboutDlg& dlg, int id) { dlg.Control<QAbstractButton>(id)->click(); }

    // Declared first and so destroyed last: the folder outlives the application that works in it.
    TempProgramDir program;
    ScopedScriptedUi ui;
    CVeltraneApp app;
};

TEST_F(AboutBox, ShowsTheNotesOfTheSelectedVersionWithLineBreaks) {
    // Each line is index=title? notes, with a full-width semicolon for a line break. The single
    // character after the question mark is dropped, be it a space or a hyphen: "21=V4.10?-说明"
    // gives the title V4.10 and the note 说明. The line without an equals sign is skipped, and of
    // the two lines for 22 the later one counts.
    program.write("config/Servo_Updata.txt", "0=首版? 第一行；第二行\r\n"
                                             "这一行没有等号\r\n"
                                             "22=旧标题? 旧说明\r\n"
                                             "21=V4.10?-说明\r\n"
                                             "22=V4.11 版本说明? 新增关于对话框；修正串口搜索；\r\n");
    CAboutDlg dlg;
    // The running version reads as the main window's title gives it.
    EXPECT_EQ("Kestrion " + dlg.GetDlgItemText(CAboutDlg::kCurrentVersion), kAppTitle);
    EXPECT_EQ(dlg.Control<QComboBox>(CAboutDlg::kVersionList)->itemText(0), "3.20");
    // The list has entries 0 to 22 whatever the file holds; here only 0, 21 and 22 have notes.
    EXPECT_EQ(dlg.Control<QComboBox>(CAboutDlg::kVersionList)->count(), 23);
    // isHidden rather than isVisible: the box itself is not shown in this test, so isVisible would
    // be false for every control in either view.
    EXPECT_FALSE(dlg.GetDlgItem(CAboutDlg::kCurrentVersion)->isHidden());
    EXPECT_TRUE(dlg.GetDlgItem(CAboutDlg::kVersionNotes)->isHidden());

    click(dlg, CAboutDlg::kHistoryButton);
    // Opening the history selects the last entry, the newest version.
    EXPECT_EQ(dlg.Control<QComboBox>(CAboutDlg::kVersionList)->currentIndex(), 22);
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionTitle), "V4.11 版本说明");
    // A closing semicolon leaves a trailing line break; entry 0 below has none at its end and gets
    // none.
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionNotes), "新增关于对话框\n修正串口搜索\n");
    EXPECT_TRUE(dlg.GetDlgItem(CAboutDlg::kCurrentVersion)->isHidden());
    for (int id : {CAboutDlg::kVersionList, CAboutDlg::kTitleLabel, CAboutDlg::kVersionTitle,
                   CAboutDlg::kNotesLabel, CAboutDlg::kVersionNotes})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isHidden()) << id;

    struct Expected {
        int index;
        const char* title;
        const char* notes;
    };
    for (const Expected& e : {Expected{0, "首版", "第一行\n第二行"}, Expected{21, "V4.10", "说明"},
                              Expected{5, "", ""}}) { // no line for it: nothing of another version
        // Entry 5 comes right after 21, whose texts are still showing, so texts left standing
        // would be caught.
        selectVersion(dlg, e.index);
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionTitle), e.title) << e.index;
        EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionNotes), e.notes) << e.index;
    }

    click(dlg, CAboutDlg::kCurrentButton);
    EXPECT_FALSE(dlg.GetDlgItem(CAboutDlg::kCurrentVersion)->isHidden());
    for (int id : {CAboutDlg::kVersionList, CAboutDlg::kTitleLabel, CAboutDlg::kVersionTitle,
                   CAboutDlg::kNotesLabel, CAboutDlg::kVersionNotes})
        EXPECT_TRUE(dlg.GetDlgItem(id)->isHidden()) << id;
}

// SetUp copies only the language files, so there is no notes file to read.
TEST_F(AboutBox, WithoutTheNotesFileTheHistoryStaysEmpty) {
    CAboutDlg dlg;
    click(dlg, CAboutDlg::kHistoryButton);
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionTitle), "");
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionNotes), "");
}

TEST_F(AboutBox, ColoursAndTheLinkOpeningItsAddressOnAClick) {
    CAboutDlg dlg;
    // Shown first so that the layout has given the link its final size before its centre is used
    // for the click.
    dlg.show();
    // A label paints its text with the WindowText role, the notes box with Text, hence the
    // different roles checked.
    EXPECT_EQ(dlg.GetDlgItem(CAboutDlg::kVersionTitle)->palette().color(QPalette::WindowText),
              QColor(139, 0, 0));
    EXPECT_EQ(dlg.GetDlgItem(CAboutDlg::kVersionNotes)->palette().color(QPalette::Text), QColor(255, 69, 0));
    QWidget* link = dlg.GetDlgItem(CAboutDlg::kWebLink);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(link->autoFillBackground());

    const QPointF at(link->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once and straight to the link, so both events have been handled before
    // the calls are read. The scripted user interface records the request to open the address.
    QApplication::sendEvent(link, &press);
    QApplication::sendEvent(link, &release);
    const auto calls = ui->calls();
    // Must stop the test on failure, as calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "shell");
    EXPECT_EQ(calls[0].text, CAboutDlg::kWebAddress);
    EXPECT_EQ(platform::ui::windowText(link), CAboutDlg::kWebAddress);
}

TEST_F(AboutBox, TheAboutCommandShowsTheBoxModallyOverTheMainWindow) {
    app.m_pMainWnd = std::make_unique<QMainWindow>();
    bool aboutBox = false, modal = false;
    QWidget* parent = nullptr;
    // Queued before the command, because OnAppAbout returns only once the box is closed. The
    // lambda runs inside the box's own event loop, notes what it finds in locals that outlive the
    // box, and closes it so that the command can return.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* shown = dynamic_cast<CAboutDlg*>(w);
            if (!shown || !shown->isVisible())
                continue;
            aboutBox = true;
            modal = shown->isModal() && QApplication::activeModalWidget() == shown;
            parent = shown->parentWidget();
            shown->close();
        }
    });
    app.OnAppAbout();
    EXPECT_TRUE(aboutBox);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, app.m_pMainWnd.get());
}

// The delivered files in every language: each version has its notes, every text fits, and a
// picture of both views is saved for review.
class AboutBoxLanguages : public AboutBox, public ::testing::WithParamInterface<const char*> {};

TEST_P(AboutBoxLanguages, DeliveredNotesAndTextsFit) {
    fs::create_directories(program.path() + "config");
    for (const char* file : {"Servo_Updata.txt", "Servo_Updata_T.txt", "Servo_Updata_E.txt"})
        fs::copy_file(std::string(KESTRION_SOURCE_DIR) + "/appdir/config/" + file,
                      program.path() + "config/" + file);
    // The language is chosen before the box is made, so its texts and its notes file both follow
    // it.
    app.SelectLanguage(GetParam());
    CAboutDlg dlg;
    dlg.show();
    const std::string caption = dlg.windowTitle().toStdString();
    EXPECT_NE(caption.find("Kestrion"), std::string::npos);

    // A label or button narrower than its size hint would cut off its text. Hidden controls are
    // passed over, so each view needs its own call; the picture is named after both, such as
    // about-ChineseT-history.png.
    const auto checkFit = [&](const char* view) {
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width())
                << GetParam() << " " << view << ": " << platform::ui::windowText(w);
        }
        const std::string dir = KESTRION_SCREENSHOT_DIR;
        fs::create_directories(dir);
        EXPECT_TRUE(platform::ui::renderToPng(&dlg, dir + "/about-" + GetParam() + "-" + view + ".png"));
    };
    checkFit("current");

    click(dlg, CAboutDlg::kHistoryButton);
    checkFit("history");
    const bool english = std::string(GetParam()) == "EnglishUS";
    // Covers every entry of the list, whose length of 23 is checked in the first test.
    for (int i = 0; i < 23; ++i) {
        selectVersion(dlg, i);
        const std::string title = dlg.GetDlgItemText(CAboutDlg::kVersionTitle);
        const std::string notes = dlg.GetDlgItemText(CAboutDlg::kVersionNotes);
        EXPECT_FALSE(title.empty()) << i;
        EXPECT_FALSE(notes.empty()) << i;
        if (english) {
            EXPECT_FALSE(containsHan(title + notes)) << i << ": " << title << " " << notes;
        }
        QApplication::processEvents(); // the layout gives the new title its room
        QWidget* titleLabel = dlg.GetDlgItem(CAboutDlg::kVersionTitle);
        EXPECT_GE(titleLabel->width(), titleLabel->sizeHint().width()) << GetParam() << " " << title;
    }
    // The notes are in the language of the interface, not the Simplified Chinese of the first file.
    const std::map<std::string, std::string> newest = {{"ChineseS", "V4.11 设置保存"},
                                                       {"ChineseT", "V4.11 設定儲存"},
                                                       {"EnglishUS", "V4.11 Saved settings"}};
    // The loop ends on entry 22, so the title is that of the newest version. A language added to
    // the list below needs an entry in newest, or at() throws.
    EXPECT_EQ(dlg.GetDlgItemText(CAboutDlg::kVersionTitle), newest.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutBoxLanguages,
                         ::testing::Values("ChineseS", "ChineseT", "EnglishUS"));

} // namespace
