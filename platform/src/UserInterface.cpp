/*
 * Routes message boxes, file choosers and shell opening to one process-wide interface that can be
 * swapped at run time. The mutex guards only the pointer, so it is not held while a dialog waits
 * for its answer. Until an interface is set, a quiet one answers without showing anything.
 */
#include "platform/UserInterface.h"

#include <filesystem>
#include <mutex>

namespace platform {

namespace {

class QuietUserInterface final : public UserInterface {
public:
    MsgAnswer messageBox(const MessageBoxRequest& request) override { return defaultAnswer(request.buttons); }
    std::string openFile(const FileDialogRequest&) override { return {}; }
    std::string saveFile(const FileDialogRequest&) override { return {}; }
    bool shellOpen(const std::string&) override { return false; }
};

std::mutex g_mutex;
std::shared_ptr<UserInterface> g_ui;

std::shared_ptr<UserInterface> current() {
    std::lock_guard lock(g_mutex);
    if (!g_ui)
        g_ui = std::make_shared<QuietUserInterface>();
    return g_ui;
}

} // namespace

MsgAnswer defaultAnswer(MsgButtons buttons) {
    // The least committing button wins: YesNoCancel gives Cancel, YesNo gives No.
    switch (buttons) {
    case MsgButtons::OkCancel:
    case MsgButtons::RetryCancel:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::Ok:
        break;
    }
    return MsgAnswer::Ok;
}

UserInterfaceHandle userInterface() {
    return UserInterfaceHandle(current());
}

std::shared_ptr<UserInterface> setUserInterface(std::shared_ptr<UserInterface> ui) {
    std::lock_guard lock(g_mutex);
    // Null if nothing was set or used before, since the quiet interface is made on first use.
    auto previous = std::move(g_ui);
    g_ui = ui ? std::move(ui) : std::make_shared<QuietUserInterface>();
    return previous;
}

std::string saveFileAskingOverwrite(const FileDialogRequest& request, const std::string& question,
                                    const std::string& caption) {
    for (;;) {
        std::string path = userInterface().saveFile(request);
        // The empty path of a cancelled chooser is tested first, so it ends the loop without a
        // question. Answering No for an existing file opens the chooser again.
        if (path.empty() || !std::filesystem::exists(path) ||
            messageBox(question, caption, MsgButtons::YesNo, MsgIcon::None, request.owner) == MsgAnswer::Yes)
            return path;
    }
}

MsgAnswer messageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                     void* owner) {
    return userInterface().messageBox({text, caption, buttons, icon, owner});
}

} // namespace platform
