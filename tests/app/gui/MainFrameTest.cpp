// The main frame offscreen: pages, tools, resizing, menu translation and the toolbar.

#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CAjustFirst.h"
#include "CColourPicker.h"
#include "CDebWizard.h"
#include "CDiDoMoni.h"
#include "CDlgCorrect.h"
#include "CDlgHoming.h"
#include "CDlgParamRealData.h"
#include "CDlgRunJog.h"
#include "CDlgSearch.h"
#include "CDlgTryRun.h"
#include "CDlgUpdata.h"
#include "CLineServo.h"
#include "CMainFrame.h"
#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeView.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CQirDisDlg.h"
#include "CQirErrDlg.h"
#include "CStateButton.h"
#include "CUsbDevicesManager.h"
#include "CVeltraneApp.h"
#include "CWaveFrame.h"
#include "DfuModules.h"
#include "LangText.h"
#include "dfusim/DfuSim.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Deletes the pages and tools that closed, as the main loop would.
void settle() {
    // Handling one event may post others, so a few rounds are made. Deferred deletions are sent
    // explicitly because processEvents alone does not carry them out when no event loop is
    // running. The null receiver means all objects.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Works on UTF-16 units from 0x2E80, where the CJK blocks begin. The character 电 (0x7535) counts,
// while Latin letters and an ellipsis (0x2026) do not. Surrogates lie above the limit and count
// too.
bool hasChinese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

// The frame over an offline shared state, the language files of the build and no drive. The
// status timer is stopped so that the states a test sets stay as they are.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the recursive option, the copy takes the files lying directly in the directory
        // and not its subdirectories. They are in place before the language is selected.
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language",
                              program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage("ChineseS");
        sys.m_Config.SetPath("");
        sys.m_strDbFile = "KX520B_Params.mdb";
        // The same value the axis menu test expects after an identification that no drive
        // answered. It is set before the frame is created, so the frame starts from that state.
        sys.m_nDriveType = 255;
        app.m_pMainWnd = CreateMainFrame();
        frame = MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->KillTimer(CMainFrame::kStatusTimer);
    }
    // Settling after the window is gone carries out the deletions it left pending while the
    // application object still exists.
    void TearDown() override {
        app.m_pMainWnd.reset();
        settle();
    }

    // The default order of the list is creation order, so the first entry is the oldest page still
    // open.
    QList<QMdiSubWindow*> pages() const { return frame->MdiClient()->subWindowList(); }

    TempProgramDir program;
    ScopedScriptedUi ui;
    CVeltraneApp app;
    CSysParam& sys = app.m_SysParam;
    // Not owned: app.m_pMainWnd holds the window, and this pointer is dangling once TearDown has
    // reset it.
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, OpensTheParameterPageAtCreationShownNormalAtTheTopLeft) {
    ASSERT_NE(frame->m_pParaFrame, nullptr);
    // No command has been sent yet, so the single page is the one the frame opened by itself.
    ASSERT_EQ(pages().size(), 1);
    EXPECT_EQ(pages()[0], frame->m_pParaFrame);
    EXPECT_FALSE(frame->m_pParaFrame->isMaximized());
    EXPECT_EQ(frame->m_pParaFrame->pos(), QPoint(0, 0));
    frame->OnCommand(kCmdWaveView);
    const QSize client = frame->ClientSize();
    // With a client area of 1000 by 700 the new page measures 996 by 652. The width allowance is 4
    // on opening but 3 after the frame is resized, as the resizing test expects.
    EXPECT_EQ(frame->m_pWaveFrame->geometry(), QRect(0, 0, client.width() - 4, client.height() - 48));
    EXPECT_FALSE(frame->m_pWaveFrame->isMaximized());
    EXPECT_EQ(frame->m_pParaFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_8"));
    EXPECT_EQ(frame->property("special string").toInt(), 2);
}

TEST_F(MainFrameTest, ParaEditOnTheOpenPageActivatesItBuildsNothingAndClearsTheRefreshStop) {
    sys.m_bObjTableLoaded = 1;
    // This makes the object page the active one, so the command below has to move the activation
    // back to the parameter page to pass.
    frame->OnCommand(kCmdObjectPage);
    ASSERT_NE(frame->m_pObjFrame, nullptr);
    CParaFrame* para = frame->m_pParaFrame;
    // Raised first, so that the command's clearing of it can be seen.
    sys.m_bRefreshStopped = 1;
    frame->OnCommand(kCmdParaEdit);
    EXPECT_EQ(frame->m_pParaFrame, para);
    EXPECT_EQ(pages().size(), 2);
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), para);
    EXPECT_EQ(sys.m_bRefreshStopped, 0);

    // Closed, the page is forgotten; the command builds a new one and leaves the flag alone.
    para->close();
    // The page is deleted and forgotten only when its pending events are handled, so the pointer
    // is checked after settling.
    settle();
    EXPECT_EQ(frame->m_pParaFrame, nullptr);
    EXPECT_EQ(pages().size(), 1);
    // Raised again to tell the two paths of the command apart: activating an open page clears the
    // flag, building a page keeps it.
    sys.m_bRefreshStopped = 1;
    frame->OnCommand(kCmdParaEdit);
    EXPECT_NE(frame->m_pParaFrame, nullptr);
    EXPECT_EQ(pages().size(), 2);
    EXPECT_EQ(sys.m_bRefreshStopped, 1);
}

