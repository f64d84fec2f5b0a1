#pragma once

#include "platform/ui/Window.h"

#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

// Windows that later parts of the program build stand here as small placeholders with their
// real class names and the entry points the main frame calls. Each records those calls, so
// that the frame's tests can see what it asked of them.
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

// A modeless tool dialog placeholder. Closing it only hides it.
class StandInDialog : public platform::ui::Window<QDialog>, public CallRecord {
public:
    StandInDialog(int templateId, const char* caption);

    // Creates the window modeless: a dialog of owner when one is given, else a top-level
    // window of the desktop; then runs OnInitDialog.
    void Create(QWidget* owner);
    virtual void OnInitDialog() {}

    int TemplateId() const { return m_templateId; }

private:
    int m_templateId;
};

// A tool that the main frame forgets when it closes: when framePointer is this tool, it is
// cleared and the tool freed once its close is over, so that the next command builds a new one.
template <class Tool> void ForgetTool(Tool* tool, Tool*& framePointer) {
    if (framePointer == tool) {
        framePointer = nullptr;
        tool->deleteLater();
    }
}

// A form view placeholder: the page's one view.
class StandInView : public platform::ui::Window<QWidget>, public CallRecord {
public:
    explicit StandInView(const char* name);

protected:
    // Page commands (Ctrl+1 to Ctrl+8) arrive as WM_COMMAND; recorded as "command <id>".
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
};
