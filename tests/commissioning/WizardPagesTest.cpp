/*
 * Exercises the wizard's pulse and bus parameter pages against a simulated drive and against
 * recipe files, checking the wire, the cells and the boxes. A typical case calls page(), which
 * stores the drive type, opens a new wizard and shows step 1; it then edits cells with setCell,
 * runs a read, write, save or load command and compares the outcome. A path has to be queued with
 * answerFiles before a save or load, because the command asks for it while it runs. Boxes pile up
 * over a whole test, so later checks take the last box or count from an earlier size.
 */
#include "WizardFixture.h"

#include "CDebW2.h"
#include "CDebW3.h"
#include "CMyListCtrl.h"
#include "LangText.h"
#include "LegacyValueText.h"
#include "ListEditing.h"
#include "ParamListIO.h"
#include "ParamRecipeFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

using platform::MsgAnswer;

namespace {

constexpr const char* kReadDone = "读取成功!";
constexpr const char* kWriteDone = "参数写入成功!";
constexpr const char* kNothingChosen = "请选择要写入的参数";

// Scans column 0 from the top and returns the first match, or -1 when the list has no such code.
// cell and setCell pass the result on unchecked, so they need a code the list is known to hold;
// the recipe test that tries codes on both lists tests for -1 itself.
int rowOf(const ReportList& list, const std::string& code) {
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == code)
            return row;
    return -1;
}

std::string cell(const ReportList& list, const std::string& code) {
    return list.GetItemText(rowOf(list, code), param_list::kValueColumn);
}

// Puts the text straight into the cell, without opening the cell editor. The tick is set by
// default because a write sends ticked rows only; with tick = false an existing tick is cleared.
void setCell(ReportList& list, const std::string& code, const std::string& text, bool tick = true) {
    const int row = rowOf(list, code);
    list.SetItemText(row, param_list::kValueColumn, text);
    list.SetCheck(row, tick);
}

// Rows come out in ascending order, so a result can be compared directly with an expected vector.
std::vector<int> ticked(const ReportList& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetCheck(row))
            rows.push_back(row);
    return rows;
}

class WizardPages : public WizardFixture {
protected:
    // The wizard on step 1 with the pulse (1) or bus (2) page.
    DebParamPage& page(int type) {
        // The choice has to be stored before the step is shown, since it decides which parameter
        // page step 1 uses. open() replaces the fixture's wizard, so a page reference from an
        // earlier call is dead after the next one; the loops below therefore fetch the page anew
        // in each round.
        sys.m_nDebW1Choice = type;
        CDebWizard& w = open();
        w.Steps().ShowStep(1);
        return type == 1 ? static_cast<DebParamPage&>(*w.DebW2()) : *w.DebW3();
    }
    ReportList& motor(DebParamPage& p) { return *p.List(0); }
    // For the pulse page only: the bus page has a single list, at index 0.
    ReportList& control(DebParamPage& p) { return *p.List(CDebW2::kControl); }
    std::string text(const char* key) { return LoadLangString(key); }
};

} // namespace

TEST_F(WizardPages, ThePulsePageReadsBothListsIncludingWideAndEnumeratedRows) {
    startKx590();
    drive().setReg(1, 1);        // F0001: an option
    // The value needs both registers of the pair: 123456 is 1 * 65536 + 57920, so a read of one
    // 16-bit register could not give it.
    drive().setReg32(2, 123456); // F0002: a 32-bit register pair
    // Register 261 is 1 * 256 + 5, the address that writes of F0105 use as well.
    drive().setReg(261, 1);      // F0105
    DebParamPage& p = page(1);
    ASSERT_EQ(motor(p).GetItemCount(), 19);
    ASSERT_EQ(control(p).GetItemCount(), 8);
    p.OnRead();
    // One box for the whole command, although two lists were read.
    EXPECT_EQ(boxes(), std::vector<std::string>{kReadDone});
    EXPECT_EQ(cell(motor(p), "F0001"), "1-直线电机");
    EXPECT_EQ(cell(motor(p), "F0002"), "123456");
    EXPECT_EQ(cell(control(p), "F0105"), "1-内部多段位置");
    // The read fills the record behind the row as well as the cell. Records and list rows share
    // their index, and F0002 is at index 2.
    EXPECT_EQ(p.Records(0)[2].CurValue, 123456);

    // A value no option has shows as its number, not as the option read before.
    drive().setReg(1, 7);
    p.OnRead();
    EXPECT_EQ(cell(motor(p), "F0001"), "7");
}

