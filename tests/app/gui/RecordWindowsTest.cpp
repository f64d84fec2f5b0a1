// Every window that holds parameter records, left open through a database change made by
// Connect: what it reads and writes afterwards goes to the registers of the database in use.

#include "LinkCommandsFixture.h"

#include "CAjustFivth.h"
#include "CDebW3.h"
#include "CDebWizard.h"
#include "CDlgParamCompare.h"
#include "CDlgParamRealData.h"
#include "CDlgSearch.h"
#include "CMyListCtrl.h"
#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeParDlg.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "CScopeParDlg.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "WizardSteps.h"

#include <functional>
#include <set>
#include <sstream>

using platform::MsgAnswer;

namespace {

// A name part that single-axis and multi-axis databases both hold (F0200..., A0200...).
constexpr const char* kSearchText = "环增益";

// Goes by the rows the list holds at the moment of the call, so an empty list is left alone and a
// list refilled since the last call is ticked afresh.
void tickAll(ReportList& list) {
    for (int row = 0; row < list.GetItemCount(); ++row)
        list.SetCheck(row, true);
}

// The registers a table's records take.
std::set<unsigned> registersOf(const std::vector<CDBPARAMETER>& table) {
    // Built as a set so that the test can ask for a single register in either database, whatever
    // the order of the records.
    std::set<unsigned> registers;
    for (const CDBPARAMETER& record : table) {
        registers.insert(static_cast<unsigned>(record.Address));
        // A 32-bit record takes two neighbouring registers: one at 0x0210 enters both 0x0210 and
        // 0x0211, so a request for its second half is recognised too.
        if (record.Width == 32)
            registers.insert(static_cast<unsigned>(record.Address) + 1);
    }
    return registers;
}

std::string hex(unsigned reg) {
    std::ostringstream text;
    text << std::hex << std::uppercase << reg;
    return text.str();
}

} // namespace

// A four-axis KX620B drive; the program was left offline with the single-axis KX520A database.
class RecordWindows : public MultiAxisLinkCommandsTest {
protected:
    // The axis flags are reset before the file is loaded, so the load already meets a single-axis,
    // offline state. A failed ASSERT leaves only this helper, not the test that called it.
    void leaveOfflineWithTheSingleAxisDatabase() {
        sys.m_bOnline = 0;
        sys.m_bMultiAxis = 0;
        sys.m_nCurAxis = 0;
        frame->LoadDatabaseFile("KX520A_Params.mdb");
        ASSERT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
    }
    // Connect finds the drive and loads its database (Yes).
    void connectAndLoadTheDrivesDatabase() {
        // The answers are queued before the command starts, because its boxes come up while it
        // runs; they are listed in the order in which the boxes use them.
        ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::Yes});
        frame->OnConnectPort();
        ASSERT_EQ(sys.m_bOnline, 1);
        ASSERT_EQ(sys.m_strDbFile, "KX620B4_Params.mdb");
    }
    // Opens the wizard, stops both of its timers so that neither fires on its own during the test,
    // and only then jumps to the wanted step. The wizard returned is the one the frame points to.
    CDebWizard& rotaryWizardAt(int step) {
        frame->OnRotaryWizard();
        CDebWizard& wizard = *frame->m_pDebWizard;
        wizard.KillTimer(WizardSteps::kStatusTimer);
        wizard.KillTimer(WizardSteps::kReconnectTimer);
        wizard.Steps().ShowStep(step);
        return wizard;
    }
};

// Declared ahead because RecordWindow's steps take this fixture by reference while the fixture
// takes RecordWindow as its parameter.
class RecordWindowsTable;

// One window: how it is opened, its rows ticked, and its read and write.
struct RecordWindow {
    using Step = std::function<void(RecordWindowsTable&)>;
    const char* name;
    Step open;
    // Runs before Connect and again ahead of the second pass, so it must work on whatever rows are
    // there; windows without ticks have an empty step.
    Step tick;
    Step read;
    Step write; // none for a window that only reads
    // Compared for equality: false demands that none of the new database's registers is addressed,
    // not merely that it may happen.
    bool rowsInBoth;                            // the new database holds rows for it
};

// Opens the protected fixture members to the steps in kWindows, which are plain lambdas outside
// the class.
class RecordWindowsTable : public RecordWindows, public ::testing::WithParamInterface<RecordWindow> {
public:
    CMainFrame* Frame() const { return frame; }
    CSysParam& Sys() { return sys; }
    CDebWizard& RotaryWizardAt(int step) { return rotaryWizardAt(step); }
};

