#pragma once

#include "platform/UserInterface.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform::ui {

// Message boxes, file choosers and the shell on Qt. A request from a worker thread is shown on
// the user-interface thread while the worker waits for the answer.
class QtUserInterface final : public UserInterface {
public:
    MsgAnswer messageBox(const MessageBoxRequest& request) override;
    std::string openFile(const FileDialogRequest& request) override;
    std::string saveFile(const FileDialogRequest& request) override;
    bool shellOpen(const std::string& target) override;
};

// "Databases (*.mdb)|*.mdb|All files (*.*)|*.*" to Qt's name filters, one per pair.
QStringList toQtNameFilters(const std::string& filter);

// The box a request asks for, as messageBox shows it.
std::unique_ptr<QMessageBox> createMessageBox(const MessageBoxRequest& request);

// Sets up a chooser for a request: mode, name filters (matched without regard to case), default
// extension and the name shown first.
void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);

// The caption of boxes that name none.
inline const char* const kDefaultCaption = "Kestrion";

} // namespace platform::ui
