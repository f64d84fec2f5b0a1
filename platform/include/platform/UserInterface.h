#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How the program talks to the user outside its own windows: message boxes, file choosers and
// the shell. The core calls these without knowing about widgets; the program installs the Qt
// implementation at start-up and tests install a scripted responder.

enum class MsgButtons { Ok, OkCancel, YesNo, RetryCancel, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageBoxRequest {
    std::string text;
    std::string caption; // empty: the program's name
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    void* owner = nullptr; // the window the box belongs to; null for none
};

struct FileDialogRequest {
    std::string title;
    std::string folder;     // where the chooser starts
    std::string fileName;   // proposed name
    std::string filter;     // "Databases (*.mdb)|*.mdb|All files (*.*)|*.*"
    std::string defaultExt; // appended to a typed name without extension
    void* owner = nullptr;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual MsgAnswer messageBox(const MessageBoxRequest& request) = 0;
    // The chosen path, or empty when the user cancelled.
    virtual std::string openFile(const FileDialogRequest& request) = 0;
    virtual std::string saveFile(const FileDialogRequest& request) = 0;
    // Opens a file or an address with the desktop's default application.
    virtual bool shellOpen(const std::string& target) = 0;
};

// The installed implementation, held for as long as the handle lives: a call made through it
// stays valid while another thread installs a new one. Until one is installed, a quiet one
// answers every box with Cancel where the box has it, else No, else Ok, cancels every chooser
// and opens nothing.
class UserInterfaceHandle {
public:
    explicit UserInterfaceHandle(std::shared_ptr<UserInterface> ui) : m_ui(std::move(ui)) {}
    MsgAnswer messageBox(const MessageBoxRequest& request) const { return m_ui->messageBox(request); }
    std::string openFile(const FileDialogRequest& request) const { return m_ui->openFile(request); }
    std::string saveFile(const FileDialogRequest& request) const { return m_ui->saveFile(request); }
    bool shellOpen(const std::string& target) const { return m_ui->shellOpen(target); }

private:
    std::shared_ptr<UserInterface> m_ui;
};
UserInterfaceHandle userInterface();
// Installs an implementation (null restores the quiet one); returns the previous one.
std::shared_ptr<UserInterface> setUserInterface(std::shared_ptr<UserInterface> ui);

// The answer of a box nobody is there to answer: Cancel where the box has it, else No, else Ok.
MsgAnswer defaultAnswer(MsgButtons buttons);

// Short forms used everywhere.
MsgAnswer messageBox(const std::string& text, const std::string& caption = {},
                     MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                     void* owner = nullptr);

// The save chooser again and again while the user answers No to question (Yes/No, caption, the
// request's owner) about overwriting the chosen file that exists: the path, or empty on Cancel.
std::string saveFileAskingOverwrite(const FileDialogRequest& request, const std::string& question,
                                    const std::string& caption);

} // namespace platform
