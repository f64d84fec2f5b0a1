/*
 * Tests the Qt front end with real dialogs and no user. Where a call blocks in a modal loop, a
 * timer owned by the application polls for the active modal widget and answers it from inside that
 * loop; where the test thread itself makes the blocking call, the timer has to be started first.
 * The remaining tests check filter strings, compare a directory listing with the chooser's
 * filters, measure where a message box places its text and render a window to a file.
 */
#include "TempProgramDir.h"

#include "platform/ui/QtUserInterface.h"
#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace platform::ui;

namespace {

// Answers the next modal box by pressing the button with the given role.
void pressWhenShown(QMessageBox::StandardButton button, QString* seenCaption = nullptr,
                    QString* seenText = nullptr) {
    auto* poll = new QTimer(qApp);
    // The captures are copies because this function returns before the first tick. The strings
    // behind the two pointers must live until the box is answered.
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (seenCaption)
                *seenCaption = box->windowTitle();
            if (seenText)
                *seenText = box->text();
            box->button(button)->click();
            // Deleting the timer at once would destroy it while it is still emitting timeout.
            poll->deleteLater();
        }
    });
    poll->start(5);
}

TEST(QtUserInterface, MessageBoxReturnsTheButtonPressedAndDefaultsTheCaption) {
    QtUserInterface ui;
    QString caption, text;
    pressWhenShown(QMessageBox::Retry, &caption, &text);
    EXPECT_EQ(
        ui.messageBox({"读取驱动器类型失败,是否继续读取？", "", MsgButtons::RetryCancel, MsgIcon::Question}),
        MsgAnswer::Retry);
    // The call passed an empty caption, so this title is the default.
    EXPECT_EQ(caption, "Kestrion");
    EXPECT_EQ(text, "读取驱动器类型失败,是否继续读取？");
}

TEST(QtUserInterface, ABoxAskedForByAWorkerIsAnsweredOnTheUiThread) {
    QtUserInterface ui;
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = static_cast<int>(ui.messageBox({"?", "提示", MsgButtons::YesNo})); });
    pressWhenShown(QMessageBox::No);
    // The worker stays blocked until this thread has run the box, so a join before the answer
    // arrives would deadlock. The -1 marks "not answered yet".
    while (answer < 0)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, static_cast<int>(MsgAnswer::No));
}

TEST(QtUserInterface, FileFiltersConvertAndMatchWithoutRegardToCase) {
    EXPECT_EQ(toQtNameFilters("Databases (*.mdb)|*.mdb|All files (*.*)|*.*"),
              (QStringList{"Databases (*.mdb)", "All files (*.*)"}));
    // A label without a pattern of its own gets the patterns appended in parentheses, with ';'
    // turned into a space.
    EXPECT_EQ(toQtNameFilters("Recipe|*.txt;*.rcp"), (QStringList{"Recipe (*.txt *.rcp)"}));

    TempDir temp;
    const std::filesystem::path dir = std::filesystem::path(temp.path()).parent_path(); // no trailing '/'
    // The name is in upper case and the filter in lower case, so a case-sensitive match would miss
    // it. The temporary stream closes at the end of the statement, before the listing is taken.
    std::ofstream(dir / "KX520A_PARAMS.MDB") << "x";
    std::ofstream(dir / "notes.txt") << "x";
    QFileDialog dialog;
    configureFileDialog(dialog, {"Open", dir.string(), "", "Databases (*.mdb)|*.mdb", "", nullptr}, false);
    // The chooser lists a folder with its own filter and name filters: the same listing, taken
    // at once, shows what the user sees.
    QStringList patterns;
    // For "Databases (*.mdb)" the capture is "*.mdb"; several patterns in one pair of parentheses
    // are split at the spaces.
    for (const QString& nameFilter : dialog.nameFilters())
        patterns << QRegularExpression(R"(\((.*)\))").match(nameFilter).captured(1).split(' ');
    EXPECT_FALSE(dialog.filter() & QDir::CaseSensitive);
    // QDir::AllDirs lists directories whatever the name patterns say, so it is masked out to let
    // the patterns decide.
    EXPECT_EQ(QDir(QString::fromStdString(dir.string())).entryList(patterns, dialog.filter() & ~QDir::AllDirs),
              QStringList{"KX520A_PARAMS.MDB"});
}

TEST(QtUserInterface, TheChooserReturnsTheFileTheUserPicked) {
    TempDir temp;
    const std::filesystem::path file = std::filesystem::path(temp.path()) / "KX520A_PARAMS.MDB";
    std::ofstream(file) << "x";
    QtUserInterface ui;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->selectFile(QString::fromStdString(file.string()));
        // accept is a protected slot of QFileDialog, hence the call by name. Queuing it lets this
        // timer callback return before the dialog closes.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        poll->deleteLater();
    });
    poll->start(5);
    EXPECT_EQ(ui.openFile({"Open", temp.path(), "", "Databases (*.mdb)|*.mdb", "", nullptr}), file.string());
}

TEST(QtUserInterface, OpeningAFileThatIsNotThereFails) {
    TempDir temp;
    QtUserInterface ui;
    // Never reaches the desktop's opener, which would start and complain in a window of its own.
    EXPECT_FALSE(ui.shellOpen(temp.path() + "handbook/missing.pdf"));
}

// Where a box's text starts once the box is shown and laid out.
int textLeftOfBox(const std::string& text, MsgIcon icon) {
    std::unique_ptr<QMessageBox> box = createMessageBox({text, "", MsgButtons::Ok, icon});
    box->show();
    // Pending layout events have to run before the label's position means anything.
    QApplication::processEvents();
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    // -1 stands for a label that was not found. The caller asserts a position of at least 0, so
    // two failed lookups cannot pass as equal.
    return label ? label->x() : -1;
}

TEST(QtUserInterface, ATextLongEnoughToWrapStartsWhereAShortOneDoes) {
    std::string wrapping;
    for (int i = 0; i < 4; ++i)
        wrapping += "功能码 F0510 的值超出范围（最小值 0，最大值 4294967295）：-1 ";
    for (MsgIcon icon : {MsgIcon::None, MsgIcon::Warning}) {
        const int shortText = textLeftOfBox("已有数据项使用该描述", icon);
        ASSERT_GE(shortText, 0);
        EXPECT_EQ(textLeftOfBox(wrapping, icon), shortText) << "icon " << static_cast<int>(icon);
    }
}

TEST(WindowText, RendersAWindowToPng) {
    QMessageBox box(QMessageBox::Information, "Kestrion", "串口搜索");
    TempDir temp;
    const std::string path = temp.path() + "render.png";
    ASSERT_TRUE(renderToPng(&box, path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
}

} // namespace
