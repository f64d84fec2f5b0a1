/*
 * Drives the application's settings and drive state against a simulated drive and a scripted user,
 * in a program folder filled with the delivered files. Tests arrange registers or faults in the
 * simulator, call one CSysParam operation and then check its result, the state it leaves, the
 * message boxes and the requests the drive received. The number of requests matters as much as the
 * result, since it shows how often a failed access was repeated. Init opens the link by itself;
 * the other tests on the fixture have to call connect first.
 */
#include "LangText.h"
#include "ScriptedUserInterface.h"
#include "SimLink.h"
#include "TempProgramDir.h"

#include "CVeltraneApp.h"
#include "DriveFamily.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using drivesim::Fault;
using platform::MsgAnswer;

namespace {

constexpr int kForever = drivesim::DriveSim::kForever;

// A program folder with the delivered databases and language files, the application object,
// a scripted user and a simulated drive reachable as COM7.
class DriveState : public ::testing::Test {
protected:
    explicit DriveState(drivesim::Config config = {}) : link(std::move(config), false) {}

    // The databases, language files and config.ini have to be in the folder before the application
    // selects its language and loads its settings from there.
    void SetUp() override {
        fs::create_directories(program.path() + "data");
        for (const auto& f : fs::directory_iterator(KESTRION_DATA_DIR))
            fs::copy_file(f.path(), program.path() + "data/" + f.path().filename().string());
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
        fs::copy_file(std::string(KESTRION_SOURCE_DIR) + "/appdir/config.ini", program.path() + "config.ini");
        app.InitAppDir();
        app.SelectLanguage("EnglishUS");
        prepare(sys);
    }

    // Settings from the program folder, the port of the drive.
    void prepare(CSysParam& s) {
        s.m_strDataDir = program.path() + "data/";
        s.m_Config.SetPath((program.path() + "config.ini").c_str());
        s.LoadConfig();
        // Set after LoadConfig, which would replace both with the values of the file. The baud
        // rate has to be the one the simulated drive uses.
        s.m_nComNum = SimLink::kCom;
        s.m_nBaud = link.drive.config().baud;
    }

    // Opens the shared port on the drive, as the start-up does after its search.
    void connect() { ASSERT_EQ(sys.ReopenPort(), 1) << sys.m_Port.GetLastErrorCode(); }

    // The registers of the requests the drive received, with their function codes.
    std::vector<std::pair<int, unsigned>> traffic() const {
        // Byte 1 of a frame is the function code. Bytes 2 and 3 are the register with the high
        // byte first, so 0x16 and 0x1E give 0x161E.
        std::vector<std::pair<int, unsigned>> out;
        for (const auto& frame : askedOf(link.drive, sys.m_Port))
            out.emplace_back(frame[1], static_cast<unsigned>(frame[2] << 8 | frame[3]));
        return out;
    }

