// The main frame's link, drive, database, help, language and style commands against the
// simulated drive, with a scripted user.

#include "LinkCommandsFixture.h"

#include "CDebW3.h"
#include "CDebWizard.h"
#include "CDlgCommSetting.h"
#include "CDlgParamRealData.h"
#include "CDlgParamUploadList.h"
#include "CDlgSearch.h"
#include "CDlgSoftH0D00Reset.h"
#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CQirErrDlg.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "DebParamPage.h"
#include "HanText.h"
#include "LangText.h"
#include "LinkCommands.h"
#include "PageDriving.h"
#include "ParaObjLogic.h"
#include "ParaRefresh.h"
#include "ParamTransferDlg.h"
#include "PortSearch.h"

#include "platform/IniProfile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

using drivesim::Fault;

// Only whole texts count: a box whose message merely contains the text, or has an appendix after
// it, is not counted. An empty list gives 0.
int count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// The parameter page must be open, since neither pointer is checked here. The view is looked up
// anew at each call, so no test depends on a stored pointer staying good while the frame works.
CParaView* paraView(CMainFrame* frame) {
    return frame->m_pParaFrame->View();
}

// The page's tree carries a mark on its root: a tree built anew has none.
constexpr int kTreeMark = Qt::UserRole + 77;
// The mark lives in the root item itself and goes with it when the tree is rebuilt, while a mere
// change of texts or ticks leaves it in place. Tests use it to tell a database load from a simple
// reread.
void markTree(CMainFrame* frame) {
    paraView(frame)->m_hRootItem->setData(0, kTreeMark, true);
}
// This means something only after markTree: a root that was never marked reads as an invalid
// QVariant, whose toBool is false, and so counts as rebuilt. A missing root gives false, so a tree
// that was cleared and not filled again does not pass for a new one.
bool treeRebuilt(CMainFrame* frame) {
    const QTreeWidgetItem* root = paraView(frame)->m_hRootItem;
    return root && !root->data(0, kTreeMark).toBool();
}

// The page lists the whole table, as after a click on the tree's root, with its tree marked.
void showWholeTable(CMainFrame* frame) {
    // The selection comes first and the mark last, so that whatever selecting the root does to the
    // tree is not taken for a rebuild by the command under test.
    CParaView* view = paraView(frame);
    view->m_Tree->setCurrentItem(view->m_hRootItem);
    markTree(frame);
}

// The page lists one group, with its tree marked.
void showFirstGroup(CMainFrame* frame, const CSysParam& sys) {
    // The guard keeps front() off an empty list. A failed ASSERT in a helper leaves only the
    // helper: the calling test goes on, with its tree unmarked.
    ASSERT_FALSE(sys.m_GroupList.empty());
    paraView(frame)->FillParamList(sys.m_GroupList.front().GroupNO);
    ASSERT_EQ(paraView(frame)->Shown().kind, ParaViewKind::Group);
    markTree(frame);
}

// Whether the drive got a block read of parameters (the page's refresh reads whole runs).
bool pageReread(const drivesim::DriveSim& drive) {
    // In a read frame, bytes 4 and 5 hold the register count, high byte first. 00 10 gives 16 and
    // counts as a block read, 00 01 gives 1 and does not, so reads of one register are passed
    // over. The function cannot tell which command caused a read, so tests clear the request log
    // before the step they judge.
    for (const auto& f : drive.requests())
        if (f.size() >= 6 && f[1] == 0x03 && (f[4] << 8 | f[5]) > 1)
            return true;
    return false;
}

// Wave files in a folder.
size_t csvFiles(const std::string& folder) {
    // A directory iterator on a missing folder would throw. A folder that no stream has been saved
    // to yet therefore counts as holding 0 files, and a test can take its count before the first
    // save.
    if (!std::filesystem::is_directory(folder))
        return 0;
    // The braces stand for a default-made iterator, which is the end of any directory walk.
    // Subfolders are not entered, and the extension is compared with its case, so ".CSV" would not
    // count.
    return static_cast<size_t>(
        std::count_if(std::filesystem::directory_iterator(folder), {},
                      [](const std::filesystem::directory_entry& e) { return e.path().extension() == ".csv"; }));
}

// Index of the first request that wrote value to reg, or -1.
int writeAt(const drivesim::DriveSim& drive, unsigned reg, unsigned value) {
    // The log is taken once, so the index returned is a position in one fixed list. Two calls can
    // be compared to see which write came first as long as the log is not cleared between them.
    const auto requests = drive.requests();
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& f = requests[i];
        // For example 01 06 3D 50 50 01 is a write of 0x5001 to register 0x3D50. Only function
        // 0x06 is matched here, whereas the fixture's writesTo takes 0x76 as well. The length test
        // comes first because a shorter frame has no bytes 4 and 5.
        if (f.size() >= 6 && f[1] == 0x06 && static_cast<unsigned>(f[2] << 8 | f[3]) == reg &&
            static_cast<unsigned>(f[4] << 8 | f[5]) == value)
            return static_cast<int>(i);
    }
    // A caller that compares positions has to rule out -1 first, because a write that never
    // happened would otherwise sort before every real one.
    return -1;
}

// ---- connect ----

TEST_F(LinkCommandsTest, ConnectingWithAMatchingDatabaseOnlyRereadsTheParameterPage) {
    // Listing the table may itself ask the drive for values, so the log is cleared after it; a
    // block read found at the end then belongs to the connect.
    showWholeTable(frame);
    link->drive.clearRequests();
    ui->answerBoxes({MsgAnswer::Yes});
    frame->OnConnectPort();
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{LoadLangString("IDS_MainFrm_11"), "搜索成功!"}));
    EXPECT_TRUE(pageReread(link->drive));
    // The surviving mark shows that the database was not loaded a second time: the connect
    // refreshed the values and left the tree and its root alone.
    EXPECT_FALSE(treeRebuilt(frame));
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
}

TEST_F(LinkCommandsTest, ADriveSilentOnTheRereadIsAskedAgainUntilTheUserCancels) {
    showWholeTable(frame);
    link->drive.clearRequests();
    // The identification's read answers; the re-reads after it do not.
    link->drive.injectFault(Fault::silence().onRegister(kRegDriveType), 1, drivesim::DriveSim::kForever);
    // The first two answers take the connect through its question and its result box. The other
    // three meet the failed reads: each Retry leads to one more failed read and one more box, and
    // Cancel ends the loop, which makes the three boxes counted below.
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::Retry, MsgAnswer::Retry, MsgAnswer::Cancel});
    frame->OnConnectPort();
    EXPECT_EQ(count(ui->boxTexts(), "读取驱动器类型失败,是否继续读取？"), 3);
    for (const auto& call : ui->calls()) {
        if (call.text == "读取驱动器类型失败,是否继续读取？") {
            EXPECT_EQ(call.buttons, MsgButtons::RetryCancel);
        }
    }
    // Cancel goes on with the check; the database still fits the drive noted before.
    EXPECT_TRUE(pageReread(link->drive));
}

TEST_F(LinkCommandsTest, ASearchThatFindsNoDriveSaysSoInABox) {
    // The search finds nothing, as on a cable pulled: it leaves the port closed and the drive offline.
    sys.m_portSearch = [](CSysParam& s, bool) {
        // The injected search has to leave the same state as a real one that failed, because the
        // connect command judges the outcome by what it finds in the shared state afterwards.
        s.ClosePort();
        s.m_bOnline = 0;
    };
    // A silence that names no register covers every request, so the drive stays mute if the
    // connect tries it again after the search.
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    ui->answerBoxes({MsgAnswer::Yes});
    frame->OnConnectPort();
    EXPECT_EQ(sys.m_bOnline, 0);
    // This one is an ASSERT because the lines after it take the last call's caption and icon,
    // which need at least one call to be there.
    ASSERT_EQ(ui->boxTexts(),
              (std::vector<std::string>{LoadLangString("IDS_MainFrm_11"), LoadLangString("IDS_MainFrm_319")}));
    EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_DlgCommSetting_8"));
    EXPECT_EQ(ui->calls().back().icon, MsgIcon::Warning);
}

TEST_F(LinkCommandsTest, AConnectSearchThatFindsNothingShowsOneMessageAtItsEndNamingWhatItTried) {
    // The search itself, over two ports neither of which opens; the first is the configured one.
    sys.m_portSearch = [](CSysParam& s, bool quiet) {
        // The steps run in the order the search needs: prepare, then run, then applyOutcome, which
        // passes the result on to the shared state. The quiet flag is handed through unchanged, so
        // the connect command still decides whether the search may speak for itself.
        PortSearch search(s, quiet);
        // The port list is replaced so that the result does not depend on the serial ports of the
        // machine running the test. The two numbers come back in the expected message as "COM42,
        // COM43".
        search.listPorts = [] { return std::vector{listedPort(42), listedPort(43)}; };
        search.prepare();
        search.run({});
        search.applyOutcome();
    };
    sys.m_nComNum = 42;
    sys.m_lastWorkingLink = {}; // nowhere to look first
    ui->answerBoxes({MsgAnswer::Yes});
    frame->OnConnectPort();
    EXPECT_EQ(sys.m_bOnline, 0);
    // The comparison is with the full list of boxes, so a message per port tried would fail it as
    // surely as a missing one. The single message is the usual text, a blank line, and the ports
    // that were tried.
    EXPECT_EQ(ui->boxTexts(),
              (std::vector<std::string>{LoadLangString("IDS_MainFrm_11"),
                                        LoadLangString("IDS_MainFrm_319") + "\n\n" +
                                            FormatLangString("IDS_BaudAutoDetectDlg_10", "COM42, COM43")}));
}

TEST_F(MultiAxisLinkCommandsTest, AFourAxisDriveWithASixAxisFileAsksAndLoadsTheLinkedFile) {
    // The file is loaded through the shared state, past the main frame, so no model check or
    // question comes up yet. The mismatch is first met by the connect below.
    sys.m_strDbFile = "KX620B6_Params.mdb";
    ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
    // Two blank records are enough: the test only looks at whether the load empties the list of
    // ticked parameters, which belonged to the file replaced.
    sys.m_CheckedParams.resize(2);
    // Starting from a single group makes the later check for the whole table meaningful, since a
    // page that was never reset would still list the group.
    showFirstGroup(frame, sys);
    link->drive.clearRequests();
    // The answers are used up in order: Yes to searching, Ok to the box that reports the drive,
    // Yes to loading the file linked to its model.
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::Yes});
    frame->OnConnectPort();
    EXPECT_EQ(count(ui->boxTexts(), "点击【是】,根据驱动器加载对应数据库\n点击【否】,数据库不变"), 1);
    EXPECT_EQ(sys.m_strDbFile, "KX620B4_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_TRUE(treeRebuilt(frame));
    EXPECT_EQ(paraView(frame)->Shown().kind, ParaViewKind::Whole); // the list reset to the whole table
    EXPECT_TRUE(sys.m_Port.m_bOpened);
}

