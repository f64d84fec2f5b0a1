// The manuals that Help opens, read back from the PDFs the build lays out (pdftotext, in the
// order the text was drawn, so that a table cell stays whole): each one holds every heading of
// its source, so that nothing in a source cuts a manual short, and each product manual holds
// every fault code and name of the fault descriptions.

#include "FaultFile.h"
#include "TempProgramDir.h"
#include "platform/IniProfile.h"
#include "platform/NumberField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// Runs of white space as one space, so that a line broken by the layout still matches.
std::string squeezeSpaces(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    return out;
}

// The text of a PDF; empty with a failure when it cannot be read.
std::string pdfText(const std::string& pdf) {
    std::string text;
    const std::string command = std::string("'") + PDFTOTEXT_PATH + "' -raw -q -enc UTF-8 '" + pdf + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return text;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    // The layout sets "ff", "fi" and "fl" as ligatures, which come back as one character each.
    for (const auto& [ligature, letters] : {std::pair{"ﬀ", "ff"}, std::pair{"ﬁ", "fi"}, std::pair{"ﬂ", "fl"},
                                            std::pair{"ﬃ", "ffi"}, std::pair{"ﬄ", "ffl"}}) {
        const std::string from = ligature;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), letters);
    }
    return squeezeSpaces(text);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The headings of a Markdown text as the layout shows them: without the "#" marks and the
// backslashes of escaped characters.
std::vector<std::string> headingsOf(const std::string& markdown) {
    std::vector<std::string> headings;
    for (const std::string& line : linesOf(markdown)) {
        if (line.empty() || line[0] != '#')
            continue;
        std::string heading;
        for (size_t i = line.find_first_not_of('#'); i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            heading += line[i];
        }
        heading = squeezeSpaces(heading);
        if (!heading.empty() && heading.front() == ' ')
            heading.erase(0, 1);
        headings.push_back(heading);
    }
    return headings;
}

// "Er.<code>" in the text, not followed by another digit (Er.1 is not Er.10).
bool hasFaultCode(const std::string& text, const std::string& code) {
    const std::string word = "Er." + code;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end])))
            return true;
    }
    return false;
}

struct Manual {
    const char* pdf;    // in the program folder's handbook/
    std::string source; // the Markdown it is laid out from
    bool faults;        // a product manual, with the fault table
};

TEST(ManualText, EveryManualHoldsEveryHeadingOfItsSource) {
    const std::vector<Manual> manuals = {
        {"调试软件手册.pdf", std::string(KESTRION_SOURCE_DIR) + "/tools/handbook/software-manual.md", false},
        {"固件升级指南.pdf", std::string(KESTRION_SOURCE_DIR) + "/tools/handbook/upgrade-guide.md", false},
        {"KX520B.pdf", std::string(KESTRION_MANUAL_SOURCES) + "/KX520B.md", true},
        {"KX620B.pdf", std::string(KESTRION_MANUAL_SOURCES) + "/KX620B.md", true},
    };
    for (const Manual& manual : manuals) {
        SCOPED_TRACE(manual.pdf);
        const std::string text = pdfText(std::string(KESTRION_APPDIR) + "/handbook/" + manual.pdf);
        const std::vector<std::string> headings = headingsOf(readWholeFile(manual.source));
        ASSERT_GE(headings.size(), 3u) << manual.source;
        for (const std::string& heading : headings)
            EXPECT_NE(text.find(heading), std::string::npos) << "missing heading: " << heading;
    }
}

TEST(ManualText, EveryProductManualNamesEveryFault) {
    const std::string faultFile = std::string(KESTRION_SOURCE_DIR) + "/appdir/config/Servo_Err_E.txt";
    const std::vector<std::string> lines = linesOf(readWholeFile(faultFile));
    std::vector<std::pair<std::string, std::string>> faults; // code, name
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == ';' || equals == std::string::npos)
            continue;
        const std::string code = line.substr(0, equals);
        int number = 0;
        ASSERT_EQ(platform::parseNumber(code, number), platform::NumberError::None) << line;
        const auto description = FindFaultDescription(lines, number);
        ASSERT_TRUE(description.has_value()) << line;
        faults.emplace_back(code, squeezeSpaces(description->name));
    }
    ASSERT_GE(faults.size(), 10u) << faultFile;
    for (const char* pdf : {"KX520B.pdf", "KX620B.pdf"}) {
        SCOPED_TRACE(pdf);
        const std::string text = pdfText(std::string(KESTRION_APPDIR) + "/handbook/" + pdf);
        for (const auto& [code, name] : faults) {
            EXPECT_TRUE(hasFaultCode(text, code)) << "missing fault Er." << code;
            EXPECT_NE(text.find(name), std::string::npos) << "missing the name of Er." << code << ": " << name;
        }
    }
}

// The status bar's link pane as the manual quotes it ("Link: online", and the Simplified
// Chinese after it) shows what the one-second update writes there: online, streaming or offline.
TEST(ManualText, TheSoftwareManualQuotesTheLinkStatesTheStatusBarShows) {
    const std::string manual =
        readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/tools/handbook/software-manual.md");
    for (const char* language : {"english_US", "chinese_S"}) {
        SCOPED_TRACE(language);
        const std::string file = std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/" + language + ".ini";
        std::vector<std::string> shown;
        for (const char* key : {"IDS_MainFrm_29", "IDS_MainFrm_30", "IDS_MainFrm_31"})
            shown.push_back(platform::iniGetString(file, "String", key, "", 4096));
        // What the texts share before their state: "Link: ", "当前状态:".
        const std::string prefix = shown[0].substr(0, shown[0].find(':') + 1);
        ASSERT_GT(prefix.size(), 1u) << shown[0];
        int quoted = 0;
        for (size_t at = manual.find(prefix); at != std::string::npos; at = manual.find(prefix, at + 1)) {
            const size_t end = manual.find_first_of("\")\n", at);
            const std::string text = manual.substr(at, end - at);
            EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end())
                << "the manual quotes " << text;
            ++quoted;
        }
        EXPECT_GE(quoted, 3) << "online, streaming and offline";
    }
}

} // namespace