TEST_F(MainFrameTest, CascadeLaysThePagesAtTwoThirdsOneTitleBarApartAndTheWindowMenuListsThem) {
    frame->OnCommand(kCmdWaveView);
    frame->OnCommand(kCmdScope);
    // Remembered before cascading, because the command must rearrange the pages without changing
    // which one is active.
    QMdiSubWindow* active = frame->MdiClient()->activeSubWindow();
    frame->OnCommand(kCmdCascade);
    const QSize area = frame->MdiClient()->viewport()->size();
    // Stacking order runs from the rearmost page to the front one, so index 0 is the page expected
    // at the top left corner and the last one lies in front.
    const QList<QMdiSubWindow*> stack = frame->MdiClient()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stack.size(), 3);
    // The step is measured between the first two pages rather than fixed, since a title bar's
    // height depends on the style. A step of 24 would place the pages at (0,0), (24,24) and
    // (48,48).
    const int step = stack[1]->y() - stack[0]->y();
    EXPECT_GE(step, 16) << "a title bar";
    for (int i = 0; i < 3; ++i) {
        // A viewport of 900 by 600 gives pages of 600 by 400; the integer division drops any
        // remainder.
        EXPECT_EQ(stack[i]->size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3)) << i;
        EXPECT_EQ(stack[i]->pos(), QPoint(i * step, i * step)) << i;
    }
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), active);

    // The window menu is reached through the parent of its cascade item. The cast gives null if
    // that parent is not a menu.
    auto* menu = qobject_cast<QMenu*>(frame->CommandAction(kCmdCascade)->parent());
    ASSERT_NE(menu, nullptr);
    // Opening the menu twice shows that the old page entries are replaced. If they were only
    // added, the second pass would count six instead of three.
    for (int opened = 0; opened < 2; ++opened) {
        emit menu->aboutToShow();
        std::vector<std::pair<std::string, bool>> listed;
        // Page entries are told from the fixed commands by being checkable, so another checkable
        // item in this menu would upset the count.
        for (QAction* action : menu->actions())
            if (action->isCheckable())
                listed.emplace_back(action->text().toStdString(), action->isChecked());
        ASSERT_EQ(listed.size(), 3u) << "each page once, however often the menu opens";
        // Exactly the entry of the active page must be ticked. The title is searched for inside
        // the text, so an entry may carry more than the title alone.
        for (const auto& [text, ticked] : listed)
            EXPECT_EQ(ticked, text.find(active->windowTitle().toStdString()) != std::string::npos) << text;
    }
    // Choosing a page makes it the active one.
    for (QAction* action : menu->actions())
        if (action->isCheckable() && !action->isChecked()) {
            // One choice is enough, and stopping here avoids activating a second page through a
            // list that the first may have changed.
            action->trigger();
            break;
        }
    EXPECT_NE(frame->MdiClient()->activeSubWindow(), active);
}

TEST_F(MainFrameTest, TheScopeCommandOpensOnePageAndActivatesItThereafter) {
    // Pins the command's number itself, which the other uses of the constant would not notice
    // changing.
    ASSERT_EQ(kCmdScope, 32798);
    frame->OnCommand(kCmdScope);
    CNewScopeFrame* scope = frame->m_pScopeFrame;
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_10"));
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), scope);
    // Takes the activation away from the scope, so that the second scope command has something to
    // restore.
    frame->OnCommand(kCmdWaveView);
    ASSERT_NE(frame->MdiClient()->activeSubWindow(), scope);
    frame->OnCommand(kCmdScope);
    EXPECT_EQ(frame->m_pScopeFrame, scope);
    // The parameter page, the scope and the wave viewer: the repeated command added none.
    EXPECT_EQ(pages().size(), 3);
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), scope);
}

