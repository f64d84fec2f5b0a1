// The main frame's link, drive, database, help, language and style commands.

#include "CMainFrame.h"

#include "CDlgCommSetting.h"
#include "CDlgSoftH0D00Reset.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "LinkCommands.h"
#include "PortSearch.h"
#include "TranslateWindow.h"

#include "../commissioning/ToolWindow.h"
#include "../params/CDlgParamRealData.h"
#include "../params/CDlgParamUserLogin.h"
#include "../params/CParaFrame.h"
#include "../params/CParaObjFrame.h"
#include "../params/CParaObjView.h"
#include "../params/CParaView.h"
#include "../scope/CNewScopeFrame.h"
#include "../scope/CNewScopeView.h"
#include "../scope4/CNewScopeFrame4.h"
#include "../scope4/CNewScopeView4.h"
#include "../waveview/CWaveFrame.h"
#include "../waveview/CWaveView.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <filesystem>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

constexpr int kDriveAttempts = 10;
constexpr int kRegEmergencyStop = 0x3D50;
constexpr unsigned long kEmergencyStopEngage = 0x5001;
constexpr unsigned long kEmergencyStopRelease = 0;
constexpr unsigned long kFaultResetCommand = 1;
constexpr const char* kAppCaption = "Kestrion";
constexpr const char* kOpenDatabaseFilter = "ACCESS Files(*.MDB)|*.MDB||";

// Template numbers of the pages' views, for their translation.
constexpr int kParaViewTemplate = 101;
constexpr int kWaveViewTemplate = 102;
constexpr int kScopeViewTemplate = 178;
constexpr int kScope4ViewTemplate = 328;

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the file lies in folder itself (links followed), not in another folder or below it.
bool liesIn(const std::string& file, const std::string& folder) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(file).parent_path(), folder, ec);
}

// The pages bring some of these entry points with their own work; a page without one yet is
// left as it is. The parameter page has them all: it must keep them under these names.
template <class View, class Table> void giveTable(View* view, const Table& table) {
    if constexpr (requires { view->m_List.SetParams(table); })
        view->m_List.SetParams(table);
    else if constexpr (requires { view->m_List->SetParams(table); })
        view->m_List->SetParams(table);
}

template <class View> void setListStyle(View* view, char letter) {
    if constexpr (requires {
                      view->SetStyleA();
                      view->SetStyleB();
                      view->SetStyleC();
                      view->SetStyleD();
                  }) {
        switch (letter) {
        case 'A':
            view->SetStyleA();
            break;
        case 'B':
            view->SetStyleB();
            break;
        case 'C':
            view->SetStyleC();
            break;
        default:
            view->SetStyleD();
            break;
        }
    }
}

static_assert(requires(CParaView* view, CParaFrame* frame, const std::vector<CDBPARAMETER>& table) {
    view->m_List->SetParams(table);
    view->SetStyleA();
    view->SetStyleB();
    view->SetStyleC();
    view->SetStyleD();
    view->UpdateColumnTitles();
    frame->UpdateToolTips();
});

// One page's new language: its view's controls, the view's own texts, the title (the view's
// title for it), the frame's tips and a repaint.
template <class Frame, class RefreshView, class Title, class RefreshTips>
void translatePage(Frame* frame, int templateId, RefreshView refreshView, Title title,
                   RefreshTips refreshTips) {
    if (!frame)
        return;
    auto* view = frame->View();
    TranslateView(view, templateId);
    refreshView(view);
    frame->setWindowTitle(QString::fromStdString(title(view)));
    refreshTips(frame);
    view->update();
}

} // namespace

// ---- shared steps ----

void CMainFrame::loadTables(bool withObjGroups) {
    m_sys.OpenAndLoadDatabase(withObjGroups, true);
}

void CMainFrame::giveParaPageTable() {
    if (!m_pParaFrame)
        return;
    CParaView* view = m_pParaFrame->View();
    giveTable(view, m_sys.m_ParamList);
    view->DropRecipe(); // the new table holds none of its values
    view->BuildGroupTree();
}