TEST_F(WizardPages, AWriteSendsTheTickedRowsAndSucceedsOnlyWhenARowWasWritten) {
    startKx590();
    DebParamPage& p = page(1);
    // A newly opened page has no row ticked, so this write finds nothing to send.
    p.OnWrite();
    EXPECT_EQ(boxes(), std::vector<std::string>{kNothingChosen});

    setCell(control(p), "F0105", "0-脉冲指令");
    setCell(motor(p), "F0002", "200000");
    setCell(motor(p), "F0010", "1500");
    drive().clearRequests();
    p.OnWrite();
    // The control list goes out first, then the motor list in row order. The option text "0-脉冲指令"
    // is sent as its leading number 0, and F0002 as one 32-bit write rather than two 16-bit ones.
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(261, 0), write32(2, 200000), write16(10, 1500)}));
    EXPECT_EQ(boxes().back(), kWriteDone);
    EXPECT_EQ(drive().reg(10), 1500);

    // A later write with nothing ticked says so, whatever the earlier write did.
    for (ReportList* list : {&motor(p), &control(p)})
        for (int row = 0; row < list->GetItemCount(); ++row)
            list->SetCheck(row, false);
    p.OnWrite();
    EXPECT_EQ(boxes().back(), kNothingChosen);
}

// A row the drive refuses (its own limit below the database's) is sent once; the write ends there
// with a box naming the refusal, why and what the drive holds, and the row shows that value.
TEST_F(WizardPages, ARowTheDriveRefusesIsSentOnceAndShowsTheDrivesValue) {
    startKx590();
    // 16 bits wide, limits 0 to 1000, holding 750. The 1500 typed below passes the page's own
    // check and is refused only by the drive, with exception 3.
    drive().defineParameter(10, 16, 0, 1000, 750);
    DebParamPage& p = page(1);
    setCell(motor(p), "F0010", "1500");
    drive().clearRequests();
    p.OnWrite();
    // A single request shows that a refusal is not retried. The cell then changes from 1500 to
    // 750, the value the drive kept.
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(10, 1500)});
    EXPECT_EQ(drive().reg(10), 750);
    EXPECT_EQ(cell(motor(p), "F0010"), "750");
    const std::string name = p.Records(0)[size_t(rowOf(motor(p), "F0010"))].Name;
    EXPECT_EQ(boxes().back(), "驱动器拒绝了 F0010 (" + name +
                                  ") = 1500（异常 3，非法数据值：超出驱动器的限值）。驱动器当前值为 750。");
}

// A value typed and left with Tab is taken before the page's write button sends the ticked rows.
TEST_F(WizardPages, TheWriteButtonTakesAValueStillOpenInTheListFirst) {
    startKx590();
    DebParamPage& p = page(1);
    const int row = rowOf(motor(p), "F0010");
    const CDBPARAMETER& record = p.Records(0).at(size_t(row));
    ASSERT_EQ(record.NUM, "F0010");
    // Picks a number that fits the 16-bit write expected below: the record's own maximum, or 1500
    // when that maximum is above 65535.
    const int typed = record.Max > 0xFFFF ? 1500 : record.Max;
    // Starts the cell at the minimum and ticks the row. If the button sent the cell before the
    // typed value was taken, the write would carry the minimum instead.
    setCell(motor(p), "F0010", std::to_string(record.Min));
    drive().clearRequests();
    ASSERT_TRUE(typeAndTab(*p.List(0), row, param_list::kValueColumn, std::to_string(typed)));
    // Clicks the real button instead of calling OnWrite, so that the way from the open editor
    // through the button to the write is covered.
    dynamic_cast<QPushButton*>(p.GetDlgItem(DebParamPage::IDC_WRITE))->click();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(10, static_cast<unsigned long>(typed))});
    EXPECT_EQ(cell(motor(p), "F0010"), std::to_string(typed));
}

TEST_F(WizardPages, AStoppedPassMakesNoSuccessAndNoSoftResetOffer) {
    startKx590();
    // A drive with a fault is what brings up the soft-reset offer after a completed write, as a
    // later case shows. Without the fault, the missing offer at the end would prove nothing.
    drive().raiseFault(7);
    DebParamPage& p = page(1);
    setCell(control(p), "F0105", "1");
    setCell(motor(p), "F0010", "1500");
    // Only register 10 stays silent, and for good, so no retry can succeed. F0105 in the control
    // list is still answered, which makes the write stop between its two passes.
    drive().injectFault(drivesim::Fault::silence().onRegister(10), 0, drivesim::DriveSim::kForever);
    p.OnWrite();
    // The failure text is the only box: neither the success text nor an offer follows it.
    EXPECT_EQ(boxes(), std::vector<std::string>{text("IDS_MtDlg_48")});
    EXPECT_EQ(drive().reg(261), 1) << "the control pass was done before";
    EXPECT_EQ(count(read(0x3782)), 0) << "no soft-reset check";
}

