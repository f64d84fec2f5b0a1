// The live refresh of the parameter page against the simulated drive, checked on the requests
// the drive received and on the current-value column.

#include "ParaPageFixture.h"
#include "ParaRecords.h"

#include "DriveFamily.h"
#include "LangText.h"
#include "TextFit.h"

#include "platform/ui/WindowText.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <map>
#include <set>

namespace {

using drivesim::Fault;
using Request = ParaPageFixture::Request;
// Function codes as they stand in the second byte of a request; traffic() passes that byte on as
// Request::function, so the tests compare against these two.
constexpr int kRead = 0x03;
constexpr int kWrite = 0x06;
// List column of the current value, the fifth one counting from zero; column(kCurrent) returns its
// text for each row in list order.
constexpr int kCurrent = 4;

// Online with a drive that has no database: the rows of each test are its own.
class ParaRefresh : public ParaPageFixture, public ::testing::Test {
protected:
    // prepare() has to come first because it fills the program folder and selects the language.
    // The port is opened before the page, so the page starts with the link already up. No load()
    // is called here.
    void SetUp() override {
        prepare("ChineseS");
        connect();
        open();
    }

    // Shows the rows on the page, with one tree item per group, and selects the first group.
    void show(const std::vector<CDBPARAMETER>& rows) {
        // The group list is rebuilt from neighbouring rows: an entry is added only where GroupNO
        // differs from the row before. F0100, F0101, F0200 give F01 and F02. Rows must therefore
        // come sorted by group, or a group would be entered twice.
        view()->m_List->SetParams(rows);
        sys.m_GroupList.clear();
        for (const CDBPARAMETER& r : rows)
            if (sys.m_GroupList.empty() || sys.m_GroupList.back().GroupNO != r.GroupNO)
                sys.m_GroupList.push_back({r.GroupNO, "g"});
        // The tree is built from m_GroupList, so this has to follow the loop above; select() below
        // needs the item to exist.
        view()->BuildGroupTree();
        // Selecting a group already reads it from the drive. Clearing the log just before leaves
        // traffic() with the requests of that first fill alone, which the block cases compare
        // exactly.
        link.drive.clearRequests();
        select(TreeItemKind::Group, rows.front().GroupNO);
    }
};

// One fill of a group: the registers are preset, the first group of the rows is selected, and both
// the requests sent and the texts shown must match in full and in order.
struct BlockCase {
    const char* name;
    std::vector<CDBPARAMETER> rows;
    // Register address to value. A 32-bit value has its low word at the lower address: 0x5678 at
    // 0x106 and 1 at 0x107 make 65536 + 22136 = 87672.
    std::map<unsigned, std::uint16_t> regs;
    // The expected count spans from the first row's register to the end of the last row. A 32-bit
    // row at 0x106 followed by a 16-bit row at 0x108 takes 3 registers in one request.
    std::vector<Request> requests;
    // Expected current-value column, one text per row of the selected group.
    std::vector<std::string> texts;
};

class ParaRefreshBlocks : public ParaRefresh, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ParaRefreshBlocks, ReadsEachRunInOneRequestAndDecodesItsRows) {
    const BlockCase& c = GetParam();
    // The registers are set before show(), because the selection made there triggers the read
    // under test.
    for (const auto& [reg, value] : c.regs)
        link.drive.setReg(reg, value);
    show(c.rows);
    EXPECT_EQ(traffic(), c.requests);
    EXPECT_EQ(column(kCurrent), c.texts);
    // A successful fill must leave the refresh running; the flag goes to 1 when the drive stops
    // answering.
    EXPECT_EQ(sys.m_bRefreshStopped, 0);
}

// F0100 to F0109 at 0x100 to 0x109. The single digit appended keeps each code five characters
// long, so the count must not go past ten here.
std::vector<CDBPARAMETER> tenCodes() {
    std::vector<CDBPARAMETER> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(rec("F010" + std::to_string(i), 0x100 + i));
    return rows;
}

// Register 0x101 lies inside the block and holds 2 in this case, yet the middle row must still
// show 42. The row after it must show 3, so skipping one row must not shift the others.
std::vector<CDBPARAMETER> withGap() {
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0199", 0x101), rec("F0102", 0x102)};
    rows[1].CurValue = 42; // its number does not match its register: it keeps its text
    return rows;
}

