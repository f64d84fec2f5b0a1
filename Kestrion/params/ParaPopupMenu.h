#pragma once

#include "LangText.h"
#include "ParaPageLogic.h"

#include <QMenu>
#include <string>
#include <vector>

// A popup menu of the pages: each action carries its command id as data.
inline QMenu* buildPopupMenu(QWidget* parent, const std::vector<MenuEntry>& entries) {
    auto* menu = new QMenu(parent);
    for (const MenuEntry& entry : entries) {
        if (entry.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(LoadLangString(entry.text)));
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
    }
    return menu;
}
