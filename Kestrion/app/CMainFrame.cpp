// The main frame's window: creation, menu, toolbar, status bar, translation, command routing,
// the status tick and the pages' closing messages.

#include "CMainFrame.h"

#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "MdiChildFrame.h"
#include "WindowMessages.h"

#include "../commissioning/CDlgRunJog.h"
#include "../commissioning/CDlgTryRun.h"
#include "../params/CParaFrame.h"
#include "../params/CParaObjFrame.h"
#include "../params/CParaView.h"
#include "../scope/CNewScopeFrame.h"
#include "../scope4/CNewScopeFrame4.h"
#include "../waveview/CWaveFrame.h"

#include "platform/AppLocale.h"
#include "platform/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// The toolbar's pictures, in button order.
constexpr const char* kToolbarIcons[] = {"connect",  "disconnect", "params",   "scope4",     "objdict",
                                         "realdata", "jog",        "identify", "faultreset", "softreset",
                                         "estop",    "faultinfo",  "search"};

// The desktop frame's client area held the toolbar and the status bar besides the MDI client,
// and pages were sized from it leaving 48 pixels for those bars. Here the MDI area is the
// client already; adding the bars back keeps the pages' arithmetic and fills the area.
constexpr int kBarsHeight = 48;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// "prompt\ntip": the part before the line break is the prompt, the part after it the tip.
std::pair<std::string, std::string> promptAndTip(const std::string& text) {
    const size_t nl = text.find('\n');
    if (nl == std::string::npos)
        return {text, text};
    return {text.substr(0, nl), text.substr(nl + 1)};
}

} // namespace

CMainFrame* MainFrame() {
    const CVeltraneApp* app = CVeltraneApp::Instance();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd.get()) : nullptr;
}

CMainFrame::CMainFrame(CSysParam& sys) : m_sys(sys), m_status(sys, *this) {
    setObjectName("CMainFrame");
    m_mdi = new QMdiArea;
    // The desktop frame had no scroll bars of its own.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdi->installEventFilter(this);
    setCentralWidget(m_mdi);
    buildMenu();
}

int CMainFrame::OnCreate() {
    setProperty("special string", 2);
    buildToolBar();
    buildStatusBar();
    m_status.WriteFirstTexts();
    SetTimer(kStatusTimer, kStatusPeriodMs);
    buildShortcuts();
    m_pRealDataDlg = nullptr;
    m_sys.m_endCaptures = [this] { EndCaptures(); };
    m_sys.m_showLinkState = [this] {
        m_status.ShowLink();
        ApplyUpdateRules();
    };
    OnCommand(kCmdParaEdit);
    readStyleLetter();
    ApplyUpdateRules();
    return 0;
}

std::string CMainFrame::StyleFilePath() {
    const std::string dir = CSysParam::GetAppDir() + "config";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir + "/Style.txt";
}

void CMainFrame::readStyleLetter() {
    // Read only, so that it is never created here; a pipe in its place is refused.
    m_strStyle.clear();
    std::string bytes;
    if (platform::readFileBytes(StyleFilePath(), bytes) && !bytes.empty())
        m_strStyle = bytes.substr(0, 1);
}

// ---- menu, toolbar, status bar ----

void CMainFrame::buildMenu() {
    for (const MenuPopupDef& popupDef : MainMenu()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(popupDef.title));
        m_popups.push_back(popup);
        QMenu* target = popup;
        if (popupDef.subTitle) {
            m_styleMenu = popup->addMenu(QString::fromUtf8(popupDef.subTitle));
            target = m_styleMenu;
        }
        for (const MenuItemDef& item : popupDef.items) {
            auto* action = target->addAction(QString::fromUtf8(item.text));
            action->setData(item.id);
            m_actions[item.id] = action;
            connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
        }
        // The rules are asked as a drop-down opens; the axis menu reads the drive first.
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            if (popup == Popup(kAxisMenuPosition))
                m_sys.IdentifyDrive();
            ApplyUpdateRules();
        });
        if (m_actions.count(kCmdCascade) && m_actions.at(kCmdCascade)->parent() == popup)
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { listPages(popup); });
    }
    for (int id : {kCmdEmergencyStop, kCmdViewToolbar, kCmdViewStatusBar, kCmdChineseS, kCmdChineseT,
                   kCmdEnglish, kCmdStyleA, kCmdStyleB, kCmdStyleC, kCmdStyleD})
        m_actions.at(id)->setCheckable(true);
    for (int id = kCmdAxis1; id <= kCmdAxis6; ++id)
        m_actions.at(id)->setCheckable(true);
}

