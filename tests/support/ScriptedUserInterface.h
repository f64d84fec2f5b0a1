#pragma once

#include "platform/UserInterface.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Stands in for the user in tests: records every message box, chooser and shell call, and
// answers from a script. Boxes beyond the script are answered as the quiet default does
// (Cancel, else No, else Ok); choosers beyond the script are cancelled.
class ScriptedUserInterface final : public platform::UserInterface {
public:
    struct Call {
        std::string kind; // "box", "open", "save", "shell"
        std::string text; // box text, chooser title, shell target
        std::string caption;
        platform::MsgButtons buttons = platform::MsgButtons::Ok;
        platform::MsgIcon icon = platform::MsgIcon::None;
        std::string filter;
        // Choosers: where they start, the name they propose and their default extension.
        std::string folder;
        std::string fileName;
        std::string defaultExt;
    };

    void answerBoxes(std::initializer_list<platform::MsgAnswer> answers);
    void answerFiles(std::initializer_list<std::string> paths);
    // What shellOpen reports from now on (true: the target was opened).
    void shellResult(bool opened);

    std::vector<Call> calls() const;
    // Texts of the boxes shown so far.
    std::vector<std::string> boxTexts() const;

    platform::MsgAnswer messageBox(const platform::MessageBoxRequest& request) override;
    std::string openFile(const platform::FileDialogRequest& request) override;
    std::string saveFile(const platform::FileDialogRequest& request) override;
    bool shellOpen(const std::string& target) override;

private:
    std::string nextFile(); // with m_mutex held

    mutable std::mutex m_mutex;
    std::deque<platform::MsgAnswer> m_boxAnswers;
    std::deque<std::string> m_fileAnswers;
    bool m_shellResult = true;
    std::vector<Call> m_calls;
};

// Installs a scripted responder for the life of the object.
class ScopedScriptedUi {
public:
    ScopedScriptedUi();
    ~ScopedScriptedUi();
    ScriptedUserInterface* operator->() const { return m_ui.get(); }
    ScriptedUserInterface& operator*() const { return *m_ui; }

private:
    std::shared_ptr<ScriptedUserInterface> m_ui;
    std::shared_ptr<platform::UserInterface> m_previous;
};
