/*
 * Turns a reader's failure into a text in the chosen language and passes it to one helper, which
 * writes it to the system log and shows it in an error box. Lines that a table merely skips take a
 * shorter path to the log alone.
 */
#include "DamagedFile.h"

#include "CLogFile.h"
#include "LangText.h"

#include "platform/UserInterface.h"

namespace {
void reportNotLoaded(const std::string& text, void* owner) {
    // The text goes in as an argument, since a percent sign in a path would otherwise be read as a
    // format.
    theSysLog.Write("%s", text.c_str());
    platform::messageBox(text, LoadLangString("IDS_FileDamaged_3"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Error, owner);
}
} // namespace

void ReportDamagedFile(const std::string& path, int line, void* owner) {
    reportNotLoaded(FormatLangString("IDS_FileDamaged_1", path, line), owner);
}

void ReportEmptyRecipe(const std::string& path, void* owner) {
    reportNotLoaded(FormatLangString("IDS_FileDamaged_4", path), owner);
}

void ReportRecipeOfNoRecord(const std::string& path, const std::string& dbFile, const std::string& code, int line,
                            void* owner) {
    reportNotLoaded(FormatLangString("IDS_FileDamaged_7", path, dbFile, code, line), owner);
}

void ReportRefusedLine(const std::string& path, int line, const std::string& reason, void* owner) {
    reportNotLoaded(FormatLangString("IDS_FileDamaged_5", path, line, reason), owner);
}

void ReportUnreadableFile(const std::string& path, void* owner) {
    reportNotLoaded(FormatLangString("IDS_NewScopeView_134", path), owner);
}

// No owner is taken because no box opens.
void LogSkippedLine(const std::string& path, int line, const std::string& reason) {
    theSysLog.Write("%s: line %d skipped: %s", path.c_str(), line, reason.c_str());
}