// A last row with a maximum above 65535 lengthens the read to two registers, but Width decides the
// decoding: 16 bits of 0x1234 show 4660. With Width 32 and a maximum of 100, words 2 and 1 show
// 65538. In the cut run the span would be 301 registers and the request stops at 125. Its last row
// expects the 6 set at 0x100 + 99, the offset given by the number in F0199, not the one in its
// Address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParaRefreshBlocks,
    ::testing::Values(BlockCase{"TenConsecutiveCodes",
                                tenCodes(),
                                {{0x100, 1},
                                 {0x101, 11},
                                 {0x102, 21},
                                 {0x103, 31},
                                 {0x104, 41},
                                 {0x105, 51},
                                 {0x106, 61},
                                 {0x107, 71},
                                 {0x108, 81},
                                 {0x109, 91}},
                                {{kRead, 0x100, 10}},
                                {"1", "11", "21", "31", "41", "51", "61", "71", "81", "91"}},
                      BlockCase{"ThirtyTwoBitsAcrossTheGap",
                                {rec("F0106", 0x106, 32), rec("F0108", 0x108)},
                                {{0x106, 0x5678}, {0x107, 0x0001}, {0x108, 7}},
                                {{kRead, 0x106, 3}},
                                {"87672", "7"}},
                      BlockCase{"LastRowWithALargeMaximum",
                                {rec("F0100", 0x100), rec("F0102", 0x102, 16, 0, 100000)},
                                {{0x100, 5}, {0x102, 0x1234}, {0x103, 1}},
                                {{kRead, 0x100, 4}},
                                {"5", "4660"}},
                      BlockCase{"LastRowOf32BitsWithASmallMaximum",
                                {rec("F0100", 0x100), rec("F0102", 0x102, 32, 0, 100)},
                                {{0x100, 5}, {0x102, 2}, {0x103, 1}},
                                {{kRead, 0x100, 4}},
                                {"5", "65538"}},
                      BlockCase{"SignedAndUnsigned",
                                {rec("F0100", 0x100, 16, 1), rec("F0101", 0x101)},
                                {{0x100, 0xFFFF}, {0x101, 0xFFFF}},
                                {{kRead, 0x100, 2}},
                                {"-1", "65535"}},
                      BlockCase{"ANumberingGapLeavesLaterRowsRight",
                                withGap(),
                                {{0x100, 1}, {0x101, 2}, {0x102, 3}},
                                {{kRead, 0x100, 3}},
                                {"1", "42", "3"}},
                      BlockCase{"ARunOver125RegistersIsCut",
                                {rec("F0100", 0x100), rec("F0150", 0x100 + 50), rec("F0199", 0x100 + 300)},
                                {{0x100, 4}, {0x100 + 50, 5}, {0x100 + 99, 6}},
                                {{kRead, 0x100, 125}},
                                {"4", "5", "6"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParaRefresh, EnumeratedRowsShowEveryChangeAndTheNumberOfAnUnknownValue) {
    CDBPARAMETER e = rec("F0100", 0x100, 16, 0, 20);
    e.Input = 1;
    e.CurValue = 1;
    // The option values have a hole between 2 and 12, so a text found by position in the list
    // instead of by value would fail for 12.
    e.Options = {{1, "1-one"}, {2, "2-two"}, {12, "12-twelve"}};
    link.drive.setReg(0x100, 1);
    show({e});
    EXPECT_EQ(column(kCurrent), std::vector<std::string>{"1-one"});
    // 7 matches no option and must appear as the bare number. Going on to 2 afterwards shows that
    // an unknown value does not keep the row from finding its text again.
    for (const auto& [value, text] : {std::pair{12, "12-twelve"}, std::pair{7, "7"}, std::pair{2, "2-two"}}) {
        link.drive.setReg(0x100, std::uint16_t(value));
        view()->RefreshSelectedGroup();
        EXPECT_EQ(column(kCurrent), std::vector<std::string>{text});
        // The record must follow the cell, also for the value without an option text.
        EXPECT_EQ(view()->m_List->m_Params[0].CurValue, value);
    }
}

TEST_F(ParaRefresh, ADroppedLinkMarksTheGroupAndStopsUntilTheNextFill) {
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0101", 0x101), rec("F0200", 0x200)};
    show(rows);
    // From here on the drive stays silent for every request until clearFaults().
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    view()->RefreshSelectedGroup();
    // Only the two rows of F01 are listed, so two marks are expected; F0200 belongs to the group
    // selected later.
    EXPECT_EQ(column(kCurrent), (std::vector<std::string>(2, LoadLangString(kRefreshFailedKey))));
    EXPECT_EQ(sys.m_bRefreshStopped, 1);
    link.drive.clearRequests();
    // With the stop flag set, repeated refreshes must send nothing at all, so a dead link does not
    // cost a timeout on each tick.
    view()->RefreshSelectedGroup();
    view()->RefreshSelectedGroup();
    EXPECT_TRUE(traffic().empty());

    // The link is back: selecting another group reads again.
    link.drive.clearFaults();
    link.drive.setReg(0x200, 9);
    // A new selection reads although the flag is still 1, and the good answer sets it back to 0.
    select(TreeItemKind::Group, "F02");
    EXPECT_EQ(traffic(), (std::vector<Request>{{kRead, 0x200, 1}}));
    EXPECT_EQ(column(kCurrent), std::vector<std::string>{"9"});
    EXPECT_EQ(sys.m_bRefreshStopped, 0);
}

TEST_F(ParaRefresh, TheTimerReadsTheWholeTableShownButNeverTheCustomGroup) {
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0200", 0x200)};
    // Set before show() builds the tree, since the test later selects the Custom item.
    sys.m_CustomCodes = {"F0100"};
    show(rows);
    select(TreeItemKind::Root);
    // The selection itself may read, so the log is cleared after it; what remains comes from the
    // refresh call alone.
    link.drive.clearRequests();
    link.drive.setReg(0x200, 17);
    view()->RefreshSelectedGroup();
    // The two rows are in different groups and far apart, so each gets a request of its own with a
    // count of 1.
    EXPECT_EQ(traffic(), (std::vector<Request>{{kRead, 0x100, 1}, {kRead, 0x200, 1}}));
    EXPECT_EQ(column(kCurrent)[1], "17");
    select(TreeItemKind::Custom);
    link.drive.clearRequests();
    view()->RefreshSelectedGroup();
    EXPECT_TRUE(traffic().empty());

    select(TreeItemKind::Root);
    link.drive.clearRequests();
    view()->RefreshSelectedGroupNow();
    EXPECT_EQ(traffic(), (std::vector<Request>{{kRead, 0x100, 1}, {kRead, 0x200, 1}}));
}

// ---- with the model databases in the program and in the drive ----

class ParaRefreshSingleAxis : public ParaPageFixture, public ::testing::Test {
protected:
    // The simulated drive gets the same model database that SetUp() loads into the program, so
    // register values and rows belong together.
    ParaRefreshSingleAxis() : ParaPageFixture(modelDrive("KX520B", 1)) {}
    void SetUp() override {
        prepare("ChineseS");
        // The last argument logs the administrator in; the hidden group F21 is shown to that login
        // and the tests select it.
        load("KX520B_Params.mdb", false, true);
        connect();
        // The map is set before open(), so the page's first reads and unlocks already use the
        // single-axis addresses.
        sys.SetRegisterMap(singleAxisMap());
        open();
    }
};

TEST_F(ParaRefreshSingleAxis, TheHiddenGroupIsUnlockedBeforeEachRead) {
    link.drive.clearRequests();
    select(TreeItemKind::Group, "F21");
    std::vector<Request> seen = traffic();
    ASSERT_GE(seen.size(), 2u);
    // The access code goes to the first register of the group itself, and the read that follows
    // starts at the same address, 0x1500.
    EXPECT_EQ(seen[0], (Request{kWrite, 0x1500, kHiddenGroupAccessCode}));
    EXPECT_EQ(seen[1].function, kRead);
    EXPECT_EQ(seen[1].reg, 0x1500u);
    const std::vector<std::string> shown = column(kCurrent);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), LoadLangString(kRefreshFailedKey)), 0);
    EXPECT_EQ(shown[1], "1000"); // F2101 as the drive holds it

    link.drive.clearRequests();
    view()->RefreshSelectedGroup();
    seen = traffic();
    ASSERT_FALSE(seen.empty());
    // The second refresh must begin with the write again: an earlier unlock is not relied upon.
    EXPECT_EQ(seen[0].function, kWrite);

    select(TreeItemKind::Group, "F01");
    link.drive.clearRequests();
    view()->RefreshSelectedGroup();
    seen = traffic();
    // An ordinary group must not cause the access code to be sent.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const Request& r) { return r.function == kRead; }));
}

