// The object dictionary page's logic: rows and their texts, keys of index and sub-index, read
// results, layout, the object groups in the delivered database, and the object memory against
// the simulated drive of a bus model.

#include "ParaPageFixture.h"
#include "ParamDbFixture.h"

#include "ParaObjLogic.h"

#include <cstring>
#include <limits>

using drivesim::Fault;

namespace {

// Builds a 32-bit object entry of group O60, which tests overwrite where they need another. The
// index is hexadecimal text, so "607D" gives the address 0x607D. Limits are signed integers, and
// an unsigned maximum of 4294967295 is therefore passed as -1.
CDBPARAMETER obj(const std::string& index, int sub, int sign, int min, int max, int value = 0) {
    CDBPARAMETER r;
    r.NUM = index;
    r.SubAddress = sub;
    r.IsObject = 1;
    r.Address = std::stoi(index, nullptr, 16);
    r.GroupNO = "O60";
    r.Name = index + "." + std::to_string(sub);
    r.Sign = sign;
    r.Min = min;
    r.Max = max;
    r.CurValue = value;
    r.Width = 32;
    return r;
}

TEST(ObjTree, AnEmptyGroupListGivesTheRootAloneAndGroupsFollowItInOrder) {
    // The root stands even when the database has no object groups, so the page has an item to hang
    // the tree on.
    EXPECT_EQ(objTreeLabels({}), std::vector<std::string>{objRootLabel()});
    const std::vector<std::string> labels = objTreeLabels({{"O10", "通讯对象"}, {"O60", "运动对象"}});
    // Number and name are joined without a separator, unlike the function-code groups with their
    // "# ".
    EXPECT_EQ(labels, (std::vector<std::string>{objRootLabel(), "O10通讯对象", "O60运动对象"}));
}

TEST(ObjRows, AGroupListsItsRowsInTableOrderAfterTheCustomCodes) {
    std::vector<CDBPARAMETER> params = {obj("6040", 0, 0, 0, 10), obj("1010", 1, 0, 0, 10),
                                        obj("607D", 1, 1, -5, 5), obj("607D", 2, 1, -5, 5)};
    // Moves row 1 out of O60, so that it can enter the list below through the custom codes and in
    // no other way.
    params[1].GroupNO = "O10";
    EXPECT_EQ(objRowsOfGroup(params, "O60"), (std::vector<size_t>{0, 2, 3}));
    // Group numbers are matched with their case; "o60" finds nothing.
    EXPECT_EQ(objRowsOfGroup(params, "o60"), std::vector<size_t>{});
    // The custom code comes first although its group is O10, followed by the group's own rows in
    // table order. It names the index alone, without a sub-index.
    EXPECT_EQ(objRowsOfGroup(params, "O60", {"1010"}), (std::vector<size_t>{1, 0, 2, 3}));
}

TEST(ObjRows, TextsFollowTheSignAndShowTheOptionOfAnEnumeratedEntry) {
    // Minimum and maximum are both -1, so that one record shows how differently the two columns
    // treat an unsigned entry.
    CDBPARAMETER unsignedNeg = obj("6060", 0, 0, -1, -1, -2);
    unsignedNeg.DefaultValue = -3;
    CDBPARAMETER enumerated = obj("6061", 0, 1, 0, 9, 4);
    enumerated.Input = 1;
    enumerated.Options = {{1, "one"}, {4, "four"}};
    CDBPARAMETER noOption = enumerated;
    noOption.CurValue = 7;
    // The nine texts are an empty tick column, index, sub-index, name, current value, default,
    // unit, minimum and maximum. Two things differ from the parameter page's group view: the
    // minimum of an unsigned entry stays signed, and an enumerated value without an option gives
    // an empty cell instead of its number.
    struct Case {
        const char* what;
        CDBPARAMETER record;
        // Overrides the record's own sign: -2 is shown as "-2" instead of 4294967294, and the
        // maximum as "-1".
        bool allSigned;
        RowTexts texts;
    };
    const Case cases[] = {
        {"unsigned shows the minimum signed",
         unsignedNeg,
         false,
         {"", "6060", "0", "6060.0", "4294967294", "4294967293", "", "-1", "4294967295"}},
        {"custom rows show every number signed",
         unsignedNeg,
         true,
         {"", "6060", "0", "6060.0", "-2", "-3", "", "-1", "-1"}},
        {"an option's text", enumerated, false, {"", "6061", "0", "6061.0", "four", "0", "", "0", "9"}},
        {"no matching option: empty", noOption, false, {"", "6061", "0", "6061.0", "", "0", "", "0", "9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(objRowTexts(c.record, c.allSigned), c.texts) << c.what;
}

TEST(ObjKeys, TwoSubIndicesOfOneIndexAreTickedAndFoundApart) {
    const std::vector<CDBPARAMETER> rows = {obj("607D", 1, 1, -5, 5), obj("607D", 2, 1, -5, 5)};
    EXPECT_EQ(findObjectRow(rows, "607D", "2"), 1);
    EXPECT_EQ(findObjectRow(rows, "607D", "3"), -1);
    // The sub-index may come as text from a list cell. Text that is no number, or a number too
    // long for an integer, counts as not found and must not throw.
    EXPECT_EQ(findObjectRow(rows, "607D", "x"), -1);
    EXPECT_EQ(findObjectRow(rows, "607D", "99999999999999999999"), -1);

    std::vector<CDBPARAMETER> ticked;
    insertObjectEntry(ticked, rows[0]);
    insertObjectEntry(ticked, rows[1]);
    // A copy with the keys of an entry already ticked. Inserting it must replace that entry, so
    // the list stays at two and takes the new value 3.
    CDBPARAMETER newer = rows[1];
    newer.CurValue = 3;
    insertObjectEntry(ticked, newer);
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[1].CurValue, 3);
    // Removal goes by index and sub-index together. Going by the index alone would drop sub-index
    // 2 as well.
    removeObjectEntry(ticked, rows[0]);
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].SubAddress, 2);
}

TEST(ObjReadResults, EachSubIndexTakesItsValueAndOutOfRangeValuesAreReportedOnly) {
    // The last argument is the current value. Row 2 starts at 7, so that a refused result can be
    // told from one that was written.
    std::vector<CDBPARAMETER> rows = {obj("607D", 1, 1, -5, 5, 0), obj("607D", 2, 1, -5, 5, 0),
                                      obj("6081", 0, 0, 0, 100, 7)};
    std::vector<CDBPARAMETER> ticked = rows;
    // A result holds value, state, index and sub-index. The last one has state 3 and is passed
    // over: row 0 keeps -4, and its 9 is not reported as out of range either. The value 5 equals
    // the maximum and is accepted, so the limits are inclusive.
    const std::vector<CRunData> results = {
        {-4, 0, "607D", 1}, {5, 0, "607D", 2}, {-1, 0, "6081", 0}, {9, 3, "607D", 1}};
    std::vector<ObjRangeReport> reports;
    EXPECT_EQ(applyReadValues(rows, results, reports), 1);
    EXPECT_EQ(rows[0].CurValue, -4);
    EXPECT_EQ(rows[1].CurValue, 5);
    EXPECT_EQ(rows[2].CurValue, 7); // -1 read unsigned is above 100
    // The one report comes from 6081. Its entry has no sign, so -1 is compared as 4294967295
    // against 100, while the report keeps the number as it was read.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].index, "6081");
    EXPECT_EQ(reports[0].value, -1);

    EXPECT_EQ(applyReadValuesToTicked(ticked, results), 1);
    // Still -4 and not 9, so the ticked entries skip a result with a non-zero state too, though
    // they do no range check.
    EXPECT_EQ(ticked[0].CurValue, -4);
    EXPECT_EQ(ticked[2].CurValue, -1); // the ticked entries take it unchecked

    std::vector<CDBPARAMETER> none;
    // No rows, or no results in the next call, means nothing was applied, and both functions then
    // return 0.
    EXPECT_EQ(applyReadValues(none, results, reports), 0);
    EXPECT_EQ(applyReadValuesToTicked(ticked, {}), 0);
}

TEST(ObjReadResults, ARecipeRecordReplacesTheRowOfItsKeysAndSortingIsByIndex) {
    std::vector<CDBPARAMETER> rows = {obj("607D", 1, 1, -5, 5), obj("607D", 2, 1, -5, 5)};
    CDBPARAMETER recipe = obj("607D", 2, 1, -5, 5, 4);
    EXPECT_EQ(applyRecipeValues(rows, {recipe}), 1);
    // Sub-index 1 shares the index 607D with the recipe's record but not its keys, and keeps its
    // value.
    EXPECT_EQ(rows[0].CurValue, 0);
    EXPECT_EQ(rows[1].CurValue, 4);

    std::vector<CDBPARAMETER> records = {obj("8060", 0, 0, 0, 1), obj("1010", 1, 0, 0, 1),
                                         obj("6040", 0, 0, 0, 1)};
    // The three records start out of order, 8060, 1010, 6040, so the first and last places show
    // that the whole list was sorted.
    sortByIndex(records);
    EXPECT_EQ(records[0].NUM, "1010");
    EXPECT_EQ(records[2].NUM, "8060");
}

TEST(ObjLayout, TheSixthButtonIsNarrowerAndTheOthersShareTheListWidth) {
    const ParaLayout layout = objLayoutControls(QRect(0, 0, 1200, 700), 3.5f);
    const int step = layout.buttons[0].width();
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(layout.buttons[size_t(i)].width(), step);
    EXPECT_LT(layout.buttons[5].width(), step);
    // With five buttons of one step and a sixth of 6 / 6.5 of it, the tolerance of two pixels
    // takes up the cutting to whole pixels.
    EXPECT_NEAR(layout.buttons[5].width(), step * 6 / 6.5, 2);
    EXPECT_EQ(layout.buttons[0].left(), layout.list.left());
}

TEST(ObjMemoryWords, AreTheirLettersLowestByteFirst) {
    // The fifth byte stays zero and ends the string, since each word fills just the first four.
    char letters[5] = {};
    std::memcpy(letters, &kStoreWord, 4); // the build machine is little-endian
    EXPECT_STREQ(letters, "save");
    std::memcpy(letters, &kRestoreWord, 4);
    EXPECT_STREQ(letters, "rest");
}

// ---- the delivered bus database ----

constexpr const char* kBusDb = "KX670B6_Params.mdb";

// Edits object groups directly in the database file and then queries that file, with the groups
// loaded into the program first. The function-code tables hold a group O10 as well, so a statement
// aimed at the wrong table changes a count or a name that the tests compare.
class ObjGroupEdit : public ParaPageFixture, public ::testing::Test {
protected:
    void SetUp() override {
        prepare("EnglishUS");
        // A function-code group and code of the object group's number, which must stay.
        execOnDatabase(dbPath(),
                       "insert into groups (GroupNO, GroupName) values ('O10', 'codes');"
                       "insert into parameter (NUM, GroupNO, Name) values ('O1001', 'O10', 'a code');");
        load(kBusDb, true, true);
        ASSERT_EQ(sys.LoadObjGroups(), 1);
    }
    std::string dbPath() const { return program.path() + "data/" + kBusDb; }
    // The number comes back as text, hence the comparisons with "0" and "1". A query without a
    // result row throws at at(0) instead of passing unnoticed.
    std::string count(const std::string& sql) const { return query(dbPath(), sql).at(0); }
};

TEST_F(ObjGroupEdit, DeletingAnObjectGroupChangesTheObjectTablesOnly) {
    // Proves that the group has entries beforehand; otherwise the count of zero after the deletion
    // would say nothing.
    ASSERT_NE(count("select count(*) from ObjParameter where GroupNO='O10'"), "0");
    EXPECT_EQ(deleteObjGroupFromDatabase(sys, "O10"), 1);
    EXPECT_EQ(count("select count(*) from ObjParameter where GroupNO='O10'"), "0");
    EXPECT_EQ(count("select count(*) from ObjGroups where GroupNO='O10'"), "0");
    EXPECT_NE(count("select count(*) from ObjParameter"), "0");
    EXPECT_EQ(count("select count(*) from groups where GroupNO='O10'"), "1");
    EXPECT_EQ(count("select count(*) from parameter where GroupNO='O10'"), "1");
}

TEST_F(ObjGroupEdit, RenamingStoresTheNameExactlyAndAFailingStatementReportsIt) {
    // The apostrophe would end an SQL string literal early if it went into the statement
    // unescaped, so the stored name must come back with it.
    EXPECT_EQ(renameObjGroupInDatabase(sys, "O10", "It's mine"), 1);
    EXPECT_EQ(query(dbPath(), "select GroupName from ObjGroups where GroupNO='O10'"),
              std::vector<std::string>{"It's mine"});
    EXPECT_EQ(query(dbPath(), "select GroupName from groups where GroupNO='O10'"),
              std::vector<std::string>{"codes"});
    // Without its table the update cannot run, which shows that a database error reaches the
    // caller as 0.
    execOnDatabase(dbPath(), "drop table ObjGroups;");
    EXPECT_EQ(renameObjGroupInDatabase(sys, "O10", "other"), 0);
}

// ---- the object memory on a bus drive ----

drivesim::Config quickResetDrive() {
    drivesim::Config c = modelDrive("KX670B", 6);
    // The reset takes no time, so the tests can look at the drive's objects right after writing
    // the reset register.
    c.softResetMs = 0;
    return c;
}

// Sends the store and restore words to a simulated six-axis drive and inspects both the frames it
// received and the objects it holds.
class ObjMemory : public ParaPageFixture, public ::testing::Test {
protected:
    // The soft reset register of a drive with several axes.
    static constexpr unsigned kSoftReset = 0x8B0E;
    ObjMemory() : ParaPageFixture(quickResetDrive()) {}
    void SetUp() override {
        prepare("EnglishUS");
        connect();
        // Drops the requests made while connecting, so that the tests count their own frames
        // alone.
        link.drive.clearRequests();
    }
    // The data bytes of the 0xA6 requests to the object memory.
    std::vector<std::vector<std::uint8_t>> memoryWrites() const {
        // Bytes 2 and 3 are the object index, high byte first, here 0x1010, and bytes 6 to 9 the
        // 32-bit value. The length is tested first, which keeps the other accesses inside the
        // frame. The restore word goes to this same index.
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& f : link.drive.requests())
            if (f.size() == 12 && f[1] == 0xA6 && f[2] == 0x10 && f[3] == 0x10)
                out.push_back({f[6], f[7], f[8], f[9]});
        return out;
    }
};

