#pragma once

#include "CMyListCtrl.h"
#include "CRunData.h"
#include "ParaPageLogic.h"
#include "ParaPageView.h"
#include "ParaRefresh.h"

#include <QWidget>
#include <set>
#include <string>
#include <vector>

class CSysParam;
class CSplitterControl;
class CStateButton;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The parameter page's view: the group tree, a splitter bar, the parameter list and six buttons
// under it. What the tree holds, which rows a selection lists, their texts and colours and the
// layout come from ParaPageLogic; the live refresh's reads from ParaRefresh. Every command of the
// page arrives as WM_COMMAND and runs through one command table.
class CParaView : public ParaPageView<CParaView, CMyListCtrl> {
public:
    static constexpr int kTemplateId = 101;
    static constexpr int IDC_SPLITTER = 2000;
    static constexpr int IDC_TREE = 2001;
    static constexpr int IDC_LIST = 2002;
    // The transfer buttons the main frame's tick enables while the drive is online.
    static constexpr int IDC_WRITE_CHECKED = paracmd::kWriteCheckedButton;
    static constexpr int IDC_READ_CHECKED = paracmd::kReadCheckedButton;
    static constexpr int IDC_WRITE_ALL = paracmd::kWriteAll;

    CParaView();
    ~CParaView() override;

    // Lays out and creates the controls, builds the tree, applies the style of config/Style.txt
    // and the language. The list stays empty until a tree item is chosen.
    void OnInitialUpdate();
    static ParaLayout pageLayout(const QRect& client, float widthRatio);

    // ---- tree and views ----
    int BuildGroupTree();
    int ResetParamList();
    // A group's rows by its number, or the custom group's for its label.
    int FillParamList(const std::string& key);
    int ShowAxisParams(const std::string& axisLetter);
    int ShowCommonParams();
    int RestoreChecks();
    int RefillForSelection();
    void OnTreeSelChanged();
    // A click toggled the tick of a row: the program's list of ticked parameters follows.
    void OnListClick(int row, bool checked);
    void OnCheckAllOnPage();
    void OnUncheckAllOnPage();
    platform::ui::LRESULT OnCustomGroupClosed();

    // ---- live refresh ----
    // The tick's refresh of what the list shows: a group whole, a view of many groups by the
    // rows on screen; the custom group is never read.
    void RefreshSelectedGroup();
    // One read of an axis, common or whole-table view, as after connecting; any view whose rows
    // are marked not read on this connection is read too.
    void RefreshSelectedGroupNow();
    // A connection other than the one the values shown were read on: every current value is
    // marked not read at once, before any box of the connect, and the refresh runs again. True
    // when the connection was new.
    bool takeConnection();
    void ReadGroupValues(const std::string& key, bool common, bool group, bool axis);

    // ---- language ----
    // The tree again in the language in force, with the shown view's item selected; the list,
    // its ticks and its typed set values stay as they are.
    void RelabelTree();

    // ---- transfers ----
    // The end of a read run, in this order on the user-interface thread: the page's records, the
    // ticked list and the set-value column take the values of m_RunDataList.
    int MergeReadValues();
    int MergeTableValues();
    void MergeListValues();
    // After a write the drive refused values of: the rows, the ticked and the recipe's records
    // of those codes take, as set values, what the drive holds instead of the refused value.
    void ShowDriveValues(const std::vector<CRunData>& held);
    // The opened recipe's records replace the page's records of their codes.
    int ApplyRecipeParams();
    // The page took another table and holds no recipe any more: the recipe is emptied and the
    // frame's title no longer names it.
    void DropRecipe();
    // The frame's title in the language in force: the recipe whose values the page holds, else
    // the page's own.
    std::string FrameTitle() const;
    // The page takes the table again after an edit of the database; each row keeps the set
    // value it showed while its record still takes it, so a write sends what the page shows.
    void TakeEditedTable();
    static void SortByAddress(std::vector<CDBPARAMETER>& records);
    // One write of 1 to a register, no retry: 1 on success.
    int WriteRegisterOne(unsigned reg);

