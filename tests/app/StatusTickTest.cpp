// The status bar's one-second tick and fault watch against the simulated drive.

#include "SerialLinkFixture.h"

#include "LangText.h"
#include "StatusTick.h"

#include <algorithm>
#include <array>
#include <optional>

using drivesim::DriveSim;
using drivesim::Fault;

namespace {

// Records what the tick asks of the main frame.
struct RecordingHost : StatusTickHost {
    // Starts as empty strings; at() in SetPaneText throws for a pane number outside the array, so
    // a wrong number fails the test instead of writing elsewhere.
    std::array<std::string, StatusTick::kPaneCount> panes;
    std::vector<std::pair<std::string, bool>> faults; // text, multi-axis
    int paraRefreshes = 0;
    std::vector<bool> linkStates;

    // Unlike panes, this keeps repeated writes of the same text, which is how a test can tell an
    // unchanged pane from one rewritten with equal text.
    std::vector<int> paneWrites; // the panes set, in order

    void SetPaneText(int pane, const std::string& text) override {
        panes.at(pane) = text;
        paneWrites.push_back(pane);
    }
    // A pane not yet written reads as an empty string here, never as nullopt.
    std::optional<std::string> ShownPaneText(int pane) const override { return panes.at(pane); }
    void RefreshParaPage() override { ++paraRefreshes; }
    void ShowLinkState(bool online) override { linkStates.push_back(online); }
    void ShowFault(const std::string& text, bool multiAxis) override { faults.emplace_back(text, multiAxis); }
};

class StatusTickTest : public SerialLinkFixture {
protected:
    // A drive of the model on COM7 with the port open, as after start-up.
    void connect(const char* model, int axes = 6) {
        // Builds its own Config because startDrive takes neither a model nor an axis count. The
        // port is left free (false) so that ReopenPort can open it through the application's own
        // link. A failed ASSERT leaves only this helper, and the calling test runs on.
        drivesim::Config config;
        config.model = model;
        config.axes = axes;
        link.emplace(std::move(config), false);
        ASSERT_EQ(sys.ReopenPort(), 1);
    }
    std::string pane(int p) const { return host.panes[p]; }