TEST_F(ObjMemory, StoreSucceedsAtTheTenthAttemptAfterNineSilences) {
    // The fault swallows the first nine 0xA6 requests and then ends, so the tenth attempt is the
    // first to get an answer.
    link.drive.injectFault(Fault::silence().onFunction(0xA6), 0, 9);
    EXPECT_EQ(writeObjectMemory(sys, kStoreWord), 1);
    const auto writes = memoryWrites();
    ASSERT_EQ(writes.size(), 10u);
    // The low word goes out first, and each word with its high byte first. The letters s, a, v, e
    // therefore travel as a, s, e, v.
    EXPECT_EQ(writes.back(), (std::vector<std::uint8_t>{0x61, 0x73, 0x65, 0x76}));
    EXPECT_EQ(link.drive.object(0x1010, 1), kStoreWord);
}

TEST_F(ObjMemory, TenSilencesFail) {
    link.drive.injectFault(Fault::silence().onFunction(0xA6), 0, 10);
    EXPECT_EQ(writeObjectMemory(sys, kRestoreWord), 0);
    // Ten attempts are the limit: the call gives up after the tenth silence and sends no eleventh
    // frame.
    EXPECT_EQ(memoryWrites().size(), 10u);
}

TEST_F(ObjMemory, RestoreSendsItsLettersAndTheDriveRefusesAnyOtherWord) {
    EXPECT_EQ(writeObjectMemory(sys, kRestoreWord), 1);
    ASSERT_FALSE(memoryWrites().empty());
    // The same order as for storing: r, e, s, t travel as e, r, t, s.
    EXPECT_EQ(memoryWrites().back(), (std::vector<std::uint8_t>{0x65, 0x72, 0x74, 0x73}));
    // The decimal numbers once given for the two words are not what the drive takes.
    EXPECT_EQ(writeObjectMemory(sys, 2457415469u), 0);
    EXPECT_EQ(writeObjectMemory(sys, 2641121552u), 0);
}

