// The main frame's pages and tool windows: each command builds its window on first use and
// shows it again afterwards.

#include "CMainFrame.h"

#include "CQirErrDlg.h"
#include "CSysParam.h"
#include "LangText.h"

#include "../commissioning/CDebWizard.h"
#include "../commissioning/CDiDoMoni.h"
#include "../commissioning/CDlgCorrect.h"
#include "../commissioning/CDlgHoming.h"
#include "../commissioning/CDlgRunJog.h"
#include "../commissioning/CDlgTryRun.h"
#include "../commissioning/CLineServo.h"
#include "../commissioning/CQirDisDlg.h"
#include "../dfu/CDlgUpdata.h"
#include "../params/CDlgParamRealData.h"
#include "../params/CDlgSearch.h"
#include "../params/CParaFrame.h"
#include "../params/CParaObjFrame.h"
#include "../scope/CNewScopeFrame.h"
#include "../scope/CNewScopeView.h"
#include "../scope4/CNewScopeFrame4.h"
#include "../scope4/CNewScopeView4.h"
#include "../waveview/CWaveFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int kSearchLeft = 270;
constexpr int kSearchTop = 120;

void showAndFocus(QWidget* tool) {
    tool->showNormal();
    tool->activateWindow();
    tool->setFocus();
}

} // namespace

// ---- life ----

CMainFrame::~CMainFrame() {
    OnDestroy();
    // The pages go first. Once the program has let go of this frame their closing messages no
    // longer reach it, and a page that ends a capture as it goes serves events meanwhile: no
    // resize may place a page already gone, so each page is forgotten before it is deleted.
    m_mdi->removeEventFilter(this);
    for (QMdiSubWindow* page : m_mdi->subWindowList()) {
        auto forget = [page](auto*& kept) {
            if (static_cast<QMdiSubWindow*>(kept) == page)
                kept = nullptr;
        };
        forget(m_pObjFrame);
        forget(m_pParaFrame);
        forget(m_pWaveFrame);
        forget(m_pScopeFrame);
        forget(m_pScope4Frame);
        delete page;
    }
    delete m_pJogDlg;
    delete m_pIdentifyDlg;
    delete m_pTryRunDlg;
    delete m_pErrDlg;
    delete m_pCorrectDlg;
    delete m_pHomingDlg;
    delete m_pSearchDlg;
    delete m_pDiDoDlg;
    delete m_pLineWizard;
    delete m_pDebWizard;
    delete m_pUpdataDlg;
}

void CMainFrame::OnDestroy() {
    m_sys.m_endCaptures = nullptr;
    m_sys.m_showLinkState = nullptr;
    delete m_pRealDataDlg;
    m_pRealDataDlg = nullptr;
    setProperty("special string", QVariant());
}

// ---- pages ----

template <class Frame> QMdiSubWindow* CMainFrame::openPage(Frame*& page, const char* titleKey) {
    if (page) {
        m_mdi->setActiveSubWindow(page);
        return nullptr;
    }
    page = new Frame;
    m_mdi->addSubWindow(page);
    page->setWindowTitle(QString::fromStdString(LoadLangString(titleKey)));
    const QSize client = ClientSize();
    page->setGeometry(0, 0, client.width() - 4, client.height() - 48);
    page->raise();
    page->show();
    page->showNormal();
    return page;
}

void CMainFrame::OnParaEdit() {
    if (m_pParaFrame)
        m_sys.m_bRefreshStopped = 0;
    openPage(m_pParaFrame, "IDS_MainFrm_8");
}

void CMainFrame::OnObjectPage() {
    openPage(m_pObjFrame, "IDS_MainFrm_79");
}

void CMainFrame::OnNewScope() {
    if (QMdiSubWindow* window = openPage(m_pScopeFrame, CNewScopeView::kTitleKey))
        m_scopeWindow = window;
}

void CMainFrame::OnNewScope4() {
    if (QMdiSubWindow* window = openPage(m_pScope4Frame, CNewScopeView4::kTitleKey))
        m_scope4Window = window;
}

void CMainFrame::OnWaveView() {
    openPage(m_pWaveFrame, "IDS_MainFrm_9");
}

// ---- tools ----

template <class Tool> Tool* CMainFrame::ensureTool(Tool*& tool) {
    // Owned by the main window, so that the window manager keeps every tool above it: a window
    // of no owner is tied to a hidden one, and could come up behind the main window unseen.
    if (!tool) {
        tool = new Tool;
        tool->Create(this);
    }
    return tool;
}

void CMainFrame::OnJog() {
    CDlgRunJog* jog = ensureTool(m_pJogDlg);
    jog->showNormal();
    jog->ShowCurrentPage();
    jog->activateWindow();
    jog->setFocus();
}

void CMainFrame::OnIdentify() {
    CQirDisDlg* identify = ensureTool(m_pIdentifyDlg);
    identify->InitFromDrive();
    identify->ShowDriveStatus();
    showAndFocus(identify);
}

void CMainFrame::OnTryRun() {
    // The one way the tool is made and opened, from the menu and from the compensation tool.
    CDlgTryRun* tryRun = ensureTool(m_pTryRunDlg);
    tryRun->InitFromDrive();
    showAndFocus(tryRun);
}

void CMainFrame::OnFaultInfo() {
    CQirErrDlg* faults = ensureTool(m_pErrDlg);
    showAndFocus(faults);
    faults->ShowCurrentView();
    faults->FillFaultAxes();
    faults->ShowCurrentFault();
}

void CMainFrame::ShowFault(const std::string& text, bool multiAxis) {
    CQirErrDlg* faults = ensureTool(m_pErrDlg);
    faults->SetFaultText(text);
    faults->ShowCurrentView();
    if (multiAxis)
        faults->FillFaultAxes();
    faults->ShowCurrentFault();
    showAndFocus(faults);
}

void CMainFrame::OnCorrect() {
    CDlgCorrect* correct = ensureTool(m_pCorrectDlg);
    correct->InitFromDrive();
    correct->show();
}

void CMainFrame::OnHoming() {
    CDlgHoming* homing = ensureTool(m_pHomingDlg);
    homing->ReadHomingParams();
    homing->SetTimer(1, 500);
    homing->showNormal();
}

void CMainFrame::OnSearch() {
    CDlgSearch* search = ensureTool(m_pSearchDlg);
    search->move(kSearchLeft, kSearchTop);
    search->FillAllParameters();
    search->show();
}

void CMainFrame::OnDiDo() {
    CDiDoMoni* dido = ensureTool(m_pDiDoDlg);
    dido->show();
    dido->ShowCurrentPage();
    dido->activateWindow();
    dido->setFocus();
}

void CMainFrame::OnLineWizard() {
    CLineServo* wizard = ensureTool(m_pLineWizard);
    wizard->ShowDriveState();
    wizard->showNormal();
    wizard->ShowCurrentStep();
    wizard->SetTimer(1, 300);
    wizard->SetTimer(2, 4000);
}

void CMainFrame::OnRotaryWizard() {
    CDebWizard* wizard = ensureTool(m_pDebWizard);
    wizard->showNormal();
    wizard->SetTimer(1, 300);
    wizard->SetTimer(2, 4000);
}

void CMainFrame::OnUpgrade() {
    CDlgUpdata* upgrade = ensureTool(m_pUpdataDlg);
    upgrade->show();
    upgrade->OnInitDialog();
}

std::vector<ToolDialog*> CMainFrame::madeTools() const {
    std::vector<ToolDialog*> made;
    for (ToolDialog* tool : std::initializer_list<ToolDialog*>{m_pJogDlg, m_pIdentifyDlg, m_pTryRunDlg,
                                                               m_pCorrectDlg, m_pHomingDlg, m_pDiDoDlg,
                                                               m_pLineWizard, m_pDebWizard, m_pRealDataDlg})
        if (tool)
            made.push_back(tool);
    return made;
}

void CMainFrame::translateTools() {
    // Closed tools are only hidden: they are shown again as they are, so they follow too.
    for (ToolDialog* tool : madeTools())
        tool->Retranslate();
    if (m_pSearchDlg)
        m_pSearchDlg->Retranslate();
    if (m_pErrDlg)
        m_pErrDlg->Retranslate();
    if (m_pUpdataDlg)
        m_pUpdataDlg->Retranslate();
}

void CMainFrame::OnRealData() {
    CDlgParamRealData* realData = ensureTool(m_pRealDataDlg);
    realData->CheckGroupForAxisMode();
    realData->InitAxisCombo();
    realData->SetTimer(1, 1000);
    realData->showNormal();
}