    // The order of the members matters: the folder, the link and the scripted user exist before
    // app and are destroyed after it, so they are still there when app shuts down. sys is only a
    // reference into app and has to come after it.
    TempProgramDir program;
    SimLink link;
    ScopedScriptedUi ui;
    CVeltraneApp app;
    CSysParam& sys = app.m_SysParam;
};

// ---- start-up ----

struct StartCase {
    // The model and the number of axes configure the simulated drive; the other fields are what
    // the program has to work out from it.
    const char* model;
    int axes;
    int type;
    const char* database;
    bool multiAxis;
};

class StartUp : public DriveState, public ::testing::WithParamInterface<StartCase> {
protected:
    StartUp() : DriveState(config()) {}
    // Static because it supplies the argument of the base class's constructor, when this object is
    // not yet built. GetParam is static too and can be called at that point.
    static drivesim::Config config() {
        drivesim::Config c;
        c.model = GetParam().model;
        c.axes = GetParam().axes;
        return c;
    }
};

TEST_P(StartUp, ComesUpOnlineWithTheDatabaseOfTheDrive) {
    // The settings name the drive's port; the search finds nothing to change.
    sys.m_Config.WriteInt("SerialPort", "ComNum", SimLink::kCom);
    sys.m_Config.SetPath("");
    // The port search is replaced by a stub that only marks the drive as online and sets the word
    // order. Init has to call it once, and not in silent mode.
    int searches = 0;
    sys.m_portSearch = [&](CSysParam& s, bool silent) {
        ++searches;
        EXPECT_FALSE(silent);
        s.m_bOnline = 1;
        s.m_nWordOrder = 1;
    };
    ASSERT_EQ(sys.Init(), 1);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_EQ(sys.m_nDriveType, GetParam().type);
    EXPECT_EQ(sys.m_bMultiAxis, GetParam().multiAxis ? 1 : 0);
    EXPECT_EQ(sys.m_strDbFile, GetParam().database);
    EXPECT_GT(sys.m_ParamList.size(), 100u);
    EXPECT_FALSE(sys.m_GroupList.empty());
    const auto boxes = ui->boxTexts();
    // A start that succeeds shows one box and no other. The same text has to reach the log.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Connected to the drive on COM7 at 57600 baud, station 1.");
    EXPECT_NE(program.read("Kestrion.log").find("Connected to the drive on COM7"), std::string::npos);
}

// The last argument names each test after its model, so a second case with the same model would
// clash. GoogleTest allows only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Drives, StartUp,
                         ::testing::Values(StartCase{"KX520B", 1, 0x02, "KX520B_Params.mdb", false},
                                           StartCase{"KX620B", 4, 0x62, "KX620B4_Params.mdb", true},
                                           StartCase{"KX670B", 6, 0x70, "KX670B6_Params.mdb", true}),
                         [](const auto& info) { return std::string(info.param.model); });

TEST_F(DriveState, StartsOfflineWithoutAPortAndWritesTheSettingsAtExit) {
    sys.m_Config.WriteInt("SerialPort", "ComNum", 42); // no such port
    {
        CSysParam state;
        // prepare puts the simulated drive's port into memory, yet the log below speaks of COM42:
        // Init goes by the port in the file.
        prepare(state);
        ASSERT_EQ(state.Init(), 1);
        EXPECT_FALSE(state.m_Port.m_bOpened);
        // Working offline is a normal result: Init returns 1, no box appears, and the parameters
        // come from the database named in the settings.
        EXPECT_EQ(state.m_nDriveType, kNoDrive);
        EXPECT_EQ(state.m_bOnline, 0);
        EXPECT_EQ(state.m_strDbFile, "KX520A_Params.mdb"); // the current file stays and is loaded
        EXPECT_FALSE(state.m_ParamList.empty());
        EXPECT_TRUE(ui->boxTexts().empty());
        EXPECT_NE(program.read("Kestrion.log").find("No drive found on COM42. Kestrion works offline."),
                  std::string::npos);
        // Changed after Init, so it can reach the file only through the destructor.
        state.m_nBaud = 19200;
    } // the destructor writes the settings back
    const std::string config = program.read("config.ini");
    EXPECT_NE(config.find("ComNum=42"), std::string::npos);
    EXPECT_NE(config.find("ComBaud=19200"), std::string::npos);
}

TEST_F(DriveState, AskAgainWhileTheTypeCannotBeReadThenCarryOn) {
    sys.m_Config.WriteInt("SerialPort", "ComNum", SimLink::kCom);
    // The drive answers nothing from its first request on, so no type read can succeed.
    link.drive.injectFault(Fault::silence(), 0, kForever);
    // Each failed read of the type raises one box. Retry reads again and Cancel carries on without
    // a drive, so these three answers make three boxes and three requests.
    ui->answerBoxes({MsgAnswer::Retry, MsgAnswer::Retry, MsgAnswer::Cancel});
    // Giving up on the drive does not fail the start: the type stays unknown and the current
    // database is loaded.
    ASSERT_EQ(sys.Init(), 1);
    const auto calls = ui->calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.text, LoadLangString("IDS_SysParam_301"));
        EXPECT_EQ(call.caption, LoadLangString("IDS_SysParam_302"));
        EXPECT_EQ(call.buttons, platform::MsgButtons::RetryCancel);
    }
    EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), 3u); // one type read per answer
    EXPECT_EQ(sys.m_nDriveType, kNoDrive);
    EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
}