TEST_F(WizardPages, ALinkDownShowsABoxPerPass) {
    for (int type : {1, 2}) {
        // Set before the page opens, so the read finds the link down at its start. No drive is
        // started in this test.
        sys.m_bOnline = 0;
        DebParamPage& p = page(type);
        const auto before = boxes().size();
        p.OnRead();
        // The pulse page makes one pass per list and so shows two boxes; the bus page has one list
        // and shows one. Counting from the size before the read keeps the first round's boxes out
        // of the second.
        EXPECT_EQ(boxes().size() - before, type == 1 ? 2u : 1u);
        EXPECT_EQ(boxes().back(), text("IDS_MtDlg_36"));
    }
}

// A KX520B drive, and the KX670B6 database shown when the wizard's lists were made.
class WizardPagesOtherModel : public WizardPages {
protected:
    // The base SetUp has to run first: it creates the data folder that the copy goes into and
    // points sys at it. The drive reads its KX520B database from the source folder, while sys ends
    // up with the KX670B6 one, so the two differ from the start.
    void SetUp() override {
        WizardPages::SetUp();
        std::filesystem::copy_file(std::string(KESTRION_DATA_DIR) + "/KX670B6_Params.mdb",
                                   program.path() + "data/KX670B6_Params.mdb");
        drivesim::Config c;
        c.model = "KX520B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX520B_Params.mdb";
        startDrive(c);
        load("KX670B6_Params.mdb");
    }
    // Changes the database behind a wizard that may already exist. A failed ASSERT leaves only
    // this helper, so a test body that calls it would run on after the failure is recorded.
    void load(const char* file) {
        sys.m_strDbFile = file;
        ASSERT_EQ(sys.OpenAndLoadDatabase(false), 1);
    }
    // A code that is not found is recorded as a failure, and a default record is returned so that
    // the caller can go on.
    CDBPARAMETER record(const char* code) {
        CDBPARAMETER r;
        EXPECT_TRUE(sys.FindParameter(code, r)) << code;
        return r;
    }
    static std::string name(const ReportList& list, const std::string& code) {
        return list.GetItemText(rowOf(list, code), 1);
    }
};

// The database is changed while the wizard is hidden: reopened, it shows and writes the records of
// the database in use, and a tick given to the other model's code is not kept.
TEST_F(WizardPagesOtherModel, AListTakesItsRecordsFromTheDatabaseInUse) {
    const CDBPARAMETER other = record("F0012");
    DebParamPage& p = page(2);
    EXPECT_EQ(name(motor(p), "F0012"), other.Name);
    // This tick belongs to the KX670B6 record. It must be gone once the other database is in use,
    // or the write below would send a value chosen for another parameter.
    setCell(motor(p), "F0012", std::to_string(other.Min));
    wizard->hide();
    load("KX520B_Params.mdb");
    const CDBPARAMETER own = record("F0012");
    // The test means something only if the same code sits at different addresses in the two
    // databases; otherwise a write by the old record would look like one by the new.
    ASSERT_NE(own.Address, other.Address);
    // Showing the wizard again is what makes its lists take the records of the database now
    // loaded; the page object and the reference p stay the same.
    wizard->show();
    EXPECT_EQ(name(motor(p), "F0012"), own.Name);
    drive().clearRequests();
    p.OnWrite();
    EXPECT_TRUE(writes().empty()) << ::testing::PrintToString(writes());
    EXPECT_EQ(boxes().back(), kNothingChosen);

    setCell(motor(p), "F0012", std::to_string(own.Min));
    p.OnWrite();
    const auto value = static_cast<unsigned long>(own.Min);
    // The record's width decides the kind of request, so the expectation follows the database
    // instead of a fixed address and size.
    EXPECT_EQ(writes(), std::vector<WireRequest>{own.Width == 32 ? write32(unsigned(own.Address), value)
                                                                 : write16(unsigned(own.Address), value)});
    EXPECT_EQ(boxes().back(), kWriteDone);
}

