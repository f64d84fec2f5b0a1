/*
 * Decides what the link, database and help commands compare and say, working on plain values so
 * that no window is needed. Database files are judged by the leading characters of their names
 * alone; none is opened. IdentifyAndReport is the one function here that changes state, the online
 * flag of CSysParam.
 */
#include "LinkCommands.h"

#include "CSysParam.h"
#include "DriveFamily.h"
#include "LangText.h"

#include <cctype>

bool DatabaseFitsDrive(int driveType, const std::string& dbFile, int axisVariant) {
    const char* model = driveModelName(driveType);
    if (driveType == kNoDrive || !model)
        return true;
    if (dbFile.compare(0, 6, model) != 0)
        return false;
    // Types 0x60 to 0x6F: with axisVariant 4, a name starting "KX620B4" fits and "KX620B2" does
    // not.
    if (driveType >> 4 == 6) {
        // The seventh character counts the axes the file was made for.
        const bool digit = dbFile.size() > 6 && std::isdigit(static_cast<unsigned char>(dbFile[6]));
        return digit && dbFile[6] - '0' == axisVariant;
    }
    return true;
}

std::string ProductManualName(bool online, bool multiAxis, const std::string& dbFile) {
    if (online)
        return multiAxis ? "KX620B.pdf" : "KX520B.pdf";
    return dbFile.compare(0, 3, "KX5") == 0 ? "KX520B.pdf" : "KX620B.pdf";
}

std::string HandbookDir(const std::string& appDir) {
    return appDir + "handbook/";
}

std::string AxisSelectedText(int axis) {
    return FormatLangString("IDS_MainFrm_316", axis + 1);
}

std::string AxisSelectFailedText(int axis) {
    return axis == 2 ? LoadLangString("IDS_MainFrm_318") : FormatLangString("IDS_MainFrm_317", axis + 1);
}

bool SameDatabaseFamily(const std::string& a, const std::string& b) {
    return a.substr(0, 3) == b.substr(0, 3);
}

bool IdentifyAndReport(CSysParam& sys, const ConnectBoxes& boxes, const std::function<void()>& markShown) {
    // A drive that gave its type but not its version is not connected either.
    const bool found = sys.IdentifyDrive() && sys.m_bOnline;
    // Cleared before markShown and the box, so both already run with the program offline.
    if (!found)
        sys.m_bOnline = 0;
    if (markShown)
        markShown();
    platform::userInterface().messageBox(found ? boxes.found : boxes.notFound);
    return found;
}