// ---- identification ----

struct TypeCase {
    // One type code and what it has to be recognised as. The model is null where the code has no
    // name.
    int type;
    bool multiAxis;
    int axisCount; // -1: unchanged
    const char* model;
};

TEST_F(DriveState, IdentifiesEveryTypeCode) {
    connect();
    // For a multi-axis type the number of axes is 6 less the low hexadecimal digit: 0x63 gives 6 -
    // 3 = 3, 0x75 gives 1 and 0x6A gives 6 - 10 = -4. A code without a model name, such as 0x40,
    // is still accepted and kept.
    const TypeCase cases[] = {
        {0x00, false, -1, "KX520A"}, {0x02, false, -1, "KX520B"}, {0x03, false, -1, "KX520D"},
        {0x10, false, -1, "KX590A"}, {0x12, false, -1, "KX590B"}, {0x20, false, -1, "KX210A"},
        {0x30, false, -1, "KX330B"}, {0x40, false, -1, nullptr},  {0x60, true, 6, "KX620B"},
        {0x63, true, 3, "KX620B"},   {0x64, true, 2, "KX620B"},   {0x70, true, 6, "KX670B"},
        {0x75, true, 1, "KX670B"},   {0x6A, true, -4, "KX620B"}, // kept as read; never indexed unchecked
    };
    link.drive.setReg(kRegMultiAxisVersion, 4000);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        link.drive.setReg(kRegDriveType, static_cast<std::uint16_t>(c.type));
        // A number that no case expects, so it shows whether a single-axis type leaves the axis
        // count alone.
        sys.m_nAxisCount = 99;
        ASSERT_EQ(sys.IdentifyDrive(), 1);
        EXPECT_EQ(sys.m_nDriveType, c.type);
        EXPECT_EQ(sys.m_bMultiAxis != 0, c.multiAxis);
        EXPECT_EQ(sys.m_nAxisCount, c.axisCount == -1 ? 99 : c.axisCount);
        EXPECT_EQ(sys.m_bOnline, 1);
        if (c.multiAxis) {
            EXPECT_EQ(sys.m_nAxisVariant, 4);
            EXPECT_EQ(sys.m_nRegVersion, 0x8C26);
        } else {
            EXPECT_EQ(sys.m_nRegVersion, 0x1826);
        }
        const char* model = driveModelName(c.type);
        // EXPECT_STREQ treats two null pointers as equal, which the code without a name relies on.
        EXPECT_STREQ(model, c.model);
    }
    // The axis count is stored as computed, so code that uses it as an index has to clamp it
    // first. Values are pulled into the range 1 to 6.
    EXPECT_EQ(clampedAxisCount(-4), 1);
    EXPECT_EQ(clampedAxisCount(9), 6);
}