TEST_F(MultiAxisLinkCommandsTest, AnsweringNoKeepsTheFileAndReadsNothingOfIt) {
    // Only the name changes here; the records in memory are still those of the four-axis file
    // loaded by SetUp. The connect has to go by the name to see that file and drive do not match.
    sys.m_strDbFile = "KX620B6_Params.mdb";
    showWholeTable(frame);
    link->drive.clearRequests();
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::No});
    frame->OnConnectPort();
    EXPECT_EQ(sys.m_strDbFile, "KX620B6_Params.mdb");
    // A six-axis file's registers are not those of a four-axis drive.
    EXPECT_FALSE(pageReread(link->drive));
    EXPECT_FALSE(treeRebuilt(frame));
}

// ---- values of the drive connected now ----

// Accepts every confirmation list and closes every transfer dialog once its run has ended, as
// a user would.
class ModalAnswers {
public:
    // A modal dialog runs an event loop of its own inside the command that opened it, so the
    // test's next line is not reached until the dialog closes. The timer fires within that loop
    // and closes it from there. With no modal window, or one of another type, both casts give null
    // and the tick does nothing.
    ModalAnswers() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* list = dynamic_cast<CDlgParamUploadList*>(modal))
                list->accept();
            else if (auto* transfer = dynamic_cast<ParamTransferDlg*>(modal); transfer && transfer->m_bDone)
                transfer->OnCancel();
        });
        m_timer.start(10);
    }

private:
    // The timer is a member, so it stops and drops its connection when the object goes out of
    // scope, and no dialog of a later test is closed by it.
    QTimer m_timer;
};

// The first two plain rows of the page's table that take 400 to 490.
std::vector<CDBPARAMETER> twoPlainRows(const CParaView* view) {
    // The records are copied, so they keep the values they had at this moment whatever the page
    // reads later. Fewer than two may be found, which is why callers assert the size before they
    // index.
    std::vector<CDBPARAMETER> picked;
    // The range test leaves room for each value the tests put into these rows: 400, 410, 480 and
    // 490. A width of 16 lets one register hold the value, and unsigned rows show it as the same
    // plain number.
    for (const CDBPARAMETER& r : view->m_List->m_Params)
        if (picked.size() < 2 && r.Input == 0 && r.Width == 16 && !r.Sign && r.Min <= 400 && r.Max >= 490 &&
            r.GroupNO != "F21")
            picked.push_back(r);
    return picked;
}

// The current value the page's list shows for a code.
std::string currentShown(const CParaView* view, const std::string& code) {
    // Column 1 holds the code and column 4 the current value. A code that is not listed gives "?",
    // which matches neither a number nor the text for a value not read, so the comparison fails
    // and shows why.
    for (int row = 0; row < view->m_List->GetItemCount(); ++row)
        if (view->m_List->GetItemText(row, 1) == code)
            return view->m_List->GetItemText(row, 4);
    return "?";
}

TEST_F(LinkCommandsTest, AReconnectToARestartedDriveShowsAndSavesTheValuesItHoldsNow) {
    CParaView* view = paraView(frame);
    const std::vector<CDBPARAMETER> rows = twoPlainRows(view);
    ASSERT_EQ(rows.size(), 2u);
    // The registers are set before the table is listed, so that the page takes them up as its
    // current values. The later check of 410 proves that there is an old value for the page to get
    // wrong.
    link->drive.setReg(unsigned(rows[0].Address), 410);
    link->drive.setReg(unsigned(rows[1].Address), 490);
    showWholeTable(frame);
    ASSERT_EQ(currentShown(view, rows[0].NUM), "410");
    // The drive is killed: the read as the write dialog closes fails, the poll finds it gone.
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    // The order matters: first a reread that gets no answer, then the poll that marks the drive
    // offline. The old values are thus still at hand when the link is lost, which is the state the
    // reconnect starts from.
    view->RefreshSelectedGroupNow();
    sys.PollDriveState(); // the status tick's poll
    ASSERT_EQ(sys.m_bOnline, 0);
    // Restarted holding other values, and connected.
    link->drive.clearFaults();
    // Both registers get values unlike the ones shown before, 400 against 410 and 480 against 490,
    // so a page or a saved file that still used the old reading would be caught for either row.
    link->drive.setReg(unsigned(rows[0].Address), 400);
    link->drive.setReg(unsigned(rows[1].Address), 480);
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok});
    frame->OnConnectPort();
    ASSERT_EQ(sys.m_bOnline, 1);
    EXPECT_EQ(currentShown(view, rows[0].NUM), "400");
    EXPECT_EQ(currentShown(view, rows[1].NUM), "480");
    // These copies were made before any register was set, so neither 400 nor 480 can come from
    // them. The saved file can show those numbers only if the values are taken from the drive or
    // from the page's fresh reading.
    sys.m_CheckedParams = rows;
    const std::string path = program.path() + "current.txt";
    ui->answerFiles({path});
    frame->m_pParaFrame->View()->OnCommand(paracmd::kSaveCurrentButton);
    // The file opens with the name of the database and goes on with one "code,value" line per
    // ticked row, each ended by CR and LF. The rows come in the order in which they were ticked.
    EXPECT_EQ(readWholeFile(path),
              "KX520B_Params.mdb\r\n" + rows[0].NUM + ",400\r\n" + rows[1].NUM + ",480\r\n");
}

// Answers as the scripted user does and, as each box comes up, first looks at the windows.
class LookAtEachBox final : public platform::UserInterface {
public:
    // The scripted user is held by reference and must outlive this object. In the tests the
    // interface pointer saved when this one is installed is put back before the locals go.
    LookAtEachBox(ScriptedUserInterface& user, std::function<void(const std::string&)> look)
        : m_user(user), m_look(std::move(look)) {}
    MsgAnswer messageBox(const platform::MessageBoxRequest& request) override {
        // The look runs before the answer is given, while the command is still waiting inside its
        // message box call. That is the only moment at which a test can see what the windows show
        // beneath the box.
        m_look(request.text);
        return m_user.messageBox(request);
    }
    std::string openFile(const platform::FileDialogRequest& request) override {
        return m_user.openFile(request);
    }
    std::string saveFile(const platform::FileDialogRequest& request) override {
        return m_user.saveFile(request);
    }
    bool shellOpen(const std::string& target) override { return m_user.shellOpen(target); }

private:
    ScriptedUserInterface& m_user;
    std::function<void(const std::string&)> m_look;
};

// A connect's two ways: the port search (its question answered Yes) and the serial settings
// (No, then the dialog's Open pressed on the settings as they stand).
struct ConnectWay {
    // The name becomes the test's suffix. The answer given to the connect's first question chooses
    // the way, and foundKey is the language key of the box which that way shows once the drive is
    // found.
    const char* name;
    MsgAnswer search;
    const char* foundKey;
};

class ConnectWays : public LinkCommandsTest, public ::testing::WithParamInterface<ConnectWay> {};

// Presses Open in the serial settings dialog once it is up, as the user would.
class PressOpenInSettings {
public:
    // The settings dialog is modal, so it is reached from a timer, as in ModalAnswers. When the
    // connect goes by the port search no such dialog comes up and the ticks do nothing, so the
    // same test body serves both ways.
    PressOpenInSettings() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* settings = dynamic_cast<CDlgCommSetting*>(QApplication::activeModalWidget())) {
                // The timer is stopped before the click, because the click can bring up a box
                // whose event loop would let the timer fire again and press the button a second
                // time.
                m_timer.stop();
                settings->Control<QPushButton>(CDlgCommSetting::IDC_OPEN)->click();
            }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

TEST_P(ConnectWays, UnderTheBoxThatFoundTheDriveTheValuesOfTheDriveBeforeShowAsNotRead) {
    const ConnectWay& way = GetParam();
    CParaView* view = paraView(frame);
    const std::vector<CDBPARAMETER> rows = twoPlainRows(view);
    ASSERT_EQ(rows.size(), 2u);
    link->drive.setReg(unsigned(rows[0].Address), 410);
    showWholeTable(frame);
    ASSERT_EQ(currentShown(view, rows[0].NUM), "410");
    link->drive.setReg(unsigned(rows[0].Address), 400); // the drive found may be another one
    std::vector<std::string> underTheBoxes;
    // The cell is read only under the box that reports the drive as found; the question before it
    // is ignored. At that moment the page must already have dropped the 410 of the earlier drive,
    // though nothing new has been read.
    auto look = std::make_shared<LookAtEachBox>(*ui, [&](const std::string& text) {
        if (text == LoadLangString(way.foundKey))
            underTheBoxes.push_back(currentShown(view, rows[0].NUM));
    });
    const auto scripted = platform::setUserInterface(look);
    PressOpenInSettings user;
    ui->answerBoxes({way.search, MsgAnswer::Ok});
    frame->OnConnectPort();
    // The scripted interface goes back in before the checks, since the look refers to local
    // variables of this test and must not be called once they are gone.
    platform::setUserInterface(scripted);
    // Comparing with a list of one checks two things at once: the box came up exactly once, and
    // the cell beneath it showed the text for a value not read.
    EXPECT_EQ(underTheBoxes, std::vector<std::string>{LoadLangString(kNotReadKey)});
    EXPECT_EQ(currentShown(view, rows[0].NUM), "400");
}