void CMainFrame::buildToolBar() {
    m_wndToolBar = new QToolBar;
    m_wndToolBar->setObjectName("main bar");
    m_wndToolBar->setWindowTitle("main bar");
    m_wndToolBar->setIconSize(QSize(kToolIconSize, kToolIconSize));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    size_t image = 0;
    for (int id : ToolbarLayout()) {
        if (id == kToolbarSeparator) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(id);
        action->setIcon(QIcon(QString(":/icons/%1.svg").arg(kToolbarIcons[image++])));
        m_wndToolBar->addAction(action);
        if (QWidget* button = m_wndToolBar->widgetForAction(action))
            button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
    }
}

void CMainFrame::buildStatusBar() {
    QStatusBar* bar = statusBar();
    for (int pane = 1; pane < StatusTick::kPaneCount; ++pane) {
        auto* label = new QLabel;
        label->setFixedWidth(StatusTick::kPaneWidths[pane]);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        bar->addPermanentWidget(label);
        m_panes[pane] = label;
    }
}

void CMainFrame::buildShortcuts() {
    // Shortcuts of their own rather than the items': the item texts carry the key names as the
    // language files write them, and a command's rule is asked when its key is pressed. In a
    // focused text field the field's own copy and paste keys win.
    for (const AcceleratorDef& key : Accelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key.keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this, id = key.id] { OnCommand(id); });
    }
    for (const AcceleratorDef& key : PageAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key.keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this, id = key.id] {
            if (auto* page = dynamic_cast<platform::ui::WindowBase*>(m_mdi->activeSubWindow()))
                page->SendMessage(platform::ui::WM_COMMAND, platform::ui::MAKEWPARAM(id, 0));
        });
    }
}

