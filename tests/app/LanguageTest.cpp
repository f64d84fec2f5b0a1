/*
 * Checks how the program picks its language, how it looks up and formats texts, and whether the
 * shipped language files agree with each other and with the source code. The fixture tests work in
 * a temporary program directory: small ini files are written there, SelectLanguage is called, and
 * the global lookup functions then answer from the language chosen last. Most LanguageFiles tests
 * read the shipped files with a small parser of their own, so they do not depend on the program's
 * reader. One fixture test joins both ways: it copies the shipped files into the temporary
 * directory and compares the two readings.
 */
#include "HanText.h"
#include "TempProgramDir.h"

#include "CLogFile.h"
#include "CVeltraneApp.h"
#include "LangFormatKeys.h"
#include "LangText.h"

#include "platform/AppLocale.h"

#include <fmt/args.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

class Language : public ::testing::Test {
protected:
    // Declared before app, so it is constructed first and destroyed last, and the directory
    // outlives the app that works in it.
    TempProgramDir program;
    CVeltraneApp app;

    void SetUp() override {
        app.InitAppDir();
        app.m_SysParam.m_Config.SetPath("");
        // IDS_Test_1 has a different value in each file, so a single lookup tells which file was
        // loaded.
        program.write("Language/chinese_S.ini", "[String]\nIDS_Test_1=简体\n");
        program.write("Language/chinese_T.ini", "[String]\nIDS_Test_1=繁體\n");
        // The doubled backslashes put a backslash and a letter into the file, not a control
        // character. Turning them into line breaks and tabs is the job of the lookup.
        program.write("Language/english_US.ini",
                      "[String]\nIDS_Test_1=English\nIDS_Test_2=two\\nlines\\tand\\r.\n"
                      "IDS_Test_3=Port COM%d at %d baud\n[MENU]\nID_FILE=&File\n"
                      "[DIALOG]\nIDD100_DLG=About\\nKestrion\n");
    }
};

TEST_F(Language, ChoosesTheFileAndLocaleByExactName) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"ChineseS", "简体", platform::kLocaleChineseSimplified},
        {"ChineseT", "繁體", platform::kLocaleChineseTraditional},
        {"EnglishUS", "English", platform::kLocaleEnglishUS},
    };
    for (const auto& [name, text, locale] : cases) {
        app.SelectLanguage(name);
        EXPECT_EQ(LoadLangString("IDS_Test_1"), text);
        EXPECT_EQ(platform::appLocale(), locale);
        // A choice made by name is also stored. The whole file is compared, so an extra line would
        // fail too.
        EXPECT_EQ(program.read("Language/setting.ini"), std::string("[Setting]\nLanguage=") + name + "\n");
    }
}

TEST_F(Language, ReadsTheChoiceFromTheSettingFileAndDefaultsToSimplifiedChinese) {
    // An empty name makes SelectLanguage take the choice from setting.ini. SetUp writes no such
    // file, so this first call has to settle on ChineseS.
    app.SelectLanguage("");
    EXPECT_EQ(LoadLangString("IDS_Test_1"), "简体");
    program.write("Language/setting.ini", "[Setting]\nLanguage=EnglishUS\n");
    app.SelectLanguage("");
    EXPECT_EQ(LoadLangString("IDS_Test_1"), "English");
    EXPECT_EQ(app.m_strLanguage, "EnglishUS");
}

TEST_F(Language, AnUnknownOrWrongCaseNameFallsBackToTheDefaultAndIsLogged) {
    theSysLog.Init("Kestrion_Sys.log");
    // The first name differs from ChineseS only in case, the second matches nothing.
    for (const char* name : {"chineses", "Klingon"}) {
        program.write("Language/setting.ini", std::string("[Setting]\nLanguage=") + name + "\n");
        // Without this reset the second round would pass on the locale left by the first, even if
        // the fallback did not set it.
        platform::setAppLocale(0);
        app.SelectLanguage("");
        EXPECT_EQ(LoadLangString("IDS_Test_1"), "简体");
        EXPECT_EQ(platform::appLocale(), platform::kLocaleChineseSimplified); // so a database section
        // The fallback also replaces the bad name in the file, so the next start finds a valid
        // one.
        EXPECT_EQ(program.read("Language/setting.ini"), "[Setting]\nLanguage=ChineseS\n");
        EXPECT_EQ(app.m_strLanguage, "ChineseS");
        EXPECT_NE(program.read("Kestrion_Sys.log").find(std::string("Unknown language \"") + name), std::string::npos);
    }
}

