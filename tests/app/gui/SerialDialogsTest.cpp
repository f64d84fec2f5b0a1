/*
 * Runs the port search and the serial settings dialog against a simulated drive, then checks that
 * their texts and those of the message boxes fit in each tested language. The dialogs work on the
 * shared settings object sys: a test sets it up first, lets the dialog run or clicks its button,
 * and then reads the port, baud, station and online flag back from it. Boxes are recorded by the
 * scripted user interface instead of waiting for a user. Where the list of ports matters, the test
 * supplies its own, so the result does not depend on the computer it runs on. The layout tests
 * also leave a picture of each window in the screenshot folder.
 */
#include "../SerialLinkFixture.h"

#include "CBaudAutoDetectDlg.h"
#include "CBaudAutoDetectDlg1.h"
#include "CDlgCommSetting.h"
#include "LangText.h"
#include "WindowMessages.h"

#include "platform/ui/QtUserInterface.h"
#include "platform/ui/WindowText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

using drivesim::Fault;
using namespace std::chrono_literals;

namespace {

using SerialDialogs = SerialLinkFixture;

// Keeps the order of the list, so comparing the result checks the sequence and the number of
// entries as well as their texts.
std::vector<std::string> entriesOf(const QComboBox* list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return entries;
}

// The lister carries its own copy of the ports, so it stays valid after the caller's vector is
// gone and gives the same answer at each call.
CDlgCommSetting::PortLister portsListed(std::vector<platform::SerialPortInfo> ports) {
    return [ports] { return ports; };
}

// ---- port search ----

TEST_F(SerialDialogs, SearchShowsItsProgressClosesByItselfAndHandsOverWhatItFound) {
    startDrive(3);
    CBaudAutoDetectDlg dlg(sys);
    // Returns only when the dialog closes, and nothing here clicks a button: the search has to
    // close it. The controls can still be read afterwards.
    dlg.DoModal();
    EXPECT_EQ(dlg.GetDlgItemText(CBaudAutoDetectDlg::IDC_STATUS), "Searching COM7 at 57600 baud, station 3");
    // The bar has stopped at 3, the number of the station where the drive was set up.
    EXPECT_EQ(dlg.Control<QProgressBar>(CBaudAutoDetectDlg::IDC_PROGRESS)->value(), 3);
    EXPECT_EQ(sys.m_nStation, 3);
    EXPECT_EQ(sys.m_bOnline, 1);
    EXPECT_EQ(sys.m_nWordOrder, 1);
    EXPECT_FALSE(sys.m_Port.m_bOpened); // the caller opens it
}

class NoPortAtAll : public SerialLinkFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(NoPortAtAll, OnlyTheReportingTwinLogsItAndTheSearchEndsSayingSo) {
    const bool quiet = GetParam();
    // Both variants are held through the base class, so the same checks run on each; the parameter
    // true picks the quiet one.
    std::unique_ptr<CBaudAutoDetectDlg> dlg =
        quiet ? std::make_unique<CBaudAutoDetectDlg1>(sys) : std::make_unique<CBaudAutoDetectDlg>(sys);
    // Replaced before DoModal, as the search must not get to see the real ports of the computer.
    dlg->search().listPorts = [] { return std::vector<platform::SerialPortInfo>{}; };
    dlg->DoModal();
    // Checks both directions: the reporting dialog must write the line and the quiet one must not.
    EXPECT_EQ(operationLog().find("No serial port found.") != std::string::npos, !quiet);
    // The caller's one message at the end says it; the search itself shows none.
    EXPECT_TRUE(ui->boxTexts().empty());
    // Read from the class and not from the dialog, so a caller can fetch the text once the dialog
    // is finished.
    EXPECT_EQ(PortSearch::LastReport(), "This computer has no serial port. Connect the drive cable and try again.");
}

INSTANTIATE_TEST_SUITE_P(Twins, NoPortAtAll, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Quiet" : "Reporting"; });

TEST_F(SerialDialogs, CancelClosesOnlyOnceTheWorkerHasLetGoOfItsPort) {
    startDrive();
    // Silence without end keeps the search busy; a drive that answered would let the dialog close
    // before the cancel is tried.
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    // Starts as online so that the 0 expected at the end shows a flag that was cleared and not one
    // that was never set.
    sys.m_bOnline = 1;
    CBaudAutoDetectDlg dlg(sys);
    bool openAtCancel = false;
    // Both timers are set before DoModal, which blocks, and fire inside its event loop. Having dlg
    // as their context, they cannot fire once it is destroyed.
    QTimer::singleShot(300, &dlg, [&] {
        for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Goes to the control with the focus, as a real key press would, or to the dialog when
            // none has it.
            QApplication::sendEvent(dlg.focusWidget() ? dlg.focusWidget() : &dlg, &press);
        }
    });
    // Comes 400 ms after the keys, which leaves a dialog that reacted to them time to close;
    // isVisible would then give false.
    QTimer::singleShot(700, &dlg, [&] {
        openAtCancel = dlg.isVisible();
        dlg.Control<QPushButton>(CBaudAutoDetectDlg::IDC_CANCEL)->click();
    });
    dlg.DoModal();

    EXPECT_TRUE(openAtCancel); // Enter and Escape left it open
    // The worker has to be finished by the time DoModal returns, not at some point later.
    EXPECT_TRUE(dlg.search().ended());
    // Opening the port again succeeds only if the worker has released it; two holders at once are
    // refused.
    ASSERT_EQ(sys.ReopenPort(), 1) << "code " << sys.m_Port.GetLastErrorCode();
    const size_t asked = link->drive.requests().size();
    EXPECT_GT(asked, 2u); // it was scanning the stations
    // A worker still running would send further requests in this time and change the count.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(link->drive.requests().size(), asked);
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_nBaud, 57600);
    // Several stations had been tried by then, yet the setting names station 1: a cancelled search
    // leaves no half-tried value behind.
    EXPECT_EQ(sys.m_nStation, 1);
    EXPECT_EQ(sys.m_bOnline, 0);
}

