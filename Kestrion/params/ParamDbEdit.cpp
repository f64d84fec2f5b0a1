/*
 * Checks and carries out edits of the parameter database and decides the outcome of a login,
 * leaving all dialogs to the caller. An edit of a code first goes through checkCodeForm, whose
 * CodeCheck holds either a refusal key or the normalised values that insertCode and updateCode
 * then store; checkNewOption plays the same part for options. Edits of several statements return
 * before Commit when a required statement fails. The statements do not refresh the tables held in
 * CSysParam, so reloadTables has to follow for the memory copy to match the database.
 */
#include "ParamDbEdit.h"

#include "CSysParam.h"
#include "DriveFamily.h"
#include "LangText.h"
#include "ParaPageLogic.h"
#include "ParamValueText.h"

#include "platform/NumberField.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <set>

namespace {

// Label positions and text lengths are counted on the QString, because a std::string would count
// the bytes of a multi-byte character separately.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Characters of a group label before its name: number (3), one character, a blank.
constexpr int kLabelGroupChars = 3;
constexpr int kLabelNameStart = 5;

// The caption starts again once tick has passed this value, so ticks 0 to 9 each add a blank.
constexpr int kCaptionTicks = 9;
constexpr int kAxisStep = 0x1000;
constexpr long long kMaxNumberTextLength = 12;
constexpr int kMaxOptionValue = 32265;
// Counts the typed text, so a sign or surrounding blanks use up characters too.
constexpr int kMaxOptionChars = 5;
constexpr unsigned kRegDrivePassword = 0x0C07;
constexpr unsigned long kMaxDrivePassword = 0xFFFF;

// A character that is no hex digit counts as 0, so callers get a number for any text and no error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// The four last characters of a code as group number and index, each a two-digit decimal.
std::pair<int, int> groupAndIndex(const std::string& code) {
    // Short codes are padded with zeros in front: "7" becomes "0007" and gives group 0, index 7.
    const std::string digits =
        code.size() >= 4 ? code.substr(code.size() - 4) : std::string(4 - code.size(), '0') + code;
    // The weight is ten even for hex letters: F1215 gives (12, 15), and the digits "1A" give 10 +
    // 10 = 20.
    return {10 * hexDigit(digits[0]) + hexDigit(digits[1]), 10 * hexDigit(digits[2]) + hexDigit(digits[3])};
}

std::string upper(const std::string& text) {
    std::string out = text;
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can have.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

} // namespace

// ---- reloads ----

void reloadTables(CSysParam& sys, unsigned tables) {
    struct Load {
        unsigned table;
        // The loader as a member pointer, so that one loop can serve every table; a result of 0
        // counts as failure.
        int (CSysParam::*load)();
        const char* failure;
    };
    static const Load loads[] = {
        {kReloadParams, &CSysParam::LoadParameterTable, "Get Data of Database Parameter failed."},
        {kReloadGroups, &CSysParam::LoadGroups, "Get Data of Database Groups failed."},
        {kReloadObjGroups, &CSysParam::LoadObjGroups, "Get Data of Database ObjGroups failed."},
        {kReloadCustoms, &CSysParam::LoadCustoms, "Get Data of Database Customs failed."},
    };
    for (const Load& load : loads)
        if ((tables & load.table) && !(sys.*load.load)())
            sys.WriteLogText(load.failure);
}

// ---- the page's deletions and rename ----

int deleteCodeFromDatabase(CSysParam& sys, const std::string& code) {
    // Each failure below returns before Commit, so the two deletions are committed together or not
    // at all.
    SqlTransaction transaction(sys.m_Database);
    if (!sys.ExcuteSqlCommand("delete from parameter where NUM = ?", {code}))
        return 0;
    // Options left behind would come back with the next code of this number.
    if (!sys.ExcuteSqlCommand("delete from selects where NUM = ?", {code}))
        return 0;
    return transaction.Commit();
}

int deleteGroupFromDatabase(CSysParam& sys, const std::string& group) {
    SqlTransaction transaction(sys.m_Database);
    // The options must go first: their codes are found through the group's parameter rows, which
    // the next statement deletes.
    if (!sys.ExcuteSqlCommand(
            "delete from selects where NUM in (select NUM from parameter where GroupNO = ?)", {group}))
        return 0;
    if (!sys.ExcuteSqlCommand("delete from parameter where GroupNO = ?", {group}))
        return 0;
    if (!sys.ExcuteSqlCommand("delete from groups where GroupNO = ?", {group}))
        return 0;
    return transaction.Commit();
}

int renameGroupInDatabase(CSysParam& sys, const std::string& group, const std::string& name) {
    return sys.ExcuteSqlCommand("update groups set groupname = ? where GroupNO = ?", {name, group});
}

std::string groupOfLabel(const std::string& label) {
    // A label shorter than three characters is returned whole.
    return qs(label).left(kLabelGroupChars).toStdString();
}

std::string nameOfLabel(const std::string& label) {
    // A label that ends before the name gives an empty text.
    return qs(label).mid(kLabelNameStart).toStdString();
}

std::pair<int, int> renameSelection(const std::string& label) {
    const int length = int(qs(label).size());
    // The minimum keeps the start inside a short label: three characters give (3, 3), an empty
    // selection.
    return {std::min(kLabelNameStart, length), length};
}

// The first failing test decides. A label without a name is therefore reported as NoName even when
// it equals the old one.
RenameCheck checkRenamedLabel(const std::string& oldLabel, const std::string& newText) {
    if (groupOfLabel(newText) != groupOfLabel(oldLabel))
        return RenameCheck::GroupChanged;
    if (qs(newText).size() <= kLabelNameStart)
        return RenameCheck::NoName;
    if (newText == oldLabel)
        return RenameCheck::Unchanged;
    return RenameCheck::Accept;
}

// ---- custom group ----

int addCustomCodes(CSysParam& sys, const std::vector<std::string>& codes) {
    // Holds the codes already in the custom group and, as the loop goes on, those handled from the
    // list. Both are upper-cased, so f1215 counts as a duplicate of F1215.
    std::set<std::string> present;
    for (const std::string& code : sys.m_CustomCodes)
        present.insert(upper(code));
    SqlTransaction transaction(sys.m_Database);
    int added = 0;
    for (const std::string& code : codes) {
        if (!present.insert(upper(code)).second)
            continue;
        // The code is stored as it was given, not upper-cased. A failed insert is left out of the
        // count and the remaining codes are still tried.
        if (sys.ExcuteSqlCommand("insert into customs values(?)", {code}))
            ++added;
    }
    // Without the commit nothing counts as added, whatever the single inserts returned.
    return transaction.Commit() ? added : 0;
}

int removeCustomCodes(CSysParam& sys, const std::vector<std::string>& codes) {
    SqlTransaction transaction(sys.m_Database);
    int removed = 0;
    // Adds up the statements' return values; a statement returning 0 does not stop the others.
    for (const std::string& code : codes)
        removed += sys.ExcuteSqlCommand("delete from CUSTOMS where NUM = ?", {code});
    return transaction.Commit() ? removed : 0;
}

std::vector<bool> searchMatches(const std::vector<std::string>& codes, const std::string& text) {
    std::vector<bool> found;
    // The result runs parallel to codes: element i tells whether code i matches.
    found.reserve(codes.size());
    for (const std::string& code : codes)
        found.push_back(code.find(text) != std::string::npos);
    return found;
}

int textLength(const std::string& text) {
    return int(qs(text).size());
}

std::string CaptionTicker::next(const std::string& restartHead, const std::string& restartTail) {
    // Starting at tick 0, ten calls add one blank each and bring tick to 10; the eleventh call
    // restores both parts without adding a blank.
    if (tick > kCaptionTicks) {
        head = restartHead;
        tail = restartTail;
        tick = 0;
    } else {
        // The gap grows at the end of head, so tail moves to the right unchanged.
        head += ' ';
        ++tick;
    }
    return head + tail;
}

// ---- function-code editor ----

int codeAddress(const std::string& code, const std::string& dbFile, const std::vector<CDBPARAMETER>& params) {
    const auto [groupNumber, index] = groupAndIndex(code);
    // The group number forms the high byte and the index the low one: group 12 and index 15 give
    // 0x0C00 + 0x0F.
    const int partRule = (groupNumber << 8) + index;
    // The length test protects the three-character group taken below.
    if (!isMultiAxisDatabase(dbFile) || code.size() < 3)
        return partRule;
    const std::string group = upper(code.substr(0, 3));
    std::optional<int> otherAxisBase;
    for (const CDBPARAMETER& rec : params) {
        // Skips records whose group has no letter and two digits' worth of characters, or whose
        // code is too short to hold group and index.
        if (rec.GroupNO.size() != 3 || rec.NUM.size() < 4)
            continue;
        // The group's base is the record's register less its index: A0103 at 0x1103 gives 0x1100.
        const int base = rec.Address - groupAndIndex(rec.NUM).second;
        const std::string recGroup = upper(rec.GroupNO);
        // A record of the wanted group ends the search at once, so it wins over another axis found
        // earlier.
        if (recGroup == group)
            return base + index;
        const int letter = recGroup[0] - 'A';
        const int wanted = group[0] - 'A';
        // Keeps the first match among the axis letters A to F. With B01 based at 0x2100, the
        // wanted group D01 lies two axes further, at 0x4100.
        if (!otherAxisBase && recGroup.substr(1) == group.substr(1) && letter >= 0 && letter < 6 &&
            wanted >= 0 && wanted < 6)
            otherAxisBase = base + (wanted - letter) * kAxisStep;
    }
    return otherAxisBase ? *otherAxisBase + index : partRule;
}

CodeCheck checkCodeForm(const CodeForm& form, bool addMode, const CDBPARAMETER& editing,
                        const std::vector<CDBPARAMETER>& params, const std::string& dbFile) {
    CodeCheck check;
    // Returns a copy of check as it stands, so flags such as clearCode must be set before the
    // call.
    auto refuse = [&check](const char* key) {
        check.refusal = key;
        return check;
    };
    // The unit may stay empty: most codes of the delivered databases have none.
    for (const std::string* box : {&form.code, &form.name, &form.cur, &form.def, &form.min, &form.max})
        if (box->empty())
            return refuse("IDS_DlgParamNewFunction_2");
    if (textLength(form.code) != 5) {
        check.clearCode = true;
        return refuse("IDS_DlgParamNewFunction_3");
    }
    // A new code must differ from every record in name and in number, the number regardless of
    // case. An edited code may keep its own name, which is why its record is left out by NUM.
    for (const CDBPARAMETER& rec : params) {
        if (addMode && rec.Name == form.name)
            return refuse("IDS_DlgParamNewFunction_48");
        if (addMode && upper(rec.NUM) == upper(form.code))
            return refuse("IDS_DlgParamNewFunction_4");
        if (!addMode && rec.Name == form.name && rec.NUM != editing.NUM)
            return refuse("IDS_DlgParamNewFunction_5");
    }
    const std::string* texts[] = {&form.cur, &form.def, &form.min, &form.max};
    long long cur = 0, def = 0, min = 0, max = 0;
    // The whole box is the number: "70000x" or "1e5" is none, never its first digits.
    const bool numbers = platform::parseNumber(form.cur, cur) == platform::NumberError::None &&
                         platform::parseNumber(form.def, def) == platform::NumberError::None &&
                         platform::parseNumber(form.min, min) == platform::NumberError::None &&
                         platform::parseNumber(form.max, max) == platform::NumberError::None;
    // Eleven characters are the most accepted, enough for -2147483648.
    const bool tooLong = std::any_of(std::begin(texts), std::end(texts), [](const std::string* t) {
        return textLength(*t) >= kMaxNumberTextLength;
    });
    // Tests numbers first, since the four values mean nothing after a failed parse. The set value
    // and the default may equal either limit.
    if (!numbers || tooLong || max < min || cur < min || cur > max || def < min || def > max)
        return refuse("IDS_DlgParamNewFunction_6");

    // Upper-casing here makes the group and the stored code uniform; the length check above
    // ensures that three characters exist for the group.
    check.code = upper(form.code);
    check.group = check.code.substr(0, 3);
    // An edited code keeps its register; the address rule is applied to new codes.
    check.address = addMode ? codeAddress(check.code, dbFile, params) : editing.Address;
    if (!form.width32) {
        if (max > 0xFFFF)
            return refuse("IDS_DlgParamNewFunction_7");
    } else {
        // The neighbours by register: a 32-bit code takes its register and the next one.
        for (const CDBPARAMETER& rec : params) {
            if (addMode && upper(rec.NUM) == check.code)
                return refuse("IDS_DlgParamNewFunction_8");
            // The edited record must not count as its own neighbour.
            if (rec.NUM == editing.NUM && !addMode)
                continue;
            // A 32-bit code at 0x0C0F also occupies 0x0C10, so a record there blocks it.
            if (rec.Address == check.address + 1)
                return refuse("IDS_DlgParamNewFunction_9");
            // A 32-bit record one register below already uses this code's register for its second
            // word.
            if (rec.Address == check.address - 1 && rec.Width == 32)
                return refuse("IDS_DlgParamNewFunction_10");
        }
    }
    const bool isUnsigned = !form.isSigned;
    // Looks for the sign in the typed texts, not in the values, so a minus sign is refused
    // whatever number follows it.
    if (isUnsigned && std::any_of(std::begin(texts), std::end(texts),
                                  [](const std::string* t) { return t->find('-') != std::string::npos; }))
        return refuse("IDS_DlgParamNewFunction_11");
    // A number the register cannot hold is refused, never stored cut to its width: a signed
    // 16-bit code's 40000 would come back as -25536.
    const RegisterRange range = registerRange(form.width32 ? 32 : 16, form.isSigned);
    for (const long long value : {cur, def, min, max}) {
        if (!range.holds(value))
            return refuse("IDS_DlgParamNewFunction_12");
        // Built from the parsed value, so the text matches what is stored and not how it was
        // typed.
        check.numberTexts.push_back(std::to_string(value));
    }
    check.cur = cur;
    check.def = def;
    check.min = min;
    check.max = max;
    // This test comes last, so a refusal that asks for a group name already carries the address
    // and all values.
    if (addMode && form.groupName.empty()) {
        check.askGroupName = true;
        return refuse("IDS_DlgParamNewFunction_13");
    }
    return check;
}

int insertCode(CSysParam& sys, const CodeCheck& check, const CodeForm& form, int input,
               const CDBPARAMETER* templateRecord) {
    if (!sys.m_Database.IsConnected())
        return 0;
    // Covers group, code and options: a failure at any step returns before Commit, so no group is
    // committed without its code.
    SqlTransaction transaction(sys.m_Database);
    CADORecordset groups(&sys.m_Database);
    if (!groups.Open("Select * from GROUPS where GroupNO = ?", {check.group}))
        return 0;
    const bool groupExists = groups.GetRecordCount() > 0;
    groups.Close();
    // The group row is written when the lookup found none; for an existing group the name in the
    // form is ignored.
    if (!groupExists) {
        if (!sys.ExcuteSqlCommand("insert into GROUPS (GroupNO, GroupName) values(?, ?)",
                                  {check.group, form.groupName}))
            return 0;
        sys.WriteLog(LoadLangString("IDS_DlgParamNewFunction_14") + check.group);
    }
    // The columns are named: a table with the optional Rw column takes the row as well.
    if (!sys.ExcuteSqlCommand(
            "insert into Parameter (NUM, GroupNO, Name, Address, CurValue, DefaultValue, "
            "Max, Min, Unit, Sign, Width, Input) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {check.code, check.group, form.name, check.address, check.cur, check.def, check.max, check.min,
             form.unit, form.isSigned ? 1 : 0, form.width32 ? 32 : 16, input}))
        return 0;
    // Input 1 marks an enumerated code, the kind whose options are copied. They are stored under
    // the new code and inside the same transaction.
    if (templateRecord && input == 1)
        for (const CSelectVal& option : templateRecord->Options)
            if (!insertOption(sys, check.code, option.VALUE, option.DESCRIPTION))
                return 0;
    return transaction.Commit();
}