// The KX520B connected while the KX670B6 database is kept: no list of the wizards reads or writes
// the drive; each command says so once, as the parameter page does.
TEST_F(WizardPagesOtherModel, NoListReachesTheDriveWhileTheDatabaseIsAnotherModels) {
    sys.m_nDriveType = 0x02;
    sys.m_nConnection = 1;
    const std::string refusal = sys.ForeignDatabaseText();
    // Makes sure the mismatch is recognised at all before the pages are expected to report it.
    ASSERT_FALSE(refusal.empty());
    for (int type : {1, 2}) {
        DebParamPage& p = page(type);
        // Ticks a row so that the write has something to send. The refusal then cannot be mistaken
        // for the box about nothing being chosen.
        setCell(motor(p), "F0012", "1");
        drive().clearRequests();
        const size_t before = boxes().size();
        p.OnRead();
        p.OnWrite();
        EXPECT_TRUE(wire().empty()) << ::testing::PrintToString(wire());
        const std::vector<std::string> shown = boxes();
        // One refusal for the read and one for the write. The pulse page also shows just one per
        // command, although it has two lists; with the link down it shows one per list.
        EXPECT_EQ(std::vector<std::string>(shown.begin() + long(before), shown.end()),
                  (std::vector<std::string>{refusal, refusal}));
    }
}

TEST_F(WizardPages, AFaultAfterAWriteOffersTheSoftResetAndTheWizardAnnouncesTheReturnOnce) {
    startKx590();
    drive().raiseFault(7);
    DebParamPage& p = page(2);
    // The port search: the drive is found again once it answers.
    sys.m_portSearch = [](CSysParam& s, bool) {
        unsigned long value = 0;
        if (s.ReopenPort() && s.readRegister(0x3782, value, 1))
            s.m_bOnline = 1;
    };
    setCell(motor(p), "F0010", "1200");
    // Ok answers the first box and Yes the second, the soft-reset offer. The write of 8 to 0x170E,
    // the register set in the fixture's SetUp, follows that Yes.
    ui->answerBoxes({MsgAnswer::Ok, MsgAnswer::Yes});
    drive().clearRequests();
    p.OnWrite();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(10, 1200), write16(0x170E, 8)}));
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[1], text("IDS_DebW_4"));
    EXPECT_EQ(boxes()[2], text("IDS_DebW_5"));
    sys.m_bOnline = 0; // the main frame's poll notices the silent drive

    // Short periods keep the test quick. The simulated drive stays silent for 300 ms after the
    // reset, so with a reconnect tick every 50 ms the first searches may fail before one finds it.
    wizard->SetTimer(WizardSteps::kStatusTimer, 10);
    wizard->SetTimer(WizardSteps::kReconnectTimer, 50);
    EXPECT_TRUE(waitFor([&] { return sys.m_bOnline && !wizard->Steps().Reconnecting(); }));
    // Leaves the status timer time for about twenty more ticks, in which a second announcement
    // would show up in the count.
    spin(200);
    const auto texts = boxes();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "自动重连成功!"), 1);
}

// ---- typed values ----

struct TypedCase {
    const char* name;
    const char* code;
    const char* text;
    bool ok;
    long long value;
};

class TypedValues : public WizardFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValues, AreTakenAsOptionsNumbersOrRefused) {
    const TypedCase& c = GetParam();
    CDBPARAMETER record;
    ASSERT_TRUE(sys.FindParameter(c.code, record));
    // No row of the table expects -999, so a call that reports success without setting the value
    // fails the comparison.
    long long value = -999;
    EXPECT_EQ(param_list::cellValue(record, c.text, value), c.ok);
    if (c.ok) {
        EXPECT_EQ(value, c.value);
    }
}