// The last argument names the two runs, "Search" and "SerialSettings", so that a failure tells
// which way broke. Test suffixes have to be unique and may not contain spaces.
INSTANTIATE_TEST_SUITE_P(BothWays, ConnectWays,
                         ::testing::Values(ConnectWay{"Search", MsgAnswer::Yes, "IDS_MainFrm_303"},
                                           ConnectWay{"SerialSettings", MsgAnswer::No,
                                                      "IDS_DlgCommSetting_4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the main loop for a while.
void runLoopFor(int ms) {
    // The time given is a lower bound: the clock is looked at between rounds of events, so the
    // last round may run past it. Timers, posted events and the status tick all get their turn
    // meanwhile, which a plain sleep would prevent.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// Double-clicks a cell of a parameter list: its in-place editor opens.
void editInPlace(CMyListCtrl& list, int row, int col) {
    // Item views take their mouse events on the viewport, so both the cell's centre and the event
    // go there and not to the list itself. sendEvent delivers at once, so the editor can be
    // checked on the next line.
    const QPoint at = list.GetSubItemRect(row, col).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at),
                            QPointF(list.viewport()->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &doubleClick);
}

// A value typed in place beyond its code's maximum brings up the range box; once it is closed,
// the page typed in is still the active one. The box is a window of its own: while it is up the
// main window is not the active one, and it becomes so again only after the edit has ended, as a
// window manager hands the activation back. The editor, made by an earlier edit, comes before
// the scope page's controls in the focus order.
TEST_F(LinkCommandsTest, ClosingTheRangeBoxOfAValueTypedInPlaceLeavesItsPageActive) {
    // SetUp has already put the three fault files into this folder. Without skip_existing the copy
    // would stop with an error at the first of them.
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::skip_existing);
    frame->show();
    QApplication::setActiveWindow(frame);
    showWholeTable(frame);
    CMyListCtrl& list = *paraView(frame)->m_List;
    int row = -1;
    // A row is wanted whose maximum lies below 60000, so that the 70000 typed later is surely out
    // of range. The outer loop ends once a row is found, and -1 remains if there is none.
    for (int r = 0; r < list.GetItemCount() && row < 0; ++r)
        for (const CDBPARAMETER& p : list.m_Params)
            if (p.NUM == list.GetItemText(r, 1) && p.Input == 0 && p.Width == 16 && p.Max < 60000)
                row = r;
    ASSERT_GE(row, 0);
    // This first edit is there to create the editor before the scope page has any controls. Made
    // later, it would come after them in the focus order and the case described above would not
    // arise.
    editInPlace(list, row, 3);
    ASSERT_TRUE(list.m_Edit && !list.m_Edit->isHidden());
    list.CommitOpenEditor(); // nothing typed: the editor only hides
    // The scope page is opened and the parameter page brought back in front. There are now two
    // pages the activation could fall to, which is what the test needs.
    frame->OnCommand(kCmdScope);
    frame->OnCommand(kCmdParaEdit);
    QMdiSubWindow* para = frame->m_pParaFrame;
    ASSERT_EQ(frame->MdiClient()->activeSubWindow(), para);

    editInPlace(list, row, 3);
    ASSERT_FALSE(list.m_Edit->isHidden());
    list.m_Edit->setFocus();
    ASSERT_TRUE(list.m_Edit->hasFocus());
    list.m_Edit->setText("70000");
    // A plain window plays the part of the message box: the scripted user shows none, and without
    // one the activation would never leave the main window.
    QWidget box;
    bool boxShown = false;
    // The lambda notes that a message came up and then moves the activation to the extra window,
    // all before the answer returns to the list that is ending its edit.
    auto look = std::make_shared<LookAtEachBox>(*ui, [&](const std::string& text) {
        boxShown = !text.empty();
        box.show();
        QApplication::setActiveWindow(&box);
    });
    const auto scripted = platform::setUserInterface(look);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list.m_Edit, &enter);
    // Whatever the end of the edit posted runs here, while the extra window is still the active
    // one. Handing the activation back before this would miss the order in which a window manager
    // does it.
    settle();
    platform::setUserInterface(scripted);
    ASSERT_TRUE(boxShown);
    box.hide();
    // Only now does the main window become active again, and the second settle lets the pages
    // react. The parameter page has to be the active one after that reaction, not merely before
    // it.
    QApplication::setActiveWindow(frame);
    settle();
    EXPECT_TRUE(list.m_Edit->isHidden());
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), para);
}

// A KX520B connected while the KX670B6 database is shown, the question answered No.
class ForeignDatabase : public LinkCommandsTest {
protected:
    void SetUp() override {
        LinkCommandsTest::SetUp();
        // The file is loaded through the shared state, which does not refill the page, so the list
        // and the tree are rebuilt by hand from the new records before the table is shown.
        sys.m_strDbFile = "KX670B6_Params.mdb";
        ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
        CParaView* view = paraView(frame);
        view->m_List->SetParams(sys.m_ParamList);
        view->BuildGroupTree();
        showWholeTable(frame);
        // Yes starts the search, Ok closes the report of the drive found, and No declines its
        // database. The mismatch between file and drive therefore stays in force for the whole
        // test.
        ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::No});
        frame->OnConnectPort();
        // A fatal failure in SetUp keeps the test body from running, so no test of this class
        // starts unless the drive is online with the other model's file still in use.
        ASSERT_EQ(sys.m_strDbFile, "KX670B6_Params.mdb");
        ASSERT_EQ(sys.m_bOnline, 1);
    }
    // Ticks the page's first row with a set value its record takes.
    void tickFirstRow() {
        CParaView* view = paraView(frame);
        ASSERT_GT(view->m_List->GetItemCount(), 0);
        const std::string code = view->m_List->GetItemText(0, 1);
        // The row gets its default value as the set value, which lies in a range the record
        // accepts. A refusal seen later then comes from the models and not from a bad or an empty
        // value.
        for (CDBPARAMETER& r : view->m_List->m_Params)
            if (r.NUM == code) {
                r.ValueText = std::to_string(r.DefaultValue);
                sys.m_CheckedParams = {r};
            }
        // Value text, shared list of ticked records and check box are all set here, because a
        // command may go by any of them and should find the row ticked whichever it uses.
        view->m_List->SetCheck(0);
    }
    // The box that refuses: it names both models.
    void expectRefusedNamingBothModels() const {
        // The ASSERT guards back(), which needs at least one box. Only the two model names are
        // looked for, so the wording around them may differ from command to command.
        ASSERT_FALSE(ui->boxTexts().empty());
        const std::string text = ui->boxTexts().back();
        EXPECT_NE(text.find("KX670B6"), std::string::npos) << text;
        EXPECT_NE(text.find("KX520B"), std::string::npos) << text;
    }
    // It is active for the whole test. Should a command open its confirmation list or transfer
    // dialog instead of refusing, the dialog is closed and the test fails at its checks instead of
    // hanging.
    ModalAnswers answers;
};

TEST_F(ForeignDatabase, WriteCheckedWritesNothingAndSaysWhyAndHowToLoadTheDrivesDatabase) {
    // Nothing of the database was read while the question was open or after it, nor by the
    // tick's refresh; the page shows its current values as not read.
    paraView(frame)->RefreshSelectedGroup();
    // The request log was last cleared at the end of the base SetUp, so this covers the time
    // before the connect, the open question and the refresh just made.
    EXPECT_FALSE(pageReread(link->drive));
    EXPECT_EQ(currentShown(paraView(frame), paraView(frame)->m_List->GetItemText(0, 1)), "未读取");
    tickFirstRow();
    link->drive.clearRequests();
    // The boxes of the connect are already in the list. The command has to add exactly one more,
    // so a refusal repeated for each ticked row would fail.
    const size_t boxes = ui->boxTexts().size();
    paraView(frame)->OnCommand(paracmd::kWriteCheckedButton);
    EXPECT_TRUE(askedOf(link->drive, sys.m_Port).empty());
    ASSERT_EQ(ui->boxTexts().size(), boxes + 1);
    expectRefusedNamingBothModels();
    EXPECT_NE(ui->boxTexts().back().find("是否自动加载数据库"), std::string::npos);
    EXPECT_EQ(sys.m_strDbFile, "KX670B6_Params.mdb");
}

struct ForeignCommand {
    // Each case pairs a name with the way its command is started. The frame and the shared state
    // are passed in because the cases are built before any fixture object exists.
    const char* name;
    std::function<void(CMainFrame*, CSysParam&)> run;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const ForeignCommand& command, std::ostream* os) {
    *os << command.name;
}

class ForeignDatabaseCommands : public ForeignDatabase,
                                public ::testing::WithParamInterface<ForeignCommand> {};

TEST_P(ForeignDatabaseCommands, NeitherReadNorWriteTheDrive) {
    // With nothing ticked, a command could stay silent for lack of work. One valid ticked row
    // makes sure that it is the mismatch that stops it.
    tickFirstRow();
    link->drive.clearRequests();
    GetParam().run(frame, sys);
    // The log was cleared just before the command, so an empty list means that nothing was asked
    // and nothing was written, not even a read to prepare the transfer.
    EXPECT_TRUE(askedOf(link->drive, sys.m_Port).empty());
    expectRefusedNamingBothModels();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ForeignDatabaseCommands,
    ::testing::Values(ForeignCommand{"ReadChecked",
                                     [](CMainFrame* f, CSysParam&) {
                                         paraView(f)->OnCommand(paracmd::kReadCheckedButton);
                                     }},
                      ForeignCommand{
                          "WriteAll",
                          [](CMainFrame* f, CSysParam&) { paraView(f)->OnCommand(paracmd::kWriteAll); }},
                      ForeignCommand{"SaveCurrentValues",
                                     [](CMainFrame* f, CSysParam&) {
                                         paraView(f)->OnCommand(paracmd::kSaveCurrentButton);
                                     }},
                      ForeignCommand{"ObjectPageWrite",
                                     [](CMainFrame* f, CSysParam&) {
                                         // The object page is opened as part of the command, since
                                         // it does not exist beforehand. The ASSERT leaves only
                                         // this lambda, which is enough to keep the null frame
                                         // from being used.
                                         f->OnObjectPage();
                                         ASSERT_NE(f->m_pObjFrame, nullptr);
                                         f->m_pObjFrame->View()->OnCommand(objcmd::kWriteButton);
                                     }},
                      ForeignCommand{"SearchRead",
                                     [](CMainFrame*, CSysParam&) {
                                         // The search dialog has a list of its own, filled and
                                         // ticked here; the row ticked on the parameter page plays
                                         // no part in it. The dialog is gone when the lambda ends,
                                         // but its message stays in the scripted user's record and
                                         // is checked there.
                                         CDlgSearch search;
                                         search.Create(nullptr);
                                         search.FillAllParameters();
                                         search.m_List->SetCheck(0);
                                         search.OnRead();
                                     }},
                      ForeignCommand{"SearchWrite",
                                     [](CMainFrame*, CSysParam&) {
                                         CDlgSearch search;
                                         search.Create(nullptr);
                                         search.FillAllParameters();
                                         search.m_List->SetCheck(0);
                                         search.OnWrite();
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- disconnect ----

TEST_F(LinkCommandsTest, DisconnectingAsksThenClosesThePortAndNamesIt) {
    ui->answerBoxes({MsgAnswer::Yes});
    frame->OnDisconnectPort();
    EXPECT_FALSE(sys.m_Port.m_bOpened);
    // The message is formatted with the port number and the rate of 57600, so it has to name the
    // link that was closed although the port is no longer open by then.
    EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_MainFrm_15", SimLink::kCom, 57600));
    EXPECT_TRUE(sys.m_bPortClosedByUser) << "no window reconnects on its own";
    // Reopening the port clears the flag as well, which brings the link back to where it was. The
    // second half then starts from an open port and shows that No leaves it alone.
    ASSERT_EQ(sys.ReopenPort(), 1);
    EXPECT_FALSE(sys.m_bPortClosedByUser);
    ui->answerBoxes({MsgAnswer::No});
    frame->OnDisconnectPort();
    EXPECT_TRUE(sys.m_Port.m_bOpened) << "No keeps the link";
}

TEST_F(LinkCommandsTest, TheSystemMenusDisconnectAsksNothing) {
    frame->OnSysCommand(kCmdDisconnect);
    EXPECT_FALSE(sys.m_Port.m_bOpened);
    // The list holds one text only, the report that the port was closed. A question before it
    // would make two and fail the comparison.
    EXPECT_EQ(ui->boxTexts(),
              std::vector<std::string>{FormatLangString("IDS_MainFrm_36", SimLink::kCom, 57600)});
}

// ---- drive commands ----

struct AttemptCase {
    // This is the number of writes the drive refuses, counted from the first, before it begins to
    // accept them.
    int failures;
    const char* text;
};

class FaultResetAttempts : public LinkCommandsTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(FaultResetAttempts, ReportTheFirstSuccessOrTheTenthFailure) {
    link->drive.raiseFault(12);
    // The 0 lets no write through before the refusals begin, and the case's number says how many
    // follow. With 9 the tenth write is the first that succeeds; with 10 it is refused too.
    link->drive.injectFault(Fault::exception(4).onRegister(0x1701), 0, GetParam().failures);
    frame->OnFaultReset();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{GetParam().text});
    // Both cases end at ten writes: nine refused and one taken, or ten refused. The command
    // therefore stops at its first success and never makes an eleventh attempt.
    EXPECT_EQ(writesTo(0x1701).size(), 10u);
    // The fault code is the proof on the drive's side: the accepted write clears it to 0, while
    // after ten refusals the raised 12 is still there.
    EXPECT_EQ(link->drive.reg(kRegFaultCode), GetParam().failures < 10 ? 0 : 12);
}

INSTANTIATE_TEST_SUITE_P(Attempts, FaultResetAttempts,
                         ::testing::Values(AttemptCase{9, "写入故障复位命令成功!"},
                                           AttemptCase{10, "写入故障复位命令失败!"}));

TEST_F(MultiAxisLinkCommandsTest, SelectingAnAxisWritesItAndNamesItFromOne) {
    // The drive counts its axes from 0 and the messages from 1, so the value 2 is written for what
    // the user reads as axis 3.
    frame->OnSelectAxis(2);
    EXPECT_EQ(link->drive.currentAxis(), 2);
    frame->OnSelectAxis(3);
    EXPECT_EQ(link->drive.currentAxis(), 3);
    // Ten refusals in a row outlast the attempts the command makes. The drive then keeps axis 3
    // from the step before, and the warning names the axis that was asked for, not the one still
    // selected.
    link->drive.injectFault(Fault::exception(4).onRegister(kRegCurrentAxis), 0, 10);
    frame->OnSelectAxis(2);
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{"选择3轴成功!", "选择4轴成功!", "选择3轴失败"}));
    EXPECT_EQ(ui->calls().back().icon, MsgIcon::Warning);
    EXPECT_EQ(link->drive.currentAxis(), 3);
}

TEST_F(LinkCommandsTest, TwoPressesOfTheStopButtonEngageAndReleaseTheStop) {
    QAction* stop = frame->CommandAction(kCmdEmergencyStop);
    stop->trigger();
    EXPECT_TRUE(stop->isChecked());
    stop->trigger();
    EXPECT_FALSE(stop->isChecked());
    // The whole list of writes is compared: 0x5001 engages and 0 releases, in that order and once
    // each. Releasing shows no box, so the engaging message is the only one.
    EXPECT_EQ(writesTo(0x3D50), (std::vector<unsigned>{0x5001, 0}));
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"强制伺服OFF成功!"});
}