TEST_F(SerialDialogs, TheInstalledSearchesRunTheDialogs) {
    startDrive();
    // Connects both kinds of search in sys with their dialogs; without this step the two calls
    // below would not run them.
    InstallPortSearchDialogs(sys);
    sys.RunPortSearch();
    EXPECT_EQ(sys.m_bOnline, 1);
    // Reset so that the second search has to set the flag itself.
    sys.m_bOnline = 0;
    sys.RunPortSearchSilent();
    EXPECT_EQ(sys.m_bOnline, 1);
    EXPECT_EQ(askedOf(link->drive, sys.m_Port).size(), 2u);
}

// ---- serial settings ----

TEST_F(SerialDialogs, SettingsListThePortsByTheirFriendlyNamesAndStartFromTheSettings) {
    // Set before the dialog is built, since its constructor makes the selection from these values.
    sys.m_nComNum = 4;
    sys.m_nBaud = 19200;
    sys.m_nStation = 5;
    sys.m_strProtocol = "8-E-1";
    CDlgCommSetting dlg(
        sys, nullptr,
        portsListed({listedPort(3, "Communications Port (COM3)"), listedPort(5, "Bluetooth link"),
                     listedPort(6, "Adapter (COM6"), listedPort(4, "FT232R USB UART (COM4)")}));
    // Four ports go in and two come out, sorted by nothing but their order in the list: "Bluetooth
    // link" names no COM number and "Adapter (COM6" lacks its closing bracket.
    EXPECT_EQ(entriesOf(dlg.Control<QComboBox>(CDlgCommSetting::IDC_PORT)),
              (std::vector<std::string>{"COM3", "COM4"}));
    EXPECT_EQ(entriesOf(dlg.Control<QComboBox>(CDlgCommSetting::IDC_BAUD)),
              (std::vector<std::string>{"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    const auto stations = entriesOf(dlg.Control<QComboBox>(CDlgCommSetting::IDC_STATION));
    // Must be an ASSERT, as front and back on an empty vector are undefined. 1 to 247 are the
    // station addresses Modbus allows.
    ASSERT_EQ(stations.size(), 247u);
    EXPECT_EQ(stations.front(), "1");
    EXPECT_EQ(stations.back(), "247");
    EXPECT_EQ(entriesOf(dlg.Control<QComboBox>(CDlgCommSetting::IDC_FORMAT)),
              (std::vector<std::string>{"8-N-2", "8-E-1", "8-O-1", "8-N-1"}));
    // Each value expected here is not the first of its list (COM4 is second, 19200 fourth), so a
    // dialog that simply selected the first entry would fail.
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_PORT), "COM4");
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_BAUD), "19200");
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_STATION), "5");
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_FORMAT), "8-E-1");
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Serial Settings");
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_OPEN), "Open Port");
}

struct PortChoice {
    std::vector<int> listed;
    const char* selected;
};

class PortPreselection : public SerialLinkFixture, public ::testing::WithParamInterface<PortChoice> {};

TEST_P(PortPreselection, TheConfiguredPortComesBeforeAPrefixMatchAndTheFirstPort) {
    // COM1 is the interesting number, because its name is also the beginning of COM10 and COM11.
    sys.m_nComNum = 1;
    std::vector<platform::SerialPortInfo> ports;
    for (const int com : GetParam().listed)
        ports.push_back(listedPort(com));
    CDlgCommSetting dlg(sys, nullptr, portsListed(ports));
    EXPECT_EQ(dlg.GetDlgItemText(CDlgCommSetting::IDC_PORT), GetParam().selected);
}