// The limits come from each parameter's width and sign. F0010 (16 bits, unsigned) takes 65535 but
// not 65536 or -5. F2401 (16 bits, signed) goes down to -32768 and also takes 65535, the unsigned
// form of a 16-bit register. The signed 32-bit F0410 has no such second form: it ends at
// 2147483647, and 4294967295 is refused. Blanks around a number are ignored, while text after it
// refuses the whole entry.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedValues,
    ::testing::Values(TypedCase{"Option", "F0001", "1-直线电机", true, 1},
                      TypedCase{"OptionOfAnotherCode", "F0105", "2-通讯给定", true, 2},
                      TypedCase{"Blanks", "F2401", "  -5 ", true, -5},
                      TypedCase{"NegativeUnsigned", "F0010", "-5", false, 0},
                      TypedCase{"TextAfterNumber", "F0010", "-5 rpm", false, 0},
                      TypedCase{"LetterInNumber", "F0010", "3O0", false, 0},
                      TypedCase{"NoNumber", "F0010", "fast", false, 0},
                      TypedCase{"Empty", "F0010", "", false, 0},
                      TypedCase{"Top16", "F0010", "65535", true, 65535},
                      TypedCase{"Past16", "F0010", "65536", false, 0},
                      TypedCase{"Below16", "F2401", "-32769", false, 0},
                      TypedCase{"Bottom16", "F2401", "-32768", true, -32768},
                      TypedCase{"SignedTop16", "F2401", "65535", true, 65535},
                      TypedCase{"Wide32", "F0002", "4294967295", true, 4294967295LL},
                      TypedCase{"Past32", "F0002", "4294967296", false, 0},
                      TypedCase{"Below32", "F0002", "-2147483649", false, 0},
                      TypedCase{"NegativeUnsigned32", "F0002", "-1", false, 0},
                      TypedCase{"SignedTop32", "F0410", "2147483647", true, 2147483647LL},
                      TypedCase{"SignedBottom32", "F0410", "-2147483648", true, -2147483648LL},
                      TypedCase{"PastSigned32", "F0410", "2147483648", false, 0},
                      TypedCase{"UnsignedFormOfSigned32", "F0410", "4294967295", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WizardPages, ATickedRowWithAnUnusableValueIsNotWritten) {
    startKx590();
    DebParamPage& p = page(2);
    // 70000 does not fit the 16 bits of F0010. The row gets its own box and is left out, and the
    // write goes on to F0011; a refusal by the drive would end it instead.
    setCell(motor(p), "F0010", "70000");
    setCell(motor(p), "F0011", "230");
    drive().clearRequests();
    p.OnWrite();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(11, 230)}));
    EXPECT_EQ(boxes().front(), "F0010: " + text("IDS_DebW_6"));
}

// ---- files ----

TEST_F(WizardPages, AListThatCannotBeSavedGetsAMessage) {
    DebParamPage& p = page(1);
    // The folders in this path do not exist, so the save fails with ENOENT, and the box has to
    // give the system's text for that error.
    const std::string path = program.path() + "no/such/folder/saved.txt";
    ui->answerFiles({path});
    p.OnSaveToFile();
    EXPECT_EQ(boxes(), std::vector<std::string>{FormatLangString("IDS_NewScopeView_137", path, std::strerror(ENOENT))});
}

TEST_F(WizardPages, SavingWritesTheModelAndEveryRowWithCrLf) {
    DebParamPage& p = page(1);
    // Left without a tick on purpose: saving takes every row, ticked or not.
    setCell(motor(p), "F0010", "1234", false);
    const std::string path = program.path() + "saved.txt";
    ui->answerFiles({path});
    p.OnSaveToFile();
    std::string expected = "KX590B_Params.mdb\r\n";
    for (ReportList* list : {&motor(p), &control(p)})
        for (int row = 0; row < list->GetItemCount(); ++row)
            expected += list->GetItemText(row, 0) + "," + list->GetItemText(row, 2) + "\r\n";
    std::string bytes;
    ASSERT_TRUE(platform::readFileBytes(path, bytes));
    EXPECT_EQ(bytes, expected);
    // The expected text above is built from the list itself, so this fixed piece checks
    // independently that the typed value and the row after it arrive in the right form.
    EXPECT_NE(bytes.find("F0010,1234\r\nF0011,"), std::string::npos);
    EXPECT_EQ(sys.m_strRecipePath, program.path());
    EXPECT_EQ(boxes(), std::vector<std::string>{text("IDS_DebW_7")});

    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. The name
    // is the time with each part zero-padded, followed by the first eight characters of the
    // database name in brackets.
    std::tm at{};
    at.tm_year = 126;
    at.tm_mon = 11;
    at.tm_mday = 12;
    at.tm_hour = 8;
    at.tm_min = 5;
    at.tm_sec = 9;
    EXPECT_EQ(recipe_file::defaultName("KX590B_Params.mdb", at), "20261212080509[KX590B_P]");
}

struct FitCase {
    const char* file;
    const char* drive;
    bool fits;
};

// The KX590 and KX520 families take each other's recipes, whatever the letter after the number:
// KX590A fits KX520B. KX330B belongs to neither, and a name as short as "KX59" is refused rather
// than matched by its beginning.
TEST(RecipeFile, FitsItsOwnModelAndTheSisterFamily) {
    const FitCase cases[] = {{"KX590B_Params.mdb", "KX590B_Params.mdb", true},
                             {"KX590A_Params.mdb", "KX520B_Params.mdb", true},
                             {"KX520B_Params.mdb", "KX590B_Params.mdb", true},
                             {"KX330B_Params.mdb", "KX590B_Params.mdb", false},
                             {"KX59", "KX590B_Params.mdb", false}};
    for (const FitCase& c : cases)
        EXPECT_EQ(recipe_file::modelFits(c.file, c.drive), c.fits) << c.file << " on " << c.drive;
}