TEST_F(LinkCommandsTest, AStopTheDriveRefusesWarnsAndLeavesTheButtonUp) {
    link->drive.injectFault(Fault::exception(4).onRegister(0x3D50), 0, 10);
    // Triggering a checkable action flips its check mark before the command runs. When the drive
    // refuses, the command has to take the mark back, or the button would show a stop that is not
    // in force.
    QAction* stop = frame->CommandAction(kCmdEmergencyStop);
    stop->trigger();
    EXPECT_FALSE(stop->isChecked());
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_MainFrm_91")});
    EXPECT_EQ(ui->calls().back().icon, MsgIcon::Warning);
}

TEST_F(LinkCommandsTest, TheSoftResetCommandRunsTheDialogModallyAndClosingClearsThePendingFlag) {
    bool wasPending = false;
    // The timer is set before the command because the command does not return until its dialog is
    // closed. It fires inside the dialog's own loop, where the pending flag can be seen while it
    // is set.
    QTimer::singleShot(0, [&] {
        wasPending = sys.m_softResetPending != 0;
        if (auto* dialog = dynamic_cast<CDlgSoftH0D00Reset*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    frame->OnCommand(kCmdSoftReset);
    EXPECT_TRUE(wasPending);
    EXPECT_EQ(sys.m_softResetPending, 0);
    EXPECT_TRUE(link->drive.requests().empty()) << "no reset without the button";
}

TEST_F(LinkCommandsTest, TheFaultCommandBuildsOneWindowOfTheMainWindowAndClosingHidesIt) {
    link->drive.raiseFault(12);
    frame->OnCommand(kCmdFaultInfo);
    CQirErrDlg* faults = frame->m_pErrDlg;
    ASSERT_NE(faults, nullptr);
    // The second call must find the first window and show it again. Comparing the pointers would
    // reveal a new window made in its place.
    frame->OnCommand(kCmdFaultInfo);
    EXPECT_EQ(frame->m_pErrDlg, faults);
    EXPECT_TRUE(faults->isVisible());
    EXPECT_EQ(faults->parentWidget(), frame);
    EXPECT_EQ(faults->GetDlgItemText(CQirErrDlg::IDC_NAME), "过压");
    faults->close();
    // A window that deletes itself on closing does so by a deferred delete, which settle carries
    // out. That the window can still be asked for its visibility afterwards rests on it being
    // hidden and kept.
    settle();
    EXPECT_EQ(frame->m_pErrDlg, faults);
    EXPECT_FALSE(faults->isVisible());
}

// ---- databases ----

TEST_F(LinkCommandsTest, OnlineAFileNotOfTheDrivesModelIsRefusedAndChangesNothing) {
    markTree(frame);
    // The file lies in the data folder, so its place gives no ground to refuse it. What remains is
    // its model, which is not that of the connected drive.
    ui->answerFiles({program.path() + "data/KX620B4_Params.mdb"});
    frame->OnOpenDatabase();
    EXPECT_EQ(ui->calls()[0].filter, "ACCESS Files(*.MDB)|*.MDB||");
    EXPECT_EQ(ui->boxTexts(),
              std::vector<std::string>{"数据库文件与硬件型号不一致\n请在离线时打开或重新选择!"});
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_FALSE(treeRebuilt(frame));
}

// A database picked outside the data folder is refused by its path and the data folder's: the
// data folder's file of that name is not opened in its place.
TEST_F(LinkCommandsTest, ADatabasePickedOutsideTheDataFolderIsRefusedByNameAndChangesNothing) {
    // Offline there is no drive to compare the file with, so the model check cannot be what
    // refuses it. The file's place is the reason left.
    sys.m_bOnline = 0;
    markTree(frame);
    const std::string elsewhere = program.path() + "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    // The same file name exists in both folders. A command that kept the name and dropped the path
    // would load the data folder's copy and leave the user believing the picked one was open.
    std::filesystem::copy_file(program.path() + "data/KX590B_Params.mdb", elsewhere + "KX590B_Params.mdb");
    ui->answerFiles({elsewhere + "KX590B_Params.mdb"});
    frame->OnOpenDatabase();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{FormatLangString(
                                  "IDS_MainFrm_92", elsewhere + "KX590B_Params.mdb", sys.m_strDataDir)});
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    EXPECT_FALSE(treeRebuilt(frame));
}

class LinkCommandsInEnglish : public LinkCommandsTest {
protected:
    std::string language() const override { return "EnglishUS"; }
};

TEST_F(LinkCommandsInEnglish, OnlineTheDatabaseCheckTakesTheModelFromTheDriveNotFromAPaneText) {
    EXPECT_FALSE(containsHan(frame->PaneText(StatusTick::kPaneModel)));
    // A file of the connected drive's family is taken without a box, even under a different model
    // name. The next load, of another family, is refused and must leave this file in force.
    frame->LoadDatabaseFile("KX520A_Params.mdb"); // the family of the connected KX520B
    EXPECT_TRUE(ui->boxTexts().empty());
    EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");

    frame->LoadDatabaseFile("KX620B4_Params.mdb");
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_MainFrm_312")});
    EXPECT_FALSE(containsHan(ui->boxTexts().front()));
    EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
}

TEST_F(LinkCommandsTest, LoadingAFileOfAnotherFamilyEndsTheAdministratorLogin) {
    // Offline, files of other models can be loaded at all. The port is still open from SetUp at
    // this point, and the check near the end expects the load to have closed it and not opened it
    // again.
    sys.m_bOnline = 0;
    sys.m_bAdminLogin = 1;
    markTree(frame);
    frame->LoadDatabaseFile("KX590B_Params.mdb");
    EXPECT_EQ(sys.m_bAdminLogin, 1) << "same family";
    EXPECT_EQ(sys.m_strDbFile, "KX590B_Params.mdb");
    EXPECT_TRUE(treeRebuilt(frame));
    // The tree built by the first load carries no mark, so it is marked again; without that the
    // second rebuild would be reported whether it happened or not.
    markTree(frame);
    frame->LoadDatabaseFile("KX330B_Params.mdb");
    EXPECT_EQ(sys.m_bAdminLogin, 0);
    EXPECT_EQ(sys.m_strDbFile, "KX330B_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
    EXPECT_FALSE(sys.m_Port.m_bOpened) << "offline the port stays closed";
    EXPECT_TRUE(treeRebuilt(frame));
    EXPECT_NE(operationLog().find("Set the local Database to : KX330B_Params.mdb"), std::string::npos);
}

// A database loaded while the rotary wizard is open: its lists show the new database's records at
// once, not only at their next command (they named another model's codes until then).
TEST_F(LinkCommandsTest, AnOpenWizardListsTheRecordsOfADatabaseLoadedUnderIt) {
    sys.m_bOnline = 0;
    // The choice is set before the wizard is opened, so that it is in place when the wizard builds
    // its steps.
    sys.m_nDebW1Choice = 2;
    frame->OnRotaryWizard();
    ASSERT_NE(frame->m_pDebWizard, nullptr);
    frame->m_pDebWizard->Steps().ShowStep(1);
    // The page is held by reference across the load, so the checks afterwards look at the same
    // open wizard page and not at one made anew.
    const DebParamPage& page = *frame->m_pDebWizard->DebW3();
    // The list is read afresh at each call, once before the load and once after it. The text for a
    // missing row is unlike a record's name and makes a lost row visible in the failure message.
    const auto shownName = [&](const std::string& code) {
        const CMyListCtrl& list = *page.List(0);
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 0) == code)
                return list.GetItemText(row, 1);
        return std::string("(no row)");
    };
    CDBPARAMETER before;
    ASSERT_TRUE(sys.FindParameter("F0012", before));
    ASSERT_EQ(shownName("F0012"), before.Name);

    frame->LoadDatabaseFile("KX670B6_Params.mdb");
    ASSERT_EQ(sys.m_strDbFile, "KX670B6_Params.mdb");
    CDBPARAMETER now;
    ASSERT_TRUE(sys.FindParameter("F0012", now));
    // The two files must name this code differently. If they agreed, a list still showing the old
    // database would pass the check that follows.
    ASSERT_NE(now.Name, before.Name);
    EXPECT_TRUE(frame->m_pDebWizard->isVisible());
    EXPECT_EQ(shownName("F0012"), now.Name);
    // The names are only what the user sees. The address in the record behind the row must be the
    // new one as well, since a command built on an old record would go to another model's
    // register.
    const auto& records = page.Records(0);
    const auto f0012 = std::find_if(records.begin(), records.end(), [](const CDBPARAMETER& r) { return r.NUM == "F0012"; });
    ASSERT_NE(f0012, records.end());
    EXPECT_EQ(f0012->Address, now.Address);
}

// A database loaded over an opened recipe discards its values: the recipe goes with them and the
// page's title no longer names it.
TEST_F(LinkCommandsTest, ALoadedDatabaseDropsTheRecipeAndTheTitleThatNamedIt) {
    CParaView* view = paraView(frame);
    const std::string plainTitle = LoadLangString("IDS_MainFrm_8");
    ASSERT_EQ(frame->m_pParaFrame->windowTitle().toStdString(), plainTitle);
    // Any record will do whose range includes 5, the one value the recipe sets. Taking it from the
    // table spares the test a fixed code that a change of the database could remove.
    const auto code = std::find_if(sys.m_ParamList.begin(), sys.m_ParamList.end(), [](const CDBPARAMETER& r) {
        return r.Input == 0 && r.Min <= 5 && r.Max >= 5;
    });
    ASSERT_NE(code, sys.m_ParamList.end());
    const std::string recipe = program.path() + "recipe.txt";
    // A recipe starts with the name of the database it was made for, followed by one "code,value"
    // line for each parameter. This one has a single line, so a single recipe record is expected.
    writeWholeFile(recipe, "KX520B_Params.mdb\r\n" + code->NUM + ",5\r\n");
    ui->answerFiles({recipe});
    view->OnOpenRecipe();
    ASSERT_EQ(frame->m_pParaFrame->windowTitle().toStdString(), FormatLangString("IDS_ParaView_85", recipe));
    ASSERT_EQ(sys.m_RecipeParams.size(), 1u);

    // The drive is online, so a file of its own family is chosen. One of another family would be
    // refused and the recipe would stay for the wrong reason.
    frame->LoadDatabaseFile("KX520A_Params.mdb");
    EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
    EXPECT_EQ(frame->m_pParaFrame->windowTitle().toStdString(), plainTitle);
    EXPECT_TRUE(sys.m_RecipeParams.empty());
    // Every row is checked, not only the recipe's: set values belong to the database they were
    // read against, and after a load each row has to start without one.
    for (const CDBPARAMETER& r : view->m_List->m_Params)
        EXPECT_EQ(r.ValueText, kUnknownValueText) << r.NUM;
}

// A language switch and a colour style leave an opened recipe as it is: its rows stay ticked
// with their set values (a write sends them) and the title names it, in the new language.
TEST_F(LinkCommandsTest, ALanguageSwitchOrAStyleKeepsTheRecipeItsValuesAndTheTitleThatNamesIt) {
    CParaView* view = paraView(frame);
    const auto code = std::find_if(sys.m_ParamList.begin(), sys.m_ParamList.end(), [](const CDBPARAMETER& r) {
        // The default must not be 5 here, so that a 5 seen after a step can only come from the
        // recipe and not from a row put back to its default.
        return r.Input == 0 && r.Min <= 5 && r.Max >= 5 && r.DefaultValue != 5;
    });
    ASSERT_NE(code, sys.m_ParamList.end());
    const std::string recipe = program.path() + "recipe.txt";
    writeWholeFile(recipe, "KX520B_Params.mdb\r\n" + code->NUM + ",5\r\n");
    ui->answerFiles({recipe});
    view->OnOpenRecipe();
    // The page is set back to the whole table, so that the recipe's row is among those listed when
    // the loop looks for it.
    view->ResetParamList();
    ASSERT_EQ(sys.m_RecipeParams.size(), 1u);

    // The steps build on one another: styles and languages alternate and the last step returns to
    // Chinese, so a loss in either direction of the switch shows up.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"style B", [&] { frame->OnStyleB(); }},
        {"English", [&] { ASSERT_TRUE(frame->SwitchLanguage("EnglishUS")); }},
        {"style C", [&] { frame->OnStyleC(); }},
        {"Chinese", [&] { ASSERT_TRUE(frame->SwitchLanguage("ChineseS")); }},
    };
    for (const auto& [name, step] : steps) {
        // The trace adds the step's name to each failure inside the loop; without it the same
        // check would fail at the same place for all four steps.
        SCOPED_TRACE(name);
        step();
        EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
        EXPECT_EQ(frame->m_pParaFrame->windowTitle().toStdString(),
                  FormatLangString("IDS_ParaView_85", recipe));
        int row = -1;
        // The row is searched for by its code after every step, because the list may have been
        // filled anew and a row number kept from before need not point to the same record.
        for (int i = 0; i < view->m_List->GetItemCount(); ++i)
            if (view->m_List->GetItemText(i, 1) == code->NUM)
                row = i;
        ASSERT_GE(row, 0);
        EXPECT_TRUE(view->m_List->GetCheck(row));
        EXPECT_EQ(view->m_List->GetItemText(row, 3), "5");
        const auto shown = std::find_if(view->m_List->m_Params.begin(), view->m_List->m_Params.end(),
                                        [&](const CDBPARAMETER& r) { return r.NUM == code->NUM; });
        ASSERT_NE(shown, view->m_List->m_Params.end());
        // What the cell shows and what the record holds are checked apart. A switch that redrew
        // the text but lost the record's value would look right and send something else.
        EXPECT_EQ(shown->ValueText, "5") << "a write sends what the row shows";
        EXPECT_EQ(view->CellLookAt(row, 3).text, platform::ui::makeColorRef(255, 255, 0))
            << "drawn as changed";
    }
}

