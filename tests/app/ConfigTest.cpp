/*
 * Checks how settings travel between config.ini and a CSysParam object, and what the logs say when
 * a value or a file is unusable. Each test works in a temporary program folder: it writes a file,
 * points the object at it, loads, and compares fields, file and log. Destroying a CSysParam saves
 * its settings, so many tests keep the object in an inner scope and read the file only after that
 * scope has closed. The locale and the system log are shared by the whole process, so tests set
 * them up for themselves.
 */
#include "TempProgramDir.h"

#include "CIniFile.h"
#include "CLogFile.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"

#include "platform/AppLocale.h"
#include "platform/IniProfile.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Switches the application's locale for one scope and then puts the earlier one back, so that the
// next test is not affected. The member initialiser of saved runs before the constructor's body,
// so it holds the locale from before the switch.
struct LocaleGuard {
    int saved = platform::appLocale();
    explicit LocaleGuard(int locale) { platform::setAppLocale(locale); }
    ~LocaleGuard() { platform::setAppLocale(saved); }
};

// Has to run before LoadConfig. The same path is also where the object saves itself when it is
// destroyed.
void pointAtProgramFolder(CSysParam& sys) {
    sys.m_strDataDir = CSysParam::GetAppDir() + "data/";
    sys.m_Config.SetPath((CSysParam::GetAppDir() + "config.ini").c_str());
}

TEST(Config, DefaultsWithoutAFileAndTheWholeFileWrittenAtExit) {
    TempProgramDir program;
    LocaleGuard locale(platform::kLocaleChineseSimplified);
    // The default recipe path is taken from HOME, so it is fixed here to give a known result.
    setenv("HOME", "/home/operator", 1);
    {
        // The inner scope destroys the object before the file is compared, as it is the destructor
        // that saves.
        CSysParam sys;
        pointAtProgramFolder(sys);
        // A missing file is no failure: the load returns 1 and leaves the defaults in place.
        EXPECT_EQ(sys.LoadConfig(), 1);
        EXPECT_EQ(sys.m_nComNum, 1);
        EXPECT_EQ(sys.m_nBaud, 57600);
        EXPECT_EQ(sys.m_nStation, 1);
        EXPECT_EQ(sys.m_strProtocol, "8-N-2");
        EXPECT_EQ(sys.m_strRecipePath, "/home/operator/");
        EXPECT_EQ(sys.m_strLoginUser, "tirvu");
        EXPECT_EQ(sys.m_strLoginPsw, "tirvu");
        EXPECT_EQ(sys.m_strLoginDriveUser, "moskel");
        EXPECT_EQ(sys.m_bAutoClose, 0);
        EXPECT_EQ(sys.m_strDbFile, "");
        // Set after the load, so these two names can reach the file only through the save at the
        // end of the scope.
        sys.m_strDbFile = "KX520A_Params.mdb";
        sys.m_strLinkDb[0] = "KX520A_Params.mdb";
    }
    // The file is compared whole, so the order of sections and keys, the blank lines between
    // sections and the keys with empty values are all fixed by this test. The drive user's name
    // has a default too, but it is not written.
    EXPECT_EQ(program.read("config.ini"), "[SerialPort]\n"
                                          "ComNum=1\n"
                                          "ComBaud=57600\n"
                                          "ModAddr=1\n"
                                          "Protocol=8-N-2\n"
                                          "\n"
                                          "[Database]\n"
                                          "DSN=KX520A_Params.mdb\n"
                                          "User=\n"
                                          "Psw=\n"
                                          "\n"
                                          "[LinkDatabase]\n"
                                          "KX520A=KX520A_Params.mdb\n"
                                          "KX520B=\n"
                                          "KX520D=\n"
                                          "KX590A=\n"
                                          "KX590B=\n"
                                          "KX330B=\n"
                                          "KX210A=\n"
                                          "KX620B2=\n"
                                          "KX620B3=\n"
                                          "KX620B4=\n"
                                          "KX620B5=\n"
                                          "KX620B6=\n"
                                          "KX670B6=\n"
                                          "\n"
                                          "[Path]\n"
                                          "RecipePath=/home/operator/\n"
                                          "\n"
                                          "[UserManage]\n"
                                          "LoginUser=tirvu\n"
                                          "LoginPsw=tirvu\n"
                                          "\n"
                                          "[Dialog]\n"
                                          "Close1s=0\n");
}

