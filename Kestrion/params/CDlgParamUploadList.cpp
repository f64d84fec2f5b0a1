/*
 * Lists the records in m_Params for confirmation and reports the answer as the dialog's accepted
 * or rejected result.
 */
#include "CDlgParamUploadList.h"

#include "LangText.h"
#include "ParamTransfer.h"
#include "TranslateWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgParamUploadList::CDlgParamUploadList() {
    setWindowTitle("功能码组列表");
    m_ListBox = AddControl(IDC_LIST, new QListWidget);
    auto* ok = AddControl(IDOK, new QPushButton("确定"));
    auto* cancel = AddControl(IDCANCEL, new QPushButton("返回"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ListBox, 1);
    layout->addLayout(buttons);
    resize(420, 360);
}

void CDlgParamUploadList::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    // A show event comes each time the dialog appears, but the list is filled only at the first.
    // m_Params must therefore be set between construction and that first show.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CDlgParamUploadList::OnInitDialog() {
    TranslateDialog(this, IDD);
    m_ListBox->clear();
    for (size_t i = 0; i < m_Params.size(); ++i)
        m_ListBox->addItem(QString::fromStdString(confirmationLine(static_cast<int>(i + 1), m_Params[i])));
    // Appends to the title, so it has to follow TranslateDialog and would add the text again if
    // OnInitDialog ran twice.
    if (m_Params.empty())
        setWindowTitle(windowTitle() + QString::fromStdString(LoadLangString("IDS_DlgParamUploadList_2")));
}