TEST_F(LinkCommandsTest, OnlineAFileOfTheDrivesModelIsLoadedAndThePortReopened) {
    // The page starts on one group, so the return to the whole table shows that a load took place
    // even though the file name is the same as before.
    showFirstGroup(frame, sys);
    frame->LoadDatabaseFile("KX520B_Params.mdb");
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_EQ(paraView(frame)->Shown().kind, ParaViewKind::Whole); // the list reset to the whole table
    EXPECT_TRUE(ui->boxTexts().empty());
}

TEST_F(LinkCommandsTest, ANewDatabaseUnderItsOwnNameChangesNothing) {
    // The save dialog returns the file that is open already. The command has to notice this and
    // stop, before it copies a database onto itself or closes the port.
    ui->answerFiles({program.path() + "data/KX520B_Params.mdb"});
    frame->OnCreateDatabase();
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    EXPECT_TRUE(ui->boxTexts().empty());
    EXPECT_TRUE(sys.m_Port.m_bOpened);
}

TEST_F(LinkCommandsTest, ANewDatabaseIsACopyThatBecomesCurrent) {
    markTree(frame);
    ui->answerFiles({program.path() + "data/Servo.mdb"});
    frame->OnCreateDatabase();
    // This is a copy of the first recorded call, so it stays valid while later calls are added to
    // the record.
    const auto request = ui->calls()[0];
    EXPECT_EQ(request.kind, "save");
    EXPECT_EQ(request.text, FormatLangString("IDS_MainFrm_22", std::string("KX520B_Params.mdb")));
    EXPECT_EQ(sys.m_strDbFile, "Servo.mdb");
    // The two files are compared byte for byte, so the new database is a true copy of the current
    // one and not merely a file that can be opened.
    EXPECT_EQ(readWholeFile(program.path() + "data/Servo.mdb"),
              readWholeFile(program.path() + "data/KX520B_Params.mdb"));
    EXPECT_FALSE(sys.m_ParamList.empty());
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_MainFrm_25") + "Servo.mdb"});
    EXPECT_TRUE(treeRebuilt(frame));
}

TEST_F(LinkCommandsTest, AFailedCopyKeepsTheDatabaseAndWhatWasAtTheNewName) {
    // A folder in the way: the copy cannot take its name.
    std::filesystem::create_directories(program.path() + "data/Servo.mdb/keep");
    // The number of records is noted beforehand, so that the check after the failure sees a table
    // lost in part and not only an empty one.
    const size_t records = sys.m_ParamList.size();
    ui->answerFiles({program.path() + "data/Servo.mdb"});
    frame->OnCreateDatabase();
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    EXPECT_EQ(sys.m_ParamList.size(), records);
    // The open connection is checked along with the name and the records: a copy may need the
    // database closed, and a failed one has to end with it open again.
    EXPECT_TRUE(sys.m_Database.IsConnected());
    EXPECT_TRUE(std::filesystem::is_directory(program.path() + "data/Servo.mdb/keep"));
    EXPECT_EQ(ui->boxTexts(),
              std::vector<std::string>{FormatLangString("IDS_MainFrm_90", std::string("Servo.mdb"))});
    EXPECT_EQ(ui->calls().back().icon, MsgIcon::Warning);
    EXPECT_TRUE(sys.m_Port.m_bOpened);
}

