// Every page's toolbar tips and popup menus in English, walked in the main frame: none holds a
// Chinese character, whether the pages were opened in English or followed a switch to it.

#include "LinkCommandsFixture.h"

#include "CNewScopeFrame.h"
#include "CNewScopeFrame4.h"
#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CWaveFrame.h"
#include "HanText.h"
#include "MainFrameCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <memory>

namespace {

// Each text with the place it was found, for the failure message.
using Texts = std::vector<std::pair<std::string, std::string>>;

void addMenu(const QMenu* menu, const std::string& where, Texts& texts) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts.emplace_back(where + " item", action->text().toStdString());
        if (action->menu())
            addMenu(action->menu(), where + " > " + action->text().toStdString(), texts);
    }
}

// Every toolbar in the main window: its own and each page's.
void addToolBars(const QWidget* owner, Texts& texts) {
    for (const QToolBar* bar : owner->findChildren<QToolBar*>())
        for (const QAction* action : bar->actions())
            if (!action->isSeparator())
                texts.emplace_back(bar->windowTitle().toStdString() + " tip",
                                   action->toolTip().toStdString());
}

// A popup as the page would open it now; the menu goes when the walk is done.
void addPopup(QMenu* built, const std::string& where, Texts& texts) {
    std::unique_ptr<QMenu> menu(built);
    addMenu(menu.get(), where, texts);
}

class EnglishWalk : public LinkCommandsTest, public ::testing::WithParamInterface<bool> {
protected:
    // Opened in English, or opened in Chinese and then switched.
    std::string language() const override { return GetParam() ? "EnglishUS" : "ChineseS"; }
};

TEST_P(EnglishWalk, NoToolbarTipOrPopupItemOfAnyPageIsChinese) {
    for (int command : {kCmdParaEdit, kCmdObjectPage, kCmdScope, kCmdScope4, kCmdWaveView})
        frame->OnCommand(command);
    ASSERT_TRUE(frame->m_pParaFrame && frame->m_pObjFrame && frame->m_pScopeFrame && frame->m_pScope4Frame &&
                frame->m_pWaveFrame);
    if (!GetParam()) {
        ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    }

    Texts texts;
    addToolBars(frame, texts);
    for (const QAction* action : frame->menuBar()->actions())
        if (action->menu())
            addMenu(action->menu(), "menu " + action->text().toStdString(), texts);
    for (bool online : {true, false}) {
        sys.m_bOnline = online ? 1 : 0;
        addPopup(frame->m_pParaFrame->View()->BuildListMenu(), "parameter list", texts);
        addPopup(frame->m_pObjFrame->View()->BuildListMenu(), "object list", texts);
    }
    addPopup(frame->m_pParaFrame->View()->BuildTreeMenu(), "parameter tree", texts);
    addPopup(frame->m_pObjFrame->View()->BuildTreeMenu(), "object tree", texts);

    ASSERT_GT(texts.size(), 50u);
    for (const auto& [where, text] : texts) {
        EXPECT_FALSE(text.empty()) << where;
        EXPECT_FALSE(containsHan(text)) << where << ": " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenedOrSwitched, EnglishWalk, ::testing::Bool());

} // namespace