QAction* CMainFrame::CommandAction(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* CMainFrame::Popup(int position) const {
    return position >= 0 && position < static_cast<int>(m_popups.size()) ? m_popups[position] : nullptr;
}

std::string CMainFrame::PaneText(int pane) const {
    if (pane == StatusTick::kPaneMessage)
        return statusBar()->currentMessage().toStdString();
    return pane > 0 && pane < StatusTick::kPaneCount ? m_panes[pane]->text().toStdString() : std::string();
}

// ---- translation ----

void CMainFrame::TranslateMenu() {
    std::set<int> translated;
    for (const MenuTranslationDef& entry : MenuTranslations()) {
        QMenu* popup = Popup(entry.position);
        if (!popup)
            continue;
        popup->setTitle(entry.titleKey ? qs(LoadMenuText(entry.titleKey))
                                       : QString::fromUtf8(entry.literalTitle));
        for (const MenuKeyDef& item : entry.items) {
            // Searched inside this drop-down only.
            for (QAction* action : popup->actions()) {
                if (action->data().toInt() == item.id && !action->menu()) {
                    action->setText(qs(LoadMenuText(item.key)));
                    translated.insert(item.id);
                }
            }
        }
    }
    // Everything the table above leaves alone has a key of ours, so that no item stays in
    // another language.
    for (int position = 0; position < static_cast<int>(m_popups.size()); ++position) {
        const auto& table = MenuTranslations();
        const bool keyed = std::any_of(table.begin(), table.end(), [&](const MenuTranslationDef& entry) {
            return entry.position == position && entry.titleKey;
        });
        if (!keyed)
            m_popups[position]->setTitle(qs(LoadMenuText(MenuTitleKey(position))));
    }
    if (m_styleMenu)
        m_styleMenu->setTitle(qs(LoadMenuText(kStyleSubMenuKey)));
    for (const auto& [id, action] : m_actions) {
        if (!translated.count(id))
            action->setText(qs(LoadMenuText(MenuItemKey(id))));
        action->setStatusTip(qs(promptAndTip(LoadLangString(CommandTextKey(id))).first));
    }
    menuBar()->update();
}

void CMainFrame::TranslateToolbarTips() {
    std::set<int> keyed;
    for (const MenuKeyDef& tip : ToolbarTipKeys()) {
        QAction* action = CommandAction(tip.id);
        // Ids without a button are ignored, as the tooltip control would.
        if (!action || !m_wndToolBar || !m_wndToolBar->widgetForAction(action))
            continue;
        action->setToolTip(qs(LoadLangString(tip.key)));
        keyed.insert(tip.id);
    }
    for (int id : ToolbarLayout())
        if (id != kToolbarSeparator && !keyed.count(id))
            m_actions.at(id)->setToolTip(qs(promptAndTip(LoadLangString(CommandTextKey(id))).second));
}

// ---- commands ----

FrameState CMainFrame::CurrentState() const {
    FrameState s;
    s.online = m_sys.m_bOnline != 0;
    s.streaming = m_sys.m_bPollSuspended != 0;
    s.multiAxis = m_sys.m_bMultiAxis != 0;
    s.dbFile = m_sys.m_strDbFile;
    s.objTableLoaded = m_sys.m_bObjTableLoaded != 0;
    s.axisVariant = m_sys.m_nAxisVariant;
    s.curAxis = m_sys.m_nCurAxis;
    s.style = m_strStyle;
    s.locale = platform::appLocale();
    // A closed tool is only hidden: what counts is whether it is open now.
    s.jogOpen = m_pJogDlg && m_pJogDlg->isVisible();
    s.tryRunOpen = m_pTryRunDlg && m_pTryRunDlg->isVisible();
    s.emergencyStopPressed = m_bEmergencyStopPressed;
    s.toolbarVisible = m_wndToolBar && !m_wndToolBar->isHidden();
    s.statusBarVisible = !statusBar()->isHidden();
    s.pagesOpen = !m_mdi->subWindowList().isEmpty();
    return s;
}

void CMainFrame::ApplyUpdateRules() {
    applyUpdateRules(CurrentState());
}

void CMainFrame::applyUpdateRules(const FrameState& state) {
    m_appliedState = state;
    for (const auto& [id, action] : m_actions) {
        const CommandUpdate update = UpdateRule(id, state);
        action->setEnabled(update.enabled);
        if (action->isCheckable())
            action->setChecked(update.checked);
    }
}

void CMainFrame::OnCommand(int id) {
    if (!UpdateRule(id, CurrentState()).enabled)
        return;
    runCommand(id);
    ApplyUpdateRules();
}

void CMainFrame::runCommand(int id) {
    using Handler = void (CMainFrame::*)();
    // The command table: every command the frame handles. Page commands of the parameter and
    // object pages go to the active page instead (Ctrl+1 to Ctrl+8).
    static const std::map<int, Handler> handlers = {
        {kCmdConnect, &CMainFrame::OnConnectPort},
        {kCmdDisconnect, &CMainFrame::OnDisconnectPort},
        {kCmdAppExit, &CMainFrame::OnAppExit},
        {kCmdParaEdit, &CMainFrame::OnParaEdit},
        {kCmdOpenDatabase, &CMainFrame::OnOpenDatabase},
        {kCmdNewDatabase, &CMainFrame::OnCreateDatabase},
        {kCmdRestoreDatabase, &CMainFrame::OnRestoreDatabase},
        {kCmdObjectPage, &CMainFrame::OnObjectPage},
        {kCmdUserLogin, &CMainFrame::OnUserLogin},
        {kCmdJog, &CMainFrame::OnJog},
        {kCmdIdentify, &CMainFrame::OnIdentify},
        {kCmdEmergencyStop, &CMainFrame::OnEmergencyStop},
        {kCmdFaultReset, &CMainFrame::OnFaultReset},
        {kCmdSoftReset, &CMainFrame::OnSoftReset},
        {kCmdFaultInfo, &CMainFrame::OnFaultInfo},
        {kCmdScope, &CMainFrame::OnNewScope},
        {kCmdScope4, &CMainFrame::OnNewScope4},
        {kCmdWaveView, &CMainFrame::OnWaveView},
        {kCmdRealData, &CMainFrame::OnRealData},
        {kCmdDiDo, &CMainFrame::OnDiDo},
        {kCmdSearch, &CMainFrame::OnSearch},
        {kCmdRotaryWizard, &CMainFrame::OnRotaryWizard},
        {kCmdHoming, &CMainFrame::OnHoming},
        {kCmdLineWizard, &CMainFrame::OnLineWizard},
        {kCmdCorrect, &CMainFrame::OnCorrect},
        {kCmdTryRun, &CMainFrame::OnTryRun},
        {kCmdViewToolbar, &CMainFrame::OnViewToolBar},
        {kCmdViewStatusBar, &CMainFrame::OnViewStatusBar},
        {kCmdCascade, &CMainFrame::OnWindowCascade},
        {kCmdTile, &CMainFrame::OnWindowTile},
        {kCmdArrange, &CMainFrame::OnWindowArrange},
        {kCmdChineseS, &CMainFrame::OnChineseS},
        {kCmdChineseT, &CMainFrame::OnChineseT},
        {kCmdEnglish, &CMainFrame::OnEnglish},
        {kCmdStyleA, &CMainFrame::OnStyleA},
        {kCmdStyleB, &CMainFrame::OnStyleB},
        {kCmdStyleC, &CMainFrame::OnStyleC},
        {kCmdStyleD, &CMainFrame::OnStyleD},
        {kCmdAbout, &CMainFrame::OnAppAbout},
        {kCmdSoftwareManual, &CMainFrame::OnSoftwareManual},
        {kCmdProductManual, &CMainFrame::OnProductManual},
        {kCmdUpgrade, &CMainFrame::OnUpgrade},
        {kCmdUpgradeGuide, &CMainFrame::OnUpgradeGuide},
    };
    if (id >= kCmdAxis1 && id <= kCmdAxis6) {
        OnSelectAxis(id - kCmdAxis1);
        return;
    }
    if (auto it = handlers.find(id); it != handlers.end())
        (this->*it->second)();
}

void CMainFrame::OnAppExit() {
    close();
}

void CMainFrame::OnAppAbout() {
    theApp().OnAppAbout();
}

void CMainFrame::OnViewToolBar() {
    m_wndToolBar->setVisible(m_wndToolBar->isHidden());
}

void CMainFrame::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
}