TEST_F(LinkCommandsTest, RestoringPutsTheBackupInPlaceAndReopensThePort) {
    const std::string file = program.path() + "data/KX520B_Params.mdb";
    // The backup is taken while the table is still full. Made after the delete it would hold an
    // empty table, and the restore could not be told from no restore at all.
    writeWholeFile(file + ".bak", readWholeFile(file));
    // The delete goes to the database file and the reload carries it into memory. Records present
    // at the end must therefore have come from the backup.
    sys.ExcuteSqlCommand("delete from parameter");
    sys.LoadParameterTable();
    ASSERT_TRUE(sys.m_ParamList.empty());
    sys.m_CheckedObjects.resize(1);
    // The page lists a group with a ticked row, as before the restore.
    showFirstGroup(frame, sys);
    // The check box and the click handler are both used: the first sets the mark in the list, the
    // second reports the click to the view. Both the boxes and the list of ticked records are then
    // looked at after the restore.
    paraView(frame)->m_List->SetCheck(0);
    paraView(frame)->OnListClick(0, true);
    ui->answerBoxes({MsgAnswer::Ok});
    frame->OnRestoreDatabase();
    EXPECT_EQ(ui->calls()[0].caption, "KX520B_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
    EXPECT_TRUE(sys.m_CheckedObjects.empty());
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_TRUE(treeRebuilt(frame));
    EXPECT_EQ(paraView(frame)->Shown().kind, ParaViewKind::Whole);
    // The rows are checked one by one because the records are new: a tick left over from the old
    // list would now sit on a row the user never chose.
    for (int row = 0; row < paraView(frame)->m_List->GetItemCount(); ++row)
        ASSERT_FALSE(paraView(frame)->m_List->GetCheck(row)) << row;
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    const std::string done = LoadLangString("IDS_MainFrm_28") + "KX520B_Params.mdb";
    EXPECT_NE(operationLog().find(done), std::string::npos);
    EXPECT_EQ(ui->boxTexts().back(), done);
}

TEST_F(LinkCommandsTest, RestoringWithoutABackupSaysSoAndKeepsTheFile) {
    // Removing a file that does not exist is no error, so this line holds whether or not a backup
    // was delivered with the databases.
    std::filesystem::remove(program.path() + "data/KX520B_Params.mdb.bak");
    ui->answerBoxes({MsgAnswer::Ok});
    frame->OnRestoreDatabase();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_SysParam_12"));
    EXPECT_TRUE(std::filesystem::exists(program.path() + "data/KX520B_Params.mdb"));
    EXPECT_TRUE(sys.m_Port.m_bOpened);
}

// ---- help ----

struct ManualCase {
    // Each case gives a menu command, the link state to run it in, the file expected in the
    // handbook folder and the message shown when that file cannot be opened.
    int command;
    bool online;
    const char* file;
    const char* failure;
};

class Manuals : public LinkCommandsTest, public ::testing::WithParamInterface<ManualCase> {};

TEST_P(Manuals, OpenTheirFileInTheHandbookFolderOrSayTheyCannot) {
    const ManualCase& c = GetParam();
    sys.m_bOnline = c.online ? 1 : 0;
    frame->OnCommand(c.command);
    // Exactly one call is expected, the request to open the file. A warning beside a successful
    // opening would make it two.
    ASSERT_EQ(ui->calls().size(), 1u);
    EXPECT_EQ(ui->calls()[0].kind, "shell");
    EXPECT_EQ(ui->calls()[0].text, program.path() + "handbook/" + c.file);
    EXPECT_TRUE(std::filesystem::is_directory(program.path() + "handbook"));

    // The same command is run again with the system now refusing to open files. The first run
    // showed no box, so the failure text must be the only one in the list.
    ui->shellResult(false);
    frame->OnCommand(c.command);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{c.failure});
    EXPECT_EQ(ui->calls().back().icon, MsgIcon::Warning);
}

// The product manual appears twice, online and offline, with the same file name: the model has to
// be known in both states, while the other two manuals do not depend on it.
INSTANTIATE_TEST_SUITE_P(
    Table, Manuals,
    ::testing::Values(ManualCase{kCmdSoftwareManual, true, "调试软件手册.pdf", "打开文件失败！"},
                      ManualCase{kCmdUpgradeGuide, false, "固件升级指南.pdf", "打开文件失败！"},
                      ManualCase{kCmdProductManual, true, "KX520B.pdf", "打开PDF文件失败！"},
                      ManualCase{kCmdProductManual, false, "KX520B.pdf", "打开PDF文件失败！"}));

// No drive or main window is needed, so this is a plain test without the fixture. It reads the
// files from the built application folder, using the names the help code itself gives out.
TEST(Handbook, EveryManualThatHelpOpensIsBuiltAsAPdf) {
    for (const std::string& file : {std::string(kSoftwareManual), std::string(kUpgradeGuide),
                                    ProductManualName(true, false, ""), ProductManualName(true, true, "")}) {
        const std::string pdf = readWholeFile(std::string(KESTRION_APPDIR) + "/handbook/" + file);
        // The size check catches an empty or broken output of the build, and the first five bytes
        // are the signature with which a PDF file begins.
        ASSERT_GT(pdf.size(), 4096u) << file;
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << file;
    }
}

// ---- styles ----

TEST_F(LinkCommandsTest, AStyleIsSavedWhereTheStyleFileExists) {
    // The old content is longer than the new one, letter and line end against a single letter, so
    // the exact comparison also shows that the file was replaced and not written over in part.
    writeWholeFile(program.path() + "config/Style.txt", "A\n");
    frame->OnCommand(kCmdStyleC);
    EXPECT_EQ(program.read("config/Style.txt"), "C");
    EXPECT_TRUE(frame->CommandAction(kCmdStyleC)->isChecked());
    EXPECT_TRUE(ui->boxTexts().empty());
}

TEST_F(LinkCommandsTest, AMissingStyleFileIsCreatedWithTheChosenStyle) {
    std::filesystem::remove(program.path() + "config/Style.txt");
    frame->OnCommand(kCmdStyleB);
    EXPECT_EQ(program.read("config/Style.txt"), "B");
    EXPECT_TRUE(ui->boxTexts().empty());
    EXPECT_EQ(frame->m_strStyle, "B");
}

TEST_F(LinkCommandsTest, AStyleThatCannotBeStoredIsReported) {
    // A folder under the file's name, itself not empty, makes every attempt to write the file fail
    // without depending on access rights.
    std::filesystem::create_directories(program.path() + "config/Style.txt/blocked");
    frame->OnCommand(kCmdStyleB);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_MainFrm_315")});
    // The style takes effect in the running program although it could not be stored; only the
    // saved choice for the next start is lost.
    EXPECT_EQ(frame->m_strStyle, "B");
}

// ---- the scope page in front ----

// The scope page over the parameter page, online, with the status tick running; each step starts
// from a click, which leaves the focus on a control of the scope page.
class ScopeInFront : public LinkCommandsTest {
protected:
    void SetUp() override {
        LinkCommandsTest::SetUp();
        // The page's catalogues have to be in place before the scope command builds the page. The
        // fault files are there already, so existing ones are skipped.
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::skip_existing);
        frame->activateWindow();
        frame->OnCommand(kCmdScope);
        scope = frame->m_pScopeFrame;
        ASSERT_NE(scope, nullptr);
        view = scope->View();
        chooseAnalogueSources(*view);
        // The base class stopped the status timer, and these tests need it back. At 50 ms the wait
        // after it covers several ticks, so the page has met the periodic updates before a test
        // begins.
        frame->SetTimer(CMainFrame::kStatusTimer, 50);
        runLoopFor(200);
        ASSERT_TRUE(scopeActive());
    }
    // Presses a button of the page as a click does: it takes the focus, then runs.
    void press(int id) {
        auto* button = qobject_cast<QAbstractButton*>(view->GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        // click() runs a button's action without moving the focus as a mouse does, so the focus is
        // set by hand. It matters because a focused control that is disabled or hidden passes the
        // focus on, and the active page may change with it.
        button->setFocus(Qt::MouseFocusReason);
        button->click();
    }
    bool scopeActive() const {
        // The parameter page must be open and visible as well. If it were gone, no other page
        // could take over the activation and the check would prove nothing.
        return frame->MdiClient()->activeSubWindow() == scope && frame->m_pParaFrame &&
               frame->m_pParaFrame->isVisible();
    }
    CNewScopeFrame* scope = nullptr;
    CNewScopeView* view = nullptr;
};

TEST_F(ScopeInFront, StreamStartAndStopLeaveTheScopePageActive) {
    view->SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    scope->setWindowTitle("/somewhere/opened.csv"); // a file opened before
    press(kCmdScopeStream);
    // The title left by the opened file has to go as soon as the stream starts, since the page
    // then shows the drive's data and no longer that file.
    EXPECT_EQ(scope->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_10"));
    ASSERT_EQ(sys.m_bPollSuspended, 1);
    runLoopFor(300);
    // The wait spans about six status ticks, so updates that follow the start late are covered
    // too. The same wait is made after the stop.
    EXPECT_TRUE(scopeActive()) << "after the stream's start";
    press(kCmdScopeStream);
    runLoopFor(300);
    EXPECT_TRUE(scopeActive()) << "after the stream's stop";
}

TEST_F(ScopeInFront, ASingleShotLeavesTheScopePageActive) {
    // The flag is cleared first, so that waiting for it to be set can only end with the shot
    // started here.
    view->m_bWaveShown = 0;
    scope->setWindowTitle("/somewhere/opened.csv"); // a file opened before
    press(kCmdScopeSingleShot);
    EXPECT_EQ(scope->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_10"));
    serveUntil([this] { return view->m_bWaveShown != 0; });
    runLoopFor(300);
    EXPECT_TRUE(scopeActive());
}

TEST_F(ScopeInFront, ALostLinkLeavesTheScopePageActive) {
    view->GetDlgItem(CNewScopeView::kPeriodEditId)->setFocus();
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    QElapsedTimer waited;
    waited.start();
    // The offline state comes from the status tick's own poll, so the loop keeps events running
    // until it shows. The limit of ten seconds turns a poll that never notices into a failure
    // instead of a hang.
    while (sys.m_bOnline && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(sys.m_bOnline, 0);
    runLoopFor(300);
    EXPECT_TRUE(scopeActive());
}

TEST_F(ScopeInFront, TheEmergencyStopIsAtHandDuringAStreamAndEndsItBeforeItsWrite) {
    view->SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    // The folder may hold files from before, so the count is taken now and compared with one more
    // afterwards.
    const size_t files = csvFiles(view->StreamFolder());
    press(kCmdScopeStream);
    ASSERT_TRUE(link->drive.streaming());
    runLoopFor(300);
    ASSERT_EQ(sys.m_bOnline, 0) << "a stream marks the link offline";
    QAction* stop = frame->CommandAction(kCmdEmergencyStop);
    EXPECT_TRUE(stop->isEnabled());
    // The log starts anew here, after the stream's start, so the positions compared below belong
    // to the stop command alone.
    link->drive.clearRequests();
    frame->OnCommand(kCmdEmergencyStop);
    // The stream ended as its stop button ends it: stop written, window saved, page idle.
    EXPECT_FALSE(link->drive.streaming());
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
    EXPECT_EQ(csvFiles(view->StreamFolder()), files + 1);
    const int streamStop = writeAt(link->drive, static_cast<unsigned>(sys.m_nRegScopeControl.load()), 2);
    const int servoOff = writeAt(link->drive, 0x3D50, 0x5001);
    ASSERT_GE(servoOff, 0);
    // The stop write must have been found before its place is compared: a missing one is -1, which
    // would pass as earlier than the servo off.
    EXPECT_GE(streamStop, 0);
    EXPECT_LT(streamStop, servoOff);
    EXPECT_TRUE(stop->isChecked());
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"强制伺服OFF成功!"});
}

TEST_F(ScopeInFront, DuringAStreamTheStatusBarShowsTheLinkStreamingWithTheVersionsAndDisconnectAtHand) {
    // The ticks have to fill the version pane first. The text noted here is then compared with the
    // one shown while the stream runs and no poll can renew it.
    runLoopFor(200);
    const std::string version = frame->PaneText(StatusTick::kPaneVersion);
    ASSERT_FALSE(version.empty());
    view->SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    press(kCmdScopeStream);
    ASSERT_TRUE(link->drive.streaming());
    runLoopFor(300);
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_30"));
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneVersion), version);
    EXPECT_TRUE(frame->CommandAction(kCmdDisconnect)->isEnabled());
    // The second press ends the stream, and the link pane has to return from its streaming text to
    // the connected one.
    press(kCmdScopeStream);
    runLoopFor(300);
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_29"));
}