    // Declared before tick, which is constructed from it; swapping the two would hand the tick a
    // host that does not exist yet.
    RecordingHost host;
    StatusTick tick{sys, host};
};

// WriteFirstTexts and the first offline tick give the link pane different texts, IDS_MainFrm_4 and
// then IDS_MainFrm_31, so the two steps are checked separately.
TEST_F(StatusTickTest, OfflineAtStartShowsTheCompanyTheOfflineStateAndAnUnknownModel) {
    sys.m_nDriveType = 255;
    tick.WriteFirstTexts();
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_4"));
    EXPECT_EQ(pane(StatusTick::kPaneModel), "Model: unknown");
    EXPECT_EQ(pane(StatusTick::kPaneFault), LoadLangString("IDS_MainFrm_1"));
    EXPECT_EQ(pane(StatusTick::kPaneStation), FormatLangString("IDS_MainFrm_72", 1));
    EXPECT_EQ(pane(StatusTick::kPaneAxis), FormatLangString("IDS_MainFrm_80", 1));

    tick.Tick(); // the port is closed: nothing is read
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_31"));
    EXPECT_EQ(pane(StatusTick::kPaneModel), "Model: unknown");
    EXPECT_EQ(pane(StatusTick::kPaneFault), LoadLangString("IDS_MainFrm_1"));
    // One entry after two steps: WriteFirstTexts reports no link state, only the tick does.
    EXPECT_EQ(host.linkStates, std::vector<bool>{false});
    EXPECT_EQ(host.paraRefreshes, 0);
}

TEST_F(StatusTickTest, OnlineSingleAxisDriveFillsThePanes) {
    connect("KX520B");
    // Three different values, so a version landing in another version's pane would be noticed.
    link->drive.setReg(0x1826, 4011);
    link->drive.setReg(0x1828, 23);
    link->drive.setReg(0x1832, 7);
    tick.Tick();
    EXPECT_EQ(sys.m_bOnline, 1);
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_29"));
    EXPECT_EQ(pane(StatusTick::kPaneVersion), FormatLangString("IDS_MainFrm_2", 4011));
    EXPECT_EQ(pane(StatusTick::kPaneFpga), FormatLangString("IDS_MainFrm_73", 23));
    EXPECT_EQ(pane(StatusTick::kPaneNonStd), FormatLangString("IDS_MainFrm_74", std::string("7")));
    EXPECT_EQ(pane(StatusTick::kPaneModel), "Model: KX520B");
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Rdy");
    EXPECT_EQ(pane(StatusTick::kPaneAxis), FormatLangString("IDS_MainFrm_80", 1));
    EXPECT_EQ(host.paraRefreshes, 1);
    EXPECT_EQ(host.linkStates, std::vector<bool>{true});
    EXPECT_TRUE(host.faults.empty());
}

// Once the drive stops answering, its versions and run state are not shown as if they were current.
TEST_F(StatusTickTest, AfterTheLinkIsLostTheDrivesVersionsAndRunStateAreCleared) {
    connect("KX520B");
    link->drive.setReg(0x1826, 4011);
    tick.Tick();
    // The pane must hold a value first; otherwise finding it blank after the loss would prove
    // nothing.
    ASSERT_EQ(pane(StatusTick::kPaneVersion), FormatLangString("IDS_MainFrm_2", 4011));
    link->drive.injectFault(Fault::silence(), 0, DriveSim::kForever);
    tick.Tick();
    EXPECT_EQ(sys.m_bOnline, 0);
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_31"));
    EXPECT_EQ(pane(StatusTick::kPaneVersion), "");
    EXPECT_EQ(pane(StatusTick::kPaneFpga), "");
    EXPECT_EQ(pane(StatusTick::kPaneNonStd), "");
    EXPECT_EQ(pane(StatusTick::kPaneFault), LoadLangString("IDS_MainFrm_1"));
    EXPECT_EQ(pane(StatusTick::kPaneStation), FormatLangString("IDS_MainFrm_72", 1)); // a setting, not the drive's
}

struct LateTickCase {
    const char* name;
    Fault fault;
    int driveFault; // raised before the ticks; 0 none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages about
// the parameter.
void PrintTo(const LateTickCase& c, std::ostream* os) {
    *os << c.name;
}

class LateTicks : public StatusTickTest, public ::testing::WithParamInterface<LateTickCase> {};

// A drive answering after the reply window: every pane shows the drive's own value or nothing,
// and the fault window opens only for the drive's fault.
TEST_P(LateTicks, ShowNoOtherRegistersValueAndNoFaultThatIsNot) {
    // Connecting comes before the delay is injected, so the port is opened while the drive still
    // answers promptly.
    connect("KX520B");
    link->drive.setReg(0x1826, 4011);
    link->drive.setReg(0x1828, 23);
    link->drive.setReg(0x1832, 7);
    // Read from the simulated drive itself, not over the link, and before a fault is raised, so it
    // is the true state that the fault pane may name.
    const int runStateBefore = link->drive.reg(sys.m_nRegRunState);
    if (GetParam().driveFault)
        link->drive.raiseFault(GetParam().driveFault);
    link->drive.injectFault(GetParam().fault, 0, DriveSim::kForever);
    // What the fault pane may hold. With drive fault 12 that includes "Er.12" and "Error"; without
    // a fault, the name of the run state read above takes the place of "Error". The empty string
    // covers a pane the tick has left blank.
    const std::array<std::string, 4> allowedFault = {
        "", LoadLangString("IDS_MainFrm_1"), FormatText("Er.%d", GetParam().driveFault),
        GetParam().driveFault ? "Error" : StatusTick::RunStateName(runStateBefore)};
    // Several ticks in a row, because a reply that comes too late for one request can still arrive
    // while a later one is waiting for its own.
    for (int i = 0; i < 3; ++i) {
        tick.Tick();
        for (const auto& [p, text] : {std::pair{StatusTick::kPaneVersion, FormatLangString("IDS_MainFrm_2", 4011)},
                                      std::pair{StatusTick::kPaneFpga, FormatLangString("IDS_MainFrm_73", 23)},
                                      std::pair{StatusTick::kPaneNonStd,
                                                FormatLangString("IDS_MainFrm_74", std::string("7"))},
                                      std::pair{StatusTick::kPaneModel, StatusTick::ModelText(0x02)}}) {
            // A blank pane or the unknown model is accepted, since a late drive may leave a value
            // unread. Anything else must be exactly this pane's own text: 23 shown as the version
            // instead of 4011 would fail.
            if (!pane(p).empty() && pane(p) != StatusTick::ModelText(255)) {
                EXPECT_EQ(pane(p), text) << "tick " << i;
            }
        }
        EXPECT_NE(std::find(allowedFault.begin(), allowedFault.end(), pane(StatusTick::kPaneFault)),
                  allowedFault.end())
            << pane(StatusTick::kPaneFault);
    }
    // Checks the text of each opening but does not require one: in the case with fault 12 the list
    // may also be empty.
    for (const auto& [text, multiAxis] : host.faults)
        EXPECT_EQ(text, FormatText("Er.%d", GetParam().driveFault));
    if (!GetParam().driveFault) {
        EXPECT_TRUE(host.faults.empty());
    }
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// The last case is the one with a real drive fault beside the delay.
INSTANTIATE_TEST_SUITE_P(Delays, LateTicks,
                         ::testing::Values(LateTickCase{"Every80MsLate", Fault::late(80), 0},
                                           LateTickCase{"Every120MsLate", Fault::late(120), 0},
                                           LateTickCase{"Every150MsLate", Fault::late(150), 0},
                                           LateTickCase{"Every300MsLate", Fault::late(300), 0},
                                           LateTickCase{"Every2nd150MsLate", Fault::late(150).every(2), 0},
                                           LateTickCase{"Every3rd300MsLate", Fault::late(300).every(3), 0},
                                           LateTickCase{"Every2nd150MsLateWithAFault", Fault::late(150).every(2), 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusTickTest, OnlineMultiAxisDriveShowsItsModelAndCurrentAxis) {
    connect("KX620B", 4);
    // Axis indexes count from 0: state 2 goes to index 2, which the axis pane shows as 3. The
    // other axes are not set running, so "Run" in the fault pane must come from the selected axis.
    link->drive.setRunState(2, 2);
    ASSERT_TRUE(sys.writeAxisRegister(0x1700, 2, 1));
    tick.Tick();
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_29"));
    EXPECT_EQ(pane(StatusTick::kPaneModel), "Model: KX620B");
    EXPECT_EQ(pane(StatusTick::kPaneAxis), FormatLangString("IDS_MainFrm_80", 3));
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Run");
}

TEST_F(StatusTickTest, ATickWhoseTextsAreUnchangedSetsNoPaneAndAChangedValueOnlyItsOwn) {
    connect("KX520B");
    tick.Tick();
    ASSERT_EQ(sys.m_bOnline, 1);
    // Shows that the first tick is recorded at all; without it the empty list after the second
    // tick could mean a log that never fills.
    EXPECT_FALSE(host.paneWrites.empty());

    host.paneWrites.clear();
    tick.Tick();
    EXPECT_TRUE(host.paneWrites.empty());
    EXPECT_EQ(host.paraRefreshes, 2) << "the page is refreshed all the same";

    link->drive.setReg(0x1828, 24); // the FPGA version
    link->drive.setRunState(2);
    tick.Tick();
    // Compares the order as well as the set: the FPGA pane is written before the fault pane, and
    // no third pane is touched.
    EXPECT_EQ(host.paneWrites, (std::vector<int>{StatusTick::kPaneFpga, StatusTick::kPaneFault}));
    EXPECT_EQ(pane(StatusTick::kPaneFpga), FormatLangString("IDS_MainFrm_73", 24));
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Run");
}

TEST_F(StatusTickTest, ModelTextNamesEveryDriveTypeCodeInTheLanguageInUse) {
    // 0x60, 0x64 and 0x6F give one model and 0x70 the next, so in these two groups the low four
    // bits make no difference. Among the small codes they do: 0, 2 and 3 are separate models,
    // while 1 and 17 name none.
    const std::pair<int, const char*> cases[] = {
        {0, "Model: KX520A"},    {2, "Model: KX520B"},    {3, "Model: KX520D"},     {16, "Model: KX590A"},
        {18, "Model: KX590B"},   {48, "Model: KX330B"},   {32, "Model: KX210A"},    {0x60, "Model: KX620B"},
        {0x64, "Model: KX620B"}, {0x6F, "Model: KX620B"}, {0x70, "Model: KX670B"},  {0x7A, "Model: KX670B"},
        {1, "Model: unknown"},   {17, "Model: unknown"},  {0x50, "Model: unknown"}, {255, "Model: unknown"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(StatusTick::ModelText(code), text) << code;
    // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers. Values
    // on either side of the named states, 4 and -1, both give "Others".
    EXPECT_STREQ(StatusTick::RunStateName(0), "NoRdy");
    EXPECT_STREQ(StatusTick::RunStateName(3), "Error");
    EXPECT_STREQ(StatusTick::RunStateName(4), "Others");
    EXPECT_STREQ(StatusTick::RunStateName(-1), "Others");
}

TEST_F(StatusTickTest, WhileAScopeStreamsTheTickShowsTheLinkStreamingKeepsTheVersionsAndSendsNothing) {
    connect("KX520B");
    link->drive.setReg(0x1826, 4011);
    link->drive.setReg(0x1828, 23);
    link->drive.setReg(0x1832, 7);
    tick.Tick();
    ASSERT_EQ(sys.m_bOnline, 1);
    // Reads the panes each time it is called, while shown below keeps a copy from before the
    // stream, so the two can be compared after the next tick.
    const auto versions = [this] {
        return std::vector<std::string>{pane(StatusTick::kPaneVersion), pane(StatusTick::kPaneFpga),
                                        pane(StatusTick::kPaneNonStd)};
    };
    const std::vector<std::string> shown = versions();
    // The fault gives the tick something to find if it did ask the drive. The request log is
    // cleared afterwards, so what it holds later was sent during the suspended tick.
    link->drive.raiseFault(12);
    link->drive.clearRequests();
    sys.m_bPollSuspended = 1;
    tick.Tick();
    EXPECT_EQ(sys.m_bOnline, 0) << "the link's commands wait for the stream's end";
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_30"));
    // The two texts must differ in the language file, or the checks on the link pane could not
    // tell streaming from offline.
    EXPECT_NE(LoadLangString("IDS_MainFrm_30"), LoadLangString("IDS_MainFrm_31"));
    EXPECT_EQ(versions(), shown);
    EXPECT_TRUE(link->drive.requests().empty());
    EXPECT_TRUE(host.faults.empty());
    EXPECT_EQ(host.linkStates.back(), false);

    // The stream's port closed under it: offline, and the versions go.
    sys.ClosePort();
    // Polling is still suspended here, so the closed port takes precedence over the streaming
    // state.
    tick.Tick();
    EXPECT_EQ(pane(StatusTick::kPaneLink), LoadLangString("IDS_MainFrm_31"));
    EXPECT_EQ(versions(), std::vector<std::string>(3));
}

TEST_F(StatusTickTest, ASingleAxisFaultOpensTheDialogOnceAndANewCodeAgain) {
    connect("KX520B");
    link->drive.raiseFault(12);
    tick.Tick();
    tick.Tick();
    ASSERT_EQ(host.faults.size(), 1u);
    EXPECT_EQ(host.faults[0], std::make_pair(std::string("Er.12"), false));
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Er.12");

    // The code goes from 12 to 7 with no fault-free tick between, so a change of code alone opens
    // the dialog.
    link->drive.raiseFault(7);
    tick.Tick();
    ASSERT_EQ(host.faults.size(), 2u);
    EXPECT_EQ(host.faults[1].first, "Er.7");

    // Cleared: the run state shows; the same code coming back opens the dialog again.
    link->drive.raiseFault(0);
    link->drive.setRunState(1);
    tick.Tick();
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Rdy");
    // Code 7 was the last one shown, yet it opens a third dialog: the fault-free tick in between
    // made the tick forget it.
    link->drive.raiseFault(7);
    tick.Tick();
    EXPECT_EQ(host.faults.size(), 3u);
}

TEST_F(StatusTickTest, AFailedFaultReadCountsAsNoFaultAndIsSilent) {
    connect("KX520B");
    link->drive.raiseFault(12);
    // Set after the fault is raised, so the drive reports state 2 with fault 12 still pending.
    // With register 0x3782 silent, the pane falls back to that state's name.
    link->drive.setRunState(2);
    link->drive.injectFault(Fault::silence().onRegister(0x3782), 0, DriveSim::kForever);
    tick.Tick();
    // One register without an answer does not take the link offline, as the others still reply.
    EXPECT_EQ(sys.m_bOnline, 1);
    EXPECT_TRUE(host.faults.empty());
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Run");
}

TEST_F(StatusTickTest, MultiAxisFaultsListEveryAxisAndTheRunStateWhenTheLastAxisIsClear) {
    connect("KX620B", 6);
    // The first argument is the code, the second the axis index from 0. Each faulty axis adds a
    // space, its number from 1 and its code: index 1 with code 5 gives " 2Er.5".
    link->drive.raiseFault(5, 1); // axis 2
    tick.Tick();
    ASSERT_EQ(host.faults.size(), 1u);
    EXPECT_EQ(host.faults[0], std::make_pair(std::string(" 2Er.5"), true));
    EXPECT_EQ(sys.m_nFaultSummary != 0, true);
    // Axis 1, the current one, is ready.
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Rdy 2Er.5");
    tick.Tick();
    EXPECT_EQ(host.faults.size(), 1u) << "the same list does not open the dialog again";

    // Index 5 is the last of the six axes. Its fault removes the leading "Rdy" from the pane,
    // although axis 1 is still ready, and the longer list counts as new and opens the dialog
    // again.
    link->drive.raiseFault(9, 5); // axis 6
    tick.Tick();
    ASSERT_EQ(host.faults.size(), 2u);
    EXPECT_EQ(host.faults[1].first, " 2Er.5 6Er.9");
    EXPECT_EQ(pane(StatusTick::kPaneFault), " 2Er.5 6Er.9");
}

TEST_F(StatusTickTest, AMultiAxisSummaryThatCannotBeReadOpensNothing) {
    connect("KX620B", 6);
    link->drive.raiseFault(5, 1);
    tick.Tick();
    ASSERT_EQ(host.faults.size(), 1u);
    // The earlier tick has already listed axis 2. With the summary register silent, the pane drops
    // that list and shows the run state alone, and the number of openings stays at one.
    link->drive.injectFault(Fault::silence().onRegister(0x2F80), 0, DriveSim::kForever);
    tick.Tick();
    EXPECT_EQ(host.faults.size(), 1u);
    EXPECT_EQ(pane(StatusTick::kPaneFault), "Rdy");
}

} // namespace
