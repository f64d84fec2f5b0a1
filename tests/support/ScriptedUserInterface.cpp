/*
 * Plays the user's part for code that goes through the platform's user interface. A test queues
 * its answers first; each request then locks the mutex, appends a record of itself and takes the
 * oldest answer of its kind, so an answer queued after its request comes too late. Message boxes
 * have one queue, both file choosers share another, and shell calls read a flag that stays set.
 * The scoped holder installs such an interface and puts the former one back when it ends.
 */
#include "ScriptedUserInterface.h"

using namespace platform;

void ScriptedUserInterface::answerBoxes(std::initializer_list<MsgAnswer> answers) {
    std::lock_guard lock(m_mutex);
    m_boxAnswers.insert(m_boxAnswers.end(), answers);
}

void ScriptedUserInterface::answerFiles(std::initializer_list<std::string> paths) {
    std::lock_guard lock(m_mutex);
    m_fileAnswers.insert(m_fileAnswers.end(), paths);
}

void ScriptedUserInterface::shellResult(bool opened) {
    std::lock_guard lock(m_mutex);
    m_shellResult = opened;
}

std::vector<ScriptedUserInterface::Call> ScriptedUserInterface::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::string> ScriptedUserInterface::boxTexts() const {
    std::vector<std::string> texts;
    // calls() hands back a copy made under the lock, so the loop runs unlocked. Locking here as
    // well would deadlock, because std::mutex is not recursive.
    for (const Call& c : calls())
        if (c.kind == "box")
            texts.push_back(c.text);
    return texts;
}

MsgAnswer ScriptedUserInterface::messageBox(const MessageBoxRequest& request) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"box", request.text, request.caption, request.buttons, request.icon, {}, {}, {}, {}});
    if (!m_boxAnswers.empty()) {
        const MsgAnswer answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        return answer;
    }
    return defaultAnswer(request.buttons);
}

std::string ScriptedUserInterface::openFile(const FileDialogRequest& request) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"open", request.title, {}, MsgButtons::Ok, MsgIcon::None, request.filter, request.folder,
                       request.fileName, request.defaultExt});
    return nextFile();
}

// Takes no lock itself, since openFile and saveFile already hold it. Paths go out in the order of
// the calls, whichever chooser asks.
std::string ScriptedUserInterface::nextFile() {
    if (m_fileAnswers.empty())
        return {};
    std::string path = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return path;
}

std::string ScriptedUserInterface::saveFile(const FileDialogRequest& request) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"save", request.title, {}, MsgButtons::Ok, MsgIcon::None, request.filter, request.folder,
                       request.fileName, request.defaultExt});
    return nextFile();
}

bool ScriptedUserInterface::shellOpen(const std::string& target) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"shell", target, {}, MsgButtons::Ok, MsgIcon::None, {}, {}, {}, {}});
    return m_shellResult;
}

ScopedScriptedUi::ScopedScriptedUi()
    : m_ui(std::make_shared<ScriptedUserInterface>()), m_previous(setUserInterface(m_ui)) {}

// Nested holders must end in reverse order, or an inner one would reinstall an interface whose
// scope is over.
ScopedScriptedUi::~ScopedScriptedUi() {
    setUserInterface(m_previous);
}
