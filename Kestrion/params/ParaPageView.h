#pragma once

#include "CSplitterControl.h"
#include "LangText.h"
#include "ParaButton.h"
#include "ParaPageWidgets.h"
#include "ReportList.h"
#include "WindowMessages.h"

#include "platform/ui/Window.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QWidget>
#include <numeric>
#include <span>
#include <string>
#include <vector>

// A column of a page's list: the language key of its heading and its width in pixels.
struct PageColumn {
    const char* heading;
    int width;
};

// What the parameter page's and the object page's views share: the splitter bar, the group tree,
// the list and the buttons under it, their layout, the splitter drag and the colour styles. View
// names its control ids (IDC_SPLITTER, IDC_TREE, IDC_LIST), builds its controls in
// createControls() through the helpers below, places them with pageLayout(), builds its popup
// menus (BuildTreeMenu(), BuildListMenu()) and handles OnTreeSelChanged(), OnListClick(),
// OnCommand() and OnCustomGroupClosed().
template <class View, class List> class ParaPageView : public platform::ui::Window<QWidget> {
public:
    static constexpr float kInitialWidthRatio = 3.5f;

    // Creates the controls on the first call; places them by the view's layout.
    void LayoutControls() {
        const bool created = m_Tree != nullptr;
        if (!created)
            self().createControls();
        const ParaLayout layout = View::pageLayout(rect(), m_fWidthRatio);
        if (!created)
            m_Splitter->Create(layout.splitter, this, View::IDC_SPLITTER);
        placePageControls(layout, m_Splitter, m_Tree, m_List, m_buttons);
        update();
    }

    void SetStyleA() { applyStyle("A"); }
    void SetStyleB() { applyStyle("B"); }
    void SetStyleC() { applyStyle("C"); }
    void SetStyleD() { applyStyle("D"); }
    // The list's column headings in the language in force.
    void UpdateColumnTitles() {
        if (!m_List)
            return;
        for (std::size_t col = 0; col < m_columns.size(); ++col)
            m_List->SetColumnHeading(static_cast<int>(col), LoadLangString(m_columns[col].heading));
    }

    QTreeWidget* m_Tree = nullptr;
    List* m_List = nullptr;
    CSplitterControl* m_Splitter = nullptr;
    float m_fWidthRatio = kInitialWidthRatio;
    std::string m_strStyle;
    // The file of the recipe whose values the page holds; the frame's title names it.
    std::string m_strRecipeFile;

protected:
    // Commands, the splitter's drag and the closing of the custom groups dialog.
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam, platform::ui::LPARAM lParam) override {
        switch (msg) {
        case platform::ui::WM_COMMAND:
            self().OnCommand(int(platform::ui::LOWORD(wParam)));
            return 0;
        case platform::ui::WM_NOTIFY:
            if (wParam == View::IDC_SPLITTER && lParam)
                onSplitterMoved(reinterpret_cast<const NMSPLITTER*>(lParam)->delta);
            return 0;
        case WM_CUSTOMGROUP_CLOSED:
            return self().OnCustomGroupClosed();
        default:
            return 0;
        }
    }

    // Runs the handler of a command found in the page's table when the command is enabled; false
    // for a command the page does not have. A value still open in the list's editor is taken
    // first, so that the command works on what the list shows; a refused one stops it.
    template <class Handlers> bool runCommand(const Handlers& handlers, int id) {
        const auto handler = handlers.find(id);
        if (handler == handlers.end())
            return false;
        if (self().OnUpdateReadWrite(id) && (!m_List || m_List->CommitOpenEditor()))
            (self().*handler->second)();
        return true;
    }

    // The splitter bar and the group tree; choosing an item runs OnTreeSelChanged, a right click
    // selects the item under the pointer and opens the tree's menu.
    void createSplitterAndTree() {
        m_Splitter = AddControl(View::IDC_SPLITTER, new CSplitterControl(this));
        m_Tree = AddControl(View::IDC_TREE, new QTreeWidget(this));
        setUpPageTree(m_Tree);
        connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { self().OnTreeSelChanged(); });
        connect(m_Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            if (QTreeWidgetItem* item = m_Tree->itemAt(pos))
                m_Tree->setCurrentItem(item);
            showMenu(self().BuildTreeMenu());
        });
    }
    // The list with its columns; a tick the user changes runs OnListClick, a right click opens the
    // list's menu.
    void createList(std::span<const PageColumn> columns) {
        m_List = AddControl(View::IDC_LIST, new List(this));
        m_columns = columns;
        for (const PageColumn& column : columns)
            m_List->InsertColumn(m_List->GetColumnCount(), LoadLangString(column.heading), LVCFMT_CENTER,
                                 column.width);
        setUpPageList(m_List);
        m_List->onCheckChanged = [this](int row, bool checked) {
            if (!m_settingChecks)
                self().OnListClick(row, checked);
        };
        connect(m_List, &QWidget::customContextMenuRequested, this, [this] { showMenu(self().BuildListMenu()); });
    }
    // One button under the list, in the page's style; a press runs OnCommand(id).
    CStateButton* addButton(int id, const char* textKey) {
        auto* button = AddControl(id, new ParaButton(LoadLangString(textKey), &m_strStyle, this));
        connect(button, &QPushButton::clicked, this, [this, id] { self().OnCommand(id); });
        m_buttons.push_back(button);
        return button;
    }

    // Sets ticks without taking them for the user's clicks.
    void setChecks(const std::vector<int>& rows, bool checked) {
        m_settingChecks = true;
        for (int row : rows)
            m_List->SetCheck(row, checked);
        m_settingChecks = false;
    }
    // Ticks or clears every row of the page. With the whole table shown, ticked becomes every
    // record in table order, or nothing; with a part of it, keepRow(row) keeps each row's record,
    // so that the ticks of other pages stay.
    template <class KeepRow>
    void tickEveryRow(bool checked, std::vector<CDBPARAMETER>& ticked, KeepRow keepRow) {
        if (!m_List || m_List->GetItemCount() == 0)
            return;
        const int count = m_List->GetItemCount();
        std::vector<int> rows(static_cast<size_t>(count));
        std::iota(rows.begin(), rows.end(), 0);
        setChecks(rows, checked);
        if (size_t(count) == m_List->m_Params.size()) {
            if (checked)
                ticked = m_List->m_Params;
            else
                ticked.clear();
            return;
        }
        for (int row : rows)
            keepRow(row);
    }

    void applyStyle(const std::string& letter) {
        if (!applyStyleColours(letter, m_List, m_Tree))
            return;
        m_strStyle = letter;
        update();
        for (CStateButton* button : m_buttons)
            button->update();
    }

    void onSplitterMoved(int delta) {
        m_fWidthRatio = followSplitter(m_Tree, m_List, delta, m_fWidthRatio);
        LayoutControls();
    }

    void resizeEvent(QResizeEvent* event) override {
        Window::resizeEvent(event);
        if (m_Tree)
            LayoutControls();
    }

    bool m_settingChecks = false; // the page itself sets ticks: not a click
    std::vector<CStateButton*> m_buttons;
    std::span<const PageColumn> m_columns; // the page's static column table

private:
    View& self() { return static_cast<View&>(*this); }

    // Shows a popup menu at the pointer and sends the chosen command to the page.
    void showMenu(QMenu* menu) {
        QAction* chosen = menu->exec(QCursor::pos());
        const int id = chosen ? chosen->data().toInt() : 0;
        delete menu;
        if (id)
            SendMessage(platform::ui::WM_COMMAND, platform::ui::WPARAM(id));
    }
};