void CMainFrame::OnWindowCascade() {
    // Each page at two thirds of the area, one title bar lower and further right than the one
    // below it; a page that would leave the area starts again at the corner. The active page
    // stays active.
    const QList<QMdiSubWindow*> pages = m_mdi->subWindowList(QMdiArea::StackingOrder);
    if (pages.isEmpty())
        return;
    const QSize area = m_mdi->viewport()->size();
    const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    const int step = std::max(1, pages.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr,
                                                                     pages.front()));
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    int offset = 0;
    for (QMdiSubWindow* page : pages) {
        if (page->isHidden())
            continue;
        if (offset + size.width() > area.width() || offset + size.height() > area.height())
            offset = 0;
        page->showNormal();
        page->setGeometry(QRect(QPoint(offset, offset), size));
        page->raise();
        offset += step;
    }
    if (active)
        m_mdi->setActiveSubWindow(active);
}

void CMainFrame::listPages(QMenu* menu) {
    // The open pages after the window commands, the active one ticked; rebuilt as the menu opens.
    constexpr const char* kPageEntry = "openPage";
    for (QAction* action : menu->actions())
        if (action->property(kPageEntry).toBool())
            delete action;
    const QList<QMdiSubWindow*> pages = m_mdi->subWindowList();
    if (pages.isEmpty())
        return;
    menu->addSeparator()->setProperty(kPageEntry, true);
    int number = 0;
    for (QMdiSubWindow* page : pages) {
        QAction* entry = menu->addAction(QString("&%1 %2").arg(++number).arg(page->windowTitle()));
        entry->setProperty(kPageEntry, true);
        entry->setCheckable(true);
        entry->setChecked(page == m_mdi->activeSubWindow());
        connect(entry, &QAction::triggered, this, [this, page = QPointer<QMdiSubWindow>(page)] {
            if (page)
                m_mdi->setActiveSubWindow(page);
        });
    }
}

void CMainFrame::OnWindowTile() {
    m_mdi->tileSubWindows();
}

void CMainFrame::OnWindowArrange() {
    // The MDI area keeps minimised pages in a row along its bottom by itself.
}