int updateCode(CSysParam& sys, const CodeCheck& check, const CodeForm& form) {
    if (!sys.m_Database.IsConnected())
        return 0;
    // The code serves as the key and is not changed. Address, group and input kind are left as
    // they are, in line with checkCodeForm keeping the address of an edited code.
    return sys.ExcuteSqlCommand(
        "update Parameter set Name=?,CurValue=?,DefaultValue=?,[Max]=?,[Min]=?,Unit=?,Sign=?,Width=? where "
        "NUM=?",
        {form.name, check.cur, check.def, check.max, check.min, form.unit, form.isSigned ? 1 : 0,
         form.width32 ? 32 : 16, check.code});
}

std::string optionLine(const CSelectVal& option) {
    // splitOptionLine relies on this form; value 3 with the description Slow gives "[3]->Slow".
    return fmt::format("[{}]->{}", option.VALUE, option.DESCRIPTION);
}

std::pair<std::string, std::string> splitOptionLine(const std::string& line) {
    // Cuts at the first arrow, so a description may contain "]->" itself. A line without an arrow
    // gives two empty texts.
    const size_t arrow = line.find("]->");
    if (arrow == std::string::npos)
        return {};
    std::string value = line.substr(0, arrow);
    // Removes the opening bracket that is left in front of the number: "[3" becomes "3".
    value.erase(std::remove(value.begin(), value.end(), '['), value.end());
    return {value, line.substr(arrow + 3)};
}

