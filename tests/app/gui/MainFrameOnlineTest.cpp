// The main frame online with the simulated drive: status bar, transfer buttons, and pictures of
// the whole window in each language for review.

#include "ScriptedUserInterface.h"
#include "SimLink.h"
#include "TempProgramDir.h"

#include "CMainFrame.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CQirErrDlg.h"
#include "CVeltraneApp.h"
#include "LangText.h"

#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Runs the main loop until the status tick has shown the drive online, at most a few seconds.
bool waitOnline(CMainFrame* frame) {
    // The expected text is loaded in the selected language, so the same wait serves every language
    // the tests run in.
    const std::string online = LoadLangString("IDS_MainFrm_29");
    QElapsedTimer timer;
    timer.start();
    // Text and elapsed time are both checked between rounds of event processing, so the loop ends
    // at the first match or after about five seconds.
    while (frame->PaneText(StatusTick::kPaneLink) != online && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The pane is read once more instead of asking the timer, so a match made in the last round
    // still counts as online.
    return frame->PaneText(StatusTick::kPaneLink) == online;
}

// The shared state online with a single-axis drive on COM7, before the main window is made.
class OnlineFrame : public ::testing::Test {
protected:
    // SetUp reads this through the virtual call. The fixture is fully constructed by then, so an
    // override in a derived fixture decides the language.
    virtual std::string language() const { return "EnglishUS"; }
    void SetUp() override {
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language",
                              program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage(language());
        sys.m_Config.SetPath("");
        sys.m_strDbFile = "KX520B_Params.mdb";
        sys.m_nComNum = SimLink::kCom;
        sys.m_nBaud = 57600;
        sys.m_strProtocol = "8-N-2";
        // A fatal failure here leaves SetUp at once and the test body is not run, so no test goes
        // on with a closed port.
        ASSERT_EQ(sys.ReopenPort(), 1);
        sys.m_nDriveType = 2;
        sys.m_bOnline = 1;
    }
    // The window goes while the application, the link and the scripted interface are still alive;
    // the fixture's members are destroyed only after TearDown.
    void TearDown() override { app.m_pMainWnd.reset(); }

    TempProgramDir program;
    ScopedScriptedUi ui;
    SimLink link{{}, false};
    CVeltraneApp app;
    // An alias into app, so it has to stay declared after it.
    CSysParam& sys = app.m_SysParam;
};

class MainFrameOnline : public OnlineFrame, public ::testing::WithParamInterface<const char*> {
protected:
    std::string language() const override { return GetParam(); }
};

TEST_P(MainFrameOnline, ShowsTheDriveInTheStatusBarWithEveryTextFittingItsPane) {
    // The registers are filled before the frame exists, so its first status read already finds
    // them. The 4011 stored here is the number expected in the version pane below.
    link.drive.setReg(0x1826, 4011);
    link.drive.setReg(0x1828, 205);
    link.drive.setReg(0x1832, 12);
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* frame = MainFrame();
    frame->showNormal();
    frame->resize(1366, 768);
    ASSERT_TRUE(waitOnline(frame));

    EXPECT_EQ(frame->PaneText(StatusTick::kPaneModel),
              FormatLangString("IDS_MainFrm_301", std::string("KX520B")));
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneFault), "Rdy");
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneVersion), FormatLangString("IDS_MainFrm_2", 4011));
    // The transfer buttons of the parameter page follow the link.
    CParaView* view = frame->m_pParaFrame->View();
    EXPECT_TRUE(view->GetDlgItem(CParaView::IDC_READ_CHECKED)->isEnabled());
    EXPECT_TRUE(frame->CommandAction(kCmdDisconnect)->isEnabled());
    EXPECT_FALSE(frame->CommandAction(kCmdConnect)->isEnabled());

    // Nothing is cut: every pane's text fits its width, and the menu bar the window.
    for (QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) {
        // The margin is taken off on both sides: a contents width of 100 with a margin of 2 leaves
        // 96 for the text.
        const int room = pane->contentsRect().width() - 2 * pane->margin();
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()), room) << pane->text().toStdString();
    }
    int menuWidth = 0;
    for (QAction* top : frame->menuBar()->actions())
        menuWidth += frame->menuBar()->actionGeometry(top).width();
    EXPECT_LE(menuWidth, frame->width());

    const std::string dir = KESTRION_SCREENSHOT_DIR;
    // The languages share this directory; creating one that already exists is not an error.
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::ui::renderToPng(frame, dir + "/MainFrame_" + GetParam() + ".png"));
    // Two drop-downs with their shortcuts, as they open.
    for (int position : {1, 2}) {
        QMenu* popup = frame->Popup(position);
        // The popup is never really opened, so the signal is sent by hand to let its handlers run
        // before the picture is taken.
        emit popup->aboutToShow();
        popup->adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(popup, dir + "/MainFrame_" + GetParam() + "_menu" +
                                                         std::to_string(position) + ".png"));
    }
}

TEST_F(OnlineFrame, ANewFaultBringsUpTheFaultWindowOwnedByTheMainWindow) {
    // Raised before the frame is made, so the fault is already pending at the first status tick.
    // The 12 comes back as "Er.12" in the window and in the status bar.
    link.drive.raiseFault(12);
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* frame = MainFrame();
    ASSERT_TRUE(waitOnline(frame));
    // Fatal, because the lines after it dereference the pointer.
    ASSERT_NE(frame->m_pErrDlg, nullptr);
    EXPECT_TRUE(frame->m_pErrDlg->isVisible());
    EXPECT_EQ(frame->m_pErrDlg->parentWidget(), frame);
    EXPECT_EQ(frame->m_pErrDlg->m_strFault, "Er.12");
    EXPECT_EQ(frame->m_pErrDlg->GetDlgItemText(CQirErrDlg::IDC_FAULT_TEXT), "Er.12");
    EXPECT_TRUE(frame->m_pErrDlg->GetDlgItem(CQirErrDlg::IDC_NAME)->isVisible()) << "the current-fault view";
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneFault), "Er.12");
}

// The language itself becomes the test name's suffix, in place of the index that would be used by
// default.
INSTANTIATE_TEST_SUITE_P(Languages, MainFrameOnline, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