// A config.ini that cannot be written at exit is no silent success: the log says so.
TEST(Config, ASaveThatFailsIsReportedAndLoggedAtExit) {
    TempProgramDir program;
    // The folder "gone" does not exist, and saving does not create it, so the write fails with
    // ENOENT.
    const std::string config = CSysParam::GetAppDir() + "gone/config.ini";
    std::string expected;
    {
        CVeltraneApp app;
        app.InitAppDir();
        program.write("Language/english_US.ini",
                      readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/english_US.ini"));
        // The language file has to be in the program folder before the language is selected.
        app.SelectLanguage("EnglishUS");
        CSysParam& sys = app.m_SysParam;
        pointAtProgramFolder(sys);
        sys.m_Config.SetPath(config.c_str());
        // Here the failure shows in the result. The settings are saved once more when app is
        // destroyed, and that attempt is the one the log is checked for.
        EXPECT_EQ(sys.SaveConfig(), 0);
    }
    expected = FileWriteErrorText(config, ENOENT); // as at exit, without the language file
    EXPECT_NE(expected.find(config), std::string::npos) << expected;
    EXPECT_NE(program.read("Kestrion.log").find(expected), std::string::npos) << program.read("Kestrion.log");
}

// The file mixes known keys with a comment line, a key the program does not know, a link key in
// lower case and CRLF line ends. With the English locale the database comes from [DatabaseE], not
// from [Database].
TEST(Config, ReadsHandEditedFileAndKeepsItsOtherLines) {
    TempProgramDir program;
    LocaleGuard locale(platform::kLocaleEnglishUS);
    program.write("config.ini", "; bench PC\r\n[SerialPort]\r\nComNum=4\r\nModAddr=300\r\nProtocol=8-E-1\r\n"
                                "Comment=kept\r\n[UserManage]\r\nLoginServoUser=fitter\r\n"
                                "[Database]\r\nDSN=zh.mdb\r\n[DatabaseE]\r\nDSN=en.mdb\r\nUser=admin\r\n"
                                "[LinkDatabase]\r\nkx620b4=KX620B4_Params.mdb\r\n[Dialog]\r\nClose1s=1\r\n");
    {
        CSysParam sys;
        pointAtProgramFolder(sys);
        // Set beforehand to show that loading ends an administrator's login.
        sys.m_bAdminLogin = 1;
        sys.LoadConfig();
        EXPECT_EQ(sys.m_nComNum, 4);
        EXPECT_EQ(sys.m_nStation, 1); // 300 is no station of the bus
        EXPECT_EQ(sys.m_strProtocol, "8-E-1");
        EXPECT_EQ(sys.m_strDbFile, "en.mdb");
        EXPECT_EQ(sys.m_strDbUser, "admin");
        // Index 9 is the tenth key of [LinkDatabase] in the order in which it is saved. The
        // lower-case key in the file still matches.
        EXPECT_EQ(sys.m_strLinkDb[9], "KX620B4_Params.mdb");
        EXPECT_EQ(sys.m_strLoginDriveUser, "fitter");
        EXPECT_EQ(sys.m_bAutoClose, 1);
        EXPECT_EQ(sys.m_bAdminLogin, 0);
        // Changed in memory only; the destructor carries it into the file as ComNum=2.
        sys.m_nComNum = 2;
    }
    const std::string written = program.read("config.ini");
    // The value changes from 4 to 2 in its old place, while the comment above it and the CRLF line
    // ends stay.
    EXPECT_NE(written.find("; bench PC\r\n[SerialPort]\r\nComNum=2\r\n"), std::string::npos);
    // The replacement for 300 is what the file holds afterwards.
    EXPECT_NE(written.find("ModAddr=1\r\n"), std::string::npos);
    EXPECT_NE(written.find("Comment=kept\r\n"), std::string::npos);
    EXPECT_NE(written.find("LoginServoUser=fitter\r\n"), std::string::npos); // never written, still there
    // The section of another language is left as it was.
    EXPECT_NE(written.find("[Database]\r\nDSN=zh.mdb\r\n"), std::string::npos);
    // Psw was missing from the file, so the save adds it at the end of its section.
    EXPECT_NE(written.find("[DatabaseE]\r\nDSN=en.mdb\r\nUser=admin\r\nPsw=\r\n"), std::string::npos);
}

// Three locales have a database section of their own. The same file holds all three, so only the
// locale decides which name is loaded.
TEST(Config, DatabaseSectionFollowsTheLanguage) {
    TempProgramDir program;
    program.write("config.ini", "[Database]\nDSN=s.mdb\n[DatabaseT]\nDSN=t.mdb\n[DatabaseE]\nDSN=e.mdb\n");
    const std::pair<int, const char*> cases[] = {
        {platform::kLocaleChineseSimplified, "s.mdb"},
        {platform::kLocaleChineseTraditional, "t.mdb"},
        {platform::kLocaleEnglishUS, "e.mdb"},
        {1031, ""}, // any other language: no database section at all
    };
    for (const auto& [id, expected] : cases) {
        // Declared before sys and so destroyed after it: the whole life of sys, its destructor
        // included, falls under this locale.
        LocaleGuard locale(id);
        CSysParam sys;
        pointAtProgramFolder(sys);
        sys.LoadConfig();
        EXPECT_EQ(sys.m_strDbFile, expected) << id;
        sys.m_Config.SetPath(""); // nothing written back
    }
    // This locale has no database section, so the name set below has nowhere to go when the object
    // is saved.
    LocaleGuard other(1031);
    {
        CSysParam sys;
        pointAtProgramFolder(sys);
        sys.m_strDbFile = "never.mdb";
    }
    EXPECT_EQ(program.read("config.ini").find("never.mdb"), std::string::npos);
}

TEST(Config, APortOrBaudThatCannotWorkIsReplacedAndLogged) {
    // The lines go under [SerialPort]. A key that is left out takes its default, 1 for ComNum and
    // 57600 for ComBaud.
    struct Case {
        const char* lines;
        int comNum;
        int baud;
        const char* logged; // in Kestrion_Sys.log, or null for nothing
    };
    // 4294967297 is 2^32 + 1 and would become 1 if it were cut to 32 bits. 5760O ends in a letter,
    // and another value has a full-width 7. The space that ends each logged text marks the end of
    // the value, so "ComBaud=1 " cannot be found inside a line about 115200.
    const Case cases[] = {
        {"ComNum=3\nComBaud=9600", 3, 9600, nullptr},
        {"ComBaud=115200", 1, 115200, nullptr},
        {"ComBaud=0", 1, 57600, "ComBaud=0 "},
        {"ComBaud=1", 1, 57600, "ComBaud=1 "},
        {"ComBaud=4294967297", 1, 57600, "ComBaud=4294967297 "},
        {"ComBaud=5760O", 1, 57600, "ComBaud=5760O "},
        {"ComBaud=5７600", 1, 57600, "ComBaud=5７600 "},
        {"ComBaud=abc", 1, 57600, "ComBaud=abc "},
        {"ComBaud=99999999", 1, 57600, "ComBaud=99999999 "},
        {"ComBaud=-57600", 1, 57600, "ComBaud=-57600 "},
        {"ComNum=-5", 1, 57600, "ComNum=-5 "},
        {"ComNum=0", 1, 57600, "ComNum=0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case gets a fresh folder, and the log is set up again after it, so the log read
        // below holds this case's lines alone.
        TempProgramDir program;
        theSysLog.Init("Kestrion_Sys.log");
        program.write("config.ini", std::string("[SerialPort]\n") + c.lines + "\n");
        {
            CSysParam sys;
            pointAtProgramFolder(sys);
            sys.LoadConfig();
            EXPECT_EQ(sys.m_nComNum, c.comNum);
            EXPECT_EQ(sys.m_nBaud, c.baud);
        }
        // Read after sys is gone, so that a line logged during the save would be seen as well.
        const std::string log = program.read("Kestrion_Sys.log");
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        // What is saved back is the replacement, so the next start is sound too.
        EXPECT_NE(program.read("config.ini").find("ComBaud=" + std::to_string(c.baud) + "\n"), std::string::npos);
    }
}

// A station outside the bus is station 1, logged and written back at once (300 read as its low
// byte would be station 44: another drive on the bus). A value that is not a number keeps the
// key's default and is logged with its key.
TEST(Config, AStationOutsideTheBusOrAValueThatIsNoNumberIsReplacedAndLogged) {
    // Here the lines are the whole file with its section headers, because the last case needs two
    // sections.
    struct Case {
        const char* lines;
        int station;
        int autoClose;
        const char* logged; // null: nothing
    };
    // 247 is accepted as it stands. In 3O the second character is a letter, so the value is no
    // number and the default station 1 applies. In the last case the station is good and Close1s
    // is not, which shows that one bad value leaves the others alone.
    const Case cases[] = {
        {"[SerialPort]\nModAddr=247", 247, 0, nullptr},
        {"[SerialPort]\nModAddr=300", 1, 0, "ModAddr=300 "},
        {"[SerialPort]\nModAddr=0", 1, 0, "ModAddr=0 "},
        {"[SerialPort]\nModAddr=-3", 1, 0, "ModAddr=-3 "},
        {"[SerialPort]\nModAddr=3O", 1, 0, "ModAddr=3O "},
        {"[SerialPort]\nModAddr=5\n[Dialog]\nClose1s=1.#QO", 5, 0, "Close1s=1.#QO "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TempProgramDir program;
        theSysLog.Init("Kestrion_Sys.log");
        program.write("config.ini", std::string(c.lines) + "\n");
        // This object has no inner scope: it is still alive when the file is read below. A
        // repaired station found there was therefore written by the load and not by the
        // destructor.
        CSysParam sys;
        pointAtProgramFolder(sys);
        sys.LoadConfig();
        EXPECT_EQ(sys.m_nStation, c.station);
        EXPECT_EQ(sys.m_bAutoClose, c.autoClose);
        const std::string log = program.read("Kestrion_Sys.log");
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        // A station outside the bus is repaired in the file before anything else happens.
        if (std::string(c.lines).find("ModAddr=3O") == std::string::npos) {
            // The case 3O is left out of this check, as only a number outside the bus has to be
            // written back at once.
            EXPECT_NE(program.read("config.ini").find("ModAddr=" + std::to_string(c.station) + "\n"),
                      std::string::npos);
        }
    }
}

// A settings file far larger than any real one is not read: every key keeps its default, one
// log line per load says why, and the file is not rewritten at exit.
TEST(Config, ASettingsFileFarLargerThanAnyRealOneGivesDefaultsAndALogLine) {
    TempProgramDir program;
    theSysLog.Init("Kestrion_Sys.log");
    // The keys come first and differ from the defaults, so a load that read only the start of the
    // file would be noticed. The filler alone is as long as the limit, so the keys in front of it
    // push the file over.
    const std::string big = "[SerialPort]\r\nComNum=4\r\nComBaud=9600\r\nModAddr=5\r\n;" +
                            std::string(platform::kMaxIniFileBytes, 'x');
    program.write("config.ini", big);
    {
        CSysParam sys;
        pointAtProgramFolder(sys);
        sys.LoadConfig();
        EXPECT_EQ(sys.m_nComNum, 1);
        EXPECT_EQ(sys.m_nBaud, 57600);
        EXPECT_EQ(sys.m_nStation, 1);
    }
    const std::string log = program.read("Kestrion_Sys.log");
    const std::string said = CSysParam::GetAppDir() + "config.ini is larger than any settings file";
    // The search goes on one character after the first hit. A second hit would mean that the line
    // was logged again, for another key or at exit.
    const size_t first = log.find(said);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "one line per load\n" << log;
    // Nothing may be written at exit, since the defaults in memory would take the place of the
    // user's settings.
    EXPECT_EQ(program.read("config.ini"), big);
}

// A settings object answers all its keys from one read of the file, until it writes or loads
// again.
TEST(Config, ASettingsObjectAnswersFromOneReadUntilItWritesOrLoadsAgain) {
    TempProgramDir program;
    const std::string path = program.write("config/scope.ini", "[color]\r\nch1=1\r\nch2=2\r\n");
    // Load and WriteString can be called on a const object, so const does not mean that its
    // answers stay the same.
    const CIniFile ini(path.c_str());
    EXPECT_EQ(ini.GetInt("color", "ch1", 0), 1);
    program.write("config/scope.ini", "[color]\r\nch1=5\r\nch2=6\r\n"); // changed by another program
    // Still 2 and not 6: the answer comes from the read that ch1 caused.
    EXPECT_EQ(ini.GetInt("color", "ch2", 0), 2);
    ini.Load();
    EXPECT_EQ(ini.GetInt("color", "ch2", 0), 6);
    // The write changes ch1 alone; ch2=6, which came from the other program, is still in the file
    // afterwards.
    EXPECT_EQ(ini.WriteString("color", "ch1", "9"), 1);
    EXPECT_EQ(ini.GetInt("color", "ch1", 0), 9);
    EXPECT_EQ(program.read("config/scope.ini"), "[color]\r\nch1=9\r\nch2=6\r\n");
}

// A cut config.ini links a model to a database name cut short: that is logged once, naming the
// key and the file, and the model's delivered link stands in for it (and is what is saved back)
// when the data folder has it. Links to files that are there pass without a word.
TEST(Config, ALinkToADatabaseNotInTheDataFolderIsSaidOnceAndTheDeliveredLinkOffered) {
    TempProgramDir program;
    LocaleGuard locale(platform::kLocaleEnglishUS);
    theSysLog.Init("Kestrion_Sys.log");
    // Only these two databases are in the data folder, so a cut link of KX520B can be replaced and
    // one of KX590B cannot.
    program.write("data/KX520A_Params.mdb", "db");
    program.write("data/KX520B_Params.mdb", "db");
    program.write("config.ini", "[LinkDatabase]\r\nKX520A=KX520A_Params.mdb\r\nKX520B=KX52\r\n"
                                "KX590B=KX590B_Para\r\n");
    // Filled in while the language file is in use, but needed after app is gone, when the log is
    // complete.
    std::string cutSaid, missingSaid;
    {
        CVeltraneApp app;
        app.InitAppDir();
        program.write("Language/english_US.ini",
                      readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/english_US.ini"));
        app.SelectLanguage("EnglishUS");
        cutSaid = FormatLangString("IDS_SysParam_33", "KX520B", "KX52", "KX520B_Params.mdb");
        missingSaid = FormatLangString("IDS_SysParam_34", "KX590B", "KX590B_Para");
        CSysParam& sys = app.m_SysParam;
        pointAtProgramFolder(sys);
        sys.LoadConfig();
        EXPECT_EQ(sys.m_strLinkDb[0], "KX520A_Params.mdb");
        EXPECT_EQ(sys.m_strLinkDb[1], "KX520B_Params.mdb");
        EXPECT_EQ(sys.m_strLinkDb[4], "KX590B_Para"); // nothing delivered to offer
        // Read again, as a language switch does.
        sys.LoadLinkDatabase();
        // The second read meets the same cut link in the file and has to give the same
        // replacement. The log check below proves that it adds no second line.
        EXPECT_EQ(sys.m_strLinkDb[1], "KX520B_Params.mdb");
    }
    const std::string log = program.read("Kestrion_Sys.log");
    for (const std::string& said : {cutSaid, missingSaid}) {
        const size_t first = log.find(said);
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(said, first + 1), std::string::npos) << log;
    }
    // A link whose file exists must leave no trace in the log, not even the model's name.
    EXPECT_EQ(log.find("KX520A"), std::string::npos) << log;
    EXPECT_NE(program.read("config.ini").find("KX520B=KX520B_Params.mdb\r\n"), std::string::npos);
}

} // namespace