TEST_F(MainFrameTest, TheScopePageClosedAndOpenedAgainKeepsItsSettingsAndTracedBits) {
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                          std::filesystem::copy_options::recursive);
    // The selection is a global that outlives the fixture, so whatever an earlier test left in it
    // is dropped first.
    g_ScopeBitSelection.clear();
    frame->OnCommand(kCmdScope);
    CNewScopeView* view = frame->m_pScopeFrame->View();
    // The view is captured by reference on purpose: after the page is reopened and view is
    // reassigned, the same lambda looks up the controls of the new page.
    auto combo = [&view](int id) { return qobject_cast<QComboBox*>(view->GetDlgItem(id)); };
    combo(CNewScopeView::kLayoutListId)->setCurrentIndex(1);
    combo(1192)->setCurrentIndex(3);
    // Chosen by its text, so the test does not depend on where "DI" stands in the list.
    combo(1208)->setCurrentIndex(combo(1208)->findText("DI"));
    view->SetDlgItemText(CNewScopeView::kPeriodEditId, "40");
    dynamic_cast<CColourPicker*>(view->GetDlgItem(1234))->SetColour(0x203040);
    // Sets bits 0 and 3 of the slot. The last check finds them under kCodeDI, so they are looked
    // up by the traced code and not by the slot number.
    view->SetSlotBitSelection(3, 0b1001);
    frame->m_pScopeFrame->close();
    settle();
    ASSERT_EQ(frame->m_pScopeFrame, nullptr);

    // Cleared again while the page is closed, so the bits found at the end must have been brought
    // back by reopening it and cannot be left over in memory.
    g_ScopeBitSelection.clear();
    frame->OnCommand(kCmdScope);
    // The old view went with its page, so the pointer has to be fetched anew before the lambda is
    // used again.
    view = frame->m_pScopeFrame->View();
    EXPECT_EQ(combo(CNewScopeView::kLayoutListId)->currentIndex(), 1);
    EXPECT_EQ(combo(1192)->currentIndex(), 3);
    EXPECT_EQ(combo(1208)->currentText(), "DI");
    EXPECT_EQ(view->GetDlgItemText(CNewScopeView::kPeriodEditId), "40");
    EXPECT_EQ(view->m_crBackground, 0x203040u);
    EXPECT_EQ(GetBitSelection(g_ScopeBitSelection, kCodeDI), std::bitset<16>(0b1001));
}

TEST_F(MainFrameTest, ClosingOneScopeClosesTheOtherAndBothCommandsBuildNewPages) {
    // Covers both directions. Each round ends with just the parameter page open, so the second
    // starts from the same state as the first.
    for (bool closeSixChannel : {true, false}) {
        frame->OnCommand(kCmdScope);
        frame->OnCommand(kCmdScope4);
        ASSERT_NE(frame->m_pScopeFrame, nullptr);
        ASSERT_NE(frame->m_pScope4Frame, nullptr);
        EXPECT_EQ(pages().size(), 3);
        if (closeSixChannel)
            frame->m_pScopeFrame->close();
        else
            frame->m_pScope4Frame->close();
        // Closing one scope closes the other through events, so both pointers are checked only
        // after settling.
        settle();
        EXPECT_EQ(frame->m_pScopeFrame, nullptr);
        EXPECT_EQ(frame->m_pScope4Frame, nullptr);
        EXPECT_EQ(pages().size(), 1) << "only the parameter page is left";
    }
    frame->OnCommand(kCmdScope);
    frame->OnCommand(kCmdScope4);
    EXPECT_NE(frame->m_pScopeFrame, nullptr);
    EXPECT_NE(frame->m_pScope4Frame, nullptr);
    EXPECT_EQ(pages().size(), 3);
    // A scope open alone closes alone.
    frame->m_pScope4Frame->close();
    settle();
    frame->OnCommand(kCmdScope4);
    frame->OnCommand(kCmdWaveView);
    frame->m_pScope4Frame->close();
    settle();
    // The parameter page and the wave viewer remain, so closing a scope takes no unrelated page
    // with it.
    EXPECT_EQ(pages().size(), 2);
    EXPECT_NE(frame->m_pWaveFrame, nullptr);
}

