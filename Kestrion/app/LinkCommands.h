#pragma once

#include "platform/UserInterface.h"

#include <functional>
#include <string>

class CSysParam;

// The decisions of the main frame's link, database and help commands that need no window:
// what the connect check compares, which manual a command opens, the axis selection's texts.

// False when the database file is known not to fit the drive type: its first six characters
// name another model, or, on a KX620B, its seventh character is not the drive's axis variant.
// Types without a model of their own are never refused.
bool DatabaseFitsDrive(int driveType, const std::string& dbFile, int axisVariant);

// The product manual's file name in the handbook folder: online by the drive's family, offline
// by the database's first three characters.
std::string ProductManualName(bool online, bool multiAxis, const std::string& dbFile);

// The handbook folder beside the program, with a trailing '/'.
std::string HandbookDir(const std::string& appDir);
inline constexpr const char* kSoftwareManual = "调试软件手册.pdf";
inline constexpr const char* kUpgradeGuide = "固件升级指南.pdf";

// The boxes of the axis selection, axis 0 to 5, in the language in use. In Chinese, axis 3's
// failure text has no exclamation mark.
std::string AxisSelectedText(int axis);
std::string AxisSelectFailedText(int axis);

// Whether two database file names belong to one model family (same first three characters).
bool SameDatabaseFamily(const std::string& a, const std::string& b);

// What a connect tells the user at its end: the box for a drive that answered, the one for none.
struct ConnectBoxes {
    platform::MessageBoxRequest found, notFound;
};
// The end of every connect, with the port open on the settings chosen: identifies the drive,
// lets markShown mark the values on show as the earlier drive's (the box waits over them), and
// only then shows the outcome's box. A drive that did not answer leaves the program offline.
// True when the drive answered.
bool IdentifyAndReport(CSysParam& sys, const ConnectBoxes& boxes, const std::function<void()>& markShown);