TEST_F(WizardPages, LoadingTicksOnlyTheRowsTheFileSets) {
    // Only the name changes; the tables loaded in SetUp stay. The KX590B recipe is thereby loaded
    // as one of the sister family.
    sys.m_strDbFile = "KX520B_Params.mdb";
    const std::string path = program.path() + "in.txt";
    ASSERT_TRUE(platform::writeFileAtomic(path, "KX590B_Params.mdb\r\nF0010,1500\r\nF0105,2-通讯给定\r\n"));
    for (int type : {1, 2}) {
        DebParamPage& p = page(type);
        ui->answerFiles({path});
        p.OnLoadFromFile();
        EXPECT_EQ(cell(motor(p), "F0010"), "1500");
        // The bus page has no F0105 row. That line of the recipe is passed over without a box,
        // because F0010 still gives the page a row.
        EXPECT_EQ(ticked(motor(p)), std::vector<int>{rowOf(motor(p), "F0010")});
        if (type == 1) {
            EXPECT_EQ(cell(control(p), "F0105"), "2-通讯给定");
            EXPECT_EQ(ticked(control(p)).size(), 1u);
        }
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

// A parameter file as earlier installations save it (a 32-bit value as a signed 32-bit number),
// here of a database whose F0027 takes the whole unsigned range: a value of 2147483648 and above
// stands in its negative form, shows and is written as the value it was written for. Numbers
// neither form holds refuse the file with its line. Saved, the file holds the values in that form
// again: read by the earlier rule they give the register the value's pattern.
TEST_F(WizardPages, AnUnsigned32BitValueInItsSignedFormLoadsAsTheValueItWasWrittenFor) {
    startKx590();
    ASSERT_EQ(sys.ExcuteSqlCommand("update parameter set Max = 4294967295 where NUM = 'F0027'"), 1);
    // The update reaches only the database; the parameters in memory keep the old maximum until
    // the table is loaded again.
    ASSERT_EQ(sys.LoadParameterTable(), 1);
    CDBPARAMETER wide;
    ASSERT_TRUE(sys.FindParameter("F0027", wide));
    ASSERT_TRUE(wide.Width == 32 && !wide.Sign);
    drive().defineParameter(unsigned(wide.Address), 32, 1, 4294967295LL, 131072); // so does the drive
    DebParamPage& p = page(1);
    const std::string path = program.path() + "wide.txt";
    // A negative form stands for the value plus 4294967296: -1 gives 4294967295 and -2147483648
    // gives 2147483648. The unsigned form 4294967291 is accepted as well. The last entry's 131072
    // is still in the cell when the refusals below are checked, so it has to stay last.
    const struct {
        const char* value;
        const char* shown;
        std::uint32_t written;
    } cases[] = {{"-1", "4294967295", 0xFFFFFFFFu},
                 {"-2147483648", "2147483648", 0x80000000u},
                 {"4294967291", "4294967291", 0xFFFFFFFBu},
                 {"131072", "131072", 131072u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(
            platform::writeFileAtomic(path, std::string("KX590B_Params.mdb\r\nF0027,") + c.value + "\r\n"));
        ui->answerFiles({path});
        p.OnLoadFromFile();
        EXPECT_EQ(cell(motor(p), "F0027"), c.shown);
        drive().clearRequests();
        p.OnWrite();
        EXPECT_EQ(writes(), (std::vector<WireRequest>{write32(unsigned(wide.Address), c.written)}));

        const std::string saved = program.path() + "saved.txt";
        ui->answerFiles({saved});
        p.OnSaveToFile();
        std::string bytes;
        ASSERT_TRUE(platform::readFileBytes(saved, bytes));
        const std::size_t row = bytes.find("\r\nF0027,");
        ASSERT_NE(row, std::string::npos);
        // The match "\r\nF0027," is eight characters long, so the value starts at row + 8. The
        // search for the line's end starts at row + 2 to step over the line break that the match
        // itself begins with.
        const std::string value = bytes.substr(row + 8, bytes.find("\r\n", row + 2) - row - 8);
        EXPECT_EQ(legacyValuePattern(value), c.written) << value;
        // The saved text is the signed reading of the same 32 bits: 4294967291 is saved as -5,
        // while 131072 stays as it is.
        EXPECT_EQ(value, std::to_string(static_cast<std::int32_t>(c.written)));
    }
    for (const char* value : {"4294967296", "-2147483649"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(platform::writeFileAtomic(path, std::string("KX590B_Params.mdb\r\nF0010,1500\r\nF0027,") +
                                                        value + "\r\n"));
        ui->answerFiles({path});
        p.OnLoadFromFile();
        EXPECT_EQ(boxes().back(), FormatLangString("IDS_FileDamaged_1", path, 3));
        EXPECT_EQ(cell(motor(p), "F0027"), "131072");
    }
}

// The number before the dash picks the option; the words after it are replaced by those of the
// database in use.
TEST_F(WizardPages, AnOptionWordedInAnotherLanguageShowsAsTheDatabaseWordsIt) {
    const std::string path = program.path() + "english.txt";
    ASSERT_TRUE(platform::writeFileAtomic(path, "KX590B_Params.mdb\r\nF0105,2-Communication\r\n"));
    DebParamPage& p = page(1);
    ui->answerFiles({path});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(control(p), "F0105"), "2-通讯给定");
    EXPECT_EQ(ticked(control(p)), std::vector<int>{rowOf(control(p), "F0105")});
}

TEST_F(WizardPages, AFileOfAnotherModelLoadsNothingSilently) {
    const std::string path = program.path() + "other.txt";
    ASSERT_TRUE(platform::writeFileAtomic(path, "KX330B_Params.mdb\r\nF0010,1500\r\n"));
    DebParamPage& p = page(2);
    const std::string before = cell(motor(p), "F0010");
    ui->answerFiles({path});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(motor(p), "F0010"), before);
    // A recipe for a model that does not fit is dropped without any box, unlike a damaged one,
    // which is reported.
    EXPECT_TRUE(ticked(motor(p)).empty());
    EXPECT_TRUE(boxes().empty());
}

// A damaged file (old code page, CR LF) is refused with its name and line; the cells and ticks
// stay as they were.
TEST_F(WizardPages, ADamagedFileLoadsNothingAndSaysWhere) {
    struct Case {
        const char* name;
        std::string rows;
        int line;
    };
    const Case cases[] = {
        {"bad number", "F0010,1500\r\nF0011,3O0\r\n", 3},
        {"full-width digit", "F0010,6１0\r\n", 2},
        {"old non-finite text", "F0010,1.#QO\r\n", 2},
        {"overlong line", "F0010,1500\r\nF0001,1-" + std::string(119, 'x') + "\r\n", 3}, // 127 characters
        {"wrong field count", "F0010,1500,7\r\n", 2},
        {"no comma", "F0010 1500\r\n", 2},
        {"last row cut before its value", "F0010,1500\r\nF0011,", 3},
        // A parameter without options takes a whole number only.
        {"dash after the number", "F0010,1500\r\nF0011,480-5\r\n", 3},
        {"colon after the number", "F0011,300:7\r\n", 2},
        {"dash after a negative number", "F0010,-5-3\r\n", 2},
    };
    DebParamPage& p = page(2);
    const std::string before = cell(motor(p), "F0010");
    const std::string path = program.path() + "damaged.txt";
    for (const Case& c : cases) {
        ASSERT_TRUE(
            platform::writeFileAtomic(path, platform::encodeGb18030("KX590B_Params.mdb\r\n" + c.rows)));
        ui->answerFiles({path});
        p.OnLoadFromFile();
        EXPECT_EQ(cell(motor(p), "F0010"), before) << c.name;
        EXPECT_TRUE(ticked(motor(p)).empty()) << c.name;
        ASSERT_FALSE(boxes().empty()) << c.name;
        EXPECT_EQ(boxes().back(), FormatLangString("IDS_FileDamaged_1", path, c.line)) << c.name;
    }

    // 126 characters are still read (the option shows as the database words it).
    const std::string limit = "F0001,1-" + std::string(118, 'x');
    // 8 characters and 118 of filler make 126, the longest line accepted. The box count is
    // compared with the one before because the refusals above have left their boxes.
    ASSERT_TRUE(platform::writeFileAtomic(path, "KX590B_Params.mdb\r\n" + limit + "\r\n"));
    const size_t boxesBefore = boxes().size();
    ui->answerFiles({path});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(motor(p), "F0001"), "1-直线电机");
    EXPECT_EQ(boxes().size(), boxesBefore);
}

// A recipe that gives the page no row is refused with its name; the cells and ticks stay.
TEST_F(WizardPages, ARecipeWithNoRowOfThePageLoadsNothingAndSaysSo) {
    struct Case {
        const char* name;
        const char* rows;
    };
    // Blank lines and unknown codes are not damage in themselves. The recipe is refused because
    // nothing in it belongs to the page, and the message names no line.
    const Case cases[] = {
        {"no rows", ""},
        {"blank lines only", "\r\n\r\n"},
        {"rows of no parameter of the page", "F9990,5\r\nF0105,2-通讯给定\r\n"}, // F0105: pulse page only
    };
    DebParamPage& p = page(2);
    const std::string before = cell(motor(p), "F0010");
    const std::string path = program.path() + "empty.txt";
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::writeFileAtomic(path, std::string("KX590B_Params.mdb\r\n") + c.rows));
        ui->answerFiles({path});
        p.OnLoadFromFile();
        EXPECT_EQ(cell(motor(p), "F0010"), before) << c.name;
        EXPECT_TRUE(ticked(motor(p)).empty()) << c.name;
        ASSERT_FALSE(boxes().empty()) << c.name;
        EXPECT_EQ(boxes().back(), FormatLangString("IDS_FileDamaged_4", path)) << c.name;
    }
}