TEST_F(MainFrameTest, TheWaveViewerAndObjectPagesAreForgottenWhenTheyClose) {
    sys.m_bObjTableLoaded = 1;
    frame->OnCommand(kCmdWaveView);
    frame->OnCommand(kCmdObjectPage);
    EXPECT_EQ(frame->m_pWaveFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_9"));
    EXPECT_EQ(frame->m_pObjFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_79"));
    // Both pages are closed before a single settle, so the frame has to forget each one
    // independently of the other.
    frame->m_pWaveFrame->close();
    frame->m_pObjFrame->close();
    settle();
    EXPECT_EQ(frame->m_pWaveFrame, nullptr);
    EXPECT_EQ(frame->m_pObjFrame, nullptr);
}

TEST_F(MainFrameTest, PageCommandKeysGoToTheActivePage) {
    sys.m_bObjTableLoaded = 1;
    frame->OnCommand(kCmdObjectPage);
    auto* view = frame->m_pObjFrame->View();
    // A hand-made record is enough here, since the list is filled directly and no object table is
    // read.
    CDBPARAMETER object;
    object.NUM = "6040";
    object.IsObject = 1;
    view->m_List->SetParams({object});
    view->ShowAll();
    // The key is meant for whichever page is active, so the object page is made active explicitly.
    frame->MdiClient()->setActiveSubWindow(frame->m_pObjFrame);
    // Only the frame's direct children are looked at, so a shortcut belonging to a page cannot
    // answer instead. Sending the signal directly also makes the test independent of keyboard
    // focus.
    for (QObject* child : frame->children())
        if (auto* shortcut = qobject_cast<QShortcut*>(child);
            shortcut && shortcut->key() == QKeySequence("Ctrl+1"))
            emit shortcut->activated();
    // The checked object arrives in the shared state, which proves that the frame's key reached
    // the object page's own handling.
    ASSERT_EQ(sys.m_CheckedObjects.size(), 1u);
    EXPECT_EQ(sys.m_CheckedObjects[0].NUM, "6040");
}

TEST_F(MainFrameTest, CtrlCAndCtrlVStayCopyAndPasteInAFocusedTextField) {
    // Keyboard focus and shortcuts need an active window, which a frame that was never shown would
    // not be.
    frame->showNormal();
    QApplication::setActiveWindow(frame);
    // Counts activations beside the frame's own handler, without replacing it.
    int connects = 0;
    for (QShortcut* shortcut : frame->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence("Ctrl+C"))
            QObject::connect(shortcut, &QShortcut::activated, [&] { ++connects; });
    // The page's view becomes the field's parent and deletes it, so the test does not.
    auto* field = new QLineEdit("F0102", frame->m_pParaFrame->View());
    field->show();
    field->setFocus();
    // Copy takes only the selection, so the whole text is selected to make the clipboard
    // comparison meaningful.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "F0102");

    // Anywhere else the key connects: the automatic search, which finds no drive here.
    ui->answerBoxes({platform::MsgAnswer::Yes});
    // Without this the field would still claim the key as a copy, and the shortcut would stay
    // silent.
    field->clearFocus();
    QTest::keyClick(frame, Qt::Key_C, Qt::ControlModifier);
    // One in total: the press inside the field added nothing and the press on the frame added one.
    EXPECT_EQ(connects, 1);
}

// Fills in only a code, a name and a width of 16; the remaining fields keep their defaults.
CDBPARAMETER tableRecord(const char* code, const char* name) {
    CDBPARAMETER record;
    record.NUM = code;
    record.Name = name;
    record.Width = 16;
    return record;
}

TEST_F(MainFrameTest, TheSearchIsAWindowOfTheMainWindowAtItsPlaceListingTheWholeTableOnEveryOpen) {
    // The shared table is set before the command because the search fills its list from it when it
    // opens.
    sys.m_ParamList = {tableRecord("F2401", "电机转速"), tableRecord("F2402", "速度指令")};
    frame->OnCommand(kCmdSearch);
    CDlgSearch* search = frame->m_pSearchDlg;
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->parentWidget(), frame);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->pos(), QPoint(270, 120));
    EXPECT_EQ(search->m_List->GetItemCount(), 2);
    // Moved away from its place, so that finding it at (270, 120) again shows the command
    // repositions it on every open.
    search->move(400, 300);
    search->close();
    settle();
    EXPECT_FALSE(search->isVisible());
    // The table grows while the window is closed. The count of three then shows that the list is
    // filled again and not kept from the first open.
    sys.m_ParamList.push_back(tableRecord("F2403", "转矩指令"));
    frame->OnCommand(kCmdSearch);
    EXPECT_EQ(frame->m_pSearchDlg, search) << "kept after closing";
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->pos(), QPoint(270, 120));
    EXPECT_EQ(search->m_List->GetItemCount(), 3);
}

// A tool window of the frame: its command, where the frame keeps it, the timers that run while it
// is shown and those that stay off.
struct ToolCase {
    const char* name;
    int command;
    // Written to the shared state's database file name before the command is sent.
    const char* database;
    // Looks the pointer up at each call, because the frame's member is still null until the
    // command has built the tool.
    std::function<QWidget*(CMainFrame&)> tool;
    // Takes a plain QWidget so that tools of unrelated classes fit in one parameter type.
    std::function<bool(QWidget*, int)> timerRunning;
    std::vector<int> timers;
    // Expected to be off at every stage, even while the tool is shown.
    std::vector<int> idleTimers;
};

