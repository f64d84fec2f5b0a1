/*
 * Builds the view's only content, a centred label, and records each WM_COMMAND by the low word of
 * wParam; other messages leave no record, and the result is 0 either way.
 */
#include "StandIn.h"

#include <QLabel>
#include <QVBoxLayout>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

StandInView::StandInView(const char* name) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
}

LRESULT StandInView::OnMessage(unsigned msg, WPARAM wParam, LPARAM) {
    if (msg == platform::ui::WM_COMMAND)
        record("command " + std::to_string(platform::ui::LOWORD(wParam)));
    return 0;
}