// Each axis lies 0x1000 above the one before it: the run state of axis 2 is 0x8C00 + 0x2000 =
// 0xAC00. The two maps place the same role at different registers, for instance the password of
// axis 0 at 0x8707 in map A and at 0x8A00 in map B.
TEST(RegisterMaps, PerAxisRegistersSitAtTheBasePlusTheAxisShiftedBy12) {
    // The letter at the end of a field says which map the register belongs to.
    struct Expected {
        int axis;
        int runStateA, passwordA, scopeA, softResetA;
        int versionB, passwordB, baudB, faultResetB;
    };
    const Expected table[] = {
        {0, 0x8C00, 0x8707, 0x8A1E, 0x8B0E, 0x8C26, 0x8A00, 0x8800, 0x8D01},
        {1, 0x9C00, 0x9707, 0x9A1E, 0x9B0E, 0x9C26, 0x9A00, 0x9800, 0x9D01},
        {2, 0xAC00, 0xA707, 0xAA1E, 0xAB0E, 0xAC26, 0xAA00, 0xA800, 0xAD01},
        {5, 0xDC00, 0xD707, 0xDA1E, 0xDB0E, 0xDC26, 0xDA00, 0xD800, 0xDD01},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.axis);
        const RegisterMap a = multiAxisMapA(e.axis * 0x1000);
        const RegisterMap b = multiAxisMapB(e.axis * 0x1000);
        EXPECT_EQ(a[kRoleVersion], 0x8C26); // map A reads the version of axis 0 only
        EXPECT_EQ(a[kRoleRunState], e.runStateA);
        EXPECT_EQ(a[kRolePassword], e.passwordA);
        EXPECT_EQ(a[kRoleScopeControl], e.scopeA);
        EXPECT_EQ(a[kRoleSoftReset], e.softResetA);
        EXPECT_EQ(b[kRoleVersion], e.versionB);
        EXPECT_EQ(b[kRolePassword], e.passwordB);
        EXPECT_EQ(b[kRoleBaudIndex], e.baudB);
        EXPECT_EQ(b[kRoleFaultReset], e.faultResetB);
    }
    EXPECT_EQ(singleAxisMap()[kRoleFaultReset], 0x1701);
}

// The same fixture with a four-axis drive. The configuration is static because the base class
// needs it before this object is built.
class MultiAxisDrive : public DriveState {
protected:
    MultiAxisDrive() : DriveState(config()) {}
    static drivesim::Config config() {
        drivesim::Config c;
        c.model = "KX620B";
        c.axes = 4;
        return c;
    }
};

TEST_F(MultiAxisDrive, PollFollowsTheCurrentAxis) {
    connect();
    ASSERT_TRUE(sys.writeAxisRegister(kRegCurrentAxis, 2)); // as the axis menu does
    ASSERT_EQ(sys.PollDriveState(), 1);
    EXPECT_EQ(sys.m_nCurAxis, 2);
    // Axis 2 times 0x1000. The run state register moves along with it, from 0x8C00 to 0xAC00.
    EXPECT_EQ(sys.m_nAxisOffset, 0x2000);
    EXPECT_EQ(sys.m_nRegRunState, 0xAC00);
    // The poll uses map A, in which the version register stays at axis 0 whichever axis is
    // current.
    EXPECT_EQ(sys.m_nRegVersion, 0x8C26);
    EXPECT_EQ(sys.m_nFuncCodeVersion, 4210);
    EXPECT_EQ(sys.m_nWordOrder, 1);

    // The database choice puts map B in force until the next poll.
    sys.m_nDriveType = 0x62;
    sys.SelectDatabaseForDrive();
    // Map B moves the version register with the axis as well, here to 0xAC26.
    EXPECT_EQ(sys.m_nRegVersion, 0x8C26 + 0x2000);
    EXPECT_EQ(sys.m_nRegPassword, 0x8A00 + 0x2000);
    ASSERT_EQ(sys.PollDriveState(), 1);
    // The poll has put map A back, so the password register is now 0xA707 and no longer 0xAA00.
    EXPECT_EQ(sys.m_nRegPassword, 0x8707 + 0x2000);
}