// The member pointer lets the compiler deduce the tool's class, and the two lambdas then hide it
// again behind QWidget. The downcast is valid only for a widget obtained from the same member, so
// both functions of a case must be used together.
template <class Tool>
ToolCase toolCase(const char* name, int command, const char* database, Tool* CMainFrame::*member,
                  std::vector<int> timers, std::vector<int> idleTimers = {}) {
    return {name,
            command,
            database,
            [member](CMainFrame& f) -> QWidget* { return f.*member; },
            [](QWidget* w, int id) { return static_cast<Tool*>(w)->IsTimerRunning(id); },
            std::move(timers),
            std::move(idleTimers)};
}

// The frame already exists when the test body runs, so the body sets the online flag and the
// database for each case before its command.
class MainFrameTools : public MainFrameTest, public ::testing::WithParamInterface<ToolCase> {};

// Each tool is built once: a second command while it is open, closing it and the next command
// all keep the same window; its timers run while it is shown and stop when it is closed.
TEST_P(MainFrameTools, AreBuiltOnceKeptAfterClosingAndTimedWhileShown) {
    const ToolCase& c = GetParam();
    sys.m_bOnline = 1;
    sys.m_strDbFile = c.database;
    // The shown argument is the expected state of the regular timers. The idle ones are expected
    // to be off whatever it says.
    auto timers = [&](QWidget* tool, bool shown, const char* when) {
        for (int id : c.timers)
            EXPECT_EQ(c.timerRunning(tool, id), shown) << "timer " << id << " " << when;
        for (int id : c.idleTimers)
            EXPECT_FALSE(c.timerRunning(tool, id)) << "timer " << id << " " << when;
    };
    frame->OnCommand(c.command);
    QWidget* tool = c.tool(*frame);
    ASSERT_NE(tool, nullptr);
    // Sent while the tool is still open; a second window would show up as a different pointer.
    frame->OnCommand(c.command);
    EXPECT_EQ(c.tool(*frame), tool) << "built once";
    // The main window owns every tool, so that none comes up behind it.
    EXPECT_EQ(tool->parentWidget(), frame);
    EXPECT_TRUE(tool->isVisible());
    timers(tool, true, "while shown");
    tool->close();
    // A tool that deleted itself on closing would be gone after this, so the following checks
    // prove that it is really kept.
    settle();
    EXPECT_EQ(c.tool(*frame), tool) << "kept after closing";
    EXPECT_FALSE(tool->isVisible());
    timers(tool, false, "after closing");
    frame->OnCommand(c.command);
    EXPECT_EQ(c.tool(*frame), tool) << "kept after closing";
    EXPECT_TRUE(tool->isVisible());
    timers(tool, true, "shown again");
}

// Without a drive the compensation tool's reads fail, so its timer stays off.
INSTANTIATE_TEST_SUITE_P(
    EveryTool, MainFrameTools,
    ::testing::Values(toolCase("RealTime", kCmdRealData, "KX520B_Params.mdb", &CMainFrame::m_pRealDataDlg,
                               {CDlgParamRealData::kTimerId}),
                      toolCase("Identification", kCmdIdentify, "KX590B_Params.mdb",
                               &CMainFrame::m_pIdentifyDlg, {IdentifyLogic::kTimerId}),
                      toolCase("RotaryWizard", kCmdRotaryWizard, "KX590B_Params.mdb",
                               &CMainFrame::m_pDebWizard, {1, 2}),
                      toolCase("DirectDriveWizard", kCmdLineWizard, "KX590B_Params.mdb",
                               &CMainFrame::m_pLineWizard, {1, 2}),
                      toolCase("Homing", kCmdHoming, "KX590B_Params.mdb", &CMainFrame::m_pHomingDlg,
                               {CDlgHoming::kTimerId}),
                      toolCase("Compensation", kCmdCorrect, "KX590B_Params.mdb", &CMainFrame::m_pCorrectDlg,
                               {}, {CDlgCorrect::kTimerId}),
                      toolCase("Io", kCmdDiDo, "KX590B_Params.mdb", &CMainFrame::m_pDiDoDlg, {})),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, TheIoToolShowsItsCurrentPage) {
    sys.m_bOnline = 1;
    sys.m_strDbFile = "KX590B_Params.mdb";
    // The test over all the tools looks at the outer window only; this one also asks for the page
    // inside it.
    frame->OnCommand(kCmdDiDo);
    ASSERT_NE(frame->m_pDiDoDlg, nullptr);
    EXPECT_NE(frame->m_pDiDoDlg->SetPage(), nullptr) << "the current page is shown";
}

