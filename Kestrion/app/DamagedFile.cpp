#include "DamagedFile.h"

#include "CLogFile.h"
#include "LangText.h"

#include "platform/UserInterface.h"

void ReportDamagedFile(const std::string& path, int line, void* owner) {
    const std::string text = FormatLangString("IDS_FileDamaged_1", path, line);
    theSysLog.Write("%s", text.c_str());
    platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Error, owner);
}

void LogSkippedLine(const std::string& path, int line, const std::string& reason) {
    theSysLog.Write("%s: line %d skipped: %s", path.c_str(), line, reason.c_str());
}