TEST_F(Language, AMissingOrEmptyLanguageFileIsLoggedAndTextsReadNotFound) {
    theSysLog.Init("Kestrion_Sys.log");
    // The file has bytes but only blanks and a line end, and that must count as empty.
    program.write("Language/chinese_T.ini", " \r\n");
    app.SelectLanguage("ChineseT");
    // A known language with no texts does not fall back to another language's file; each lookup
    // reports the missing text instead.
    EXPECT_EQ(LoadLangString("IDS_Test_1"), "Not found");
    EXPECT_NE(program.read("Kestrion_Sys.log").find("chinese_T.ini is empty"), std::string::npos);
    fs::remove(program.path() + "Language/english_US.ini");
    app.SelectLanguage("EnglishUS");
    EXPECT_EQ(LoadLangString("IDS_Test_1"), "Not found");
    EXPECT_NE(program.read("Kestrion_Sys.log").find("english_US.ini cannot be read"), std::string::npos);
}

TEST_F(Language, ASettingFileThatIsADirectoryChoosesTheDefault) {
    // remove returns false when there is no such file, so this works whether or not a setting file
    // exists. A file left at this path would make create_directories fail.
    fs::remove(program.path() + "Language/setting.ini");
    fs::create_directories(program.path() + "Language/setting.ini");
    app.SelectLanguage("");
    EXPECT_EQ(LoadLangString("IDS_Test_1"), "简体");
}

TEST_F(Language, AHugeWidthOrPrecisionIsRefusedLikeAnyBadSpecifier) {
    theSysLog.Init("Kestrion_Sys.log");
    // The limit is a width of 256: %256d gives 255 blanks and the 3, while 257 is refused, also
    // with the minus flag. A refused text comes back whole, so in the second case even the valid
    // first %d stays unfilled.
    const std::pair<const char*, std::string> cases[] = {
        {"%999999999d", "%999999999d"},
        {"COM%d at %.999999999d", "COM%d at %.999999999d"},
        {"%-257d|", "%-257d|"},
        {"%256d|", std::string(255, ' ') + "3|"},
        {"100%% at %3d", "100% at   3"},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        // Two arguments are passed each time because the second format has two specifiers. The
        // formats with one specifier ignore the surplus.
        EXPECT_EQ(FormatText(format, 3, 3), expected);
    }
    EXPECT_NE(program.read("Kestrion_Sys.log").find("field width too large"), std::string::npos);
    EXPECT_NE(program.read("Kestrion_Sys.log").find("precision too large"), std::string::npos);
}

TEST_F(Language, UnescapesTextsAndReportsMissingKeys) {
    app.SelectLanguage("EnglishUS");
    EXPECT_EQ(LoadLangString("IDS_Test_2"), "two\nlines\tand\r.");
    EXPECT_EQ(LoadLangString("IDS_Nothing_1"), "Not found");
    EXPECT_EQ(LoadMenuText("ID_FILE"), "&File");
    // The key exists, but in the String section; LoadMenuText looks in MENU and must not find it.
    EXPECT_EQ(LoadMenuText("IDS_Test_1"), "Not found");
    EXPECT_EQ(ReadLangText("DIALOG", "IDD100_DLG"), "About\nKestrion");
}

// A mismatch leaves the whole text as it was, never half filled: with 3 as the only argument the
// result is not "Port COM3 at %d baud". The user still sees a readable text instead of an
// exception.
TEST_F(Language, ATextThatDoesNotFitItsArgumentsIsShownUnformatted) {
    app.SelectLanguage("EnglishUS");
    EXPECT_EQ(FormatLangString("IDS_Test_3", 3, 57600), "Port COM3 at 57600 baud");
    // Too few arguments, a text where a number belongs, an unknown specifier.
    EXPECT_EQ(FormatLangString("IDS_Test_3", 3), "Port COM%d at %d baud");
    EXPECT_EQ(FormatText("%d items", "seven"), "%d items");
    EXPECT_EQ(FormatText("%q", 1), "%q");
    EXPECT_EQ(FormatText("%s of %d", std::string("part"), 2), "part of 2");
}