TEST_F(MainFrameTest, EachOpenOfTheDirectDriveWizardShowsItsStepWithTheRunState) {
    sys.m_bOnline = 1;
    // Run state 2 is expected to read "Run" and state 1 "Ready", as the two opens below check.
    sys.m_nRunState = 2;
    sys.m_strDbFile = "KX590B_Params.mdb";
    frame->OnCommand(kCmdLineWizard);
    CLineServo* wizard = frame->m_pLineWizard;
    ASSERT_NE(wizard, nullptr);
    ASSERT_NE(wizard->First(), nullptr) << "the first open makes the step's page";
    EXPECT_TRUE(wizard->First()->isVisible());
    EXPECT_EQ(wizard->StepButton(CLineServo::IDC_STEP_PARAMETERS)->GetCheck(), 1);
    EXPECT_EQ(wizard->GetDlgItemText(WizardSteps::IDC_RUN_STATE), "Run");
    wizard->close();
    settle();
    // Changed while the wizard is closed, so the new text can only appear if opening it again
    // refreshes the step. The wizard pointer is still good because the frame keeps the tool.
    sys.m_nRunState = 1;
    frame->OnCommand(kCmdLineWizard);
    EXPECT_TRUE(wizard->First()->isVisible());
    EXPECT_EQ(wizard->GetDlgItemText(WizardSteps::IDC_RUN_STATE), "Ready");
}

TEST_F(MainFrameTest, TheUpgradeToolRunsItsInitialisationAtCreationAndOnEveryCommand) {
    auto sim = std::make_shared<dfusim::SimDriver>();
    // The simulated driver is installed before the command, so the tool's initialisation already
    // works with it. The test keeps its own shared pointer in order to plug devices later.
    theUsbDeviceModule.m_pManager->SetDriver(sim);
    frame->OnCommand(kCmdUpgrade);
    CDlgUpdata* upgrade = frame->m_pUpdataDlg;
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(upgrade->parentWidget(), frame);
    EXPECT_TRUE(upgrade->isVisible());
    // Nothing is plugged in yet, which gives the baseline for the single device listed later.
    EXPECT_EQ(upgrade->Logic().Screen().descriptions.size(), 0u);
    // Closed, then a device plugged while nobody listens... the next command lists it anew.
    upgrade->OnCancel();
    // Cancelling stops the tool's timer, so the device plugged next cannot be picked up by
    // polling.
    EXPECT_FALSE(upgrade->IsTimerRunning(1));
    dfusim::DeviceDescription desc;
    desc.alternates = {"@Internal Flash  /0x08000000/04*016Kg"};
    sim->plug(desc);
    // Delivers the plug event now, while the tool is closed, and not in the middle of the next
    // command.
    sim->flushHotplug();
    frame->OnCommand(kCmdUpgrade);
    EXPECT_EQ(frame->m_pUpdataDlg, upgrade); // created once
    EXPECT_TRUE(upgrade->isVisible());
    EXPECT_TRUE(upgrade->IsTimerRunning(1));
    EXPECT_EQ(upgrade->Logic().Screen().descriptions.size(), 1u);
    // Online the command is refused.
    upgrade->OnCancel();
    sys.m_bOnline = 1;
    frame->OnCommand(kCmdUpgrade);
    // The window was closed just before, so it staying hidden shows that the command was refused
    // and did not merely leave an open tool alone.
    EXPECT_FALSE(upgrade->isVisible());
    frame->ApplyUpdateRules();
    EXPECT_FALSE(frame->CommandAction(kCmdUpgrade)->isEnabled());
    delete frame->m_pUpdataDlg; // it listens to the driver of this test
    // The tool was deleted behind the frame's back, so the frame's pointer is cleared to keep it
    // from using a destroyed window.
    frame->m_pUpdataDlg = nullptr;
    sim->flushHotplug();
}

