// The transfer workers against the simulated drive, and the pure pieces of the page's transfer
// commands.

#include "LegacyValueText.h"
#include "ParaPageFixture.h"
#include "ParaRecords.h"

#include "DriveFamily.h"
#include "ParamTransfer.h"
#include "ParamValueText.h"

#include <algorithm>
#include <random>
#include <thread>

namespace {

using drivesim::Fault;
using Request = ParaPageFixture::Request;
// Modbus function codes: 0x03 reads holding registers and 0x06 writes a single one.
constexpr int kRead = 0x03;
constexpr int kWrite = 0x06;
constexpr int kWriteMultiple = 0x10;

// ---- the value text ----

struct TextCase {
    // A text as a user could type it and the number expected from it; no value means that the text
    // is not a number at all.
    const char* text;
    std::optional<long long> value;
};

// The number is read whole, never cut to 32 bits: "4294967295" is never -1, "-1" never
// 4294967295. Whether the register holds it is asked apart (valueFitsRegister).
TEST(ParamValueText, ReadsTheWholeNumberUncut) {
    // A record without options, so a text like 3:Speed mode is refused here, although an
    // enumerated record takes the number in front of such a text.
    const CDBPARAMETER plain = rec("F0100", 0x100, 32);
    // Spaces around the number and a plus sign are allowed, other characters are not. The texts
    // 3O0 and the one with a full-width digit would give 3 and 6 if reading stopped at the first
    // odd character. The largest number taken is 4294967295, one more is refused.
    const TextCase cases[] = {
        {"4294967295", 4294967295LL},
        {"3000000000", 3000000000LL},
        {"-1", -1},
        {"  +12 ", 12},
        {"3:Speed mode", std::nullopt},
        {"  +12abc", std::nullopt},
        {"3O0", std::nullopt},
        {"6１0", std::nullopt},
        {"1.#QO", std::nullopt},
        {"2147483648", 2147483648LL},
        {"-2147483648", -2147483648LL},
        {"4294967296", std::nullopt},
        {"18446744073709551617", std::nullopt},
        {"0", 0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"[---]", std::nullopt},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(parseValueText(plain, c.text), c.value) << c.text;
}

// What a register of each width and sign holds, 32 bits as 16: the value as the record reads it,
// never its low bits.
TEST(ParamValueText, ARegisterHoldsWhatItsWidthAndSignCanHold) {
    struct Case {
        int width, sign;
        const char* text;
        bool fits;
    };
    // A signed 16-bit register also takes its unsigned form: 65531 is 65531 - 65536 = -5. A signed
    // 32-bit register gets no such allowance, so 4294967295 does not fit there.
    const Case cases[] = {
        {32, 1, "2147483647", true},  {32, 1, "-2147483648", true}, {32, 1, "2147483648", false},
        {32, 1, "4294967295", false}, {32, 1, "3000000000", false}, {32, 0, "4294967295", true},
        {32, 0, "0", true},           {32, 0, "-1", false},         {32, 0, "-2147483648", false},
        {16, 1, "32767", true},       {16, 1, "65531", true},       {16, 1, "-40000", false},
        {16, 1, "4294967295", false}, {16, 0, "65535", true},       {16, 0, "65536", false},
        {16, 0, "-5", false},
    };
    for (const Case& c : cases) {
        const CDBPARAMETER r = rec("F0100", 0x100, c.width, c.sign);
        const std::optional<long long> value = parseValueText(r, c.text);
        // The text has to parse first, so that a value that does not fit is refused for its width
        // and sign and not because it was no number.
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(valueFitsRegister(r, *value), c.fits)
            << c.width << (c.sign ? " signed " : " unsigned ") << c.text;
    }
    // An enumerated unsigned 32-bit record's option -1 (options are 16-bit numbers) is its 4294967295.
    CDBPARAMETER e = rec("F0100", 0x100, 32, 0, -1, 1);
    // The option is stored as -1, which in an unsigned 32-bit register is 0xFFFFFFFF. So choosing
    // its text has to give 4294967295, which the register can hold, while -1 would be refused.
    e.Options = {{-1, "all"}};
    EXPECT_EQ(parseValueText(e, "all"), 4294967295LL);
}

TEST(ParamValueText, AnEnumeratedRecordTakesTheValueOfAnExactOption) {
    CDBPARAMETER e = rec("F0100", 0x100, 16, 0, 20, 1);
    // The option texts start with their own numbers, so a text cut short by a letter can still be
    // read by its number, as the second check shows.
    e.Options = {{1, "1-one"}, {12, "12-twelve"}};
    EXPECT_EQ(parseValueText(e, "12-twelve"), 12);
    EXPECT_EQ(parseValueText(e, "12-twelv"), 12); // not an option: the number of an option's form
    // The number in front is taken even if no option has it; whether 3 is allowed is not decided
    // here. A separator must follow the digits, so the letter O in the next text makes it no
    // number.
    EXPECT_EQ(parseValueText(e, "3:other"), 3);
    EXPECT_EQ(parseValueText(e, "3O-other"), std::nullopt);
    EXPECT_EQ(parseValueText(e, "one"), std::nullopt);
}

// Files of earlier installations hold every value as a signed 32-bit number, 16-bit ones also in
// their unsigned form: a file's number stands for the value of the record it was written for.
// Numbers neither form holds stand as written, for the reader to refuse or the range check and the
// write to name. A typed text keeps its number: "-1" is never 4294967295 there.
TEST(ParamValueText, AFilesNumberStandsForTheValueItWasWrittenFor) {
    // One record for each width and sign. The maximum -1 of the unsigned 32-bit record is the
    // pattern of 4294967295, the full range.
    const CDBPARAMETER s16 = rec("F0100", 0x100, 16, 1, 100);
    const CDBPARAMETER u16 = rec("F0100", 0x100, 16, 0, 65535);
    const CDBPARAMETER s32 = rec("F0100", 0x100, 32, 1, INT32_MAX);
    const CDBPARAMETER u32 = rec("F0100", 0x100, 32, 0, -1);
    struct Case {
        const CDBPARAMETER& record;
        const char* text;
        const char* shown;
    };
    // For signed 16 bits 65531 becomes 65531 - 65536 = -5. For unsigned 32 bits -1 becomes
    // 4294967296 - 1 = 4294967295. The unsigned 16-bit -5 stays, because 16-bit values were not
    // written to files in that form, and so do texts outside both forms.
    const Case cases[] = {
        {s16, "65531", "-5"},
        {s16, "-5", "-5"},
        {s16, "65536", "65536"},
        {u16, "65531", "65531"},
        {u16, "-5", "-5"},
        {u32, "-1", "4294967295"},
        {u32, "-2147483648", "2147483648"},
        {u32, "4294967295", "4294967295"},
        {u32, "2147483647", "2147483647"},
        {u32, "-2147483649", "-2147483649"},
        {u32, "4294967296", "4294967296"},
        {u32, "-1:all", "-1:all"},
        {s32, "-1", "-1"},
        {s32, "4294967295", "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record.Width) + (c.record.Sign ? " signed " : " unsigned ") + c.text);
        EXPECT_EQ(valueTextFromFile(c.record, c.text), c.shown);
        // The same conversion exists for texts and for numbers, and the two must agree. Texts that
        // are no plain number, such as -1:all, are left out of the second check.
        if (const std::optional<long long> number = parseValueNumber(c.text, false)) {
            EXPECT_EQ(std::to_string(valueFromFile(c.record, *number)), c.shown);
        }
    }
    // The typed texts for comparison: signed 16 bits still reads 65531 as -5, but a -1 typed for
    // an unsigned 32-bit code stays -1 and is later refused as not fitting.
    EXPECT_EQ(parseValueText(s16, "65531"), -5);
    EXPECT_EQ(parseValueText(u32, "-1"), -1);
}

// A value a file gets here is the text earlier installations write for it: read by their rule (a
// signed 32-bit number) it gives the register the value's pattern, never 0x7FFFFFFF for an
// unsigned 4294967295; and it reads back here as the same value. A number the register does not
// hold is not made into one it does.
TEST(ParamValueText, FileTextsGiveEarlierInstallationsTheValuesPattern) {
    struct Case {
        int width, sign;
        long long value;
        const char* written;
    };
    // Values above 2147483647 are written less 4294967296: 3000000000 becomes -1294967296. An
    // unsigned 16-bit 65535 already fits a signed 32-bit number and stays as it is.
    const Case cases[] = {
        {32, 0, 4294967295LL, "-1"},
        {32, 0, 2147483648LL, "-2147483648"},
        {32, 0, 4294967291LL, "-5"},
        {32, 0, 3000000000LL, "-1294967296"},
        {32, 0, 2147483647LL, "2147483647"},
        {32, 0, 0, "0"},
        {32, 1, -5, "-5"},
        {32, 1, INT32_MIN, "-2147483648"},
        {16, 0, 65535, "65535"},
        {16, 1, -5, "-5"},
    };
    for (const Case& c : cases) {
        const CDBPARAMETER r = rec("F0100", 0x100, c.width, c.sign, c.sign ? INT32_MAX : -1);
        SCOPED_TRACE(std::to_string(c.width) + (c.sign ? " signed " : " unsigned ") +
                     std::to_string(c.value));
        const std::string text = valueTextForFile(r, std::to_string(c.value));
        EXPECT_EQ(text, c.written);
        // The written text is read by the earlier rule and must give the same 32 bits that a write
        // from here would send.
        EXPECT_EQ(legacyValuePattern(text), static_cast<std::uint32_t>(registerPattern(c.value)));
        // The way back: the text read from the file, parsed again, has to return the value that
        // went in.
        EXPECT_EQ(parseValueText(r, valueTextFromFile(r, text)), c.value);
    }
    const CDBPARAMETER s32 = rec("F0100", 0x100, 32, 1, INT32_MAX);
    // A signed register cannot hold 3000000000. Written as -1294967296 it would turn into a
    // different value that does fit, so the text is left alone.
    EXPECT_EQ(valueTextForFile(s32, "3000000000"), "3000000000");
    EXPECT_EQ(valueTextForFile(rec("F0100", 0x100, 32, 0, -1), "3:other"), "3:other");
}

// ---- pure pieces of the commands ----

TEST(ParamTransferLogic, WriteAllLeavesOutTheFamilysGroups) {
    struct Case {
        const char* group;
        bool multi;
        bool excluded;
    };
    // The family decides, not the group number alone: group 21 is left out on single-axis drives
    // but written on multi-axis ones, while 09 and 10 are the other way round. On multi-axis
    // drives the letter of the axis makes no difference.
    const Case cases[] = {{"F00", false, true},  {"F21", false, true},  {"F24", false, true},
                          {"F09", false, false}, {"F10", false, false}, {"A00", true, true},
                          {"B09", true, true},   {"C10", true, true},   {"D12", true, true},
                          {"A21", true, false},  {"A05", true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(excludedFromWriteAll(c.group, c.multi), c.excluded) << c.group << c.multi;
}

TEST(ParamTransferLogic, FactoryRestoreTellsEveryAxis) {
    // A single-axis drive has one restore register, and the axis count passed with it is ignored.
    EXPECT_EQ(factoryRestoreRegisters(false, 0), std::vector<unsigned>{0x1706});
    EXPECT_EQ(factoryRestoreRegisters(true, 4), (std::vector<unsigned>{0x8B06, 0x9B06, 0xAB06, 0xBB06}));
    // The axis count is held between two and six: 1 still gives two registers, and 9 ends at
    // 0xDB06, which is 0x8B06 + 5 * 0x1000, the sixth axis.
    EXPECT_EQ(factoryRestoreRegisters(true, 1), (std::vector<unsigned>{0x8B06, 0x9B06}));
    EXPECT_EQ(factoryRestoreRegisters(true, 9).back(), 0xDB06u);
}

TEST(ParamTransferLogic, SortByAddressComparesUnsigned) {
    // As a signed 16-bit number 0x9100 would be negative and come first. Compared unsigned it has
    // to come last.
    std::vector<CDBPARAMETER> r = {rec("F0102", 0x0102), rec("F0100", 0x0100), rec("B0100", 0x9100),
                                   rec("F0101", 0x0101)};
    sortByAddress(r);
    std::vector<int> addresses;
    for (const auto& p : r)
        addresses.push_back(p.Address);
    EXPECT_EQ(addresses, (std::vector<int>{0x0100, 0x0101, 0x0102, 0x9100}));
}

TEST(ParamTransferLogic, ReadValuesMergeInPlaceKeepingTheOrder) {
    // F0103 appears twice on the page, so one result has to fill both rows and the order must stay
    // as it is.
    std::vector<CDBPARAMETER> page = {rec("F0103", 0x103), rec("F0101", 0x101, 16, 0, 100),
                                      rec("F0102", 0x102), rec("F0103", 0x103)};
    // Each result is value, error, code and sub-address. 500 lies above the maximum 100 of F0101,
    // and the 9 of F0102 comes with an error, so its value means nothing.
    std::vector<CRunData> results = {{7, 0, "F0103", 0}, {500, 0, "F0101", 0}, {9, 4096, "F0102", 0}};
    std::vector<RangeReport> out;
    // The return is 1 although the value fills two rows, so it does not count rows. Without
    // results it is 0, as the last check shows.
    ASSERT_EQ(mergeReadValues(page, results, out), 1);
    EXPECT_EQ(page[0].NUM, "F0103");
    EXPECT_EQ(page[0].ValueText, "7");
    EXPECT_EQ(page[3].ValueText, "7");
    EXPECT_EQ(page[1].ValueText, kUnknownValueText); // above its maximum: reported instead
    EXPECT_EQ(page[2].ValueText, kUnknownValueText); // failed read
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, "F0101");
    EXPECT_EQ(out[0].value, 500);

    // The ticked list is merged without the range check, so the same 500 that was only reported
    // above is taken here. A failed read still leaves the row unknown.
    std::vector<CDBPARAMETER> ticked = {rec("F0101", 0x101, 16, 0, 100), rec("F0102", 0x102)};
    ASSERT_EQ(mergeTableValues(ticked, results), 1);
    EXPECT_EQ(ticked[0].ValueText, "500"); // the ticked list takes it unchecked
    EXPECT_EQ(ticked[1].ValueText, kUnknownValueText);
    EXPECT_EQ(mergeReadValues(page, {}, out), 0);
}

TEST(ParamTransferLogic, AReloadedTableKeepsTheSetValuesItsRecordsStillTake) {
    CDBPARAMETER option = rec("F0103", 0x103, 16, 0, 2, 1);
    option.Options = {{0, "off"}, {1, "on"}};
    std::vector<CDBPARAMETER> shown = {rec("F0100", 0x100), rec("F0101", 0x101), rec("F0102", 0x102), option,
                                       rec("F0104", 0x104)};
    shown[0].ValueText = "12";
    shown[1].ValueText = "500"; // the edit lowers this code's maximum below it
    shown[2].ValueText = "7";   // this code was deleted
    shown[3].ValueText = "on";  // the edit renames this option
    // The option keeps its value 1 and changes only its text, so the set value on, which is held
    // as text, no longer names any option.
    CDBPARAMETER renamed = option;
    renamed.Options[1].DESCRIPTION = "enabled";
    std::vector<CDBPARAMETER> fresh = {rec("F0100", 0x100), rec("F0101", 0x101, 16, 0, 100), renamed,
                                       rec("F0104", 0x104)};
    // The new records take over the old texts. F0100 keeps 12, F0101 loses 500 because its maximum
    // is now 100, F0102 is gone, F0103 loses its renamed option, and F0104 never had a value.
    keepSetValues(fresh, shown);
    std::vector<std::string> texts;
    for (const CDBPARAMETER& r : fresh)
        texts.push_back(r.ValueText);
    EXPECT_EQ(texts, (std::vector<std::string>{"12", kUnknownValueText, kUnknownValueText, kUnknownValueText}));
}

TEST(ParamTransferLogic, PasteFillsTheTargetGroupByGroupDigitsAndIndex) {
    std::vector<CDBPARAMETER> copied = {rec("A0512", 0x8512), rec("A0520", 0x8520, 32)};
    copied[0].CurValue = 15;
    // The current value is kept as a signed 32-bit pattern, so 3000000000 is stored as -1294967296
    // and has to be turned back when it is pasted as text.
    copied[1].CurValue = static_cast<int>(3000000000u);
    // Targets are found by the digits after the axis letter: A0512 fills B0512. The page also
    // holds the source code itself, a code of another group and one without a counterpart in the
    // copy, and these three must stay unset.
    std::vector<CDBPARAMETER> page = {rec("A0512", 0x8512), rec("B0512", 0x9512), rec("B0520", 0x9520, 32),
                                      rec("B0601", 0x9601), rec("B0513", 0x9513)};
    // The result lists the positions of the rows that were filled, in page order.
    EXPECT_EQ(pasteValues(page, copied, "B05"), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(page[1].ValueText, "15");
    EXPECT_EQ(page[2].ValueText, "3000000000"); // the unsigned code's value, written back as it is
    EXPECT_EQ(parseValueText(page[2], page[2].ValueText), 3000000000LL);
    EXPECT_EQ(page[0].ValueText, kUnknownValueText);
    EXPECT_EQ(page[4].ValueText, kUnknownValueText);
}

TEST(ParamTransferLogic, ConfirmationLinesNumberTheRecords) {
    CDBPARAMETER object = rec("2000", 0x2000);
    object.Name = "obj";
    object.IsObject = 1;
    object.SubAddress = 3;
    // The running number is padded to three digits. An object also shows its sub-address, padded
    // to two.
    EXPECT_EQ(confirmationLine(7, rec("F0101", 0x101)), "【007】【F0101】 【F0101】");
    EXPECT_EQ(confirmationLine(12, object), "【012】【2000】 【obj】【03】");
}

// ---- the workers against the simulated drive ----

class TransferWorkers : public ParaPageFixture, public ::testing::Test {
protected:
    // The language is fixed to Chinese because the failure lines are compared as whole texts. The
    // requests are cleared after connecting, so the traffic seen by a test is its own.
    void SetUp() override {
        prepare("ChineseS");
        connect();
        link.drive.clearRequests();
    }

    // Records F0100.. at 0x1000.. with the drive holding their number times 3.
    std::vector<CDBPARAMETER> numbered(int count) {
        std::vector<CDBPARAMETER> records;
        for (int i = 0; i < count; ++i) {
            // Adding 10000 and dropping the first digit pads with zeros: number 7 gives 10007 and
            // then F0007. It works up to 9999.
            const std::string code = "F" + std::to_string(10000 + i).substr(1);
            records.push_back(rec(code, 0x1000 + i));
            link.drive.setReg(0x1000u + unsigned(i), std::uint16_t(i * 3));
        }
        return records;
    }

    // A sink that keeps what the worker reports.
    TransferSink sink() {
        // The callbacks write into this fixture, so the sink must not be used after the test has
        // ended. The vectors have no lock: a test with a worker thread reads them only after
        // joining it.
        TransferSink s;
        s.failureLine = [this](const std::string& line) { lines.push_back(line); };
        s.pausing = [this](int record) { pauses.push_back(record); };
        return s;
    }

    // gtest builds a new fixture for each test, so a stop requested in one does not reach the
    // next.
    TransferStop stop;
    std::vector<std::string> lines;
    std::vector<int> pauses;
};

TEST_F(TransferWorkers, ReadsEveryRecordIntoOneResultEach) {
    const std::vector<CDBPARAMETER> records = numbered(250);
    // The worker's routine is called directly on the test's thread, so its outcome is complete
    // when the call returns.
    const TransferOutcome out = ParamReadThreadProc(sys, records, sink(), stop);
    EXPECT_TRUE(out.finished);
    ASSERT_EQ(out.results.size(), 250u);
    for (size_t i = 0; i < out.results.size(); ++i) {
        EXPECT_EQ(out.results[i].m_nValue, int(i) * 3);
        EXPECT_EQ(out.results[i].m_nError, 0u);
        // The result carries the code of its record, which is what the merge functions match on
        // later.
        EXPECT_EQ(out.results[i].m_strNum, records[i].NUM);
    }
    // One request per record: neighbouring registers are not joined into one read.
    EXPECT_EQ(traffic().size(), 250u);
}

TEST_F(TransferWorkers, ReadsSignExtendAndAFailedReadIsNotRangeChecked) {
    std::vector<CDBPARAMETER> records = {rec("F0100", 0x100, 16, 1), rec("F0101", 0x101),
                                         rec("F0102", 0x102, 32, 0, -1), rec("F0103", 0x103),
                                         rec("F0104", 0x104, 16, 0, 10)};
    // A failed read leaves the value at 0, which lies below this minimum. If the range were
    // checked anyway, the record would be counted a second time as a range error.
    records[3].Min = 5; // reading fails: only the failure is reported
    link.drive.setReg(0x100, 0xFFFF);
    link.drive.setReg(0x101, 0xFFFF);
    link.drive.setReg32(0x102, 0x89ABCDEF);
    link.drive.setReg(0x104, 11);
    // The fault lasts for as many requests as there are attempts, so none of them gets through and
    // the record counts as failed.
    link.drive.injectFault(Fault::exception(2).onRegister(0x103), 0, kTransferAttempts);
    const TransferOutcome out = ParamReadThreadProc(sys, records, sink(), stop);
    ASSERT_EQ(out.results.size(), 5u);
    EXPECT_EQ(out.results[0].m_nValue, -1);
    EXPECT_EQ(out.results[1].m_nValue, 65535);
    // The unsigned 32-bit value is kept as its bit pattern in an int, so it compares with the
    // negative number of the same bits. Its maximum of -1 stands for the full range, so no range
    // error is counted for it.
    EXPECT_EQ(out.results[2].m_nValue, int(0x89ABCDEF));
    EXPECT_EQ(out.results[3].m_nValue, 0);
    EXPECT_EQ(out.results[3].m_nError, 2u);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.rangeErrors, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"读取 F0103 (F0103) 失败", "F0104 超出范围 0 ~ 10: 11"}));
}

TEST_F(TransferWorkers, NineFailuresThenAnAnswerCountAsSuccess) {
    std::vector<CDBPARAMETER> records = {rec("F0100", 0x100)};
    records[0].ValueText = "5";
    // One fault fewer than the number of attempts: the last attempt is answered, so the write
    // counts as done and no line appears.
    link.drive.injectFault(Fault::exception(4), 0, kTransferAttempts - 1);
    TransferOutcome out = ParamWriteThreadProc(sys, records, sink(), stop);
    EXPECT_EQ(out.failures, 0);
    EXPECT_EQ(link.drive.reg(0x100), 5);
    // Now the faults use up each attempt. Just one line is written for the record, not one per
    // attempt.
    link.drive.injectFault(Fault::exception(4), 0, kTransferAttempts);
    out = ParamReadThreadProc(sys, records, sink(), stop);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"读取 F0100 (F0100) 失败"});
}