// The stream at the shortest period the line carries, so that the drive's frames follow each
// other without a gap, ended with no status tick after it: the status bar and the commands follow
// the stop itself, not a poll that may come late.
class StreamStop : public ScopeInFront, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamStop, TheLinkStateAndTheCommandsFollowItWithoutWaitingForATick) {
    const bool closeThePage = GetParam();
    view->SetDlgItemText(CNewScopeView::kPeriodEditId, "1");
    // The page does not start with a period of 1 but puts its shortest one into the edit. The
    // second press then starts the stream with that period, without the test having to know the
    // number.
    press(kCmdScopeStream); // refused: the shortest period is put in the edit
    ASSERT_NE(view->GetDlgItemText(CNewScopeView::kPeriodEditId), "1");
    press(kCmdScopeStream);
    ASSERT_TRUE(link->drive.streaming());
    // Waiting for the first samples makes sure that frames are really arriving when the stop
    // comes, which is the case that could confuse the stop's own exchange with the drive.
    serveUntil([this] { return view->Plot().GetMaxSampleCount() > 0; });
    runLoopFor(200);
    ASSERT_EQ(frame->PaneText(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_30"));
    ASSERT_FALSE(frame->CommandAction(kCmdFaultInfo)->isEnabled());

    // With the timer stopped no tick can correct the status bar or the commands afterwards. What
    // is seen below must have been set by the stop itself.
    frame->KillTimer(CMainFrame::kStatusTimer);
    if (closeThePage) {
        // Closing may delete the page during settle, so its pointers are not used from here on;
        // the checks go by the frame and the simulated drive only.
        scope->close();
        settle();
    } else {
        press(kCmdScopeStream);
    }
    ASSERT_FALSE(link->drive.streaming());
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_29"));
    for (int id : {kCmdFaultInfo, kCmdRealData, kCmdJog, kCmdFaultReset})
        EXPECT_TRUE(frame->CommandAction(id)->isEnabled()) << id;
    // Connect is the counterpart of the commands above it: offered while a stream marks the link
    // offline, and closed off again once the link is online.
    EXPECT_FALSE(frame->CommandAction(kCmdConnect)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(ByButtonOrClose, StreamStop, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ClosingThePage" : "StopButton");
});

// ---- a capture running under a link command ----

enum class CaptureKind { Stream, SingleShot };
// Connect and Disconnect come from the menu and from the system menu, which take different paths
// through the frame. ToolSearch reaches the shared state directly, without the main frame.
enum class LinkCommand { Connect, SystemConnect, Disconnect, SystemDisconnect, ToolSearch };

struct RunningCaptureCase {
    const char* name;
    bool fourChannels;
    CaptureKind capture;
    LinkCommand command;
};

void PrintTo(const RunningCaptureCase& c, std::ostream* os) {
    *os << c.name;
}

// A scope page streaming or running a single shot on the connected drive, the status tick going
// (a stream marks the link offline, so Connect is offered; Disconnect is too). The port search
// finds the drive where it was, noting whether the drive still sampled when it started.
class RunningCapture : public LinkCommandsTest, public ::testing::WithParamInterface<RunningCaptureCase> {
protected:
    drivesim::Config driveConfig() const override {
        drivesim::Config config;
        // 600000 ms are ten minutes, far longer than the test takes, so a single shot cannot end
        // by itself and pass for one that the command ended.
        config.captureMs = 600000; // a single shot is under way whenever the command comes
        return config;
    }
    void SetUp() override {
        LinkCommandsTest::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::skip_existing);
        // The state is noted before the port is closed, at the moment the search would begin to
        // talk. Any of three signs counts as still sampling: the drive streaming, the single shot
        // flag, or the polling held back for a stream.
        sys.m_portSearch = [this](CSysParam& s, bool) {
            ++searches;
            samplingAtSearch = link->drive.streaming() || s.m_bScopeSampling || s.m_bPollSuspended;
            s.ClosePort();
        };
        if (GetParam().fourChannels) {
            frame->OnCommand(kCmdScope4);
            ASSERT_NE(frame->m_pScope4Frame, nullptr);
            page = frame->m_pScope4Frame->View();
            // The four channels get four different sources, list entries 4 to 7, so each has
            // something of its own to record.
            for (int k = 0; k < 4; ++k) {
                auto* list = qobject_cast<QComboBox*>(page->GetDlgItem(CNewScopeView4::Slots()[size_t(k)].source));
                list->setCurrentIndex(4 + k);
            }
        } else {
            frame->OnCommand(kCmdScope);
            ASSERT_NE(frame->m_pScopeFrame, nullptr);
            page = frame->m_pScopeFrame->View();
            chooseAnalogueSources(*frame->m_pScopeFrame->View());
        }
        page->SetDlgItemText(ScopePageView::kPeriodEditId, "50");
        // The status tick runs as in normal use, so the command meets a capture with the periodic
        // polling going on beside it.
        frame->SetTimer(CMainFrame::kStatusTimer, 50);
    }
    void startCapture() {
        if (GetParam().capture == CaptureKind::Stream) {
            // The command is called directly, without the focus a click would bring, because these
            // tests look at the link and not at the active page.
            page->OnCommand(kCmdScopeStream);
            ASSERT_EQ(page->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
            ASSERT_TRUE(link->drive.streaming());
            // The stream is given time to deliver samples and the ticks time to mark the link
            // offline. The command then comes in the middle of a running capture and not at its
            // start.
            serveUntil([this] { return page->Plot().GetMaxSampleCount() > 0; });
            runLoopFor(200);
            ASSERT_EQ(sys.m_bOnline, 0);
        } else {
            page->OnCommand(kCmdScopeSingleShot);
            ASSERT_EQ(sys.m_bScopeSampling, 1);
            runLoopFor(200);
        }
    }
    void runCommand() {
        switch (GetParam().command) {
        case LinkCommand::Connect:
            // Yes agrees to the search and Ok closes its result. The plain Disconnect asks in the
            // same way, while the system menu's asks nothing and is given no answers.
            ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok});
            frame->OnCommand(kCmdConnect);
            break;
        case LinkCommand::SystemConnect:
            ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok});
            frame->OnSysCommand(kCmdConnect);
            break;
        case LinkCommand::Disconnect:
            ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok});
            frame->OnCommand(kCmdDisconnect);
            break;
        case LinkCommand::SystemDisconnect:
            frame->OnSysCommand(kCmdDisconnect);
            break;
        case LinkCommand::ToolSearch:
            // A tool's reconnection after a lost link.
            sys.RunPortSearchSilent();
            sys.ReopenPort();
            break;
        }
    }
    // Both kinds of disconnect leave the port closed and start no search, so the checks on the
    // search and on the reopened link do not apply to them.
    bool searchesTheLink() const {
        return GetParam().command != LinkCommand::Disconnect && GetParam().command != LinkCommand::SystemDisconnect;
    }

    ScopePageView* page = nullptr;
    int searches = 0;
    bool samplingAtSearch = false;
};