TEST_F(MainFrameTest, JogAndTrialRunExcludeEachOtherOnlyWhileOpen) {
    sys.m_bOnline = 1;
    sys.m_strDbFile = "KX590B_Params.mdb";
    // The update rules are run by hand, so that the menu states follow the flags just set.
    frame->ApplyUpdateRules();
    EXPECT_TRUE(frame->CommandAction(kCmdTryRun)->isEnabled());

    frame->OnCommand(kCmdJog);
    ASSERT_NE(frame->m_pJogDlg, nullptr);
    EXPECT_EQ(frame->m_pJogDlg->parentWidget(), frame);
    EXPECT_NE(frame->m_pJogDlg->SpeedPage(), nullptr) << "the current page is shown";
    // Changing the page inside the tool must not lift the exclusion: the trial run is expected to
    // be disabled for as long as the window is open.
    frame->m_pJogDlg->ShowPositionPage();
    // No update rules are run in between, so opening the JOG tool has to disable the other command
    // itself.
    EXPECT_FALSE(frame->CommandAction(kCmdTryRun)->isEnabled());
    // Called directly, past the disabled menu item, to show that the command's handler refuses as
    // well.
    frame->OnCommand(kCmdTryRun);
    EXPECT_EQ(frame->m_pTryRunDlg, nullptr);

    // A QPointer turns null when its object is destroyed. The frame's own pointer being null would
    // only show that the frame has forgotten the tool.
    QPointer<QWidget> closedJog = frame->m_pJogDlg;
    frame->m_pJogDlg->close();
    settle();
    EXPECT_EQ(frame->m_pJogDlg, nullptr);
    EXPECT_TRUE(closedJog.isNull()) << "a closed JOG tool is deleted";
    // After closing, the other command is expected to be enabled again once the update rules have
    // run.
    frame->ApplyUpdateRules();
    EXPECT_TRUE(frame->CommandAction(kCmdTryRun)->isEnabled());
    frame->OnCommand(kCmdTryRun);
    ASSERT_NE(frame->m_pTryRunDlg, nullptr);
    EXPECT_EQ(frame->m_pTryRunDlg->parentWidget(), frame);
    EXPECT_TRUE(frame->m_pTryRunDlg->isVisible());
    EXPECT_FALSE(frame->CommandAction(kCmdJog)->isEnabled());
    // Closing the trial run takes a drive (it resets the drive's trial-run enable): the
    // commissioning tools' tests close it against the simulated drive.
}

TEST_F(MainFrameTest, ResizingLeavesAMaximisedPageAndTheObjectPageAlone) {
    sys.m_bObjTableLoaded = 1;
    frame->OnCommand(kCmdWaveView);
    frame->OnCommand(kCmdObjectPage);
    frame->OnCommand(kCmdScope);
    frame->m_pScopeFrame->showMaximized();
    const QRect objectPage(10, 20, 300, 200);
    // A geometry unlike the one the frame gives its other pages, so any resizing of the object
    // page would show.
    frame->m_pObjFrame->setGeometry(objectPage);

    frame->resize(900, 700);
    // Lets the resize and layout events through before the geometries are compared.
    settle();
    const QSize client = frame->ClientSize();
    // A client area of 890 by 640 gives 887 by 592. Both ordinary pages get the same rectangle at
    // the origin.
    EXPECT_EQ(frame->m_pWaveFrame->geometry(), QRect(0, 0, client.width() - 3, client.height() - 48));
    EXPECT_EQ(frame->m_pParaFrame->geometry(), QRect(0, 0, client.width() - 3, client.height() - 48));
    EXPECT_EQ(frame->m_pObjFrame->geometry(), objectPage);
    EXPECT_TRUE(frame->m_pScopeFrame->isMaximized());
}

// ---- translation ----

std::vector<QAction*> allItems(QMenu* menu) {
    std::vector<QAction*> items;
    for (QAction* a : menu->actions()) {
        // An item that opens a submenu is replaced by the items below it, at any depth, so its own
        // text is not part of the result. Separators are dropped.
        if (a->menu()) {
            auto sub = allItems(a->menu());
            items.insert(items.end(), sub.begin(), sub.end());
        } else if (!a->isSeparator()) {
            items.push_back(a);
        }
    }
    return items;
}

