#pragma once

#include "MainFrameCommands.h"
#include "StatusTick.h"

#include "platform/ui/Window.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSysParam;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

class CParaObjFrame;
class CParaFrame;
class CWaveFrame;
class CNewScopeFrame;
class CNewScopeFrame4;
class CDlgRunJog;
class CQirDisDlg;
class CDlgTryRun;
class CQirErrDlg;
class CDlgCorrect;
class CDlgHoming;
class CDlgSearch;
class CDiDoMoni;
class CLineServo;
class CDebWizard;
class CDlgUpdata;
class CDlgParamRealData;
class ToolDialog;

// The program's one top-level window: menu, toolbar, status bar, the one-second status tick,
// the MDI area with its pages and the modeless tools. Every menu, toolbar and accelerator
// command is routed through OnCommand; the rule of MainFrameCommands.h enables and checks them.
class CMainFrame : public platform::ui::Window<QMainWindow>, private StatusTickHost {
public:
    static constexpr int kStatusTimer = 32;
    static constexpr int kStatusPeriodMs = 1000;
    static constexpr int kToolButtonWidth = 48;
    static constexpr int kToolButtonHeight = 34;
    static constexpr int kToolIconSize = 32;

    explicit CMainFrame(CSysParam& sys);
    ~CMainFrame() override;

    // Toolbar, status bar, status timer, the parameter page and the style letter. 0, or -1
    // when a step failed.
    int OnCreate();
    // Menu texts and toolbar tips of the active language.
    void TranslateMenu();
    void TranslateToolbarTips();

    // Runs a command as its menu item, button or accelerator does: nothing when its rule
    // disables it. The toolbar's states are brought up to date afterwards.
    void OnCommand(int id);
    // The system menu's connect and disconnect; any other id is left to the desktop.
    void OnSysCommand(int id);
    FrameState CurrentState() const;
    // Applies the update rule to every command's menu item and button.
    void ApplyUpdateRules();

    // Moves every open page but the object page and maximised ones to (0, 0), cx - 3 wide and
    // cy - 48 high.
    void OnSize(int cx, int cy);
    void CheckFaults() { m_status.CheckFaults(); }
    void UpdateModelPane() { m_status.UpdateModelPane(); }

    // For tests and the pages: the pieces of the window.
    QAction* CommandAction(int id) const;
    QMenu* Popup(int position) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QMdiArea* MdiClient() const { return m_mdi; }
    std::string PaneText(int pane) const;
    // The frame's client area as the pages are sized from it.
    QSize ClientSize() const;

    // ---- commands that open pages and tools ----
    void OnParaEdit();
    void OnObjectPage();
    void OnNewScope();
    void OnNewScope4();
    void OnWaveView();
    void OnJog();
    void OnIdentify();
    void OnTryRun();
    void OnFaultInfo();
    void OnCorrect();
    void OnHoming();
    void OnSearch();
    void OnDiDo();
    void OnLineWizard();
    void OnRotaryWizard();
    void OnUpgrade();
    void OnRealData();

    // ---- link, drive, database, help, language and style commands ----
    void OnConnectPort();
    void OnDisconnectPort();
    void OnSysDisconnectPort();
    void OnFaultReset();
    void OnSelectAxis(int axisIndex);
    // Ends a running stream or single shot of either scope page as its stop buttons end it.
    // The link commands and every port search run it before they touch the port.
    void EndCaptures();
    void OnEmergencyStop();
    void OnSoftReset();
    void OnUserLogin();
    void OnOpenDatabase();
    void OnCreateDatabase();
    void OnRestoreDatabase();
    void OnSoftwareManual();
    void OnProductManual();
    void OnUpgradeGuide();
    bool SwitchLanguage(const std::string& language);
    void OnStyleA();
    void OnStyleB();
    void OnStyleC();
    void OnStyleD();
    // A database file of the data folder, by name: the tables are loaded from it and the pages
    // refreshed. Online, a file not named like the drive's model is refused.
    void LoadDatabaseFile(const std::string& fileName);
    // Stores the list colour style letter in config/Style.txt, creating the file when missing.
    void SaveStyle(const std::string& letter);

