// Recipes of the parameter page and the object page: the ticked records saved to a text file and
// loaded back into the set values, with the offline database switch by the recipe's model.

#include "CMainFrame.h"
#include "CMyListCtrlObj.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CSysParam.h"
#include "DamagedFile.h"
#include "LangText.h"
#include "ParamTransfer.h"
#include "ParamValueText.h"
#include "RecipeFile.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <QMdiSubWindow>
#include <ctime>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

constexpr const char* kCannotOpen = "IDS_ParaView_318";
constexpr const char* kErrorCaption = "IDS_ParaView_319";
constexpr const char* kOffline = "IDS_ParaView_320";
constexpr const char* kIncompatible = "IDS_ParaView_321";
constexpr const char* kIncompatibleCaption = "IDS_ParaView_322";
constexpr int kColCode = 1;
constexpr int kColCurrent = 4;

void box(const std::string& text, const std::string& caption, MsgIcon icon, void* owner) {
    platform::messageBox(text, caption, MsgButtons::Ok, icon, owner);
}

platform::FileDialogRequest chooserIn(const CSysParam& sys, const char* extKey, const char* filterKey,
                                      void* owner) {
    platform::FileDialogRequest request;
    request.folder = sys.m_strRecipePath;
    request.defaultExt = LoadLangString(extKey);
    request.filter = LoadLangString(filterKey);
    request.owner = owner;
    return request;
}

std::string defaultNameNow(const std::string& dbFile) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return recipe::defaultName(dbFile, local);
}

// The chosen save path, or empty when cancelled.
std::string chooseSavePath(CSysParam& sys, const char* filterKey, void* owner) {
    platform::FileDialogRequest request = chooserIn(sys, "IDS_ParaView_68", filterKey, owner);
    request.fileName = defaultNameNow(sys.m_strDbFile);
    return platform::userInterface().saveFile(request);
}

// Writes a recipe in one step; a file that cannot be written gets a message and stays as it was.
bool writeRecipe(CSysParam& sys, const std::string& path, const std::string& text, void* owner) {
    if (!platform::writeFileAtomic(path, text)) {
        box(LoadLangString(kCannotOpen), LoadLangString(kErrorCaption), MsgIcon::Error, owner);
        return false;
    }
    sys.m_strRecipePath = recipe::folderOf(path);
    sys.WriteLog(LoadLangString("IDS_ParaView_71") + path);
    return true;
}

// Saves ticked records in the order sort gives them, as text(database file, records): asks for a
// path and writes the file. Nothing ticked ends with a message before anything is asked.
template <class Sort, class Text>
bool saveTicked(CSysParam& sys, const std::vector<CDBPARAMETER>& ticked, const char* filterKey, void* owner,
                Sort sort, Text text) {
    if (ticked.empty()) {
        box(LoadLangString("IDS_ParaView_70"), LoadLangString("IDS_ParaView_52"), MsgIcon::Warning, owner);
        return false;
    }
    const std::string path = chooseSavePath(sys, filterKey, owner);
    if (path.empty())
        return false;
    std::vector<CDBPARAMETER> records = ticked;
    sort(records);
    return writeRecipe(sys, path, text(sys.m_strDbFile, records), owner);
}

// Asks for a recipe and reads its text; false when cancelled, or (with a message) unreadable.
bool chooseAndRead(CSysParam& sys, const char* filterKey, void* owner, std::string& path, std::string& text) {
    path = platform::userInterface().openFile(chooserIn(sys, "IDS_ParaView_63", filterKey, owner));
    if (path.empty())
        return false;
    sys.m_strRecipePath = recipe::folderOf(path);
    std::string bytes;
    if (!platform::readFileBytes(path, bytes)) {
        box(LoadLangString(kCannotOpen), LoadLangString(kErrorCaption), MsgIcon::Error, owner);
        return false;
    }
    if (bytes.size() > recipe::kMaxFileBytes) {
        const std::string message =
            FormatLangString("IDS_FileDamaged_2", path, static_cast<int>(recipe::kMaxFileBytes >> 20));
        sys.WriteLog(message);
        box(message, LoadLangString(kErrorCaption), MsgIcon::Error, owner);
        return false;
    }
    text = platform::decodeLegacyText(bytes);
    return true;
}