TEST_F(ObjMemory, RestoreBringsTheDefaultsBackAtTheNextSoftResetAndStoreKeepsTheValues) {
    // Read before anything is written. The last check compares with it, so the test relies on the
    // drive starting with its default here.
    const std::uint32_t start = link.drive.object(0x607D, 1);
    // Writes sub-index 1 of 607D through the program's own link, so the new limit reaches the
    // drive as a real request and not by setting the simulation.
    const auto writeLimit = [&](int value) {
        return sys.RetryLinkCall(
            1, [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int wordOrder) {
                return modbus.WriteDoubleRegisterSubAddress(port, station, 0x607D, std::uint32_t(value),
                                                            wordOrder, true, 1);
            });
    };
    ASSERT_TRUE(writeLimit(1234).ok);
    ASSERT_EQ(writeObjectMemory(sys, kStoreWord), 1);
    // The first reset shows that stored values survive it: the object still reads 1234.
    ASSERT_TRUE(sys.writeRegister(kSoftReset, 8).ok);
    EXPECT_EQ(link.drive.object(0x607D, 1), 1234u);
    ASSERT_EQ(writeObjectMemory(sys, kRestoreWord), 1);
    EXPECT_EQ(link.drive.object(0x607D, 1), 1234u); // only at the reset
    ASSERT_TRUE(sys.writeRegister(kSoftReset, 8).ok);
    // The restore wins over the earlier store. After the second reset the object is back at its
    // starting value and no longer at the stored 1234.
    EXPECT_EQ(link.drive.object(0x607D, 1), start);
}

} // namespace
