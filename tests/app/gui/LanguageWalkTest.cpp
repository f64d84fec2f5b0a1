// Every page's toolbar tips and popup menus in English, walked in the main frame: none holds a
// Chinese character, whether the pages were opened in English or followed a switch to it. Every
// tool window, open or closed and kept, follows a switch as if it had been made anew.

#include "FrameTools.h"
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

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <functional>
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

// ---- tool windows ----

// What a window shows in words: its title and, in the order the controls were made, the texts
// of its buttons, labels, frames, tabs, list entries and column headings.
Texts shownTexts(const QWidget* window) {
    Texts texts{{"title", window->windowTitle().toStdString()}};
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        const std::string name = control->metaObject()->className();
        auto add = [&](const QString& text) { texts.emplace_back(name, text.toStdString()); };
        if (auto* button = qobject_cast<const QAbstractButton*>(control))
            add(button->text());
        else if (auto* label = qobject_cast<const QLabel*>(control))
            add(label->text());
        else if (auto* group = qobject_cast<const QGroupBox*>(control))
            add(group->title());
        else if (auto* tabs = qobject_cast<const QTabBar*>(control))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        else if (auto* combo = qobject_cast<const QComboBox*>(control))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        else if (auto* header = qobject_cast<const QHeaderView*>(control);
                 header && header->model() && header->orientation() == Qt::Horizontal)
            for (int i = 0; i < header->count(); ++i)
                add(header->model()->headerData(i, header->orientation()).toString());
    }
    return texts;
}

struct SwitchCase {
    const char* from;
    const char* to;
    size_t closed; // the tools at even (0) or odd (1) places are closed before the switch
};

class ToolWindowSwitch : public LinkCommandsTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    std::string language() const override { return GetParam().from; }
    // Lets the tools' own timers (a second apart at most) show the drive's values and state.
    static void runTimers() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
};

TEST_P(ToolWindowSwitch, EveryOpenOrClosedToolShowsWhatItWouldShowMadeInTheNewLanguage) {
    const std::vector<Tool> tools = allTools();
    // Every other one is closed again: a closed tool is kept, and opened again as it is.
    const auto closed = [](size_t i) { return i % 2 == GetParam().closed; };
    for (size_t i = 0; i < tools.size(); ++i) {
        tools[i].open(*frame);
        QWidget* window = tools[i].window(*frame);
        ASSERT_NE(window, nullptr) << tools[i].name;
        if (closed(i))
            window->close();
    }
    settle();
    ASSERT_TRUE(frame->SwitchLanguage(GetParam().to));
    for (size_t i = 0; i < tools.size(); ++i)
        if (closed(i))
            tools[i].open(*frame);
    runTimers();
    std::vector<Texts> kept;
    for (const Tool& t : tools)
        kept.push_back(shownTexts(t.window(*frame)));

    for (const Tool& t : tools)
        t.forget(*frame);
    settle();
    for (const Tool& t : tools)
        t.open(*frame);
    runTimers();
    for (size_t i = 0; i < tools.size(); ++i) {
        const Texts made = shownTexts(tools[i].window(*frame));
        ASSERT_EQ(kept[i].size(), made.size()) << tools[i].name;
        for (size_t k = 0; k < made.size(); ++k)
            EXPECT_EQ(kept[i][k].second, made[k].second)
                << tools[i].name << ", " << made[k].first << " " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolWindowSwitch,
                         ::testing::Values(SwitchCase{"ChineseS", "EnglishUS", 1},
                                           SwitchCase{"EnglishUS", "ChineseT", 0}),
                         [](const auto& info) {
                             return std::string(info.param.from) + "To" + info.param.to;
                         });

} // namespace