// A damaged recipe, or one with a number no value of a file takes, is refused whole with its line,
// before anything changes.
bool intact(const recipe::File& file, const std::string& path, void* owner) {
    if (file.badLine == 0)
        return true;
    if (file.badReason.empty())
        ReportDamagedFile(path, file.badLine, owner);
    else
        ReportRefusedLine(path, file.badLine, file.badReason, owner);
    return false;
}

// A recipe that gives the page no record: when it has rows, none of whose codes dbFile holds,
// named by its first.
void reportNoRecord(const std::string& path, const std::string& dbFile, const std::vector<recipe::Row>& rows,
                    bool objects, void* owner) {
    if (rows.empty()) {
        ReportEmptyRecipe(path, owner);
        return;
    }
    const recipe::Row& first = rows.front();
    ReportRecipeOfNoRecord(path, dbFile, objects ? recipe::objectCode(first.code, first.subIndex) : first.code,
                           first.line, owner);
}

void logOpened(CSysParam& sys, const std::string& path, const std::string& dbFile) {
    sys.WriteLog(LoadLangString("IDS_ParaView_65") + path + LoadLangString("IDS_ParaView_66") + dbFile);
}

// The titles of the pages' frames while they hold no recipe.
constexpr const char* kParaPageTitle = "IDS_MainFrm_8";
constexpr const char* kObjectPageTitle = "IDS_MainFrm_79";

void setFrameTitle(QWidget* view, const std::string& title) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            frame->setWindowTitle(QString::fromStdString(title));
            return;
        }
}

// The frame's title of a page: the recipe whose values it holds, else its own.
std::string pageTitle(const std::string& recipeFile, const char* ownTitle) {
    return recipeFile.empty() ? LoadLangString(ownTitle) : FormatLangString("IDS_ParaView_85", recipeFile);
}

// A recipe's records (at least one) replace the page's recipe and its ticks, logged and named in
// the frame's caption.
void takeRecipe(CSysParam& sys, QWidget* view, const std::string& path, const std::string& dbFile,
                std::vector<CDBPARAMETER>&& records, std::vector<CDBPARAMETER>& recipe,
                std::vector<CDBPARAMETER>& ticked, std::string& recipeFile, const char* ownTitle) {
    recipe = std::move(records);
    ticked.clear();
    recipeFile = path;
    logOpened(sys, path, dbFile);
    setFrameTitle(view, pageTitle(recipeFile, ownTitle));
}

CParaObjView* openObjectPage() {
    CMainFrame* frame = MainFrame();
    return frame && frame->m_pObjFrame ? frame->m_pObjFrame->View() : nullptr;
}

} // namespace

// ---- parameter page ----

void CParaView::OnSaveRecipeCurrentValues() {
    saveRecipe(true);
}

void CParaView::OnSaveRecipeSetValues() {
    saveRecipe(false);
}

void CParaView::saveRecipe(bool currentValues) {
    if (currentValues && !m_sys.m_bOnline) {
        box(LoadLangString(kOffline), "", MsgIcon::Warning, this);
        return;
    }
    // The values the page shows, the current ones read again from the drive connected now.
    // "配方文件保存成功!" with the caption "提示", in the language in use.
    std::vector<CDBPARAMETER> ticked = tickedAsShown();
    if (currentValues && !ticked.empty() && !readCurrentValues(ticked))
        return;
    if (saveTicked(m_sys, ticked, "IDS_ParaView_69", this, SortByAddress,
                   currentValues ? recipe::currentValuesText : recipe::setValuesText))
        box(LoadLangString("IDS_ParaView_72"), LoadLangString("IDS_ParaView_38"), MsgIcon::Information, this);
}

