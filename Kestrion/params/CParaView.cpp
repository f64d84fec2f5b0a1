#include "CParaView.h"

#include "LangText.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

CParaView::CParaView() : StandInView("CParaView") {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const std::pair<int, const char*> transfer[] = {{IDC_READ_CHECKED, "IDS_ParaView_11"},
                                                    {IDC_WRITE_CHECKED, "IDS_ParaView_10"},
                                                    {IDC_WRITE_ALL, "IDS_ParaView_96"}};
    for (const auto& [id, key] : transfer) {
        auto* button = AddControl(id, new QPushButton(QString::fromStdString(LoadLangString(key))));
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    static_cast<QBoxLayout*>(layout())->addLayout(buttons);
}
