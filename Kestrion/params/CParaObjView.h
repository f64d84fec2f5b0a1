#pragma once

#include "CMyListCtrlObj.h"
#include "ParaObjLogic.h"
#include "ParaPageView.h"

#include <QWidget>
#include <string>
#include <vector>

class CSysParam;
class CSplitterControl;
class CStateButton;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The object dictionary page's view: the object group tree, a splitter bar, the object list and
// six buttons under it. Rows, texts, keys, layout and the read-result updates come from
// ParaObjLogic; every command arrives as WM_COMMAND and runs through one command table.
class CParaObjView : public ParaPageView<CParaObjView, CMyListCtrlObj> {
public:
    static constexpr int kTemplateId = 404;
    static constexpr int IDC_SPLITTER = 3000;
    static constexpr int IDC_TREE = 3001;
    static constexpr int IDC_LIST = 3002;

    CParaObjView();
    ~CParaObjView() override;

    void OnInitialUpdate();
    static ParaLayout pageLayout(const QRect& client, float widthRatio);

    // ---- tree and rows ----
    int FillGroupTree();
    // The root's label in the language in force; the groups are named by the database.
    void RelabelTree();
    // The buttons under the list in the language in force.
    void RelabelButtons();
    int ShowGroup(const std::string& groupNo);
    int ShowAll();
    int RestoreChecks();
    void OnTreeSelChanged();
    // A tick changed on a row: the ticked objects follow.
    void OnListClick(int row, bool checked);
    void OnCheckAllOnPage();
    void OnUncheckAllOnPage();
    platform::ui::LRESULT OnCustomGroupClosed();

    // ---- commands ----
    bool OnCommand(int id);
    bool OnUpdateReadWrite(int id) const;
    void OnReadChecked();
    void OnWriteChecked();
    void OnStoreParameters();
    void OnRestoreParameters();
    // Recipes (CParaViewRecipe.cpp).
    void OnOpenRecipe();
    void OnSaveRecipe();
    void OnEditFunctionCodes();
    void OnCustomGroups();
    void OnDeleteGroup();
    void OnRenameGroup();
    // The end of a group's rename: 1 keeps the new label, 0 refuses it.
    int OnTreeEndLabelEdit(const std::string& newText);
    void OnCompare();
    void OnClearRecipe();
    void OnNothing() {}
    // The parameter page's delete-code and modify-code, on its selection, when it is open.
    void OnDeleteFunctionCode();
    void OnModifyFunctionCode();

    // ---- read results and recipes ----
    int ApplyReadValues();
    int ApplyReadValuesToTicked();
    void ShowTickedValues();
    static void SortByIndex(std::vector<CDBPARAMETER>& records);
    int ApplyRecipeValues();
    // The page took another table and holds no recipe any more: the recipe is emptied and the
    // frame's title no longer names it.
    void DropRecipe();
    // The frame's title in the language in force: the recipe whose values the page holds, else
    // the page's own.
    std::string FrameTitle() const;

    QMenu* BuildListMenu();
    QMenu* BuildTreeMenu();

    // Whether a list row is highlighted as changed from its default.
    bool RowHighlighted(int row) const;
    // The group number of a tree item, empty for the root.
    static std::string ItemGroup(const QTreeWidgetItem* item);

    // ---- the page's state ----
    CStateButton* m_btnRead = nullptr;
    CStateButton* m_btnWrite = nullptr;
    CStateButton* m_btnStore = nullptr;
    CStateButton* m_btnRestore = nullptr;
    CStateButton* m_btnOpenRecipe = nullptr;
    CStateButton* m_btnSaveRecipe = nullptr;
    std::string m_strOldLabel;
    QTreeWidgetItem* m_hRootItem = nullptr;

private:
    friend class ParaPageView<CParaObjView, CMyListCtrlObj>;
    void createControls();
    void readStyleFile();
    void fillRows(const std::vector<size_t>& rows, size_t customRows);
    const CDBPARAMETER* recordOfRow(int row) const;
    void tickPage(bool checked);
    void writeMemory(std::uint32_t word, const char* success);

    CSysParam& m_sys;
};