TEST_F(TransferWorkers, WritesPauseBeforeEveryHundredthRecordAndSkipUnsetOrReadOnlyRecords) {
    std::vector<CDBPARAMETER> records = numbered(250);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].ValueText = std::to_string(1000 + i);
    // This record has no set value and the next is read-only. Both are passed over without a
    // request and without counting as failures.
    records[5].ValueText = kUnknownValueText;
    records[6].Rw = 1;
    link.drive.clearRequests();
    // The last argument is the pause: how many records lie between pauses, and how long one lasts.
    // A millisecond keeps the test short.
    const TransferOutcome out =
        ParamWriteThreadProc(sys, records, sink(), stop, {100, std::chrono::milliseconds(1)});
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(out.failures, 0);
    // The positions count from 0, so 99 is the hundredth record and 199 the two hundredth. With
    // 250 records there is no third pause.
    EXPECT_EQ(pauses, (std::vector<int>{99, 199}));
    // 250 records less the two skipped ones. Their registers keep the values from the setup, 5 * 3
    // = 15 and 6 * 3 = 18.
    EXPECT_EQ(traffic().size(), 248u);
    EXPECT_EQ(link.drive.reg(0x1000 + 5), 15);
    EXPECT_EQ(link.drive.reg(0x1000 + 6), 18);
    EXPECT_EQ(link.drive.reg(0x1000 + 249), 1249);
    EXPECT_TRUE(lines.empty());
}

