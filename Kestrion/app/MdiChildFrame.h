#pragma once

#include "platform/ui/Window.h"

#include <QMdiSubWindow>

// A page of the main frame: an MDI child window around one view. It frees itself once it is
// closed, and while it is being destroyed it tells the main window with its closing message
// (sent, not posted: the frame forgets its pointer before anything else can use it).
class MdiChildFrame : public platform::ui::Window<QMdiSubWindow> {
public:
    MdiChildFrame(unsigned closingMessage, int frameResource);
    ~MdiChildFrame() override;

    int FrameResource() const { return m_frameResource; }
    // The page whose closing message is being sent, or null: lets the main frame tell which of
    // two pages with the same message is going.
    static QMdiSubWindow* Closing() { return s_closing; }

    // The page's view: the widget the frame shows.
    QWidget* GetActiveView() const { return widget(); }

protected:
    // The window the page's messages go to when the frame shows it inside another widget.
    void SetPageView(platform::ui::WindowBase* view) { m_pageView = view; }
    // Commands for the page go to its view.
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;

private:
    static inline QMdiSubWindow* s_closing = nullptr;
    platform::ui::WindowBase* m_pageView = nullptr;
    unsigned m_closingMessage;
    int m_frameResource;
};

// The nearest window of type T that holds view (a page's frame), or null when it sits in none.
template <class T>
T* EnclosingFrame(const QWidget* view) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<T*>(w))
            return frame;
    return nullptr;
}