bool CParaView::readCurrentValues(std::vector<CDBPARAMETER>& records) {
    if (m_sys.RefuseForeignDatabase(this))
        return false;
    // The rows whose value is not of this connection, or whose refresh failed since.
    takeConnection();
    std::vector<CDBPARAMETER*> stale;
    std::vector<CDBPARAMETER> toRead;
    for (CDBPARAMETER& record : records)
        if (m_notRead.count(record.NUM) || m_failed.count(record.NUM)) {
            stale.push_back(&record);
            toRead.push_back(record);
        }
    if (stale.empty())
        return true;
    TransferStop stop;
    const TransferOutcome run = ParamReadThreadProc(m_sys, toRead, {}, stop);
    std::string notRead;
    for (size_t i = 0; i < stale.size(); ++i) {
        CDBPARAMETER& record = *stale[i];
        if (i >= run.results.size() || run.results[i].m_nError != 0) {
            notRead += (notRead.empty() ? "" : ", ") + record.NUM;
            continue;
        }
        record.CurValue = run.results[i].m_nValue;
        // The page shows what was read, as a refresh would.
        for (CDBPARAMETER& row : m_List->m_Params)
            if (row.NUM == record.NUM)
                row.CurValue = record.CurValue;
        m_notRead.erase(record.NUM);
        m_failed.erase(record.NUM);
        for (int item = 0; item < m_List->GetItemCount(); ++item)
            if (m_List->GetItemText(item, kColCode) == record.NUM)
                m_List->SetItemText(item, kColCurrent, rowTexts(record, m_shown.kind)[kColCurrent]);
    }
    if (notRead.empty())
        return true;
    box(FormatLangString("IDS_ParaView_353", notRead), LoadLangString(kErrorCaption), MsgIcon::Warning, this);
    return false;
}

void CParaView::OnOpenRecipe() {
    std::string path, text;
    if (!chooseAndRead(m_sys, "IDS_ParaView_64", this, path, text))
        return;
    const recipe::File file = recipe::parseParamFile(text);
    if (!intact(file, path, this))
        return;
    if (file.rows.empty()) {
        ReportEmptyRecipe(path, this);
        return;
    }
    const recipe::OpenPlan plan = recipe::planOpen(
        m_sys.m_strDbFile, file.dbFile, m_sys.m_bOnline != 0, [this](const std::string& name) {
            return platform::fileExists(platform::resolveInFolder(m_sys.m_strDataDir, name));
        });
    // Refused before anything changes: the database, the ticks, the set values and the title
    // stay. A recipe of another model is read against that model's table before it is loaded.
    if (plan.refused) {
        box(LoadLangString(kIncompatible), LoadLangString(kIncompatibleCaption), MsgIcon::Error, this);
        return;
    }
    std::vector<CDBPARAMETER> otherTable;
    if (!plan.switchTo.empty() && !m_sys.ReadParameterTable(plan.switchTo, otherTable)) {
        box(FormatLangString("IDS_SysParam_30", platform::resolveInFolder(m_sys.m_strDataDir, plan.switchTo)),
            LoadLangString(kErrorCaption), MsgIcon::Error, this);
        return;
    }
    const auto recordIn = [&](const std::string& code) -> const CDBPARAMETER* {
        if (plan.switchTo.empty())
            return recordOf(code);
        for (const CDBPARAMETER& record : otherTable)
            if (record.NUM == code)
                return &record;
        return nullptr;
    };
    // A row whose value is none of its record ("480-5" of a record without options) is refused
    // with its line, its code and the reason.
    const std::string& readInto = plan.switchTo.empty() ? m_sys.m_strDbFile : plan.switchTo;
    std::vector<CDBPARAMETER> records;
    if (m_List)
        for (const recipe::Row& row : file.rows)
            if (const CDBPARAMETER* record = recordIn(row.code)) {
                if (const std::string refusal = recipe::paramRowRefusal(*record, row, readInto); !refusal.empty()) {
                    ReportRefusedLine(path, row.line, refusal, this);
                    return;
                }
                CDBPARAMETER loaded = *record;
                loaded.ValueText = recipe::valueTextFor(*record, row.value);
                records.push_back(std::move(loaded));
            }
    if (records.empty()) {
        reportNoRecord(path, readInto, file.rows, false, this);
        return;
    }
    if (!plan.switchTo.empty())
        switchDatabaseForRecipe(plan.switchTo);
    takeRecipe(m_sys, this, path, file.dbFile, std::move(records), m_sys.m_RecipeParams,
               m_sys.m_CheckedParams, m_strRecipeFile, kParaPageTitle);
    m_sys.CheckRanges(m_sys.m_RecipeParams, 1);
    ApplyRecipeParams();
    for (const CDBPARAMETER& record : m_sys.m_RecipeParams)
        CMyListCtrl::AddCheckedParam(record);
    RefillForSelection();
    if (!m_sys.m_bOnline)
        ResetParamList();
}

