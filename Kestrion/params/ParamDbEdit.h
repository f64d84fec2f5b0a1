#pragma once

// Editing the parameter database without widgets: the statements of the page's deletions and
// group rename, the custom group's inserts and deletes, the function-code editor's checks,
// address rule, saves and option changes, and the two logins. Every statement binds its typed
// texts and numbers as values; an edit of several statements runs in one transaction.

#include "CDBPARAMETER.h"

#include <string>
#include <utility>
#include <vector>

class CSysParam;

// ---- reloads ----

// The tables an edit reloads, logging each load that fails and going on.
enum ReloadTables : unsigned {
    kReloadParams = 1,
    kReloadGroups = 2,
    kReloadObjGroups = 4,
    kReloadCustoms = 8,
};
void reloadTables(CSysParam& sys, unsigned tables);

// ---- the page's deletions and rename ----

// Deletes a code and its options in one transaction. 1 when both statements ran.
int deleteCodeFromDatabase(CSysParam& sys, const std::string& code);
// Deletes a group, its codes and their options in one transaction.
int deleteGroupFromDatabase(CSysParam& sys, const std::string& group);
int renameGroupInDatabase(CSysParam& sys, const std::string& group, const std::string& name);

// A group label is the group number, one character, a blank and the name; counted in characters.
std::string groupOfLabel(const std::string& label);
std::string nameOfLabel(const std::string& label);
// The characters of a label's name, which the rename selects: [first, last).
std::pair<int, int> renameSelection(const std::string& label);

enum class RenameCheck { Accept, GroupChanged, NoName, Unchanged };
RenameCheck checkRenamedLabel(const std::string& oldLabel, const std::string& newText);

// ---- custom group ----

// Inserts the codes not yet in the custom group (nor twice in codes). The number inserted.
int addCustomCodes(CSysParam& sys, const std::vector<std::string>& codes);
int removeCustomCodes(CSysParam& sys, const std::vector<std::string>& codes);
// Rows whose code contains text (case-sensitive; the empty text is in every code).
std::vector<bool> searchMatches(const std::vector<std::string>& codes, const std::string& text);
// The length of a search text in characters.
int textLength(const std::string& text);

// The custom dialog's caption: a gap between its two parts that widens by one blank a tick
// for ten ticks, then starts again.
struct CaptionTicker {
    std::string head, tail;
    int tick = 0;
    // One tick; restartHead and restartTail are the parts to start again from.
    std::string next(const std::string& restartHead, const std::string& restartTail);
};

// ---- function-code editor ----

// The register of a code on a database. Group digits and index are read as decimal numbers
// (a hex letter counts 10 to 15), so F1215 lies at 0x0C0F. On a multi-axis database the group
// takes its base from an existing code of that group, else from the same group of another axis
// (0x1000 per axis apart).
int codeAddress(const std::string& code, const std::string& dbFile, const std::vector<CDBPARAMETER>& params);

// What the editor's boxes hold.
struct CodeForm {
    std::string code, name, cur, def, min, max, unit;
    std::string groupName; // box of a new group's name
    bool width32 = false;
    bool isSigned = true;
};

// The outcome of the save's checks: a refusal's language key, or the values to store.
struct CodeCheck {
    std::string refusal;       // empty when the save may go on
    bool clearCode = false;    // the refusal empties the code box
    bool askGroupName = false; // the refusal wants a group name
    std::string code, group;   // upper-cased
    int address = 0;
    long long cur = 0, def = 0, min = 0, max = 0;
    std::vector<std::string> numberTexts; // set value, default, minimum, maximum as stored
};
// addMode: a new code; else editing is the record being edited.
CodeCheck checkCodeForm(const CodeForm& form, bool addMode, const CDBPARAMETER& editing,
                        const std::vector<CDBPARAMETER>& params, const std::string& dbFile);

// Inserts the checked code (and its group when it has none, and the options of an enumerated
// template) in one transaction. input is the template's Input. 1 on success.
int insertCode(CSysParam& sys, const CodeCheck& check, const CodeForm& form, int input,
               const CDBPARAMETER* templateRecord);
int updateCode(CSysParam& sys, const CodeCheck& check, const CodeForm& form);

// The option list's line of an option, and its value and description taken back from a line.
std::string optionLine(const CSelectVal& option);
std::pair<std::string, std::string> splitOptionLine(const std::string& line);

// An integer from the whole text (blanks around it allowed); false for anything else.
bool parseWholeInteger(const std::string& text, long long& value);

struct OptionCheck {
    std::string refusal;    // a language key, empty when the option may be stored
    std::string refusalArg; // text for the refusal (formatted or put in front)
    long long value = 0;
    bool aboveMax = false;      // ask before raising the maximum
    bool existingValue = false; // ask before changing the description of this value
};
// Checks an option to add; the prompts are the boxes' starting texts.
OptionCheck checkNewOption(const CDBPARAMETER& record, const std::string& valueText,
                           const std::string& description, const std::string& valuePrompt,
                           const std::string& descriptionPrompt);

int raiseMaximum(CSysParam& sys, const std::string& code, long long value);
int insertOption(CSysParam& sys, const std::string& code, long long value, const std::string& description);
int updateOption(CSysParam& sys, const std::string& code, long long value, const std::string& description);
int deleteOption(CSysParam& sys, const std::string& code, long long value);

// ---- logins ----

enum class LoginOutcome {
    Admin,          // administrator: the dialog ends
    DriveUser,      // drive user: the password opened the write access
    Refused,        // unknown user, wrong password, or the drive did not answer
    NotLocked,      // the drive's writes are not locked
    PasswordLocked, // the drive refused the password with its error 26
    NotNumeric,     // a drive password must be a number: nothing was sent
};
LoginOutcome loginUser(CSysParam& sys, const std::string& user, const std::string& password);