// A recipe as the pulse page saves it, with zeros, equal values, options and a row of no
// parameter of the page, loads whole with any line ends.
TEST_F(WizardPages, ARealisticRecipeLoadsWithAnyLineEnds) {
    const std::pair<const char*, const char*> rows[] = {
        {"F0000", "0"},   {"F0001", "1-直线电机"}, {"F0010", "0"}, {"F0011", "220"},
        {"F0012", "220"}, {"F0024", "3-光栅尺"},   {"F9990", "5"}, {"F0105", "2-通讯给定"},
        {"F0107", "0"},   {"F0108", "0"},
    };
    const std::string path = program.path() + "realistic.txt";
    // Each round opens a new wizard, so the ticks and values of the round before cannot make this
    // one pass.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text = std::string("KX590B_Params.mdb") + end;
        for (const auto& [code, value] : rows)
            text += std::string(code) + "," + value + end;
        ASSERT_TRUE(platform::writeFileAtomic(path, text));
        DebParamPage& p = page(1);
        ui->answerFiles({path});
        p.OnLoadFromFile();
        size_t loaded = 0;
        for (const auto& [code, value] : rows)
            for (ReportList* list : {&motor(p), &control(p)})
                if (rowOf(*list, code) >= 0) {
                    EXPECT_EQ(cell(*list, code), value) << code;
                    EXPECT_TRUE(list->GetCheck(rowOf(*list, code))) << code;
                    ++loaded;
                }
        // Ten rows less F9990, which neither list has, leaves nine. The next check adds that no
        // row beyond these was ticked.
        EXPECT_EQ(loaded, std::size(rows) - 1);
        EXPECT_EQ(ticked(motor(p)).size() + ticked(control(p)).size(), loaded);
        EXPECT_TRUE(boxes().empty());
    }
}