// ---- the shipped language files ----

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Values stay raw: no trimming, no removal of quotes, no unescaping. Callers rely on this to
// compare with what the program makes of them. A file that cannot be opened gives an empty map, so
// a later at("String") throws and fails the test.
Sections parseLanguageFile(const std::string& path) {
    Sections sections;
    std::ifstream in(path);
    std::string line, current;
    while (std::getline(in, line)) {
        // Files with CR LF line ends may keep the CR here, and it would become part of every
        // value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // For "[MENU]" the bracket is at 5, so four characters from 1 are taken. Without a
            // closing bracket the rest of the line becomes the name.
            current = line.substr(1, line.find(']') - 1);
            // Creates the section even when no key follows, so that count() finds it.
            sections[current];
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            // The split is at the first equals sign, so a value may contain more of them. emplace
            // keeps the first value of a key that occurs twice.
            sections[current].emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return sections;
}

const char* const kLanguageFiles[] = {"chinese_S.ini", "chinese_T.ini", "english_US.ini"};

std::string languageDir() {
    return std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/";
}

// Calls the formatter with sample arguments of the given kinds.
std::string formatWith(const std::string& text, const std::string& kinds) {
    // The number and types of the arguments are known only at run time, so they are collected here
    // instead of being passed to fmt::sprintf.
    fmt::dynamic_format_arg_store<fmt::printf_context> store;
    for (char k : kinds) {
        switch (k) {
        case 'd':
            store.push_back(12);
            break;
        case 's':
            store.push_back(std::string("text"));
            break;
        case 'f':
            store.push_back(1.5);
            break;
        case 'c':
            store.push_back('x');
            break;
        default:
            ADD_FAILURE() << "unknown argument kind " << k;
        }
    }
    // Throws fmt::format_error when an argument is missing or has the wrong type for its
    // specifier. Surplus arguments do not throw.
    return fmt::vsprintf(fmt::string_view(text), store);
}

TEST(LanguageFiles, EveryFormatTextTakesExactlyTheArgumentsItsCallersPass) {
    std::set<std::string> tableKeys;
    for (const LangFormatKey& entry : kLangFormatKeys)
        tableKeys.insert(entry.key);
    for (const char* name : kLanguageFiles) {
        const Sections file = parseLanguageFile(languageDir() + name);
        const auto& strings = file.at("String");
        for (const LangFormatKey& entry : kLangFormatKeys) {
            SCOPED_TRACE(std::string(name) + " " + entry.key);
            // Ends the test here, because at() on the next line would throw for a missing key.
            ASSERT_TRUE(strings.count(entry.key));
            const std::string text = strings.at(entry.key);
            const std::string kinds = entry.args;
            EXPECT_NO_THROW(formatWith(text, kinds));
            if (!kinds.empty()) { // one argument fewer must not do: every argument is used
                // The full call alone would not notice an argument the text leaves out. With kinds
                // "dd" this call passes only "d": a text with a single %d formats without
                // complaint and is caught here.
                EXPECT_THROW(formatWith(text, kinds.substr(0, kinds.size() - 1)), fmt::format_error);
            }
        }
        // A text with a specifier that is missing from the table would go unchecked.
        for (const auto& [key, text] : strings) {
            // Keys of both tables are left out, as their texts may hold specifiers on purpose and
            // would throw without arguments.
            if (tableKeys.count(key) ||
                std::find(std::begin(kLangDateFormatKeys), std::end(kLangDateFormatKeys), key) !=
                    std::end(kLangDateFormatKeys))
                continue;
            // With no arguments any real specifier throws, while a doubled percent sign passes.
            EXPECT_NO_THROW(formatWith(text, "")) << name << " " << key << " looks like a format text";
        }
    }
}

TEST(LanguageFiles, AllThreeFilesHoldTheSameKeysAndEveryKeyTheCodeUses) {
    std::vector<Sections> files;
    for (const char* name : kLanguageFiles)
        files.push_back(parseLanguageFile(languageDir() + name));
    for (const char* section : {"String", "MENU", "DIALOG", "VIEW"}) {
        ASSERT_TRUE(files[0].count(section)) << section;
        // Each file is compared with the first one; if all equal it, they equal each other.
        for (size_t i = 1; i < files.size(); ++i) {
            std::set<std::string> a, b;
            for (const auto& kv : files[0].at(section))
                a.insert(kv.first);
            for (const auto& kv : files[i].at(section))
                b.insert(kv.first);
            EXPECT_EQ(a, b) << section << " of " << kLanguageFiles[i];
        }
        for (size_t i = 0; i < files.size(); ++i)
            for (const auto& [key, text] : files[i].at(section))
                EXPECT_FALSE(text.empty()) << kLanguageFiles[i] << " " << key;
    }

    // Finds keys written as a complete string literal, such as "IDS_ParaView_351", and captures
    // them without the quotes. A key put together at run time is not seen by this check.
    const std::regex used("\"(IDS_[A-Za-z0-9]+_[0-9]+)\"");
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(KESTRION_SOURCE_DIR) + "/Kestrion")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        // Held in a named variable because the regex iterators point into it during the whole
        // loop.
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(source.begin(), source.end(), used), end; it != end; ++it)
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(files[i]["String"].count((*it)[1]))
                    << (*it)[1] << " missing in " << kLanguageFiles[i];
    }
}