// Under faults of every kind (no answer, a late one, a broken or foreign frame, another write's
// echo) a write counts only when the drive repeated it: every register ends written or listed.
// Five runs, each with faults of its own.
class RandomFaultWrites : public TransferWorkers, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomFaultWrites, EveryWriteIsDoneOrListedAsFailed) {
    const unsigned run = GetParam();
    // The last kind is a well-formed reply to a write, but for register 0x1000. A worker that did
    // not compare the register would take it for the confirmation of its own write.
    const Fault kinds[] = {Fault::silence(),      Fault::late(150),   Fault::badCrc(),
                           Fault::wrongStation(), Fault::truncate(5), Fault::strayByte(),
                           Fault::reply({1, 0x06, 0x10, 0x00, 0x00, 0x00})}; // another register's echo
    std::vector<CDBPARAMETER> records = numbered(250);
    // The new values start at 2000 and the old ones end at 249 * 3 = 747, so a register that was
    // not written cannot look as if it had been.
    for (size_t i = 0; i < records.size(); ++i)
        records[i].ValueText = std::to_string(2000 + 7 * run + i);
    // The generator is seeded with the run number, and its sequence is fixed by the C++ standard,
    // so a failing run can be repeated.
    std::mt19937 random(run);
    for (int f = 0; f < 12; ++f)
        link.drive.injectFault(kinds[random() % std::size(kinds)], static_cast<int>(random() % 30),
                               1 + static_cast<int>(random() % 2));
    // The interval of 1000 is longer than the 250 records, so no pause occurs.
    const TransferOutcome out = ParamWriteThreadProc(sys, records, sink(), stop, {1000, {}});
    EXPECT_TRUE(out.finished);
    for (size_t i = 0; i < records.size(); ++i) {
        // A register with the new value is fine whether or not it was listed, since a write can
        // arrive although its answer was lost. Only a register with another value needs a line.
        if (link.drive.reg(0x1000u + unsigned(i)) == 2000 + 7 * run + i)
            continue;
        const std::string line = FormatLangString("IDS_DlgParamDownload_3", records[i].NUM, records[i].Name);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << records[i].NUM << " is neither written nor listed";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RandomFaultWrites, ::testing::Range(0u, 5u));

TEST_F(TransferWorkers, ValueTextsAreWrittenAsTheir32BitPatternAndATextWithoutNumberIsRefused) {
    // The maximum -1 is the pattern of 4294967295, so the large values below are inside the
    // record's range.
    CDBPARAMETER big = rec("F0100", 0x100, 32, 0, -1);
    big.ValueText = "4294967295";
    CDBPARAMETER three = rec("F0102", 0x102, 32, 0, -1);
    three.ValueText = "3000000000";
    CDBPARAMETER option = rec("F0104", 0x104, 16, 0, 20, 1);
    option.Options = {{1, "1-one"}, {12, "12-twelve"}};
    option.ValueText = "12-twelve";
    CDBPARAMETER bad = rec("F0105", 0x105);
    bad.ValueText = "abc";
    // The register gets a value of its own so that a write of 0 for the unreadable text would be
    // noticed.
    link.drive.setReg(0x105, 77);
    const TransferOutcome out = ParamWriteThreadProc(sys, {big, three, option, bad}, sink(), stop);
    EXPECT_EQ(link.drive.reg(0x100), 0xFFFF);
    EXPECT_EQ(link.drive.reg(0x101), 0xFFFF);
    // A 32-bit value lies with its low word in the first register, so the second is shifted up by
    // 16 bits before comparing.
    EXPECT_EQ(link.drive.reg(0x102) | link.drive.reg(0x103) << 16, 3000000000u);
    EXPECT_EQ(link.drive.reg(0x104), 12);
    EXPECT_EQ(link.drive.reg(0x105), 77);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"写入 F0105 (F0105) 失败"});
    // It is not enough that the register kept its value: no request may have been sent for the
    // refused text.
    for (const Request& r : traffic())
        EXPECT_NE(r.reg, 0x105u);
}