    // ---- framework commands ----
    void OnAppExit();
    void OnAppAbout();
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnWindowCascade();
    // The Window menu's list of open pages, as it opens.
    void listPages(QMenu* menu);
    void OnWindowTile();
    void OnWindowArrange();
    void OnChineseS();
    void OnChineseT();
    void OnEnglish();

    // Pages: null while closed; each page's closing message clears its pointer.
    CParaObjFrame* m_pObjFrame = nullptr;
    CParaFrame* m_pParaFrame = nullptr;
    CWaveFrame* m_pWaveFrame = nullptr;
    CNewScopeFrame* m_pScopeFrame = nullptr;
    CNewScopeFrame4* m_pScope4Frame = nullptr;
    // Tools: built on first use, then shown and hidden; the frame deletes them. JOG and trial
    // run clear their pointer themselves when they close.
    CDlgRunJog* m_pJogDlg = nullptr;
    CQirDisDlg* m_pIdentifyDlg = nullptr;
    CDlgTryRun* m_pTryRunDlg = nullptr;
    CQirErrDlg* m_pErrDlg = nullptr;
    CDlgCorrect* m_pCorrectDlg = nullptr;
    CDlgHoming* m_pHomingDlg = nullptr;
    CDlgSearch* m_pSearchDlg = nullptr;
    CDiDoMoni* m_pDiDoDlg = nullptr;
    CLineServo* m_pLineWizard = nullptr;
    CDebWizard* m_pDebWizard = nullptr;
    CDlgUpdata* m_pUpdataDlg = nullptr;
    std::string m_strStyle;
    CDlgParamRealData* m_pRealDataDlg = nullptr;
    // The emergency-stop button's pressed state: the memory of the stop.
    bool m_bEmergencyStopPressed = false;

protected:
    void OnTimer(int id) override;
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // StatusTickHost
    void SetPaneText(int pane, const std::string& text) override;
    std::optional<std::string> ShownPaneText(int pane) const override;
    void RefreshParaPage() override;
    void ShowLinkState(bool online) override;
    void ShowFault(const std::string& text, bool multiAxis) override;

    void OnDestroy();
    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    void buildShortcuts();
    void readStyleLetter();
    // config/Style.txt in the program folder, its folder made when missing.
    static std::string StyleFilePath();
    // The link commands' shared steps (CMainFrameLink.cpp).
    void loadTables(bool withObjGroups = true);
    // Closes the port when it is open and names it and its baud in an information box.
    void closePortAndReport(const char* textKey, const char* captionKey);
    // A drive found by a connect: the parameter page marks the values it shows not read at once.
    void markValuesOfEarlierDrive();
    void refreshPages();
    void giveParaPageTable();
    void applyStyle(char letter);
    void openManual(const std::string& file, const char* failureKey);
    void translatePages();
    // Every tool made so far, open or hidden, takes the active language.
    void translateTools();
    // The tool dialogs made so far (they are hidden when closed, not destroyed).
    std::vector<ToolDialog*> madeTools() const;
    void runCommand(int id);
    void applyUpdateRules(const FrameState& state);
    template <class Frame> QMdiSubWindow* openPage(Frame*& page, const char* titleKey);
    template <class Tool> Tool* ensureTool(Tool*& tool);

    CSysParam& m_sys;
    StatusTick m_status;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::vector<QMenu*> m_popups;
    QMenu* m_styleMenu = nullptr;
    std::map<int, QAction*> m_actions;
    std::array<QLabel*, StatusTick::kPaneCount> m_panes{};
    // The state the menu and toolbar were last brought up to date for: the timer applies the
    // rules again only when it changed.
    std::optional<FrameState> m_appliedState;
    // The scope pages as windows, to tell which one is closing.
    QPointer<QMdiSubWindow> m_scopeWindow;
    QPointer<QMdiSubWindow> m_scope4Window;
};

// The application's main window, or null while there is none.
CMainFrame* MainFrame();

// Start-up's main window: created, its menu and tips translated, shown maximised and titled;
// null when its creation failed.
std::unique_ptr<QObject> CreateMainFrame();
