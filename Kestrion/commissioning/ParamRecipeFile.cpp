/*
 * Turns a page's parameter rows into recipe text and back, and runs the file dialogs around both.
 * A save goes from dialog through value conversion and content to an atomic write; a load goes
 * from dialog through parse and modelFits to a check of each row against the page's own record.
 * Both start in the folder kept in sys.m_strRecipePath and update it. load fills the caller's
 * recipe only after the last check, so a failed load leaves it as it was.
 */
#include "ParamRecipeFile.h"

#include "CSysParam.h"
#include "DamagedFile.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ParamValueText.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <cerrno>
#include <filesystem>

namespace recipe_file {

namespace {
constexpr size_t kModelPrefix = 5;
// Fixed byte offsets: in "P0-01,25" the code is bytes 0 to 4, the comma is byte 5 and the value
// starts at byte 6.
constexpr size_t kCodeLength = 5;
constexpr size_t kValueStart = 6;

std::string stripLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}
} // namespace

// substr takes what there is of a shorter name, so names under five characters must be equal as a
// whole.
bool modelFits(const std::string& fileModel, const std::string& driveModel) {
    const std::string a = fileModel.substr(0, kModelPrefix);
    const std::string b = driveModel.substr(0, kModelPrefix);
    return a == b || (a == "KX520" && b == "KX590") || (a == "KX590" && b == "KX520");
}

// Codes are written as given, while parse cuts them by position: only a code of exactly five bytes
// comes back as the same row.
std::string content(const std::string& model, const std::vector<Row>& rows) {
    std::string text = model + "\r\n";
    for (const Row& row : rows)
        text += row.first + "," + row.second + "\r\n";
    return text;
}

Recipe parse(const std::string& text) {
    Recipe recipe;
    // Starts from a fresh Recipe, so the model and the rows gathered so far are dropped; index 2
    // becomes badLine 3.
    const auto damaged = [](size_t index) {
        Recipe bad;
        bad.badLine = static_cast<int>(index) + 1;
        return bad;
    };
    const std::vector<std::string> lines = platform::splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = stripLineEnd(lines[i]);
        // Counts characters, not bytes, and comes first, so the model line and blank lines are
        // held to the limit too.
        if (platform::utf8Length(line) > kLineLimit)
            return damaged(i);
        if (i == 0) {
            recipe.model = line;
            continue;
        }
        if (platform::trimBlanks(line).empty())
            continue;
        // The size test must stay in front: it guards the access to the comma's place and demands
        // at least one value character. "P0-01," has 6 bytes and is refused.
        if (line.size() <= kValueStart || line[kCodeLength] != ',' ||
            !parseValueNumber(line.substr(kValueStart), true))
            return damaged(i);
        recipe.rows.push_back(
            {line.substr(0, kCodeLength), line.substr(kValueStart), static_cast<int>(i) + 1});
    }
    return recipe;
}

bool save(CSysParam& sys, const std::vector<Row>& rows, void* owner) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    platform::FileDialogRequest request;
    request.folder = sys.m_strRecipePath;
    request.fileName = defaultName(sys.m_strDbFile, local);
    request.filter = LoadLangString("IDS_ParaView_69");
    request.defaultExt = LoadLangString("IDS_ParaView_68");
    request.owner = owner;
    const std::string path = platform::userInterface().saveFile(request);
    if (path.empty())
        return false;
    // Values in the form earlier installations read: an unsigned 32-bit code's 4294967295 as -1.
    std::vector<Row> written = rows;
    // Only the copy is changed, so the caller's rows keep the form the lists show. A row whose
    // code the database lacks is written with its text unchanged.
    for (Row& row : written)
        if (CDBPARAMETER record; sys.FindParameter(row.first, record))
            row.second = valueTextForFile(record, row.second);
    if (!platform::writeFileAtomic(path, content(sys.m_strDbFile, written))) {
        platform::messageBox(FileWriteErrorText(path, errno), LoadLangString("IDS_DebW_8"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, owner);
        return false;
    }
    // Reached only after a successful write; load, in contrast, remembers the folder as soon as a
    // file is chosen.
    sys.m_strRecipePath = recipe::folderOf(path);
    sys.WriteLog(LoadLangString("IDS_ParaView_71") + path);
    platform::messageBox(LoadLangString("IDS_DebW_7"), LoadLangString("IDS_DebW_8"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, owner);
    return true;
}

bool load(CSysParam& sys, const RecordOf& recordOf, Recipe& recipe, void* owner) {
    platform::FileDialogRequest request;
    request.folder = sys.m_strRecipePath;
    request.filter = LoadLangString("IDS_ParaView_64");
    request.defaultExt = LoadLangString("IDS_ParaView_63");
    request.owner = owner;
    const std::string path = platform::userInterface().openFile(request);
    if (path.empty())
        return false;
    sys.m_strRecipePath = recipe::folderOf(path);
    std::string text;
    if (!platform::readTextFile(path, text)) {
        ReportUnreadableFile(path, owner);
        return false;
    }
    // Parsed into a local Recipe, which replaces the caller's only at the end.
    Recipe read = parse(text);
    if (read.badLine) {
        ReportDamagedFile(path, read.badLine, owner);
        return false;
    }
    if (!modelFits(read.model, sys.m_strDbFile))
        return false;
    std::vector<ReadRow> rows;
    // Rows the page does not list are dropped without a check against a record. A code that occurs
    // twice keeps both rows, in file order.
    for (ReadRow& row : read.rows)
        if (const CDBPARAMETER* record = recordOf(row.code)) {
            // parse knew only that the text is a number; here the record decides. row.line still
            // counts the file's lines, blank ones included, so the box names the right one.
            if (!parseValueText(*record, row.value)) {
                ReportDamagedFile(path, row.line, owner);
                return false;
            }
            row.value = param_list::fileCellText(*record, row.value);
            rows.push_back(std::move(row));
        }
    if (rows.empty()) {
        ReportEmptyRecipe(path, owner);
        return false;
    }
    read.rows = std::move(rows);
    sys.WriteLog(LoadLangString("IDS_ParaView_65") + path + LoadLangString("IDS_ParaView_66") + read.model);
    recipe = std::move(read);
    return true;
}

} // namespace recipe_file