TEST_F(MultiAxisDrive, AnAxisPastTheLastOneCountsAsAFailedRead) {
    connect();
    // A valid axis comes first, so that there is a good state for the bad answers to leave alone.
    ASSERT_TRUE(sys.writeAxisRegister(kRegCurrentAxis, 1));
    ASSERT_EQ(sys.PollDriveState(), 1);
    ASSERT_EQ(sys.m_nAxisOffset, 0x1000);
    // Axes are numbered from 0 and there are at most six, so 6 is the first number out of range.
    // The other two are far outside it.
    for (std::uint8_t axis : {6, 0x10, 0xFF}) {
        SCOPED_TRACE(int(axis));
        // Type and variant come first; the third request of the poll reads the current axis.
        link.drive.injectFault(Fault::reply({1, 0x73, 2, 0, axis}), 2);
        // The poll as a whole still succeeds: the bad axis number is dropped, and axis 1 stays
        // current with its offset and registers.
        ASSERT_EQ(sys.PollDriveState(), 1);
        EXPECT_EQ(sys.m_nCurAxis, 1);
        EXPECT_EQ(sys.m_nAxisOffset, 0x1000);
        EXPECT_EQ(sys.m_nRegRunState, 0x9C00);
    }
}

// ---- the status poll ----

struct PollCase {
    // The result is expected both as the return value of the poll and as the online flag.
    const char* what;
    int okBefore; // requests answered before the silence
    int silent;   // requests that get no answer
    int result;
};

// The type and the version are needed and are tried three times each, so two silences are survived
// and three are not. In the version case the two answered requests are the type and the linear
// flag. In the last case the three silences hit three different requests, and the poll still
// counts as online.
TEST_F(DriveState, PollGoesOfflineOnlyWhenTypeOrVersionCannotBeRead) {
    connect();
    // A single-axis poll: type, linear flag, version, stop sampling, FPGA, non-standard number.
    const PollCase cases[] = {
        {"healthy", 0, 0, 1},
        {"type read fails three times", 0, 3, 0},
        {"type read fails twice", 0, 2, 1},
        {"version fails three times", 2, 3, 0},
        {"stop write, FPGA and number fail", 3, 3, 1},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults left from the case before would shift the count of answered requests.
        link.drive.clearFaults();
        if (c.silent)
            link.drive.injectFault(Fault::silence(), c.okBefore, c.silent);
        EXPECT_EQ(sys.PollDriveState(), c.result);
        EXPECT_EQ(sys.m_bOnline, c.result);
    }
    link.drive.clearFaults();
    // These two registers supply the FPGA version and the non-standard number; the latter is kept
    // as text.
    link.drive.setReg(0x1828, 77);
    link.drive.setReg(0x1832, 1234);
    ASSERT_EQ(sys.PollDriveState(), 1);
    EXPECT_EQ(sys.m_nFpgaVersion, 77);
    EXPECT_EQ(sys.m_strNonStdNo, "1234");
}

TEST_F(DriveState, PollStopsSamplingUnlessACaptureRuns) {
    connect();
    // Function code 0x06 writes a single register, so this pair stands for a write to the scope
    // control and not for a read of it.
    const std::pair<int, unsigned> stopWrite{0x06, 0x161E};
    // Drops the requests made so far, so that the traffic shows this poll alone.
    link.drive.clearRequests();
    sys.PollDriveState();
    auto seen = traffic();
    EXPECT_NE(std::find(seen.begin(), seen.end(), stopWrite), seen.end());
    EXPECT_EQ(link.drive.reg(0x161E), kScopeStop);

    // With a capture running, the stop write would end it, so the poll has to leave it out.
    sys.m_bScopeSampling = 1;
    link.drive.clearRequests();
    sys.PollDriveState();
    seen = traffic();
    EXPECT_EQ(std::find(seen.begin(), seen.end(), stopWrite), seen.end());
}

TEST_F(DriveState, RunStateIsReadTenTimesBeforeGivingUp) {
    connect();
    // A good read first gives m_nRunState a value that the failed read must not change.
    link.drive.setRunState(2);
    EXPECT_EQ(sys.ReadRunState(), 2);
    link.drive.clearRequests();
    link.drive.injectFault(Fault::exception(2), 0, kForever);
    // The failed read returns 0, but the member keeps the last state that was read. Callers that
    // need to know about the failure have to look at the result.
    EXPECT_EQ(sys.ReadRunState(), 0);
    EXPECT_EQ(sys.m_nRunState, 2);
    EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), 10u);
}