void CMainFrame::refreshPages() {
    m_sys.m_CheckedParams.clear();
    m_sys.m_CheckedObjects.clear();
    if (m_pParaFrame) {
        giveParaPageTable();
        m_pParaFrame->View()->ResetParamList();
    }
    if (m_pObjFrame) {
        CParaObjView* view = m_pObjFrame->View();
        giveTable(view, m_sys.m_ObjParamList);
        view->DropRecipe();
        view->FillGroupTree();
    }
    // Windows stay made while hidden or open: their lists take the new database's records now,
    // not at their next command.
    syncRecordHolders();
}

// ---- link ----

void CMainFrame::EndCaptures() {
    if (m_pScopeFrame)
        m_pScopeFrame->View()->EndCapture();
    if (m_pScope4Frame)
        m_pScope4Frame->View()->EndCapture();
}

void CMainFrame::OnConnectPort() {
    // Both ways reopen the port: a stream would go on over it and bury every reply.
    EndCaptures();
    // Both ways end alike: the page marks the earlier drive's values before the outcome's box.
    const auto markShown = [this] { markValuesOfEarlierDrive(); };
    if (platform::messageBox(LoadLangString("IDS_MainFrm_11"), LoadLangString("IDS_MainFrm_12"),
                             MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
        m_sys.RunPortSearch();
        m_sys.ReopenPort();
        // The search's one message: nothing found, and what was tried.
        std::string notFound = LoadLangString("IDS_MainFrm_319");
        if (!PortSearch::LastReport().empty())
            notFound += "\n\n" + PortSearch::LastReport();
        IdentifyAndReport(
            m_sys,
            {{LoadLangString("IDS_MainFrm_303"), kAppCaption, MsgButtons::Ok, MsgIcon::Information},
             {notFound, LoadLangString("IDS_DlgCommSetting_8"), MsgButtons::Ok, MsgIcon::Warning}},
            markShown);
    } else {
        CDlgCommSetting dialog(m_sys, this);
        dialog.SetMarkShown(markShown);
        dialog.DoModal();
    }

    const int driveType = m_sys.m_nDriveType;
    if (!m_sys.m_bOnline)
        return;
    while (!m_sys.ReadDriveInfo()) {
        if (platform::messageBox(LoadLangString("IDS_MainFrm_304"), LoadLangString("IDS_MainFrm_305"),
                                 MsgButtons::RetryCancel, MsgIcon::Question) != MsgAnswer::Retry)
            break;
    }

    if (!DatabaseFitsDrive(driveType, m_sys.m_strDbFile, m_sys.m_nAxisVariant) &&
        platform::messageBox(LoadLangString("IDS_MainFrm_306"), LoadLangString("IDS_MainFrm_307"),
                             MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
        if (!m_sys.SelectDatabaseForDrive()) {
            platform::messageBox(LoadLangString("IDS_SysParam_26"), LoadLangString("IDS_SysParam_2"));
            return;
        }
        loadTables();
        m_sys.ReopenPort();
        refreshPages();
        return;
    }
    if (m_pParaFrame)
        m_pParaFrame->View()->RefreshSelectedGroupNow();
}

void CMainFrame::markValuesOfEarlierDrive() {
    // The boxes that follow a connect wait for the user: the page must not show the values of
    // the drive before under them as if they were this one's.
    if (m_pParaFrame)
        m_pParaFrame->View()->takeConnection();
}

void CMainFrame::OnDisconnectPort() {
    if (platform::messageBox(LoadLangString("IDS_MainFrm_14"), {}, MsgButtons::YesNo, MsgIcon::Question) ==
        MsgAnswer::Yes)
        closePortAndReport("IDS_MainFrm_15", "IDS_MainFrm_16");
}

void CMainFrame::OnSysDisconnectPort() {
    closePortAndReport("IDS_MainFrm_36", "IDS_MainFrm_37");
}

void CMainFrame::closePortAndReport(const char* textKey, const char* captionKey) {
    if (!m_sys.m_Port.m_bOpened)
        return;
    // The capture's stop goes out while the port is still open.
    EndCaptures();
    const int baud = m_sys.m_Port.m_nBaud;
    m_sys.ClosePort();
    m_sys.m_bPortClosedByUser = 1;
    // The online flag falls at the next tick, which finds the port closed.
    platform::messageBox(FormatLangString(textKey, m_sys.m_nComNum.load(), baud), LoadLangString(captionKey),
                         MsgButtons::Ok, MsgIcon::Information);
}

// ---- drive ----

void CMainFrame::OnFaultReset() {
    if (m_sys.writeRegister(m_sys.m_nRegFaultReset, kFaultResetCommand, kDriveAttempts))
        platform::messageBox(LoadLangString("IDS_MainFrm_308"), kAppCaption, MsgButtons::Ok,
                             MsgIcon::Information);
    else
        platform::messageBox(LoadLangString("IDS_MainFrm_309"), {}, MsgButtons::Ok, MsgIcon::Warning);
}

void CMainFrame::OnSelectAxis(int axisIndex) {
    // The shared state learns the new axis at the next status poll.
    if (m_sys.writeAxisRegister(kRegCurrentAxis, static_cast<unsigned long>(axisIndex), kDriveAttempts))
        platform::messageBox(AxisSelectedText(axisIndex), LoadLangString("IDS_MainFrm_310"), MsgButtons::Ok,
                             MsgIcon::Information);
    else
        platform::messageBox(AxisSelectFailedText(axisIndex), {}, MsgButtons::Ok, MsgIcon::Warning);
}

void CMainFrame::OnEmergencyStop() {
    // A stream would bury the write's reply: the capture ends first, as its stop button ends it.
    EndCaptures();
    if (m_bEmergencyStopPressed) {
        if (m_sys.writeRegister(kRegEmergencyStop, kEmergencyStopRelease, kDriveAttempts))
            m_bEmergencyStopPressed = false;
        return;
    }
    if (m_sys.writeRegister(kRegEmergencyStop, kEmergencyStopEngage, kDriveAttempts)) {
        m_bEmergencyStopPressed = true;
        platform::messageBox(LoadLangString("IDS_MainFrm_311"));
    } else {
        // The servo is still on: the user must know that the stop did not take.
        platform::messageBox(LoadLangString("IDS_MainFrm_91"), {}, MsgButtons::Ok, MsgIcon::Warning);
    }
}

void CMainFrame::OnSoftReset() {
    m_sys.m_softResetPending = 1;
    CDlgSoftH0D00Reset dialog(m_sys, this);
    dialog.DoModal();
}

void CMainFrame::OnUserLogin() {
    CDlgParamUserLogin dialog(m_sys, this);
    dialog.DoModal();
}

// ---- database ----

void CMainFrame::OnOpenDatabase() {
    platform::FileDialogRequest request;
    request.filter = kOpenDatabaseFilter;
    request.defaultExt = "MDB";
    request.fileName = m_sys.m_strDbFile;
    request.folder = m_sys.m_strDataDir;
    request.owner = this;
    const std::string chosen = platform::userInterface().openFile(request);
    if (chosen.empty())
        return;
    // The program opens its databases by name from the data folder: a file elsewhere would go
    // unread while the data folder's file of that name took its place.
    if (!liesIn(chosen, m_sys.m_strDataDir)) {
        platform::messageBox(FormatLangString("IDS_MainFrm_92", chosen, m_sys.m_strDataDir), {},
                             MsgButtons::Ok, MsgIcon::Warning, this);
        return;
    }
    LoadDatabaseFile(fileNameOf(chosen));
}

void CMainFrame::LoadDatabaseFile(const std::string& fileName) {
    const bool online = m_sys.m_bOnline != 0;
    if (online) {
        // The identified model, as the shared state holds it; an unknown one fits no file.
        const char* model = driveModelName(m_sys.m_nDriveType);
        if (!model || fileName.substr(0, 3) != std::string(model).substr(0, 3)) {
            platform::messageBox(LoadLangString("IDS_MainFrm_312"), LoadLangString("IDS_MainFrm_310"),
                                 MsgButtons::Ok, MsgIcon::Warning);
            return;
        }
    }
    if (m_sys.m_Port.m_bOpened)
        m_sys.ClosePort();
    if (!SameDatabaseFamily(fileName, m_sys.m_strDbFile))
        m_sys.m_bAdminLogin = 0;
    m_sys.m_strDbFile = fileName;
    m_sys.WriteLog("Set the local Database to : " + fileName);
    loadTables();
    if (online)
        m_sys.ReopenPort();
    refreshPages();
}

void CMainFrame::OnCreateDatabase() {
    platform::FileDialogRequest request;
    request.defaultExt = LoadLangString("IDS_MainFrm_20");
    request.fileName = "Servo";
    request.filter = LoadLangString("IDS_MainFrm_21");
    request.title = FormatLangString("IDS_MainFrm_22", m_sys.m_strDbFile);
    request.folder = m_sys.m_strDataDir;
    request.owner = this;
    const std::string chosen = platform::userInterface().saveFile(request);
    if (chosen.empty())
        return;
    const std::string name = fileNameOf(chosen);
    const std::string newPath = m_sys.m_strDataDir + name;
    const std::string oldPath = platform::resolveInFolder(m_sys.m_strDataDir, m_sys.m_strDbFile);
    if (name.empty() || newPath == oldPath)
        return;

    // The chooser asked before a file was overwritten; it is replaced only once the copy is
    // whole, so a failed copy loses nothing.
    const bool replacing = platform::fileExists(newPath);
    if (m_sys.m_Port.m_bOpened)
        m_sys.ClosePort();
    m_sys.m_Recordset.Close();
    m_sys.m_Database.Close();
    const bool copied = platform::copyFileAtomic(oldPath, newPath);
    if (!copied) {
        const std::string text = FormatLangString("IDS_MainFrm_90", name);
        m_sys.WriteLog(text);
        loadTables(false);
        m_sys.ReopenPort();
        platform::messageBox(text, {}, MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    if (replacing)
        m_sys.WriteLog(LoadLangString("IDS_MainFrm_23") + newPath);
    m_sys.WriteLog(LoadLangString("IDS_MainFrm_24") + newPath);

    m_sys.m_strDbFile = name;
    loadTables(false);
    m_sys.ReopenPort();
    giveParaPageTable();
    platform::messageBox(LoadLangString("IDS_MainFrm_25") + name);
}

void CMainFrame::OnRestoreDatabase() {
    if (platform::messageBox(LoadLangString("IDS_MainFrm_26"), m_sys.m_strDbFile, MsgButtons::OkCancel,
                             MsgIcon::Question) != MsgAnswer::Ok)
        return;
    if (m_sys.m_Port.m_bOpened)
        m_sys.ClosePort();
    bool restored = false;
    m_sys.RestoreDefaultDatabase(&restored);
    // The ticks go, and the page shows the restored table as after any other reload.
    refreshPages();
    const std::string done = LoadLangString("IDS_MainFrm_28") + m_sys.m_strDbFile;
    m_sys.WriteLog(done);
    m_sys.ReopenPort();
    if (restored)
        platform::messageBox(done, {}, MsgButtons::Ok, MsgIcon::Information);
}

// ---- help ----

void CMainFrame::openManual(const std::string& file, const char* failureKey) {
    const std::string dir = HandbookDir(CSysParam::GetAppDir());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!platform::userInterface().shellOpen(dir + file))
        platform::messageBox(LoadLangString(failureKey), {}, MsgButtons::Ok, MsgIcon::Warning);
}

void CMainFrame::OnSoftwareManual() {
    openManual(kSoftwareManual, "IDS_MainFrm_313");
}

void CMainFrame::OnUpgradeGuide() {
    openManual(kUpgradeGuide, "IDS_MainFrm_313");
}

void CMainFrame::OnProductManual() {
    openManual(ProductManualName(m_sys.m_bOnline != 0, m_sys.m_bMultiAxis != 0, m_sys.m_strDbFile),
               "IDS_MainFrm_314");
}

// ---- language ----

bool CMainFrame::SwitchLanguage(const std::string& language) {
    theApp().SelectLanguage(language);
    const std::string inUse = m_sys.m_strDbFile;
    if (!m_sys.LoadLinkDatabase()) {
        m_sys.WriteLogText("Read ini file failed.");
        return false;
    }
    if (m_sys.m_bOnline) {
        // The connected drive keeps its database whatever the new language's section names:
        // the file linked to its model, as connecting chooses, else the one in use. It becomes
        // the new language's current file.
        if (!m_sys.SelectDatabaseForDrive())
            m_sys.m_strDbFile = inUse;
        m_sys.SaveConfig();
    } else if (!m_sys.SelectDatabaseFile()) {
        platform::messageBox(LoadLangString("IDS_SysParam_1"), LoadLangString("IDS_SysParam_2"));
        // Ends the main loop: the normal shut-down closes the port and writes the settings.
        QCoreApplication::exit(0);
        return false;
    }
    // Another file is another table, and the ticks (every typed set value is ticked) go with
    // the old one: the user may keep the file in use instead.
    if (m_sys.m_strDbFile != inUse && (!m_sys.m_CheckedParams.empty() || !m_sys.m_CheckedObjects.empty()) &&
        platform::messageBox(FormatLangString("IDS_ParaView_331", m_sys.m_strDbFile), {}, MsgButtons::YesNo,
                             MsgIcon::Question) == MsgAnswer::No) {
        m_sys.m_strDbFile = inUse;
        m_sys.SaveConfig();
    }
    // The same file is the same table: the pages keep their rows, ticks and typed set values.
    if (m_sys.m_strDbFile != inUse)
        LoadDatabaseFile(m_sys.m_strDbFile);
    TranslateMenu();
    TranslateToolbarTips();
    SetPaneText(StatusTick::kPaneFault, LoadLangString("IDS_MainFrm_1"));
    translatePages();
    translateTools();
    return true;
}

void CMainFrame::translatePages() {
    translatePage(
        m_pParaFrame, kParaViewTemplate,
        [](CParaView* view) {
            view->UpdateColumnTitles();
            view->RelabelTree();
        },
        [](CParaView* view) { return view->FrameTitle(); },
        [](CParaFrame* frame) { frame->UpdateToolTips(); });
    translatePage(
        m_pWaveFrame, kWaveViewTemplate, [](CWaveView* view) { view->FillChannelCombos(); },
        [](CWaveView* view) { return view->FrameTitle(); }, [](CWaveFrame* frame) { frame->UpdateToolTips(); });
    translatePage(
        m_pScopeFrame, kScopeViewTemplate, [](CNewScopeView* view) { view->InitChannelControls(); },
        [](CNewScopeView* view) { return view->FrameTitle(); },
        [](CNewScopeFrame* frame) { frame->UpdateToolTips(); });
    translatePage(
        m_pScope4Frame, kScope4ViewTemplate, [](CNewScopeView4* view) { view->InitChannelControls(); },
        [](CNewScopeView4* view) { return view->FrameTitle(); },
        [](CNewScopeFrame4* frame) { frame->UpdateToolTips(); });
    translatePage(
        m_pObjFrame, CParaObjView::kTemplateId,
        [](CParaObjView* view) {
            view->UpdateColumnTitles();
            view->RelabelTree();
            view->RelabelButtons();
        },
        [](CParaObjView* view) { return view->FrameTitle(); },
        [](CParaObjFrame* frame) { frame->UpdateToolTips(); });
}

// ---- style ----

void CMainFrame::applyStyle(char letter) {
    // Only the colours change: the pages keep their rows, ticks, set values and recipes.
    if (m_pParaFrame)
        setListStyle(m_pParaFrame->View(), letter);
    if (m_pObjFrame)
        setListStyle(m_pObjFrame->View(), letter);
    m_strStyle = std::string(1, letter);
    SaveStyle(m_strStyle);
}

void CMainFrame::OnStyleA() {
    applyStyle('A');
}

void CMainFrame::OnStyleB() {
    applyStyle('B');
}

void CMainFrame::OnStyleC() {
    applyStyle('C');
}

void CMainFrame::OnStyleD() {
    applyStyle('D');
}

void CMainFrame::SaveStyle(const std::string& letter) {
    // Created when missing, so that the choice is kept for the next start.
    if (!platform::writeFileAtomic(StyleFilePath(), letter))
        platform::messageBox(LoadLangString("IDS_MainFrm_315"));
}