void CParaView::DropRecipe() {
    m_sys.m_RecipeParams.clear();
    m_strRecipeFile.clear();
    setFrameTitle(this, FrameTitle());
}

std::string CParaView::FrameTitle() const {
    return pageTitle(m_strRecipeFile, kParaPageTitle);
}

void CParaView::switchDatabaseForRecipe(const std::string& dbFile) {
    m_sys.m_strDbFile = dbFile;
    m_sys.WriteLog("Set the local Database to : " + dbFile);
    // Every load runs and logs its own failure; the pages show what could be loaded.
    m_sys.OpenAndLoadDatabase(true, true);
    m_sys.m_CheckedParams.clear();
    m_sys.m_CheckedObjects.clear();
    if (m_List)
        m_List->SetParams(m_sys.m_ParamList);
    BuildGroupTree();
    if (CParaObjView* objects = openObjectPage()) {
        if (objects->m_List)
            objects->m_List->SetParams(m_sys.m_ObjParamList);
        objects->DropRecipe();
        objects->FillGroupTree();
    }
}

// ---- object page ----

void CParaObjView::OnSaveRecipe() {
    if (saveTicked(m_sys, m_sys.m_CheckedObjects, "IDS_ParaView_91", this, SortByIndex, recipe::objectText))
        box(LoadLangString("IDS_ParaView_72"), "", MsgIcon::Information, this);
}

void CParaObjView::DropRecipe() {
    m_sys.m_RecipeObjects.clear();
    m_strRecipeFile.clear();
    setFrameTitle(this, FrameTitle());
}

std::string CParaObjView::FrameTitle() const {
    return pageTitle(m_strRecipeFile, kObjectPageTitle);
}

void CParaObjView::OnOpenRecipe() {
    std::string path, text;
    if (!chooseAndRead(m_sys, "IDS_ParaView_91", this, path, text))
        return;
    const recipe::File file = recipe::parseObjectFile(text);
    if (!intact(file, path, this))
        return;
    // A number stands for the value earlier installations wrote it for (an unsigned 32-bit
    // object's -1 is 4294967295, valueFromFile). A value whose 32-bit pattern the object reads as
    // another (4294967295 of a signed object) cannot be kept to be refused at the write: the
    // recipe is refused with its line, the object and the register's range before the ticks and
    // the values change, never taken cut to 32 bits.
    std::vector<CDBPARAMETER> records;
    if (m_List)
        for (const recipe::Row& row : file.rows)
            for (const CDBPARAMETER& record : m_List->m_Params)
                if (record.NUM == row.code && record.SubAddress == row.subIndex) {
                    if (const std::string refusal = recipe::objectRowRefusal(record, row); !refusal.empty()) {
                        ReportRefusedLine(path, row.line, refusal, this);
                        return;
                    }
                    CDBPARAMETER loaded = record;
                    loaded.CurValue = registerPattern(valueFromFile(record, row.number));
                    records.push_back(std::move(loaded));
                }
    if (records.empty()) {
        reportNoRecord(path, m_sys.m_strDbFile, file.rows, true, this);
        return;
    }
    takeRecipe(m_sys, this, path, file.dbFile, std::move(records), m_sys.m_RecipeObjects,
               m_sys.m_CheckedObjects, m_strRecipeFile, kObjectPageTitle);
    m_sys.CheckCurValueRanges(m_sys.m_RecipeObjects, 1);
    ApplyRecipeValues();
    for (const CDBPARAMETER& record : m_sys.m_RecipeObjects)
        CMyListCtrlObj::InsertObjectEntry(record);
    ShowAll();
}