// ---- the link routine ----

TEST_F(DriveState, TheLinkRoutineRetriesUpToItsCountAndStopsOnGivenCodes) {
    connect();
    unsigned long value = 0;
    link.drive.setReg(0x1800, 3);
    // Nine refusals and then an answer: the count of 10 covers all attempts, the first included,
    // so the tenth one succeeds.
    link.drive.injectFault(Fault::exception(4), 0, 9);
    EXPECT_TRUE(sys.readRegister(0x1800, value, 10));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), 10u);

    link.drive.clearRequests();
    // One refusal more uses up the count, and the result carries the drive's last error code.
    link.drive.injectFault(Fault::exception(4), 0, 10);
    const LinkResult failed = sys.readRegister(0x1800, value, 10);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, 4u);

    link.drive.clearRequests();
    link.drive.clearFaults();
    // The drive's own error 25 ends the write after one request, although ten attempts were
    // allowed.
    link.drive.injectFault(Fault::driveError(25), 0, kForever);
    const LinkResult stopped = sys.writeRegister(0x0C07, 1, 10);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(stopped.error, 25u);
    EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), 1u);
}

// A write the drive refuses (exception 1 to 3, or its own error code) is sent once: it would
// refuse the same value again. Reads, and the drive's passing trouble (device failure, busy),
// take every attempt.
TEST_F(DriveState, AWriteEndsAtTheDrivesRefusalOtherFailuresTakeEveryAttempt) {
    connect();
    struct Case {
        Fault fault;
        bool write;
        size_t requests;
        unsigned long error;
    };
    // Exception 3 appears twice, since a write stops at it and a read does not. Silence has no
    // code from the drive and is reported as ERR_CRC after all ten attempts.
    const Case cases[] = {
        {Fault::exception(3), true, 1, 3},   {Fault::exception(2), true, 1, 2},
        {Fault::exception(1), true, 1, 1},   {Fault::driveError(16), true, 1, 16},
        {Fault::exception(4), true, 10, 4},  {Fault::exception(6), true, 10, 6},
        {Fault::exception(3), false, 10, 3}, {Fault::silence(), true, 10, ERR_CRC},
    };
    for (const Case& c : cases) {
        link.drive.clearFaults();
        // Clears the request list as well as the faults, because the number of requests is
        // compared for each case by itself.
        link.drive.clearRequests();
        link.drive.injectFault(c.fault, 0, kForever);
        unsigned long value = 0;
        const LinkResult r = c.write ? sys.writeRegister(0x0C10, 7, 10) : sys.readRegister(0x0C10, value, 10);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), c.requests)
            << "error " << c.error << " write " << c.write;
    }
    // The same through the double-register and axis forms.
    link.drive.clearFaults();
    link.drive.clearRequests();
    link.drive.injectFault(Fault::exception(3), 0, kForever);
    EXPECT_EQ(sys.writeDoubleRegister(0x0C10, 7, 10).error, 3u);
    EXPECT_EQ(sys.writeAxisRegister(0x1700, 9, 10).error, 3u);
    // Two requests in all, one for each form, although each was allowed ten.
    EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), 2u);
}

// ---- write access ----

struct AccessCase {
    // One call under one condition of the drive. The requests include repeated attempts, so they
    // also fix how soon a call gives up.
    const char* what;
    // May be null where the drive needs no preparation.
    std::function<void(drivesim::DriveSim&)> arrange;
    std::function<int(CSysParam&)> act;
    int result;
    size_t requests;
    const char* box; // expected box text, or null for none
};

