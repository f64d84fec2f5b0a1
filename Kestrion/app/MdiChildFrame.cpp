/*
 * Links an MDI page to its main window: messages sent to the page go on to its view, and
 * destruction sends the closing message while s_closing names the page.
 */
#include "MdiChildFrame.h"

#include "CVeltraneApp.h"

#include <utility>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

MdiChildFrame::MdiChildFrame(unsigned closingMessage, int frameResource)
    : m_closingMessage(closingMessage), m_frameResource(frameResource) {
    setAttribute(Qt::WA_DeleteOnClose);
}

MdiChildFrame::~MdiChildFrame() {
    const CVeltraneApp* app = CVeltraneApp::Instance();
    if (auto* mainWnd = app ? dynamic_cast<platform::ui::WindowBase*>(app->m_pMainWnd.get()) : nullptr) {
        // The earlier value is put back below, so a page destroyed while another's message is
        // handled leaves that outer page named again.
        QMdiSubWindow* outer = std::exchange(s_closing, this);
        mainWnd->SendMessage(m_closingMessage);
        s_closing = outer;
    }
}

LRESULT MdiChildFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (m_pageView)
        return m_pageView->SendMessage(msg, wParam, lParam);
    if (auto* view = dynamic_cast<platform::ui::WindowBase*>(widget()))
        return view->SendMessage(msg, wParam, lParam);
    return 0;
}