void CMainFrame::OnChineseS() {
    SwitchLanguage("ChineseS");
}

void CMainFrame::OnChineseT() {
    SwitchLanguage("ChineseT");
}

void CMainFrame::OnEnglish() {
    SwitchLanguage("EnglishUS");
}

void CMainFrame::OnSysCommand(int id) {
    if (id == kCmdConnect)
        OnConnectPort();
    else if (id == kCmdDisconnect)
        OnSysDisconnectPort();
}

// ---- the status tick ----

void CMainFrame::OnTimer(int) {
    // A stop a tool could not write is tried again on every tick until the drive takes it.
    m_sys.PayOwedStops();
    m_status.Tick();
    // The rules are a function of the state alone: the same state leaves every item as it is.
    const FrameState state = CurrentState();
    if (state != m_appliedState)
        applyUpdateRules(state);
}

void CMainFrame::SetPaneText(int pane, const std::string& text) {
    if (pane > 0 && pane < StatusTick::kPaneCount && m_panes[pane])
        m_panes[pane]->setText(qs(text));
}

std::optional<std::string> CMainFrame::ShownPaneText(int pane) const {
    if (pane > 0 && pane < StatusTick::kPaneCount && m_panes[pane])
        return m_panes[pane]->text().toStdString();
    return std::nullopt;
}

void CMainFrame::RefreshParaPage() {
    if (m_pParaFrame)
        m_pParaFrame->View()->RefreshSelectedGroup();
}

void CMainFrame::ShowLinkState(bool online) {
    if (!m_pParaFrame)
        return;
    CParaView* view = m_pParaFrame->View();
    for (int id : {CParaView::IDC_WRITE_CHECKED, CParaView::IDC_READ_CHECKED, CParaView::IDC_WRITE_ALL})
        view->EnableDlgItem(id, online);
}

// ---- messages, size, closing ----

LRESULT CMainFrame::OnMessage(unsigned msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_SCOPEFRAME_CLOSED: {
        // Both scopes are forgotten; the other one, when still open, is closed once the first
        // one's destruction is over.
        QMdiSubWindow* closing = MdiChildFrame::Closing();
        QPointer<QMdiSubWindow> other = closing == m_scopeWindow ? m_scope4Window : m_scopeWindow;
        m_pScopeFrame = nullptr;
        m_pScope4Frame = nullptr;
        m_scopeWindow = nullptr;
        m_scope4Window = nullptr;
        if (other && other != closing)
            QMetaObject::invokeMethod(
                other, [other] { other->close(); }, Qt::QueuedConnection);
        break;
    }
    case WM_WAVEFRAME_CLOSED:
        m_pWaveFrame = nullptr;
        break;
    case WM_PARAFRAME_CLOSED:
        m_pParaFrame = nullptr;
        break;
    case WM_OBJFRAME_CLOSED:
        m_pObjFrame = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

QSize CMainFrame::ClientSize() const {
    return m_mdi->size() + QSize(0, kBarsHeight);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mdi && event->type() == QEvent::Resize) {
        const QSize client = ClientSize();
        OnSize(client.width(), client.height());
    }
    return Window::eventFilter(watched, event);
}

void CMainFrame::OnSize(int cx, int cy) {
    const QRect placed(0, 0, cx - 3, cy - kBarsHeight);
    auto place = [&](QMdiSubWindow* page) {
        if (page && !page->isMaximized())
            page->setGeometry(placed);
    };
    place(m_pParaFrame);
    place(m_pWaveFrame);
    place(m_pScopeFrame);
    place(m_pScope4Frame);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    // Tools owned by the desktop would keep the program running; closing the main window ends
    // it, through the normal shut-down after the main loop.
    QCoreApplication::quit();
}

// ---- start-up ----

std::unique_ptr<QObject> CreateMainFrame() {
    QApplication::setWindowIcon(QIcon(":/icons/kestrion.svg"));
    auto frame = std::make_unique<CMainFrame>(theApp().m_SysParam);
    if (frame->OnCreate() != 0)
        return nullptr;
    frame->TranslateMenu();
    frame->TranslateToolbarTips();
    frame->showMaximized();
    frame->setWindowTitle(kAppTitle);
    return frame;
}