namespace {

// These helpers go through the frame at each call instead of keeping a reference, so they follow
// the window the frame holds now. The open step must have run first, as the pointers are not
// tested.
CDlgSearch& search(RecordWindowsTable& t) {
    return *t.Frame()->m_pSearchDlg;
}
CNewScopeParDlg& scopeParameters(RecordWindowsTable& t) {
    return *t.Frame()->m_pScopeFrame->View()->ParDialog();
}
CNewScopeParDlg& scope4Parameters(RecordWindowsTable& t) {
    return *t.Frame()->m_pScope4Frame->View()->ParDialog();
}
CScopeParDlg& waveParameters(RecordWindowsTable& t) {
    return *t.Frame()->m_pWaveFrame->View()->ParDialog();
}
DebParamPage& debW3(RecordWindowsTable& t) {
    return *t.Frame()->m_pDebWizard->DebW3();
}

// Open runs once, against the old database; tick, read and write then have to work on the same
// window after the change.
const RecordWindow kWindows[] = {
    {"Search",
     [](auto& t) {
         // The text is entered before OnSearch runs, and it occurs in record names of both
         // databases, so the search has rows to find before and after the change.
         t.Frame()->OnSearch();
         search(t).SetDlgItemText(CDlgSearch::IDC_SEARCH_TEXT, kSearchText);
         search(t).OnSearch();
     },
     [](auto& t) { tickAll(*search(t).m_List); }, [](auto& t) { search(t).OnRead(); },
     [](auto& t) { search(t).OnWrite(); }, true},
    {"RealTimeData",
     [](auto& t) {
         t.Frame()->OnRealData();
         // With the timer stopped, the requests counted later come from the explicit ReadMonitors
         // call and not from a tick at a random moment.
         t.Frame()->m_pRealDataDlg->KillTimer(CDlgParamRealData::kTimerId);
     },
     [](auto&) {}, [](auto& t) { t.Frame()->m_pRealDataDlg->ReadMonitors(); }, nullptr, true},
    {"SixChannelScopeParameters",
     [](auto& t) {
         t.Frame()->OnNewScope();
         t.Frame()->m_pScopeFrame->View()->OnWaveParameters();
     },
     [](auto& t) { tickAll(*scopeParameters(t).m_List); }, [](auto& t) { scopeParameters(t).OnReadParameters(); },
     [](auto& t) { scopeParameters(t).OnWriteParameters(); }, true},
    {"FourChannelScopeParameters",
     [](auto& t) {
         t.Frame()->OnNewScope4();
         t.Frame()->m_pScope4Frame->View()->OnWaveParameters();
     },
     [](auto& t) { tickAll(*scope4Parameters(t).m_List); },
     [](auto& t) { scope4Parameters(t).OnReadParameters(); },
     [](auto& t) { scope4Parameters(t).OnWriteParameters(); }, true},
    {"WaveViewerParameters",
     [](auto& t) {
         t.Frame()->OnWaveView();
         t.Frame()->m_pWaveFrame->View()->OnParameters();
     },
     [](auto& t) { tickAll(*waveParameters(t).m_List); }, [](auto& t) { waveParameters(t).OnReadParams(); },
     [](auto& t) { waveParameters(t).OnWriteParams(); }, false},
    {"RotaryWizardMotorPage",
     [](auto& t) {
         // Set before the wizard opens, so that the choice is already in place when step 1 is
         // shown.
         t.Sys().m_nDebW1Choice = 2;
         t.RotaryWizardAt(1);
     },
     [](auto& t) { tickAll(*debW3(t).List(0)); }, [](auto& t) { debW3(t).OnRead(); },
     [](auto& t) { debW3(t).OnWrite(); }, false},
    {"WizardResultPage",
     [](auto& t) {
         t.Sys().m_nAjustModeChoice = 1;
         t.RotaryWizardAt(6);
     },
     [](auto&) {}, [](auto& t) { t.Frame()->m_pDebWizard->Fivth()->ReadParams(); }, nullptr, false},
    {"Compare",
     [](auto&) {},
     [](auto& t) {
         // Cleared first, otherwise the second tick would add its records to those of the first.
         // The records come from the database loaded at that moment.
         t.Sys().m_CheckedParams.clear();
         for (const CDBPARAMETER& record : t.Sys().m_ParamList)
             if (record.Name.find(kSearchText) != std::string::npos)
                 t.Sys().m_CheckedParams.push_back(record);
     },
     [](auto& t) {
         // Built anew for each read and gone when the step ends. OnInitDialog is called directly,
         // so no modal loop holds up the test.
         CDlgParamCompare compare(t.Sys());
         compare.OnInitDialog();
     },
     nullptr, true},
};

} // namespace

TEST_P(RecordWindowsTable, AfterConnectLoadsTheDrivesDatabaseReadsAndWritesReachOnlyItsRegisters) {
    const RecordWindow& window = GetParam();
    leaveOfflineWithTheSingleAxisDatabase();
    // Taken before Connect replaces the parameter list; afterwards the old registers could no
    // longer be told.
    const std::set<unsigned> before = registersOf(sys.m_ParamList);
    window.open(*this);
    window.tick(*this);
    connectAndLoadTheDrivesDatabase();
    const std::set<unsigned> now = registersOf(sys.m_ParamList);
    // Drops what Connect itself asked while identifying the drive, so that the requests left are
    // those of the window's own steps.
    link->drive.clearRequests();

    // First with the ticks made before the change, then with rows ticked anew.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            window.tick(*this);
        window.read(*this);
        if (window.write)
            window.write(*this);
    }
    bool reachedNew = false;
    for (const auto& f : askedOf(link->drive, sys.m_Port)) {
        // Too short to carry a register address in its third and fourth bytes.
        if (f.size() < 4)
            continue;
        // The address comes high byte first: 0x02 and 0x10 give 0x0210. This is the first register
        // of a request; the rest of a block is not looked at.
        const unsigned reg = static_cast<unsigned>(f[2] << 8 | f[3]);
        // A register that both databases hold proves nothing, so it passes; only one that the old
        // database alone holds counts as a stale access.
        EXPECT_FALSE(before.count(reg) && !now.count(reg))
            << window.name << " addressed register " << hex(reg) << " of the database before";
        reachedNew = reachedNew || now.count(reg);
    }
    // Also catches a window that sends nothing at all after the change although the new database
    // has rows for it.
    EXPECT_EQ(reachedNew, window.rowsInBoth) << window.name;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, RecordWindowsTable, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });
