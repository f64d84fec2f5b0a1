/*
 * Joins the wave view and its tool bar by command id. A press goes to the view as WM_COMMAND, and
 * a check button then takes its mark from the view's state. The view can also set marks itself
 * through setToolChecked, and UpdateToolBarStates asks it which commands are enabled.
 */
#include "CWaveFrame.h"

#include "CVeltraneApp.h"
#include "CWaveView.h"
#include "PageToolBar.h"
#include "WindowMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>

using platform::ui::WPARAM;

const std::vector<ToolEntry>& CWaveFrame::ToolEntries() {
    // Static, so the returned reference stays valid and the table can already serve the base
    // constructor. Entries with id 0 carry no command and part the groups.
    static const std::vector<ToolEntry> entries = {
        {wave::kCmdOpen, "scope_open", "IDS_WaveFrame_1", false, false},
        {wave::kCmdSave, "scope_save", "IDS_WaveFrame_2", false, false},
        {0, nullptr, nullptr, false, false},
        {wave::kCmdCompare, "scope_compare", "IDS_WaveFrame_3", false, false},
        {wave::kCmdCancelCompare, "scope_hide_compare", "IDS_WaveFrame_4", false, false},
        {0, nullptr, nullptr, false, false},
        {wave::kCmdCursor, "scope_cursor", "IDS_WaveFrame_5", false, true},
        {wave::kCmdReadout, "scope_readout", "IDS_WaveFrame_6", false, true},
        {wave::kCmdZoomIn, "scope_zoom", "IDS_WaveFrame_7", false, true},
        {wave::kCmdZoomOut, "scope_zoom_out", "IDS_WaveFrame_8", false, false},
        {0, nullptr, nullptr, false, false},
        {wave::kCmdParameters, "scope_params", "IDS_WaveFrame_9", false, false},
        {wave::kCmdTrigger, "scope_trigger", "IDS_WaveFrame_10", false, false},
        {wave::kCmdRun, "scope_single", "IDS_WaveFrame_11", false, true},
    };
    return entries;
}

CWaveFrame::CWaveFrame() : ToolBarPageFrame(WM_WAVEFRAME_CLOSED, kFrameResource, ToolEntries()) {
    m_view = new CWaveView(theApp().m_SysParam);
    m_wndToolBar = SetUpScopeBarPage(this, m_view, m_dock);
    SetPageView(m_view);
    // A check button shows what the page pressed, not Qt's own toggle of it.
    m_actions = AddToolButtons(m_wndToolBar, ToolEntries(), [this](int id) {
        m_view->SendMessage(platform::ui::WM_COMMAND, WPARAM(id));
        if (QAction* a = ToolAction(id); a && a->isCheckable())
            a->setChecked(m_view->IsToolPressed(id));
    });
    m_view->setToolChecked = [this](int id, bool on) {
        if (QAction* a = ToolAction(id))
            a->setChecked(on);
    };
    // Runs after the buttons and the callback are in place, so marks the view sets while starting
    // reach the bar.
    m_view->OnInitialUpdate();
    StartToolBarUpdates();
}

CWaveFrame::~CWaveFrame() = default;

void CWaveFrame::UpdateToolBarStates() {
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->IsCommandEnabled(id));
}

void CWaveFrame::closeEvent(QCloseEvent* event) {
    // The view closes its page before the base class handles the event, while the frame is still
    // whole.
    m_view->ClosePage();
    MdiChildFrame::closeEvent(event);
}
