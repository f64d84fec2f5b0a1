/*
 * Gives the tools their common background and button colours, and creates, styles and switches the
 * servo toggle. makeServoButton comes first, then styleServoButton, which leaves the toggle off;
 * after that showServoState keeps tick and label in step. Only the look changes here: nothing is
 * sent to the drive.
 */
#include "ToolStyle.h"

#include "CStateButton.h"
#include "LangText.h"

#include <QPainter>
#include <QWidget>

namespace {
constexpr int kServoIcon = 191;
constexpr unsigned kCheckStyle = 0xB; // owner-drawn check button
const platform::ui::COLORREF kFace = platform::ui::makeColorRef(236, 244, 244);
const platform::ui::COLORREF kChecked = platform::ui::makeColorRef(120, 180, 200);
} // namespace

void paintToolBackground(QWidget* tool) {
    QPainter painter(tool);
    painter.fillRect(tool->rect(), kToolBackground);
}

void colourToolButton(CStateButton* button) {
    // Rest, pointer and focus share one colour, so only the checked state stands out.
    button->SetColor(CStateButton::kFaceOut, kFace);
    button->SetColor(CStateButton::kFaceOver, kFace);
    button->SetColor(CStateButton::kFaceFocus, kFace);
    button->SetColor(CStateButton::kFacePressed, kChecked);
}

CStateButton* makeServoButton(QWidget* tool, int x) {
    auto* button = new CStateButton(tool);
    button->PreSubclassWindow(kCheckStyle);
    // A first label only: styleServoButton replaces it with the language file's text.
    button->setText(QString::fromUtf8("伺服使能"));
    button->setGeometry(x, 14, 130, 36);
    return button;
}

void styleServoButton(CStateButton* button) {
    button->SetIcon(kServoIcon);
    colourToolButton(button);
    showServoState(button, false);
}

// The label is loaded anew on each call, so calling it again with the same state also renews the
// text after a change of language.
void showServoState(CStateButton* button, bool on) {
    button->SetCheck(on ? 1 : 0);
    button->setText(QString::fromStdString(LoadLangString(on ? "IDS_DlgTryRun_4" : "IDS_DlgTryRun_5")));
}

void colourRunButton(CStateButton* button) {
    const platform::ui::COLORREF rest = platform::ui::makeColorRef(8, 199, 29);
    button->SetColor(CStateButton::kFaceOver, platform::ui::makeColorRef(192, 255, 255));
    button->SetColor(CStateButton::kFaceOut, rest);
    button->SetColor(CStateButton::kFaceFocus, rest);
    button->SetColor(CStateButton::kFacePressed, platform::ui::makeColorRef(235, 237, 18));
}