// A value the register cannot hold as the record's sign reads it fails its row unsent, with its
// line, and the run ends saying it had failures; what the register holds is written whole. The
// limits do not matter here: an edited database may allow more than 16 bits.
TEST_F(TransferWorkers, AValueItsRegisterCannotHoldIsNeverWrittenCut) {
    struct Case {
        const char* text;
        int sign;
        std::optional<std::uint16_t> written; // none: refused
    };
    const Case cases[] = {
        {"70000", 0, std::nullopt},  {"65536", 0, std::nullopt}, {"-5", 0, std::nullopt},
        {"-40000", 1, std::nullopt}, {"65536", 1, std::nullopt}, {"40000", 0, 40000},
        {"65535", 0, 0xFFFF},        {"-32768", 1, 0x8000},      {"65531", 1, 0xFFFB}, // a file's form of -5
        {"1-max", 0, 0xFFFF},        // an option stored as -1 is the unsigned code's 65535
    };
    std::vector<CDBPARAMETER> records;
    std::vector<std::string> refused;
    for (const Case& c : cases) {
        // The comparison goes through std::string because two char pointers would be compared by
        // address.
        const bool option = c.text == std::string("1-max");
        CDBPARAMETER r = rec("F01" + std::to_string(10 + records.size()), 0x100 + int(records.size()), 16, c.sign,
                             100000, option ? 1 : 0);
        // The limits, -40000 to 100000, are wider than 16 bits on purpose, so the range cannot be
        // what refuses a value here.
        r.Min = c.sign ? -40000 : 0;
        r.Options = {{-1, "1-max"}};
        r.ValueText = c.text;
        // Each register starts with 7, a value no case writes, so the check below can tell a
        // refused write from a done one.
        link.drive.setReg(unsigned(r.Address), 7);
        if (!c.written)
            refused.push_back(valueDoesNotFitText(r, c.text));
        records.push_back(r);
    }
    std::vector<std::string> statuses;
    TransferSink s = sink();
    s.status = [&](const std::string& text) { statuses.push_back(text); };
    const TransferOutcome out = ParamWriteThreadProc(sys, records, s, stop);
    EXPECT_TRUE(out.finished);
    // The lines must match in order too, which also shows that the run went on after each refusal.
    EXPECT_EQ(lines, refused);
    EXPECT_EQ(out.failures, int(refused.size()));
    // The last status gives the number of records and of failures, so the user sees at the end
    // that some rows were not written.
    EXPECT_EQ(statuses.back(), FormatLangString("IDS_DlgParamUpload_4", int(records.size()), int(refused.size())));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(link.drive.reg(unsigned(records[i].Address)), cases[i].written.value_or(7)) << cases[i].text;
    for (const Request& r : traffic()) {
        // The register gives the position in the table. A register outside the records gives a
        // position past the end and is not judged here.
        const size_t at = r.reg - 0x100u;
        EXPECT_TRUE(at >= std::size(cases) || cases[at].written) << "sent to register " << r.reg;
    }

    // Objects write their CurValue: the same check.
    link.drive.defineObject(0x2000, 1, 16, 9);
    CDBPARAMETER o16 = rec("2000", 0x2000, 16, 0, 100000);
    o16.IsObject = 1;
    o16.SubAddress = 1;
    o16.CurValue = 70000;
    // The copy differs in its sign and value: 70000 is too large for unsigned 16 bits and -40000
    // too small for signed.
    CDBPARAMETER s16 = o16;
    s16.Sign = 1;
    s16.CurValue = -40000;
    lines.clear();
    link.drive.clearRequests();
    const TransferOutcome objects = ParamObjWriteThreadProc(sys, {o16, s16}, sink(), stop);
    EXPECT_EQ(objects.failures, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{valueDoesNotFitText(o16, "70000"), valueDoesNotFitText(s16, "-40000")}));
    EXPECT_TRUE(link.drive.requests().empty());
    EXPECT_EQ(link.drive.object(0x2000, 1), 9u);
}