bool parseWholeInteger(const std::string& text, long long& value) {
    // Blanks are trimmed here, but tabs are not and make the text fail the digit test.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    const std::string core = text.substr(first, last - first + 1);
    size_t digits = core[0] == '-' || core[0] == '+' ? 1 : 0;
    // A lone sign is no number. At most 18 characters, sign included, keep the result within long
    // long, so strtoll cannot overflow.
    if (digits == core.size() || core.size() > 18)
        return false;
    for (size_t i = digits; i < core.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(core[i])))
            return false;
    // value is written on success alone; after a refusal it keeps what the caller had in it.
    value = std::strtoll(core.c_str(), nullptr, 10);
    return true;
}

OptionCheck checkNewOption(const CDBPARAMETER& record, const std::string& valueText,
                           const std::string& description, const std::string& valuePrompt,
                           const std::string& descriptionPrompt) {
    OptionCheck check;
    if (valueText.empty() || description.empty()) {
        check.refusal = "IDS_DlgParamNewFunction_30";
        return check;
    }
    // A box that still holds its prompt counts as not filled in.
    if (valueText == valuePrompt || description == descriptionPrompt) {
        check.refusal = "IDS_DlgParamNewFunction_33";
        return check;
    }
    // Descriptions must be unique within a code, while a repeated value is merely flagged further
    // down.
    for (const CSelectVal& option : record.Options) {
        if (option.DESCRIPTION == description) {
            check.refusal = "IDS_DlgParamNewFunction_34";
            check.refusalArg = description;
            return check;
        }
    }
    // The value is bound to the statements as this number: text that is no number is refused.
    const bool number = parseWholeInteger(valueText, check.value);
    // The limits go through patternValue, so the typed value is compared with the same reading of
    // Min that the refusal shows.
    if (number && check.value < patternValue(record, record.Min)) {
        check.refusal = "IDS_DlgParamNewFunction_35";
        check.refusalArg = std::to_string(patternValue(record, record.Min));
        return check;
    }
    // Text that is no number skips the minimum test and is refused here. The character limit
    // applies as well: -12345 has six characters and fails.
    if (!number || textLength(valueText) > kMaxOptionChars || check.value > kMaxOptionValue) {
        check.refusal = "IDS_DlgParamNewFunction_36";
        return check;
    }
    // Neither flag refuses the option; both leave the decision to the caller, and both can be set
    // at once.
    check.aboveMax = check.value > patternValue(record, record.Max);
    check.existingValue = std::any_of(record.Options.begin(), record.Options.end(),
                                      [&](const CSelectVal& option) { return option.VALUE == check.value; });
    return check;
}

