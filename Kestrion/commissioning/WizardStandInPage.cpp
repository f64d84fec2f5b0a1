/*
 * Builds a page from one greyed, centred label and finishes it once that exists; polling every 500
 * ms starts with RefreshUnits, not with construction, and only for a nonzero timer id.
 */
#include "WizardStandInPage.h"

#include <QLabel>
#include <QVBoxLayout>

WizardStandInPage::WizardStandInPage(int templateId, int pollTimer, CSysParam&, QWidget* host)
    : ToolPage(templateId, host), m_pollTimer(pollTimer) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::number(templateId), this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
    FinishCreate();
}

void WizardStandInPage::RefreshUnits() {
    ++m_refreshCount;
    if (m_pollTimer)
        SetTimer(m_pollTimer, 500);
}