// The same for 32-bit registers: a value its width and sign cannot hold fails unsent with its
// line, and is never sent as its low 32 bits (2147483648 as 0x80000000, 4294967295 as -1).
TEST_F(TransferWorkers, A32BitValueItsRegisterCannotHoldIsNeverWrittenCut) {
    struct Case {
        const char* text;
        int sign;
        std::optional<std::uint32_t> written; // none: refused
    };
    const Case cases[] = {
        {"2147483648", 1, std::nullopt}, {"4294967295", 1, std::nullopt},  {"3000000000", 1, std::nullopt},
        {"-1", 0, std::nullopt},         {"-2147483648", 0, std::nullopt}, {"2147483647", 1, 0x7FFFFFFFu},
        {"-2147483648", 1, 0x80000000u}, {"-1", 1, 0xFFFFFFFFu},           {"4294967295", 0, 0xFFFFFFFFu},
        {"2147483648", 0, 0x80000000u},
    };
    std::vector<CDBPARAMETER> records;
    std::vector<std::string> refused;
    for (const Case& c : cases) {
        // Each record takes two registers, so the addresses go up in steps of two, and the check
        // of the traffic divides by two to get back to the case.
        const int address = 0x100 + 2 * int(records.size());
        CDBPARAMETER r =
            rec("F01" + std::to_string(10 + records.size()), address, 32, c.sign, c.sign ? INT32_MAX : -1);
        r.Min = c.sign ? INT32_MIN : 0;
        r.ValueText = c.text;
        // The pair starts as 7 in the low word and 0 in the high one, which reads together as 7,
        // the value expected where a write is refused.
        link.drive.setReg(unsigned(address), 7);
        link.drive.setReg(unsigned(address) + 1, 0);
        if (!c.written)
            refused.push_back(valueDoesNotFitText(r, c.text));
        records.push_back(r);
    }
    const TransferOutcome out = ParamWriteThreadProc(sys, records, sink(), stop);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(lines, refused);
    EXPECT_EQ(out.failures, int(refused.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto address = unsigned(records[i].Address);
        // Both halves are widened to 32 bits before the shift, so a high word from 0x8000 up does
        // not run into the sign of an int.
        EXPECT_EQ(std::uint32_t(link.drive.reg(address)) | std::uint32_t(link.drive.reg(address + 1)) << 16,
                  cases[i].written.value_or(7))
            << cases[i].text << (cases[i].sign ? " signed" : " unsigned");
    }
    for (const Request& r : traffic()) {
        const size_t at = (r.reg - 0x100u) / 2;
        EXPECT_TRUE(at >= std::size(cases) || cases[at].written) << "sent to register " << r.reg;
    }
}

// A case names the drive family and a record, and says whether writing and reading that record
// need the unlock request first.
struct UnlockCase {
    const char* name;
    bool multi;
    const char* code;
    unsigned address;
    bool unlocks;
};

class TransferUnlock : public TransferWorkers, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(TransferUnlock, TheHiddenGroupIsUnlockedBeforeItsRecordsOnly) {
    const UnlockCase& c = GetParam();
    // The family flag and the register map are set together, since the unlock depends on both: the
    // flag tells which group is hidden and the map which register takes the code.
    sys.m_bMultiAxis = c.multi ? 1 : 0;
    sys.SetRegisterMap(c.multi ? multiAxisMapA(0) : singleAxisMap());
    CDBPARAMETER r = rec(c.code, int(c.address));
    r.ValueText = "3";
    // The write and the read run one after the other into one traffic log, so the expected list
    // below covers both.
    ParamWriteThreadProc(sys, {r}, sink(), stop);
    ParamReadThreadProc(sys, {r}, sink(), stop);
    std::vector<Request> expected;
    // The unlock is itself a write, of the access code to the access register. The register is
    // taken from sys after the map was set, because it differs between the families.
    const Request unlock{kWrite, unsigned(sys.m_nRegAccess), kHiddenGroupAccessCode};
    if (c.unlocks)
        expected.push_back(unlock);
    expected.push_back({kWrite, c.address, 3});
    // The second run unlocks again; a worker does not rely on an unlock sent by an earlier one.
    if (c.unlocks)
        expected.push_back(unlock);
    expected.push_back({kRead, c.address, 1});
    EXPECT_EQ(traffic(), expected);
}

// Group 21 needs the unlock on a single-axis drive and group 09 on a multi-axis one. F2105 appears
// with both families at the same address 0x1505, so only the family makes the difference.
INSTANTIATE_TEST_SUITE_P(Cases, TransferUnlock,
                         ::testing::Values(UnlockCase{"F21SingleAxis", false, "F2105", 0x1505, true},
                                           UnlockCase{"F01SingleAxis", false, "F0105", 0x0105, false},
                                           UnlockCase{"A09MultiAxis", true, "A0905", 0x8905, true},
                                           UnlockCase{"F21MultiAxis", true, "F2105", 0x1505, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferWorkers, AStopDuringAPauseEndsTheWriteAtOnce) {
    std::vector<CDBPARAMETER> records = numbered(3);
    for (auto& r : records)
        r.ValueText = "1";
    TransferSink s = sink();
    // The pause lasts an hour: only the stop can end it before the watchdog does.
    std::thread stopper;
    // The stop comes from a second thread started as the pause begins, because the worker occupies
    // the test's own thread and will be waiting by then.
    s.pausing = [&](int) { stopper = std::thread([this] { stop.request(); }); };
    // With an interval of 2 the pause falls before the second record, so exactly one write has
    // gone out.
    const TransferOutcome out = ParamWriteThreadProc(sys, records, s, stop, {2, std::chrono::hours(1)});
    // The thread must be joined before its object goes out of scope, or the program would be
    // terminated.
    stopper.join();
    EXPECT_FALSE(out.finished);
    EXPECT_EQ(traffic().size(), 1u); // the record before the pause only
    // The worker has to release the lock on the way out of a stopped run as well. Taking it here
    // shows that it did, and it is given back at once.
    ASSERT_TRUE(sys.m_Lock.try_lock());
    sys.m_Lock.unlock();
}

TEST_F(TransferWorkers, AStopBetweenAttemptsSendsAtMostOneMoreRequest) {
    const std::vector<CDBPARAMETER> records = numbered(20);
    // The drive never answers, so the worker stays in the repeats of the first record until it is
    // stopped.
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    TransferOutcome out;
    // The outcome is written by the worker's thread and read only after the join.
    std::thread worker([&] { out = ParamReadThreadProc(sys, records, sink(), stop); });
    // Waiting for three requests makes sure that the stop falls between repeats and not before the
    // first request.
    while (link.drive.requests().size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request();
    // The count is taken after the stop was requested. One more request is allowed, as the worker
    // may already have been past its check for the stop.
    const size_t atStop = link.drive.requests().size();
    worker.join();
    EXPECT_FALSE(out.finished);
    EXPECT_LE(link.drive.requests().size(), atStop + 1);
    EXPECT_TRUE(out.results.empty()); // the first record never finished
    ASSERT_TRUE(sys.m_Lock.try_lock());
    sys.m_Lock.unlock();
}

TEST_F(TransferWorkers, ObjectsUseTheSubAddressForms) {
    // 0xFFFE in a signed 16-bit object has to be read as -2, just as for a register.
    link.drive.defineObject(0x2000, 1, 16, 0xFFFE);
    link.drive.defineObject(0x2001, 2, 32, 0x12345678);
    CDBPARAMETER o16 = rec("2000", 0x2000, 16, 1);
    o16.IsObject = 1;
    o16.SubAddress = 1;
    CDBPARAMETER o32 = rec("2001", 0x2001, 32);
    o32.IsObject = 1;
    o32.SubAddress = 2;
    TransferOutcome out = ParamReadThreadProc(sys, {o16, o32}, sink(), stop);
    ASSERT_EQ(out.results.size(), 2u);
    EXPECT_EQ(out.results[0].m_nValue, -2);
    EXPECT_EQ(out.results[0].m_nSubAddress, 1);
    EXPECT_EQ(out.results[1].m_nValue, 0x12345678);
    // Byte 1 of a frame is the function, after the station. Objects are read with 0xA3 and written
    // with 0xA6, not with the register functions, and the frames carry the sub-address.
    for (const auto& f : link.drive.requests())
        EXPECT_EQ(f[1], 0xA3);

    o16.CurValue = 300;
    o32.CurValue = -5;
    // 150 records is more than the hundred after which the parameter write was made to pause
    // above.
    std::vector<CDBPARAMETER> many(150, o16); // the object write never pauses
    many.push_back(o32);
    link.drive.clearRequests();
    TransferSink s = sink();
    out = ParamObjWriteThreadProc(sys, many, s, stop);
    EXPECT_EQ(out.failures, 0);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(link.drive.object(0x2000, 1), 300u);
    // -5 as a 32-bit pattern is 0xFFFFFFFB; the current value is sent with its bits unchanged.
    EXPECT_EQ(link.drive.object(0x2001, 2), 0xFFFFFFFBu);
    for (const auto& f : link.drive.requests())
        EXPECT_EQ(f[1], 0xA6);
}

// A write the drive refuses (an exception or its own error code) is sent once and read back: its
// line names the refusal, why and what the drive holds, and the run hands that value on for the
// row; a value that could not be read back is said so.
TEST_F(TransferWorkers, ARefusedWriteIsSentOnceAndReadBack) {
    CDBPARAMETER wide = rec("F0100", 0x100, 32, 1, 5000);
    wide.ValueText = "-3";
    link.drive.setReg32(0x100, 77);
    CDBPARAMETER unread = rec("F0102", 0x102);
    unread.ValueText = "9";
    link.drive.setReg(0x102, 4);
    constexpr int kForever = drivesim::DriveSim::kForever;
    // This fault is limited to the multiple-register write 0x10, so the read of the same register
    // that follows is answered with 77.
    link.drive.injectFault(Fault::driveError(25).onRegister(0x100).onFunction(0x10), 0, kForever);
    // Without a function the fault meets reads as well, so for this record the value cannot be
    // read back either.
    link.drive.injectFault(Fault::exception(2).onRegister(0x102), 0, kForever);

    const TransferOutcome out = ParamWriteThreadProc(sys, {wide, unread}, sink(), stop);
    EXPECT_EQ(out.failures, 2);
    // Only F0100 gives a result, since for F0102 there is no value that could be shown in the row.
    ASSERT_EQ(out.results.size(), 1u);
    EXPECT_EQ(out.results[0].m_strNum, "F0100");
    EXPECT_EQ(out.results[0].m_nValue, 77);
    const std::vector<Request> sent = traffic();
    // Requests other than reads are counted, as the two records use different write functions. Two
    // writes for two records means that neither was repeated.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Request& r) { return r.function != kRead; }),
              2)
        << "each refused write goes once";
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "驱动器拒绝了 F0100 (F0100) = -3（驱动器错误码 25：密码错误或参数已锁定）。驱动器当前值为 77。",
            "驱动器拒绝了 F0102 (F0102) = 9（异常 2，非法数据地址：驱动器没有该寄存器或未开放）。"
            "无法读取驱动器当前值。"}));
}