TEST_F(DriveState, WriteAccessFollowsTheDrivesErrorCodes) {
    connect();
    auto lockOn = [](drivesim::DriveSim& drive) { drive.setWriteLock(true); };
    auto error = [](int code) {
        return [code](drivesim::DriveSim& drive) { drive.injectFault(Fault::driveError(code), 0, kForever); };
    };
    // Error 16 on reading the lock means that the drive has none, so access is granted after one
    // request. Error 7 is tried three times, and a lock that cannot be read does not bar writing.
    // With the lock set, a logged-in drive user costs two requests, one to read the lock and one
    // to send the password; without the login the second is never sent.
    const AccessCase cases[] = {
        {"lock read answers 16", error(16), [](CSysParam& s) { return s.IsParamWriteLocked(); }, 0, 1,
         nullptr},
        {"lock set", lockOn, [](CSysParam& s) { return s.IsParamWriteLocked(); }, 1, 1, nullptr},
        {"password refused with 25", error(25), [](CSysParam& s) { return s.UnlockParamWrite(); }, 0, 1,
         nullptr},
        {"password locked with 26", error(26), [](CSysParam& s) { return s.UnlockParamWrite(); }, 0, 1,
         "The drive password is locked. Power the drive off and on, then try again."},
        {"password write not answered", error(7), [](CSysParam& s) { return s.UnlockParamWrite(); }, 0, 3,
         nullptr},
        {"password accepted", nullptr, [](CSysParam& s) { return s.UnlockParamWrite(); }, 1, 1, nullptr},
        {"no lock on the drive", error(16), [](CSysParam& s) { return s.EnsureParamWriteAccess(); }, 1, 1,
         nullptr},
        {"lock unreadable", error(7), [](CSysParam& s) { return s.EnsureParamWriteAccess(); }, 1, 3, nullptr},
        {"lock set, no drive-user login", lockOn, [](CSysParam& s) { return s.EnsureParamWriteAccess(); }, 0,
         1, "The drive protects its parameters against writing. Log in as drive user first."},
        {"lock set, login, password accepted", lockOn,
         [](CSysParam& s) {
             // The login has to be set inside the call, because the loop clears it before each
             // case.
             s.m_bDriveUserLogin = 1;
             return s.EnsureParamWriteAccess();
         },
         1, 2, nullptr},
        {"hidden group opened", nullptr, [](CSysParam& s) { return s.UnlockHiddenGroup(); }, 1, 1, nullptr},
        {"hidden group refused with 29", error(29), [](CSysParam& s) { return s.UnlockHiddenGroup(); }, 0, 1,
         nullptr},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        link.drive.clearFaults();
        link.drive.setWriteLock(false);
        link.drive.clearRequests();
        sys.m_bDriveUserLogin = 0;
        // The boxes of all cases add up in one list, so only the growth since this point belongs
        // to the case.
        const size_t boxesBefore = ui->boxTexts().size();
        if (c.arrange)
            c.arrange(link.drive);
        EXPECT_EQ(c.act(sys), c.result);
        EXPECT_EQ(askedOf(link.drive, sys.m_Port).size(), c.requests);
        const auto boxes = ui->boxTexts();
        if (c.box) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back(), c.box);
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore);
        }
    }
    // The access code is written as one register value.
    link.drive.clearFaults();
    // Starts from an empty request list, so that the frame checked below is the one sent by this
    // call.
    link.drive.clearRequests();
    ASSERT_EQ(sys.UnlockHiddenGroup(), 1);
    const auto frames = askedOf(link.drive, sys.m_Port);
    ASSERT_EQ(frames.size(), 1u);
    // The six bytes are the station, the function code, the register and the value, the last two
    // with the high byte first. What follows them in the frame is not compared.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[0].begin(), frames[0].begin() + 6),
              (std::vector<std::uint8_t>{1, 0x06, 0x15, 0x00, 0x0B, 0x63}));
}

} // namespace