// With 10 and 1 listed, COM10 comes first and begins with COM1, yet the exact COM1 wins. With 10
// and 11 there is no exact match and COM10 is taken; with 3 and 4 nothing matches and the first
// port is used; an empty list leaves the text empty.
INSTANTIATE_TEST_SUITE_P(Com1, PortPreselection,
                         ::testing::Values(PortChoice{{10, 1}, "COM1"}, PortChoice{{10, 11}, "COM10"},
                                           PortChoice{{3, 4}, "COM3"}, PortChoice{{}, ""}));

struct OpenFailure {
    const char* name;
    bool heldElsewhere;
    int com;
    // The key of a language text, into which the port number is formatted, so the expectation
    // holds in whatever language is loaded.
    const char* textKey;
};

class PortOpenFailure : public SerialLinkFixture, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(PortOpenFailure, IsReportedWithThePortAndKeepsTheChoice) {
    const OpenFailure& c = GetParam();
    startDrive(1, 57600, c.heldElsewhere); // the test's own port holds COM7 first
    sys.m_nComNum = c.com;
    CDlgCommSetting dlg(sys, nullptr, portsListed({listedPort(c.com)}));
    // The click runs the handler at once, without the dialog being shown or a modal loop, so the
    // results can be checked on the next line.
    dlg.Control<QPushButton>(CDlgCommSetting::IDC_OPEN)->click();
    const auto calls = ui->calls();
    // Exactly one box, and an ASSERT because calls[0] is read right after it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, FormatLangString(c.textKey, c.com));
    EXPECT_EQ(calls[0].caption, LoadLangString("IDS_DlgCommSetting_303"));
    EXPECT_EQ(calls[0].icon, platform::MsgIcon::Error);
    // A failed open must not close the dialog as accepted, so that the user can choose again.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(sys.m_Port.m_bOpened);
    EXPECT_EQ(sys.m_nComNum, c.com);
}

// Busy tries COM7 while the test holds it; Missing tries COM9, although the drive was set up on
// COM7.
INSTANTIATE_TEST_SUITE_P(Ports, PortOpenFailure,
                         ::testing::Values(OpenFailure{"Busy", true, SimLink::kCom, "IDS_DlgCommSetting_301"},
                                           OpenFailure{"Missing", false, 9, "IDS_DlgCommSetting_302"}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr unsigned kRegVersion = 0x1826; // a single-axis drive's function-code version

struct Identification {
    const char* name;
    int station;
    bool connected;
    const char* box;
    const char* caption;
    // Searched for as a part of the log, so the changing text in front of it need not be known.
    const char* logLine;
    unsigned silentRegister = 0; // the drive answers every other register
};

class OpenPort : public SerialLinkFixture, public ::testing::WithParamInterface<Identification> {};

TEST_P(OpenPort, IdentifiesTheDriveOrClosesThePortAgain) {
    const Identification& c = GetParam();
    startDrive();
    // 0 stands for no fault at all, so this table cannot make register 0 silent.
    if (c.silentRegister != 0)
        link->drive.injectFault(Fault::silence().onRegister(c.silentRegister), 0,
                                drivesim::DriveSim::kForever);
    // The drive answers as station 1; in the case with station 2 the port opens but the question
    // stays unanswered.
    sys.m_nStation = static_cast<unsigned char>(c.station);
    CDlgCommSetting dlg(sys, nullptr, portsListed({listedPort(SimLink::kCom)}));
    dlg.Control<QPushButton>(CDlgCommSetting::IDC_OPEN)->click();
    const auto calls = ui->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, c.box);
    EXPECT_EQ(calls[0].caption, c.caption);
    EXPECT_EQ(calls[0].icon, platform::MsgIcon::Information);
    // Comparing with c.connected tests both outcomes: accepted, open and online go together, and
    // after a failure none of the three may remain.
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.connected);
    EXPECT_EQ(sys.m_Port.m_bOpened != 0, c.connected);
    EXPECT_EQ(sys.m_bOnline != 0, c.connected);
    // The chosen station is kept even when the drive did not answer.
    EXPECT_EQ(sys.m_nStation, c.station);
    EXPECT_NE(operationLog().find(c.logLine), std::string::npos) << operationLog();
}