TEST_F(MainFrameTest, TranslatesThePartsItemsAndTitlesAndLeavesNoChineseInEnglish) {
    // The frame was built in simplified Chinese, so switching now and translating again shows that
    // existing menus are really rewritten.
    app.SelectLanguage("EnglishUS");
    frame->TranslateMenu();
    frame->TranslateToolbarTips();
    for (const MenuTranslationDef& entry : MenuTranslations()) {
        // An entry without a title key has no expected title, so only its items are compared.
        if (entry.titleKey) {
            EXPECT_EQ(frame->Popup(entry.position)->title().toStdString(), LoadMenuText(entry.titleKey));
        }
        for (const MenuKeyDef& item : entry.items)
            for (QAction* a : frame->Popup(entry.position)->actions())
                if (a->data().toInt() == item.id) {
                    EXPECT_EQ(a->text().toStdString(), LoadMenuText(item.key)) << item.key;
                }
    }
    // A literal check beside the table-driven ones: the ampersand marks the mnemonic, and the tab
    // separates the text from the shortcut shown at the right.
    EXPECT_EQ(frame->CommandAction(kCmdConnect)->text(), "&Connect\tCtrl+C");
    for (QAction* top : frame->menuBar()->actions()) {
        EXPECT_FALSE(hasChinese(top->text())) << top->text().toStdString();
        // These words contain no Chinese and would pass the check above, so they are ruled out
        // separately.
        EXPECT_NE(top->text(), "Not found");
        for (QAction* item : allItems(top->menu())) {
            EXPECT_FALSE(hasChinese(item->text())) << item->text().toStdString();
            EXPECT_FALSE(hasChinese(item->statusTip())) << item->statusTip().toStdString();
            EXPECT_NE(item->text(), "Not found");
            EXPECT_NE(item->statusTip(), "Not found");
        }
    }
    for (QAction* button : frame->ToolBar()->actions())
        if (!button->isSeparator()) {
            EXPECT_FALSE(hasChinese(button->toolTip())) << button->toolTip().toStdString();
            // An empty tip would also pass the check for Chinese characters.
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
}

TEST_F(MainFrameTest, TraditionalChineseGivesThePartsItemsTheirKeysTexts) {
    app.SelectLanguage("ChineseT");
    frame->TranslateMenu();
    // The expected values are loaded by explicit keys instead of through the translation table, so
    // a wrong key in that table would be noticed here.
    EXPECT_EQ(frame->Popup(0)->title().toStdString(), LoadMenuText("IDS_MENU_START"));
    EXPECT_EQ(frame->CommandAction(kCmdRestoreDatabase)->text().toStdString(),
              LoadMenuText("ID_PARA_RESTORE_DB"));
    EXPECT_EQ(frame->CommandAction(kCmdEmergencyStop)->text().toStdString(), LoadMenuText("ID_MAINRDY"));
    EXPECT_EQ(frame->CommandAction(kCmdScope4)->text().toStdString(), LoadMenuText("IDM_NEWSCOPE4"));
    EXPECT_EQ(frame->CommandAction(kCmdJog)->text().toStdString(), LoadMenuText("IDM_32819"));
    EXPECT_EQ(frame->CommandAction(kCmdEnglish)->text().toStdString(), LoadMenuText("ID_ENGLISH_US"));
}

TEST_F(MainFrameTest, TheToolbarHoldsItsButtonsInOrderWithTheirTips) {
    // Zero stands for a separator, both here and in the list built from the toolbar, so the
    // grouping is compared along with the order.
    const std::vector<int> expected = {
        kCmdConnect,    kCmdDisconnect, 0, kCmdParaEdit,      kCmdScope4,    0,
        kCmdObjectPage, kCmdRealData,   0, kCmdJog,           kCmdIdentify,  0,
        kCmdFaultReset, kCmdSoftReset,  0, kCmdEmergencyStop, kCmdFaultInfo, kCmdSearch};
    std::vector<int> actual;
    for (QAction* a : frame->ToolBar()->actions())
        actual.push_back(a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(frame->ToolBar()->windowTitle(), "main bar");
    EXPECT_TRUE(frame->CommandAction(kCmdEmergencyStop)->isCheckable());
    // The action has no size of its own; the toolbar's widget for it is what gets measured.
    const QWidget* button = frame->ToolBar()->widgetForAction(frame->CommandAction(kCmdConnect));
    EXPECT_EQ(button->size(), QSize(48, 34));
    EXPECT_EQ(frame->CommandAction(kCmdConnect)->toolTip().toStdString(), LoadLangString("IDS_MainFrm_57"));
    EXPECT_EQ(frame->CommandAction(kCmdSoftReset)->toolTip().toStdString(), LoadLangString("IDS_MainFrm_69"));
    // Compared with a fixed text, unlike the two tips above, which are loaded by key. The
    // fixture's language is simplified Chinese, and the tip includes the shortcut.
    EXPECT_EQ(frame->CommandAction(kCmdSearch)->toolTip().toStdString(), "功能码搜索 (Ctrl+Alt+S)");
    EXPECT_FALSE(frame->CommandAction(kCmdJog)->icon().isNull());
}

TEST_F(MainFrameTest, OpeningTheAxisMenuReadsTheDriveAndAnIdleUpdateDoesNot) {
    // A value other than 255, so that a read of the drive would visibly replace it.
    sys.m_nDriveType = 0x62;
    frame->ApplyUpdateRules();
    EXPECT_EQ(sys.m_nDriveType, 0x62) << "an update asks nobody";
    // Sending the signal stands for the user opening the menu. The identification it starts finds
    // no drive, and the type falls from 0x62 back to 255.
    emit frame->Popup(kAxisMenuPosition)->aboutToShow();
    EXPECT_EQ(sys.m_nDriveType, 255) << "no drive answered the identification";
}

} // namespace