    // ---- commands ----
    // Runs a command of the page; false for an id the page does not handle.
    bool OnCommand(int id);
    // The command update rule for the toolbar and menus.
    bool OnUpdateReadWrite(int id) const;
    // Reading and writing the ticked rows, or every row (CParaViewTransfer.cpp).
    void OnReadChecked();
    void OnWriteChecked();
    void OnWriteAll();
    // Recipes (CParaViewRecipe.cpp).
    void OnOpenRecipe();
    void OnSaveRecipeCurrentValues();
    void OnSaveRecipeSetValues();
    void OnCopyCurrentValues();
    void OnPasteToSetValues();
    void OnRestoreFactoryDefaults();
    // Editing the database (CParaViewEdit.cpp).
    void OnAddFunctionCode();
    void OnDeleteFunctionCode();
    void OnModifyFunctionCode();
    void OnCustomGroups();
    void OnDeleteGroup();
    void OnRenameGroup();
    // The end of a group's rename: 1 keeps the new label, 0 refuses it.
    int OnTreeEndLabelEdit(const std::string& newText);
    void OnCompare();
    void OnClearRecipe();

    // The popup menus as they would open now (for tests; the right clicks show them).
    QMenu* BuildListMenu();
    QMenu* BuildTreeMenu();

    // ---- the page's state ----
    int m_bAddCode = 0;
    std::string m_strOldLabel;
    QTreeWidgetItem* m_hRootItem = nullptr;
    unsigned char m_bMultiAxisTree = 0;
    std::vector<std::string> m_CopiedCodes;

    // What the list shows now.
    const ShownView& Shown() const { return m_shown; }
    // The kind of a tree item.
    static TreeItemData ItemData(const QTreeWidgetItem* item);
    // The colours of a list cell as it is painted now.
    CellLook CellLookAt(int row, int column) const;

private:
    friend class ParaPageView<CParaView, CMyListCtrl>;
    void createControls();
    // Saves the ticked records through text(db file, records sorted by register).
    void saveRecipe(bool currentValues);
    // Offline, a recipe of another model loads that model's database into the open pages.
    void switchDatabaseForRecipe(const std::string& dbFile);
    void readStyleFile();
    // Fills the list with the rows of a view, restores the ticks and, online, reads the view
    // once. 0 when the list has no rows to show from.
    int fillView(const ShownView& view);
    // The reads of the shown view as a fill makes them, the refresh running again.
    void readShownView();
    // Whether a row the list shows is marked not read on this connection.
    bool showsNotRead() const;
    // Each row whose current value is not the connected drive's shows why, in the language in
    // force: its group's refresh failed, or it was not read on this connection.
    void showMarks();
    // Reads the current values of the records not read on this connection from the drive
    // before they are saved: false, after a message naming the rows that could not be read,
    // when any could not.
    bool readCurrentValues(std::vector<CDBPARAMETER>& records);
    // The tree item that lists a view, or null.
    QTreeWidgetItem* itemOfView(const ShownView& view) const;
    // Keeps the tree's selection on the item of the shown view, without filling the list again.
    void selectShownItem();
    // The block reads of a view, values into the current-value column; with onlyFor, only the
    // reads that serve one of these codes. markFailures: a failed read marks every row of the list.
    void readView(const RefreshView& view, bool markFailures, const std::set<std::string>* onlyFor = nullptr);
    // The codes of the list's rows on screen.
    std::set<std::string> codesOnScreen() const;
    // The first row of the list control's records with this code, or null.
    const CDBPARAMETER* recordOf(const std::string& code) const;
    // The ticked records as the page's rows hold them now; codes the page lacks are left out.
    std::vector<CDBPARAMETER> tickedAsShown() const;
    // The program's list of ticked rows follows a tick of this record.
    static void keepTicked(const CDBPARAMETER& record, bool checked);
    // Ticks or clears every row of the page and keeps the program's list of ticked rows.
    void tickPage(bool checked);

    CSysParam& m_sys;
    ShownView m_shown;
    std::vector<unsigned long> m_block;
    int m_connection = 0;            // the connection the current values were read on
    std::set<std::string> m_notRead; // codes whose current value is of an earlier connection
    std::set<std::string> m_failed;  // codes whose group refresh failed since their last read
};
