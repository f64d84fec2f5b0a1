#pragma once

#include "CSplitterControl.h"
#include "LangText.h"
#include "ParaButton.h"
#include "ParaPageWidgets.h"
#include "ReportList.h"

#include "platform/ui/Window.h"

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
// createControls() through the helpers below, places them with pageLayout() and handles
// OnTreeSelChanged(), OnListClick() and OnCommand().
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

    QTreeWidget* m_Tree = nullptr;
    List* m_List = nullptr;
    CSplitterControl* m_Splitter = nullptr;
    float m_fWidthRatio = kInitialWidthRatio;
    std::string m_strStyle;

protected:
    // The splitter bar and the group tree; choosing an item runs OnTreeSelChanged.
    void createSplitterAndTree() {
        m_Splitter = AddControl(View::IDC_SPLITTER, new CSplitterControl(this));
        m_Tree = AddControl(View::IDC_TREE, new QTreeWidget(this));
        setUpPageTree(m_Tree);
        connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { self().OnTreeSelChanged(); });
    }
    // The list with its columns; a tick the user changes runs OnListClick.
    void createList(std::span<const PageColumn> columns) {
        m_List = AddControl(View::IDC_LIST, new List(this));
        for (const PageColumn& column : columns)
            m_List->InsertColumn(m_List->GetColumnCount(), LoadLangString(column.heading), LVCFMT_CENTER,
                                 column.width);
        setUpPageList(m_List);
        m_List->onCheckChanged = [this](int row, bool checked) {
            if (!m_settingChecks)
                self().OnListClick(row, checked);
        };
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

private:
    View& self() { return static_cast<View&>(*this); }
};