INSTANTIATE_TEST_SUITE_P(
    Drive, OpenPort,
    ::testing::Values(Identification{"Answers", 1, true, "The port is open and the drive is connected.",
                                     "Serial Settings", "):8-N-2: port opened, drive connected."},
                      Identification{"Silent", 2, false,
                                     "The drive did not answer. Check that baud rate, station and format "
                                     "match the drive's settings.",
                                     "Connection Failed",
                                     "):8-N-2: port opened, but the drive did not answer."},
                      // Its type read, its version not: the drive is not connected either.
                      Identification{"SilentOnItsVersion", 1, false,
                                     "The drive did not answer. Check that baud rate, station and format "
                                     "match the drive's settings.",
                                     "Connection Failed",
                                     "):8-N-2: port opened, but the drive did not answer.", kRegVersion}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- layout in every language ----

// Every visible label, button and list is at least as large as its text needs; a wrapped label
// is high enough for its lines at its width.
void expectTextsFit(const platform::ui::ControlHost& host, QWidget* window) {
    for (const auto& [id, w] : host.Controls()) {
        // isVisibleTo asks whether the control would show if the window did, so it also works for
        // a window that is not on the screen.
        if (!w->isVisibleTo(window))
            continue;
        SCOPED_TRACE("control " + std::to_string(id) + " \"" + platform::ui::windowText(w) + "\"");
        auto* label = qobject_cast<QLabel*>(w);
        // A wrapped label may be narrower than its text on one line; what counts is the height its
        // lines need at the width it actually has.
        if (label && label->wordWrap()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width());
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else if (label || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            // Other kinds of control, such as the progress bar, fall through both branches
            // unchecked.
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_GE(w->height(), w->sizeHint().height());
        }
    }
}

class DialogLayout : public SerialLinkFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(DialogLayout, EveryTextFitsItsControl) {
    const std::string language = GetParam();
    // Must come before the dialogs are built, so that they are created with the texts of this
    // language.
    app.SelectLanguage(language);
    const std::string folder = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);

    CBaudAutoDetectDlg search(sys);
    // The widest status the search shows.
    search.SendMessage(WM_PORTSEARCH_PROGRESS, 10 << 16 | 247 << 8 | 247, 115200);
    ASSERT_TRUE(platform::ui::renderToPng(&search, folder + "/port-search-" + language + ".png"));
    expectTextsFit(search, &search);

    // One port with a single digit and one with two, so the list also has to fit a longer name.
    CDlgCommSetting settings(sys, nullptr, portsListed({listedPort(7), listedPort(12)}));
    ASSERT_TRUE(platform::ui::renderWithTitleBarToPng(&settings, folder + "/serial-settings-" + language + ".png"));
    expectTextsFit(settings, &settings);
    // The whole title shows beside the title bar's buttons.
    EXPECT_GE(settings.width(), platform::ui::titleWidthNeeded(&settings));
}

TEST_F(SerialLinkFixture, QtsOwnButtonsSpeakTheChosenLanguage) {
    const std::string folder = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ChineseS", "重试", "取消"}, {"ChineseT", "重試", "取消"}, {"EnglishUS", "Retry", "Cancel"}};
    for (const auto& [language, retry, cancel] : cases) {
        SCOPED_TRACE(language);
        // Selected before the box is created, because the box takes its button texts when it is
        // made.
        app.SelectLanguage(language);
        auto box = platform::ui::createMessageBox(
            {LoadLangString("IDS_SysParam_301"), LoadLangString("IDS_SysParam_302"),
             platform::MsgButtons::RetryCancel, platform::MsgIcon::Question});
        // Qt marks the shortcut letter with an ampersand, so "&Retry" is compared as "Retry".
        EXPECT_EQ(box->button(QMessageBox::Retry)->text().remove('&').toStdString(), retry);
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text().remove('&').toStdString(), cancel);
        ASSERT_TRUE(platform::ui::renderToPng(box.get(), folder + "/retry-cancel-" + language + ".png"));
    }
}

TEST(MessageBoxLayout, ABoxWithoutAnIconStartsItsTextAtTheMargin) {
    auto box = platform::ui::createMessageBox({"串口 COM7 正在被占用。", "", platform::MsgButtons::Ok});
    // Shown first, since the position of the label is only settled once the layout has run.
    box->show();
    // The name Qt itself gives the text label of a message box; the ASSERT guards the uses below
    // should it not be found.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    // With a left margin of 9, for example, the text may start at 17 at most, while a 32 px icon
    // would push it to 41 or further.
    EXPECT_LE(label->x(), box->layout()->contentsMargins().left() + 8); // no room for an icon (32 px)
    ASSERT_TRUE(platform::ui::renderToPng(box.get(), std::string(KESTRION_SCREENSHOT_DIR) + "/box-without-icon.png"));
}

TEST(MessageBoxLayout, AShortTextLeavesTheWholeTitleRoom) {
    // The text is much shorter than the title, so a box sized by its text alone would cut the
    // title off.
    auto box = platform::ui::createMessageBox({"OK", "是否自动加载数据库", platform::MsgButtons::YesNo});
    box->show();
    EXPECT_GE(box->width(), platform::ui::titleWidthNeeded(box.get()));
    ASSERT_TRUE(platform::ui::renderWithTitleBarToPng(box.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                                    "/box-short-text.png"));
}

// The same string selects the language, names the picture files and labels the test, so the
// languages do not overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
