#include "platform/ui/QtUserInterface.h"

#include "platform/ui/WindowText.h"
#include "platform/ui/WindowThread.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace platform::ui {

namespace {

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MsgAnswer fromQt(int button, MsgButtons asked) {
    switch (button) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Retry:
        return MsgAnswer::Retry;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return defaultAnswer(asked); // closed by the window manager
    }
}

QWidget* ownerOf(void* owner) {
    return static_cast<QWidget*>(owner);
}

// Shows a chooser on the user-interface thread.
std::string runFileDialog(const FileDialogRequest& request, bool save) {
    std::string chosen;
    runOnThreadOf(qApp, [&] {
        QFileDialog dialog(ownerOf(request.owner), QString::fromStdString(request.title),
                           QString::fromStdString(request.folder));
        configureFileDialog(dialog, request, save);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toStdString();
    });
    return chosen;
}

} // namespace

// Filters match names without regard to case, since files copied from Windows installations
// carry any mix of cases: the listing's filter has no QDir::CaseSensitive.
void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    const QStringList filters = toQtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.defaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
}

QStringList toQtNameFilters(const std::string& filter) {
    QStringList result;
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        if (!description.contains('('))
            description += " (" + patterns + ")";
        else if (!description.contains(patterns))
            description = description.left(description.indexOf('(')).trimmed() + " (" + patterns + ")";
        result << description;
    }
    return result;
}

std::unique_ptr<QMessageBox> createMessageBox(const MessageBoxRequest& request) {
    auto box = std::make_unique<QMessageBox>(
        toQtIcon(request.icon), QString::fromStdString(request.caption.empty() ? kDefaultCaption : request.caption),
        QString::fromStdString(request.text), toQtButtons(request.buttons), ownerOf(request.owner));
    if (request.icon == MsgIcon::None) {
        // The box keeps a column for its icon even without one: close it, so that the text
        // starts at the margin.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            for (int i = 0; i < grid->count(); ++i) {
                int row, column, rows, columns;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                if (QSpacerItem* spacer = grid->itemAt(i)->spacerItem(); spacer && column == 0)
                    spacer->changeSize(0, 0);
            }
            grid->invalidate();
        }
    }
    // The width the box has beyond what its parts need goes to the text's column: a text long
    // enough to wrap would otherwise share it with the icon's column and start halfway across.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"); label && grid->indexOf(label) >= 0) {
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
            grid->setColumnStretch(column, 1);
        }
    }
    // A short text must not cut the box's title.
    fitTitle(box.get());
    return box;
}

MsgAnswer QtUserInterface::messageBox(const MessageBoxRequest& request) {
    MsgAnswer answer = defaultAnswer(request.buttons);
    runOnThreadOf(qApp, [&] { answer = fromQt(createMessageBox(request)->exec(), request.buttons); });
    return answer;
}

std::string QtUserInterface::openFile(const FileDialogRequest& request) {
    return runFileDialog(request, false);
}

std::string QtUserInterface::saveFile(const FileDialogRequest& request) {
    return runFileDialog(request, true);
}

bool QtUserInterface::shellOpen(const std::string& target) {
    const QString text = QString::fromStdString(target);
    // A path to a file that is not there fails, as the shell's open did; the desktop's opener
    // would start anyway and only then complain.
    if (QDir::isAbsolutePath(text) && !QFileInfo::exists(text))
        return false;
    const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
    return QDesktopServices::openUrl(url);
}

} // namespace platform::ui