TEST_F(TransferWorkers, CompareSignExtendsAndMarksWhatItCouldNotRead) {
    // The width 8 of the last record is one the compare does not read. It sends no request for it
    // but still returns an entry, so results and records keep the same positions.
    std::vector<CDBPARAMETER> records = {rec("F0100", 0x100, 16, 1), rec("F0101", 0x101),
                                         rec("F0102", 0x102, 32), rec("F0103", 0x103, 8)};
    link.drive.setReg(0x100, 0xFFFF);
    link.drive.setReg(0x101, 0xFFFF);
    link.drive.setReg32(0x102, 0xFFFFFFF0);
    std::vector<CRunData> results = compareRead(sys, records);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].m_nValue, -1);
    EXPECT_EQ(results[1].m_nValue, 65535);
    // 0xFFFFFFF0 comes back as the int of the same bits, which is -16.
    EXPECT_EQ(results[2].m_nValue, -16);
    EXPECT_FALSE(compareValueKnown(records[3], results[3]));
    EXPECT_EQ(traffic().size(), 3u);

    // With a silent drive each record must be marked as unknown; a value left at 0 would otherwise
    // be compared as if it had been read.
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    results = compareRead(sys, records);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_FALSE(compareValueKnown(records[i], results[i])) << i;
}

} // namespace