// A last row without its line end is whole; a file that cannot be read is named in a box, and
// nothing changes.
TEST_F(WizardPages, ALastRowWithoutLineEndLoadsAndAnUnreadableFileIsNamed) {
    DebParamPage& p = page(2);
    const std::string path = program.path() + "unterminated.txt";
    // F0011 comes before F0010, so the rows need not follow the order of the list, and the
    // unterminated row is one whose value is checked.
    ASSERT_TRUE(platform::writeFileAtomic(path, "KX590B_Params.mdb\r\nF0011,220\r\nF0010,1500"));
    ui->answerFiles({path});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(motor(p), "F0010"), "1500");
    EXPECT_EQ(cell(motor(p), "F0011"), "220");
    EXPECT_TRUE(boxes().empty());

    const std::string before = cell(motor(p), "F0012");
    const std::string missing = program.path() + "missing.txt";
    ui->answerFiles({missing});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(motor(p), "F0012"), before);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes().back(), FormatLangString("IDS_NewScopeView_134", missing));
    // The box about an unreadable path is told apart by its caption too, which is looked up in the
    // log of user-interface calls.
    EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_FileDamaged_3"));
}

// The option texts are stored here as GB18030 bytes, with nothing in the recipe that names the
// encoding, so the loader has to find it out from the bytes.
TEST_F(WizardPages, AFileInTheChineseCodePageLoads) {
    const std::string path = program.path() + "gbk.txt";
    ASSERT_TRUE(platform::writeFileAtomic(
        path, platform::encodeGb18030("KX590B_Params.mdb\r\nF0001,1-直线电机\r\nF0024,3-光栅尺\r\n")));
    DebParamPage& p = page(2);
    ui->answerFiles({path});
    p.OnLoadFromFile();
    EXPECT_EQ(cell(motor(p), "F0001"), "1-直线电机");
    EXPECT_EQ(cell(motor(p), "F0024"), "3-光栅尺");
}
