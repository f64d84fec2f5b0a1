#pragma once

#include "platform/ui/Window.h"

#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

// The four-channel scope and wave viewer pages are a frame around a view that only shows its
// class name. Frame and view record the calls and commands the main frame sends them, so that
// the frame's tests can see what it asked of them.
class CallRecord {
public:
    void record(std::string call) { m_calls.push_back(std::move(call)); }
    const std::vector<std::string>& calls() const { return m_calls; }
    int callCount(const std::string& call) const {
        return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
    }

private:
    std::vector<std::string> m_calls;
};

// The page's one view: its class name, centred and greyed.
class StandInView : public platform::ui::Window<QWidget>, public CallRecord {
public:
    explicit StandInView(const char* name);

protected:
    // Page commands (Ctrl+1 to Ctrl+8) arrive as WM_COMMAND; recorded as "command <id>".
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
};