// The parameter is the language folder name; it also ends up in the test name and in the name of
// the screenshot.
class ParaPageOnline : public ParaPageFixture, public ::testing::TestWithParam<const char*> {
protected:
    // Three axes, matching the multi-axis database loaded in SetUp().
    ParaPageOnline() : ParaPageFixture(modelDrive("KX620B", 3)) {}
    void SetUp() override {
        prepare(GetParam());
        load("KX620B3_Params.mdb", true, true);
        connect();
        // The map that the choice of the database puts in force until the next poll.
        sys.SetRegisterMap(multiAxisMapB(0));
        open(1280, 720);
    }
};

TEST_P(ParaPageOnline, GroupNineOfAnAxisIsUnlockedAtTheMapInForceBeforeItIsRead) {
    link.drive.clearRequests();
    select(TreeItemKind::Group, "B09");
    const std::vector<Request> seen = traffic();
    ASSERT_GE(seen.size(), 2u);
    // Unlike the single-axis case, the unlock register and the group differ: the code goes to
    // 0x8B00, taken from the map in force, while the rows of B09 are read from 0x9900.
    EXPECT_EQ(seen[0], (Request{kWrite, 0x8B00, kHiddenGroupAccessCode}));
    EXPECT_EQ(seen[1].function, kRead);
    EXPECT_EQ(seen[1].reg, 0x9900u);
    EXPECT_EQ(column(kCurrent)[1], "1000"); // B0901
}