TEST_P(RunningCapture, EndsAsItsStopButtonEndsItBeforeTheLinkIsTouched) {
    const size_t files = csvFiles(page->StreamFolder());
    // A fatal failure inside the helper would leave only the helper. This wrapper ends the test
    // too, so that no command is judged against a capture that never started.
    ASSERT_NO_FATAL_FAILURE(startCapture());
    link->drive.clearRequests();
    runCommand();

    const bool stream = GetParam().capture == CaptureKind::Stream;
    if (searchesTheLink()) {
        EXPECT_EQ(searches, 1);
        EXPECT_FALSE(samplingAtSearch) << "the search began while the drive still sampled";
    }
    // The log was cleared after the capture began, so a 2 written to the control register must
    // come from the command. It is the same write that the page's stop button sends.
    EXPECT_GE(writeAt(link->drive, static_cast<unsigned>(sys.m_nRegScopeControl.load()), 2), 0) << "no stop written";
    EXPECT_EQ(sys.m_bScopeSampling, 0);
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    if (stream) {
        EXPECT_EQ(page->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
        // One more file and not two: the stream's window is saved once, even when the connect both
        // ends the capture and closes the port.
        EXPECT_EQ(csvFiles(page->StreamFolder()), files + 1) << "the stream's window was not saved";
    } else {
        EXPECT_EQ(page->GetDlgItemText(kCmdScopeSingleShot), LoadLangString("IDS_NewScopeView_45"));
    }
    EXPECT_FALSE(link->drive.streaming());
    if (!searchesTheLink())
        return;
    // Online, and silent: nothing arrives that was not asked for.
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_TRUE(sys.IdentifyDrive());
    // The tick is stopped first, because its own polls would put answers into the receive buffer
    // and hide what the test looks for.
    frame->KillTimer(CMainFrame::kStatusTimer);
    runLoopFor(300);
    // The port is shared, so its buffer is looked at with the lock held. Bytes waiting there would
    // be frames of a stream that the drive is still sending.
    std::lock_guard lock(sys.m_Lock);
    EXPECT_EQ(sys.m_Port.QueryBuffer(), 0);
}

// Two page kinds, two captures and five commands would make twenty cases. Seven are run, and they
// include each command and both captures on both pages.
INSTANTIATE_TEST_SUITE_P(
    Scopes, RunningCapture,
    ::testing::Values(
        RunningCaptureCase{"SixChannelStreamUnderConnect", false, CaptureKind::Stream, LinkCommand::Connect},
        RunningCaptureCase{"SixChannelSingleShotUnderTheSystemMenusConnect", false, CaptureKind::SingleShot,
                           LinkCommand::SystemConnect},
        RunningCaptureCase{"SixChannelStreamUnderAToolsSearch", false, CaptureKind::Stream,
                           LinkCommand::ToolSearch},
        RunningCaptureCase{"FourChannelStreamUnderTheSystemMenusDisconnect", true, CaptureKind::Stream,
                           LinkCommand::SystemDisconnect},
        RunningCaptureCase{"FourChannelSingleShotUnderDisconnect", true, CaptureKind::SingleShot,
                           LinkCommand::Disconnect},
        RunningCaptureCase{"FourChannelStreamUnderConnect", true, CaptureKind::Stream, LinkCommand::Connect},
        RunningCaptureCase{"SixChannelStreamUnderDisconnect", false, CaptureKind::Stream,
                           LinkCommand::Disconnect}),
    [](const ::testing::TestParamInfo<RunningCaptureCase>& info) { return std::string(info.param.name); });

// ---- language ----

class LanguageSwitch : public LinkCommandsTest {
protected:
    void SetUp() override {
        LinkCommandsTest::SetUp();
        // The English section names its own database; each page view gets a control whose
        // text only its own template's key sets.
        writeWholeFile(program.path() + "config.ini",
                       "[Database]\nDSN=KX520B_Params.mdb\n[DatabaseE]\nDSN=KX590B_Params.mdb\n");
        // The path is set after the file is written, which points the shared state at this
        // configuration before a test switches the language.
        sys.m_Config.SetPath((program.path() + "config.ini").c_str());
        const std::string english = program.path() + "Language/english_US.ini";
        std::string text = readWholeFile(english);
        // The three keys share the control number 7001 and differ in the template number. A page
        // translated with another page's template would thus show the wrong one of the three
        // texts.
        text += "IDD178_7001=six channels\nIDD328_7001=four channels\nIDD102_7001=waves\n";
        // The section header with its line end is nine characters long, so the new entry lands
        // directly beneath it and belongs to that section.
        text.insert(text.find("[DIALOG]\n") + 9, "IDD175_DLG=Real-time data\n");
        writeWholeFile(english, text);
    }
    // The scope pages' catalogues and name lists in the program folder.
    void stageScopeFiles() {
        // Each entry is copied by itself, and the fault files put there by SetUp are left as they
        // are.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KESTRION_SOURCE_DIR) + "/appdir/config"))
            std::filesystem::copy(entry.path(), program.path() + "config/" + entry.path().filename().string(),
                                  std::filesystem::copy_options::skip_existing);
    }
};

TEST_F(LanguageSwitch, TranslatesTheMenuEveryOpenPageWithItsOwnTemplateAndTheRealTimeDialog) {
    frame->OnCommand(kCmdScope);
    frame->OnCommand(kCmdScope4);
    frame->OnCommand(kCmdWaveView);
    frame->OnCommand(kCmdRealData);
    frame->OnCommand(kCmdObjectPage);
    ASSERT_TRUE(frame->m_pScopeFrame && frame->m_pScope4Frame && frame->m_pWaveFrame &&
                frame->m_pRealDataDlg && frame->m_pObjFrame);
    sys.m_bOnline = 0; // a KX590B file is not refused offline
    // The labels start with a dash and get the same number on each page, so any text other than
    // the dash was set by the switch.
    auto* six = frame->m_pScopeFrame->View()->AddControl(7001, new QLabel("-", frame->m_pScopeFrame->View()));
    auto* four =
        frame->m_pScope4Frame->View()->AddControl(7001, new QLabel("-", frame->m_pScope4Frame->View()));
    auto* waves = frame->m_pWaveFrame->View()->AddControl(7001, new QLabel("-", frame->m_pWaveFrame->View()));

    markTree(frame);
    EXPECT_TRUE(frame->SwitchLanguage("EnglishUS"));
    // The new language brings the database of its own section with it, so the switch also loads a
    // file. The rebuilt tree checked at the end is the other sign of this.
    EXPECT_EQ(sys.m_strDbFile, "KX590B_Params.mdb");
    EXPECT_EQ(six->text().toStdString(), "six channels");
    EXPECT_EQ(four->text().toStdString(), "four channels");
    EXPECT_EQ(waves->text().toStdString(), "waves");
    EXPECT_EQ(frame->m_pScopeFrame->ToolAction(2000)->toolTip().toStdString(),
              LoadLangString("IDS_NewScopeFrame_1"));
    EXPECT_EQ(frame->m_pScope4Frame->ToolAction(2000)->toolTip().toStdString(),
              LoadLangString("IDS_NewScopeFrame_1"));
    EXPECT_EQ(frame->m_pWaveFrame->ToolAction(2000)->toolTip().toStdString(), LoadLangString("IDS_WaveFrame_1"));
    // The object page follows too: its tips, column headings and title.
    EXPECT_EQ(frame->m_pObjFrame->ToolAction(objcmd::kCheckAll)->toolTip().toStdString(),
              LoadLangString("IDS_ParaFrame_1"));
    EXPECT_EQ(frame->m_pObjFrame->View()->m_List->model()->headerData(1, Qt::Horizontal).toString().toStdString(),
              LoadLangString("IDS_ParaView_2"));
    EXPECT_EQ(frame->m_pObjFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_79"));
    EXPECT_EQ(frame->m_pScopeFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_10"));
    EXPECT_EQ(frame->m_pParaFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_8"));
    EXPECT_EQ(frame->m_pRealDataDlg->windowTitle().toStdString(), "Real-time data");
    EXPECT_EQ(frame->CommandAction(kCmdConnect)->text().toStdString(), LoadMenuText("ID_COM_CONNECT"));
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneFault), "Kestrion Servo Tools");
    EXPECT_TRUE(treeRebuilt(frame)) << "the database was loaded";
}

TEST_F(LanguageSwitch, RelabelsTheScopePagesFormSourceListsTipsAndTitle) {
    stageScopeFiles();
    frame->OnCommand(kCmdScope);
    ASSERT_NE(frame->m_pScopeFrame, nullptr);
    CNewScopeView* view = frame->m_pScopeFrame->View();
    auto* source = qobject_cast<QComboBox*>(view->GetDlgItem(1192));
    ASSERT_GT(source->count(), 1);
    // The first entry's Chinese text is kept, so that the check after the switch sees the list
    // itself renewed, whatever the English entry is called.
    const std::string chineseSource = source->itemText(1).toStdString();
    EXPECT_EQ(view->GetDlgItemText(1181), "位置采集");
    // Channel 1 hidden: its button offers to show it, in either language.
    view->SendMessage(platform::ui::WM_COMMAND, 1187);
    EXPECT_EQ(view->GetDlgItemText(1187), LoadLangString("IDS_NewScopeView_68"));

    // The four-channel page beside it has a title of its own, in either language.
    frame->OnCommand(kCmdScope4);
    ASSERT_NE(frame->m_pScope4Frame, nullptr);
    EXPECT_EQ(frame->m_pScope4Frame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_19"));
    EXPECT_NE(frame->m_pScope4Frame->windowTitle(), frame->m_pScopeFrame->windowTitle());

    sys.m_bOnline = 0;
    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(frame->m_pScope4Frame->windowTitle().toStdString(), "4-channel oscilloscope");
    EXPECT_EQ(frame->m_pScopeFrame->windowTitle().toStdString(), "Oscilloscope");
    EXPECT_EQ(view->GetDlgItemText(1181), "Position");
    EXPECT_EQ(view->GetDlgItemText(1241), "Stream");
    EXPECT_EQ(view->GetDlgItemText(1187), LoadLangString("IDS_NewScopeView_68"));
    // The literal word is checked beside the key. A key that failed to load would give the same
    // result on both sides of the line above and pass unnoticed.
    EXPECT_EQ(view->GetDlgItemText(1187), "Show");
    EXPECT_NE(source->itemText(1).toStdString(), chineseSource);
    EXPECT_EQ(frame->m_pScopeFrame->ToolAction(kCmdScopeSingleShot)->toolTip().toStdString(),
              LoadLangString("IDS_NewScopeFrame_12"));
    EXPECT_EQ(frame->m_pScopeFrame->windowTitle().toStdString(), LoadLangString("IDS_MainFrm_10"));
}

TEST_F(LanguageSwitch, TheScopePagesAndTheWaveViewerKeepTheTitleOfTheFileTheyShow) {
    stageScopeFiles();
    frame->OnCommand(kCmdScope);
    frame->OnCommand(kCmdScope4);
    frame->OnCommand(kCmdWaveView);
    ASSERT_TRUE(frame->m_pScopeFrame && frame->m_pScope4Frame && frame->m_pWaveFrame);
    const std::string six = program.path() + "six.csv", four = program.path() + "four.csv",
                      recording = program.path() + "recording.csv";
    const std::string source = std::string(KESTRION_SOURCE_DIR) + "/tests/";
    std::filesystem::copy_file(source + "scope/data/legacy_gb18030.csv", six);
    std::filesystem::copy_file(source + "scope/data/legacy4_gb18030.csv", four);
    std::filesystem::copy_file(source + "waveview/data/legacy_gb18030.csv", recording);
    // The three paths are used up in the order of the calls below: six channels, four channels,
    // recording. A page that asked for a file twice would shift the rest and show up in the
    // titles.
    ui->answerFiles({six, four, recording});
    frame->m_pScopeFrame->View()->OnOpenWave();
    frame->m_pScope4Frame->View()->OnOpenWave();
    frame->m_pWaveFrame->View()->OnOpenWave();
    ASSERT_EQ(frame->m_pScopeFrame->windowTitle().toStdString(), six);
    ASSERT_EQ(frame->m_pScope4Frame->windowTitle().toStdString(), four);
    ASSERT_EQ(frame->m_pWaveFrame->windowTitle().toStdString(), recording);

    sys.m_bOnline = 0;
    // The switch sets each page's title anew. Where a file is open it has to keep the path, as the
    // plain title would no longer tell whose curves are on the page.
    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(frame->m_pScopeFrame->windowTitle().toStdString(), six);
    EXPECT_EQ(frame->m_pScope4Frame->windowTitle().toStdString(), four);
    EXPECT_EQ(frame->m_pWaveFrame->windowTitle().toStdString(), recording);
}

TEST_F(LanguageSwitch, OnlineKeepsTheDrivesLinkedDatabaseAndStoresItForTheNewLanguage) {
    // The English section names a KX520A file; the connected drive is a KX520B.
    const std::string config = program.path() + "config.ini";
    // Three names are in play: the current file, the one in the English section, and the one
    // linked to the connected model. Online the link decides, so the English section's KX520A file
    // must not be loaded.
    writeWholeFile(config, "[Database]\nDSN=KX520B_Params.mdb\n[DatabaseE]\nDSN=KX520A_Params.mdb\n"
                           "[LinkDatabase]\nKX520B=KX520B_Params.mdb\n");
    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    // The choice is also written back to the English section, so the KX520A name set above is
    // replaced there and the file and the running program agree.
    EXPECT_EQ(platform::iniGetString(config, "DatabaseE", "DSN", "", 260), "KX520B_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
}

TEST_F(LanguageSwitch, AnUnsettledDatabaseQuitsThroughTheNormalShutDown) {
    sys.m_bOnline = 0; // online, the drive's own database is kept
    writeWholeFile(program.path() + "config.ini", "[DatabaseE]\nDSN=Missing.mdb\n");
    // The flag starts as true, so the false expected at the end can only come from the switch
    // having run and failed.
    bool applied = true;
    // The switch runs from a timer inside exec because a request to quit has no effect before the
    // loop has started. Called directly, it would leave exec running with nothing to end it.
    QTimer::singleShot(0, [&] { applied = frame->SwitchLanguage("EnglishUS"); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(applied);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_SysParam_1"));
}

} // namespace