int raiseMaximum(CSysParam& sys, const std::string& code, long long value) {
    return sys.ExcuteSqlCommand("update Parameter set [Max]=? where NUM=?", {value, code});
}

// Also called by insertCode, where it runs inside that function's transaction; it opens none of
// its own.
int insertOption(CSysParam& sys, const std::string& code, long long value, const std::string& description) {
    return sys.ExcuteSqlCommand("insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) values(?,?,?)",
                                {code, value, description});
}

int updateOption(CSysParam& sys, const std::string& code, long long value, const std::string& description) {
    // Code and value together select the option, so its value cannot be changed this way.
    return sys.ExcuteSqlCommand("update SELECTS set [DESCRIPTION]=? where [NUM]=? and [VALUE]=?",
                                {description, code, value});
}

int deleteOption(CSysParam& sys, const std::string& code, long long value) {
    return sys.ExcuteSqlCommand("delete from SELECTS where [NUM] = ? and [Value]=?", {code, value});
}

// ---- logins ----

LoginOutcome loginUser(CSysParam& sys, const std::string& user, const std::string& password) {
    // The administrator is tested first and needs no answer from the drive. A wrong password falls
    // through and is refused, unless the name is also the drive user's.
    if (user == sys.m_strLoginUser && password == sys.m_strLoginPsw) {
        sys.m_bAdminLogin = 1;
        return LoginOutcome::Admin;
    }
    if (user != sys.m_strLoginDriveUser)
        return LoginOutcome::Refused;
    long long number = 0;
    // parseWholeInteger accepts signs and surrounding blanks, so "+5" would pass as 5; the
    // character search refuses such a password.
    if (!parseWholeInteger(password, number) || password.find_first_of("+- ") != std::string::npos ||
        number < 0 || number > static_cast<long long>(kMaxDrivePassword))
        return LoginOutcome::NotNumeric;
    unsigned long locked = 0;
    // The lock is read before the password is sent, so a drive that does not answer or is not
    // locked never receives it.
    if (!sys.readRegister(kRegWriteLock, locked, 1))
        return LoginOutcome::Refused;
    if (locked != 1)
        return LoginOutcome::NotLocked;
    const LinkResult written = sys.writeRegister(kRegDrivePassword, static_cast<unsigned long>(number), 1);
    // The drive's own refusal of the password is kept apart from other write errors, so the caller
    // can report it separately.
    if (!written)
        return written.error == kErrPasswordLocked ? LoginOutcome::PasswordLocked : LoginOutcome::Refused;
    // Password and login flag are set after the drive has taken the write, so a failed attempt
    // leaves both as they were.
    sys.m_nDrivePassword = static_cast<int>(number);
    sys.m_bDriveUserLogin = 1;
    return LoginOutcome::DriveUser;
}