TEST_P(ParaPageOnline, TheTimerReadsTheRowsOnScreenOfAxisCommonAndRootViewsAndLeavesTheCustomGroup) {
    sys.m_CustomCodes = {"A0100"};
    view()->BuildGroupTree();
    CParaView* v = view();
    for (TreeItemKind kind : {TreeItemKind::Axis, TreeItemKind::Common, TreeItemKind::Root}) {
        select(kind);
        // The registers of the rows on screen.
        std::set<unsigned> onScreen;
        // rowAt() gives -1 when the list ends above the bottom of the viewport; the last row of
        // the list then counts as the last one on screen.
        int last = v->m_List->rowAt(v->m_List->viewport()->height() - 1);
        if (last < 0)
            last = v->m_List->GetItemCount() - 1;
        // Rows on screen are matched to records by the code in column 1, because the record holds
        // the address and the list cell does not.
        for (int row = std::max(0, v->m_List->rowAt(0)); row <= last; ++row)
            for (const CDBPARAMETER& r : v->m_List->m_Params)
                if (r.NUM == v->m_List->GetItemText(row, 1))
                    onScreen.insert(unsigned(r.Address));
        link.drive.clearRequests();
        v->RefreshSelectedGroup();
        // Each read serves a row on screen.
        int reads = 0;
        for (const Request& r : traffic()) {
            if (r.function != kRead)
                continue;
            ++reads;
            // The first on-screen register at or after the start of the read must lie before its
            // end. A read of 10 from 0x9100 passes with 0x9105 on screen, but not if the next one
            // on screen is 0x910A.
            const auto served = onScreen.lower_bound(r.reg);
            EXPECT_TRUE(served != onScreen.end() && *served < r.reg + r.word)
                << int(kind) << " reads " << r.reg << "+" << r.word;
        }
        // Without this the loop above would also pass if nothing had been read.
        EXPECT_GT(reads, 0) << int(kind);
    }
    select(TreeItemKind::Custom);
    link.drive.clearRequests();
    v->RefreshSelectedGroup();
    EXPECT_TRUE(traffic().empty());
    // After connecting, an axis is read once, its hidden group (shown to the administrator)
    // after the access code.
    select(TreeItemKind::Axis, {}, 1);
    link.drive.clearRequests();
    // This call is not limited to the rows on screen as the timer's refresh is, so the hidden
    // group is read too and its unlock must appear.
    view()->RefreshSelectedGroupNow();
    const std::vector<Request> seen = traffic();
    ASSERT_FALSE(seen.empty());
    int unlocks = 0;
    for (const Request& r : seen) {
        if (r.function == kWrite) {
            EXPECT_EQ(r, (Request{kWrite, 0x8B00, kHiddenGroupAccessCode}));
            ++unlocks;
            // The unlock goes to 0x8B00, outside the 0x9000 range, so it must skip the address
            // check meant for the reads.
            continue;
        }
        EXPECT_EQ(r.function, kRead);
        EXPECT_EQ(r.reg & 0xF000, 0x9000u); // axis B only
        EXPECT_LE(r.word, unsigned(kMaxBlockRegisters));
    }
    // One write for the whole axis, even if its rows take several read requests.
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(sys.m_bRefreshStopped, 0);
    const std::vector<std::string> shown = column(kCurrent);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), LoadLangString(kRefreshFailedKey)), 0);
}