// A value meant to join an argument ("F0008" + " was saved.") keeps its leading or trailing
// blank only when quoted: the profile layer trims blanks around a value and strips its quotes.
TEST_F(Language, EveryTextComesOutWithTheBlanksItsFileGivesIt) {
    const std::pair<const char*, const char*> languages[] = {
        {"chinese_S.ini", "ChineseS"}, {"chinese_T.ini", "ChineseT"}, {"english_US.ini", "EnglishUS"}};
    for (const auto& [file, language] : languages) {
        // SetUp has already written files of these names, so the copy must be allowed to overwrite
        // them.
        fs::copy_file(languageDir() + file, program.path() + "Language/" + file,
                      fs::copy_options::overwrite_existing);
        app.SelectLanguage(language);
        for (const auto& [section, texts] : parseLanguageFile(languageDir() + file))
            for (const auto& [key, raw] : texts) {
                // The size check keeps a lone quote mark from counting as both the opening and the
                // closing one.
                const bool quoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
                const std::string meant = quoted ? raw.substr(1, raw.size() - 2) : raw;
                // The parser keeps outer blanks, the program drops them from an unquoted value. A
                // text with such a blank but no quotes therefore differs and fails here.
                EXPECT_EQ(ReadLangText(section, key), UnescapeLangText(meant)) << file << " " << key;
            }
    }
    app.SelectLanguage("EnglishUS");
    EXPECT_EQ("F0008" + LoadLangString("IDS_DlgParamNewFunction_17"), "F0008 was saved.");
    EXPECT_EQ(LoadLangString("IDS_DlgParamNewFunction_26") + "KX520B_Params.mdb",
              "Modify a code of KX520B_Params.mdb");
}

// A menu item's text as its menu shows it, without the shortcut and the mnemonic mark.
std::string menuItemText(std::string text) {
    // The file text is still escaped, so the search is for a backslash and a t, not for a tab.
    // Without one, find gives npos and the whole text stays.
    text = text.substr(0, text.find("\\t"));
    // Must come before the ampersands are removed: in a text like "Name(&N)" the bracketed letter
    // goes as a whole, while "&File" only loses its mark.
    if (const size_t mark = text.find("(&"); mark != std::string::npos)
        text.erase(mark);
    std::erase(text, '&');
    return text;
}

TEST(LanguageFiles, TheOtherModelRefusalSendsTheUserToDisconnectBeforeConnecting) {
    // Connect is greyed while the drive is online: the way to the drive's database starts with
    // Disconnect, named as the menu names it.
    for (const char* file : kLanguageFiles) {
        Sections texts = parseLanguageFile(languageDir() + file);
        const std::string refusal = texts["String"]["IDS_ParaView_351"];
        const std::string disconnect = menuItemText(texts["MENU"]["ID_COM_DISCONN"]);
        const std::string connect = menuItemText(texts["MENU"]["ID_COM_CONNECT"]);
        // An empty name would be found at any position and make the checks below pass without
        // meaning.
        ASSERT_FALSE(disconnect.empty() || connect.empty()) << file;
        const size_t first = refusal.find(disconnect);
        ASSERT_NE(first, std::string::npos) << file << ": " << refusal;
        // The search starts behind the Disconnect name, so a mention of Connect before it does not
        // count: the order of the steps is tested too.
        EXPECT_NE(refusal.find(connect, first + disconnect.size()), std::string::npos)
            << file << ": " << refusal;
    }
}

TEST(LanguageFiles, TheEnglishFileHoldsNoChineseText) {
    // Every key the program uses is in the English file (checked above), so an English user
    // meets no Chinese through a language text.
    const Sections english = parseLanguageFile(languageDir() + "english_US.ini");
    for (const auto& [section, texts] : english)
        for (const auto& [key, text] : texts)
            EXPECT_FALSE(containsHan(text)) << section << " " << key << "=" << text;
}

} // namespace
