/*
 * Puts the active language's texts on a window built from a numbered template: control 1001 of
 * template 130 looks up the key IDD130_1001. Both entry points accept a null window and do
 * nothing.
 */
#include "TranslateWindow.h"

#include "LangText.h"

#include "platform/ui/Window.h"

#include <QWidget>
#include <string>

namespace {

void translateControls(QWidget* window, const char* section, int templateId) {
    // A window that is not a ControlHost offers no controls by id, so at most its caption, set by
    // TranslateDialog, changes.
    auto* host = dynamic_cast<platform::ui::ControlHost*>(window);
    if (!host)
        return;
    for (const auto& [id, control] : host->Controls()) {
        const std::string text =
            ReadLangRaw(section, "IDD" + std::to_string(templateId) + "_" + std::to_string(id));
        if (!text.empty())
            platform::ui::setWindowText(control, UnescapeLangText(text));
    }
}

} // namespace

void TranslateDialog(QWidget* dialog, int templateId) {
    if (!dialog)
        return;
    const std::string caption = ReadLangRaw("DIALOG", "IDD" + std::to_string(templateId) + "_DLG");
    if (!caption.empty())
        dialog->setWindowTitle(QString::fromStdString(caption));
    translateControls(dialog, "DIALOG", templateId);
}

void TranslateView(QWidget* view, int templateId) {
    if (view)
        translateControls(view, "VIEW", templateId);
}