TEST_P(ParaPageOnline, PageShowsAGroupWithEveryTextFitting) {
    select(TreeItemKind::Group, "B01");
    CParaView* v = view();
    ASSERT_GT(v->m_List->GetItemCount(), 0);
    for (int id : {paracmd::kReadCheckedButton, paracmd::kWriteCheckedButton, paracmd::kWriteAll,
                   paracmd::kOpenRecipeButton, paracmd::kSaveCurrentButton, paracmd::kSaveSetButton}) {
        QWidget* button = v->GetDlgItem(id);
        QFont font("WenQuanYi Micro Hei");
        font.setPointSizeF(11.5);
        // Labels are measured in the font set here, not the button's own, so the width check does
        // not depend on the font the widget reports.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(platform::ui::windowText(button).c_str()),
                  button->width())
            << platform::ui::windowText(button);
    }
    QHeaderView* header = v->m_List->horizontalHeader();
    for (int col = 0; col < 9; ++col) {
        const QString heading = v->m_List->model()->headerData(col, Qt::Horizontal).toString();
        // The 8 pixels are spare room added to the heading's own width.
        EXPECT_LE(header->fontMetrics().horizontalAdvance(heading) + 8, header->sectionSize(col))
            << heading.toStdString();
    }
    // As a user leaves it: two rows ticked, one set value typed away from its default.
    v->m_List->SetCheck(0);
    v->m_List->SetCheck(3);
    v->m_List->SetItemText(3, 3, "15");
    // Looks at column 2 of the edited row, beside the typed cell in column 3.
    EXPECT_EQ(v->CellLookAt(3, 2).back, platform::ui::makeColorRef(100, 100, 100));
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // Rendered after the edits, so the picture includes the ticks and the typed value.
    EXPECT_TRUE(platform::ui::renderToPng(frame.get(), dir + "/ParaPage_" + GetParam() + ".png"));
    expectTextsFit(frame.get(), GetParam());
    // The page as the main frame opens it on a screen 1024 pixels wide.
    open(1020, 720);
    // open() replaced the frame, so the group must be selected again, and v, taken from the
    // earlier frame, must not be used from here on.
    select(TreeItemKind::Group, "B01");
    expectTextsFit(frame.get(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Languages, ParaPageOnline, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

// ---- values across connections ----

TEST_F(ParaRefresh, AFailureMarkFollowsTheLanguageAndClearsAtTheFirstGoodReadOfANewConnection) {
    show({rec("F0100", 0x100), rec("F0101", 0x101)});
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    view()->RefreshSelectedGroup();
    // The texts are spelled out here and below instead of looked up, so a mark left in the earlier
    // language cannot pass.
    ASSERT_EQ(column(kCurrent), (std::vector<std::string>(2, "更新失败")));
    // The language switch relabels the page.
    app.SelectLanguage("EnglishUS");
    view()->RelabelTree();
    EXPECT_EQ(column(kCurrent), (std::vector<std::string>(2, "Update failed")));
    // The drive answers again on a new connection (the count an identification raises).
    link.drive.clearFaults();
    link.drive.setReg(0x100, 7);
    link.drive.setReg(0x101, 8);
    // Raising the count is what lets the next refresh through: the stop flag is still set, and on
    // an unchanged connection the refresh would send nothing.
    ++sys.m_nConnection;
    view()->RefreshSelectedGroup();
    EXPECT_EQ(column(kCurrent), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(sys.m_bRefreshStopped, 0);
}

TEST_F(ParaRefresh, AValueOfAnEarlierConnectionThatCannotBeReadNowShowsNotRead) {
    show({rec("F0100", 0x100), rec("F0200", 0x200)});
    link.drive.setReg(0x100, 1);
    link.drive.setReg(0x200, 2);
    select(TreeItemKind::Root);
    ASSERT_EQ(column(kCurrent), (std::vector<std::string>{"1", "2"}));
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    ++sys.m_nConnection; // another drive answered the identification, then fell silent
    view()->RefreshSelectedGroupNow();
    // The 1 and 2 belong to the earlier connection and must go. As nothing was read on this one,
    // the rows show the not-read text instead of the failure mark.
    EXPECT_EQ(column(kCurrent), (std::vector<std::string>(2, "未读取")));
}

TEST_F(ParaRefreshSingleAxis, AfterAReconnectThePageReadsAndSavesTheValuesOfTheDriveConnectedNow) {
    ASSERT_EQ(sys.IdentifyDrive(), 1);
    select(TreeItemKind::Root);
    std::vector<CDBPARAMETER> picked;
    // Plain unsigned 16-bit rows whose range covers 400 to 490, so the test values from 400 to 490
    // are all valid. F21 is left out because it needs unlocking first.
    for (const CDBPARAMETER& r : view()->m_List->m_Params)
        if (picked.size() < 2 && r.Input == 0 && r.Width == 16 && !r.Sign && r.Min <= 400 && r.Max >= 490 &&
            r.GroupNO != "F21")
            picked.push_back(r);
    ASSERT_EQ(picked.size(), 2u);
    // Finds the row by its code, as picked holds copies of records and not row numbers; "?" makes
    // a missing row fail the comparison.
    const auto shown = [&](const CDBPARAMETER& r) {
        const std::vector<std::string> codes = column(1);
        const auto at = std::find(codes.begin(), codes.end(), r.NUM);
        return at == codes.end() ? std::string("?") : column(kCurrent)[size_t(at - codes.begin())];
    };
    link.drive.setReg(unsigned(picked[0].Address), 410);
    link.drive.setReg(unsigned(picked[1].Address), 490);
    view()->RefreshSelectedGroupNow();
    ASSERT_EQ(shown(picked[0]), "410");
    // The drive goes away; the read as the write dialog closes fails and stops the refresh.
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    view()->RefreshSelectedGroupNow();
    ASSERT_EQ(sys.m_bRefreshStopped, 1);
    // It is back, restarted with other values, and identified again.
    link.drive.clearFaults();
    link.drive.setReg(unsigned(picked[0].Address), 400);
    link.drive.setReg(unsigned(picked[1].Address), 480);
    ASSERT_EQ(sys.IdentifyDrive(), 1);
    // Saved before any refresh: the values are read first.
    sys.m_CheckedParams = picked;
    const std::string path = program.path() + "current.txt";
    ui->answerFiles({path});
    view()->OnSaveRecipeCurrentValues();
    // The file starts with the database name, followed by one code and value per ticked row in the
    // order of m_CheckedParams, each line ending in CR LF.
    EXPECT_EQ(readWholeFile(path),
              "KX520B_Params.mdb\r\n" + picked[0].NUM + ",400\r\n" + picked[1].NUM + ",480\r\n");
    // The connect's one read shows them.
    link.drive.setReg(unsigned(picked[0].Address), 401);
    // Only the first register changed since the save, so 401 shows that this call reads again,
    // while the other row stays at 480.
    view()->RefreshSelectedGroupNow();
    EXPECT_EQ(shown(picked[0]), "401");
    EXPECT_EQ(shown(picked[1]), "480");
}
