/*
 * Shows the drive's parameter table as a group tree beside a list and keeps the current values of
 * the listed rows up to date over Modbus. A tree selection becomes a ShownView, which fillView
 * turns into rows, ticks and marks and, while online, into a read of that view. m_shown records
 * what the list displays, and the refresh methods choose their registers from it, not from the
 * tree's selection. Reads meet in readView, which plans register blocks, decodes them and writes
 * back both cells and records. m_notRead and m_failed hold codes whose current value is not to be
 * believed, and m_bRefreshStopped halts reading after a failure until a view is shown afresh or
 * the connection changes.
 */
#include "CParaView.h"

#include "ParaButton.h"
#include "ParaPageWidgets.h"
#include "ParaPopupMenu.h"

#include "CSplitterControl.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <qdrawutil.h>
#include <set>
#include <unordered_map>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kRootFontPixels = 17;

// Where a tree item keeps its kind.
constexpr int kRoleKind = Qt::UserRole;
constexpr int kRoleAxis = Qt::UserRole + 1;
constexpr int kRoleGroup = Qt::UserRole + 2;

// Together no wider than the list of a page on a screen 1366 pixels wide, so that the last
// column, Maximum, shows whole there.
constexpr PageColumn kColumns[] = {
    {"IDS_ParaView_1", 50},  {"IDS_ParaView_2", 70},   {"IDS_ParaView_3", 200},
    {"IDS_ParaView_4", 160}, {"IDS_ParaView_94", 160}, {"IDS_ParaView_5", 90},
    {"IDS_ParaView_6", 80},  {"IDS_ParaView_7", 100},  {"IDS_ParaView_8", 100}};
// Positions in kColumns, counted from 0, so kColCode is the 70-pixel IDS_ParaView_2 column.
// Reordering kColumns means changing these too: cells are read back by position, and the code cell
// is the key that ties a row to its record.
constexpr int kColCode = 1;
constexpr int kColSet = 3;
constexpr int kColCurrent = 4;
constexpr int kColDefault = 5;

struct ButtonDef {
    int id;
    const char* text;
};
// Left to right under the list.
constexpr ButtonDef kButtons[] = {
    {paracmd::kReadCheckedButton, "IDS_ParaView_11"}, {paracmd::kWriteCheckedButton, "IDS_ParaView_10"},
    {paracmd::kWriteAll, "IDS_ParaView_96"},          {paracmd::kOpenRecipeButton, "IDS_ParaView_92"},
    {paracmd::kSaveCurrentButton, "IDS_ParaView_93"}, {paracmd::kSaveSetButton, "IDS_ParaView_86"}};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string groupLabel(const std::string& groupNo, const std::string& name) {
    return FormatLangString("IDS_ParaView_13", groupNo, name);
}

std::string customLabel() {
    return LoadLangString("IDS_ParaView_14");
}

// The labels of a multi-axis database's common and axis items ("公共参数  ", "一轴  " ...).
TreeTexts treeTexts() {
    // The two spaces become part of the visible label. Common and axis items are recognised by the
    // data stored on them, not by their text, so the padding does not affect selection.
    constexpr const char* kPadding = "  ";
    TreeTexts texts{customLabel(), &groupLabel, LoadLangString("IDS_ParaView_324") + kPadding, {}};
    // The text ids must run on without gaps: axis 0 takes IDS_ParaView_325, axis 1 takes
    // IDS_ParaView_326, and so on for each entry of axisLabels.
    for (size_t axis = 0; axis < texts.axisLabels.size(); ++axis)
        texts.axisLabels[axis] = LoadLangString("IDS_ParaView_" + std::to_string(325 + axis)) + kPadding;
    return texts;
}

// Paints each list cell in the colours the page gives it, looked up as it is painted.
class ParaCellDelegate final : public QStyledItemDelegate {
public:
    explicit ParaCellDelegate(CParaView* view) : QStyledItemDelegate(view), m_view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base class goes first because it fills the option from the model; the page's colours
        // then replace what it set.
        QStyledItemDelegate::initStyleOption(option, index);
        const CellLook look = m_view->CellLookAt(index.row(), index.column());
        option->backgroundBrush = platform::ui::toQColor(look.back);
        // Only the Text role is replaced. HighlightedText, which Qt styles normally use for
        // selected cells, stays as it was.
        option->palette.setColor(QPalette::Text, platform::ui::toQColor(look.text));
    }

private:
    CParaView* m_view;
};

} // namespace

// Starting from the present connection number means takeConnection reports a change only if the
// connection is replaced after the page was made.
CParaView::CParaView() : m_sys(theApp().m_SysParam), m_connection(m_sys.m_nConnection) {}

CParaView::~CParaView() {
    // Closing the page ends the administrator login.
    m_sys.m_bAdminLogin = 0;
}

// ---- start and layout ----

void CParaView::OnInitialUpdate() {
    LayoutControls();
    BuildGroupTree();
    // Headings light up under the pointer.
    m_List->horizontalHeader()->setAttribute(Qt::WA_Hover);
    readStyleFile();
    TranslateView(this, kTemplateId);
    // The transfer buttons as the main frame's tick will keep them: usable while online.
    for (int id : {IDC_READ_CHECKED, IDC_WRITE_CHECKED, IDC_WRITE_ALL})
        EnableDlgItem(id, m_sys.m_bOnline != 0);
}

void CParaView::readStyleFile() {
    const std::string letter = readStyleLetter();
    // The letter is kept even when styleColour has no colour for it. applyStyle is then skipped,
    // but CellLookAt still passes the letter on.
    m_strStyle = letter;
    if (styleColour(letter))
        applyStyle(letter);
}

void CParaView::createControls() {
    createSplitterAndTree();
    createList(kColumns);
    m_List->m_nEditCol = kColSet;
    // Qt's setItemDelegate does not take ownership, so the view is passed as the delegate's parent
    // and deletes it.
    m_List->setItemDelegate(new ParaCellDelegate(this));
    for (const ButtonDef& def : kButtons)
        addButton(def.id, def.text);
}

ParaLayout CParaView::pageLayout(const QRect& client, float widthRatio) {
    return layoutControls(client, widthRatio);
}

// ---- language ----

CellLook CParaView::CellLookAt(int row, int column) const {
    // The look is worked out from the texts now in the row, so an edited set value changes its
    // colours at the next paint with no state to update. recordOf searches m_Params for each
    // painted cell and gives a null record when the code is not there.
    return cellLook(column, m_List->GetItemText(row, kColSet), m_List->GetItemText(row, kColDefault),
                    recordOf(m_List->GetItemText(row, kColCode)), m_strStyle);
}

// ---- the tree ----

TreeItemData CParaView::ItemData(const QTreeWidgetItem* item) {
    // A null item yields a default TreeItemData. RefillForSelection relies on this, as it calls
    // here before testing the item.
    TreeItemData data;
    if (!item)
        return data;
    data.kind = static_cast<TreeItemKind>(item->data(0, kRoleKind).toInt());
    data.axis = item->data(0, kRoleAxis).toInt();
    data.groupNo = item->data(0, kRoleGroup).toString().toStdString();
    return data;
}

int CParaView::BuildGroupTree() {
    if (!m_Tree)
        return 0;
    // Clearing the tree and changing its current item would otherwise emit selection signals and
    // could refill the list in the middle of the rebuild.
    const QSignalBlocker quiet(m_Tree);
    // This deletes the old items, so a QTreeWidgetItem pointer kept from before the call is no
    // longer valid; m_hRootItem is set again below.
    m_Tree->clear();
    const std::vector<TreeNode> nodes =
        buildTreeShape(m_sys.m_strDbFile, m_sys.m_GroupList, m_sys.m_bAdminLogin != 0, treeTexts());
    std::vector<QTreeWidgetItem*> items;
    for (const TreeNode& node : nodes) {
        // parent is an index into the nodes already created, so a parent must come before its
        // children. A node with parent -1 becomes a top-level item, one with parent 0 hangs under
        // items[0].
        auto* item =
            node.parent < 0 ? new QTreeWidgetItem(m_Tree) : new QTreeWidgetItem(items[size_t(node.parent)]);
        item->setText(0, qs(node.label));
        item->setData(0, kRoleKind, int(node.data.kind));
        item->setData(0, kRoleAxis, node.data.axis);
        item->setData(0, kRoleGroup, qs(node.data.groupNo));
        items.push_back(item);
    }
    // The first node is taken as the root, so buildTreeShape must return at least one node.
    m_hRootItem = items.front();
    QFont rootFont(kCjkFontFamily);
    rootFont.setPixelSize(kRootFontPixels);
    rootFont.setWeight(QFont::Black);
    m_hRootItem->setFont(0, rootFont);
    m_bMultiAxisTree = isMultiAxisDatabase(m_sys.m_strDbFile) ? 1 : 0;
    m_hRootItem->setExpanded(true);
    // A rebuilt tree has no selection. RelabelTree restores it from m_shown afterwards.
    m_Tree->setCurrentItem(nullptr);
    return 1;
}

void CParaView::OnTreeSelChanged() {
    const QTreeWidgetItem* item = m_Tree->currentItem();
    if (!item)
        return;
    const TreeItemData data = ItemData(item);
    switch (data.kind) {
    case TreeItemKind::Group:
        FillParamList(data.groupNo);
        break;
    case TreeItemKind::Custom:
        // The custom item is passed by its label, and FillParamList recognises that text as the
        // custom view.
        FillParamList(item->text(0).toStdString());
        break;
    case TreeItemKind::Axis:
        ShowAxisParams(viewOfItem(data).key);
        break;
    case TreeItemKind::Common:
        ShowCommonParams();
        break;
    case TreeItemKind::Root:
        ResetParamList();
        break;
    }
}

// ---- the list ----

int CParaView::fillView(const ShownView& view) {
    // Returns 0 when there is no list or no table, otherwise 1, even if the read that follows
    // fails. The steps depend on their order: rows first, then ticks and selection, then marks,
    // then the read.
    if (!m_List)
        return 0;
    // A value still open in the editor is taken while its row is there; the end the editor has
    // posted would otherwise land in a row of the new view.
    m_List->CommitOpenEditor();
    m_List->DeleteAllItems();
    // Reset before the empty-table return, so that a later refresh does not go on reading the view
    // whose rows were just removed.
    m_shown = {};
    if (m_List->m_Params.empty())
        return 0;
    m_shown = view;
    // The result holds indices into m_Params, not list rows. The two differ as soon as a view
    // leaves records out, which is why rows are matched to records by code elsewhere.
    const std::vector<size_t> rows = rowsOfView(m_List->m_Params, view, m_sys.m_CustomCodes);
    m_List->SetRedraw(false);
    for (size_t index : rows) {
        const RowTexts texts = rowTexts(m_List->m_Params[index], view.kind);
        // Column 0 stays blank; the loop starts at column 1, so texts[0] is not shown.
        const int row = m_List->InsertItem(m_List->GetItemCount(), "");
        for (int col = 1; col < int(texts.size()); ++col)
            m_List->SetItemText(row, col, texts[size_t(col)]);
    }
    m_List->SetRedraw(true);
    RestoreChecks();
    selectShownItem();
    // The rows were just filled with the records' stored current values. The marks must come after
    // that, to cover those belonging to codes that are unread or failed.
    showMarks();
    if (!m_sys.m_bOnline)
        return 1;
    // The result is not needed because the view is read either way. The call makes sure that rows
    // of a new connection are marked as unread before the first block arrives.
    takeConnection();
    readShownView();
    return 1;
}

void CParaView::readShownView() {
    // Showing a view lifts a stop left by an earlier failure, so each newly shown view gets one
    // fresh attempt. Only the Group case passes group as true, which also makes a failure visible
    // in its rows.
    switch (m_shown.kind) {
    case ParaViewKind::Group:
        m_sys.m_bRefreshStopped = 0;
        ReadGroupValues(m_shown.key, false, true, false);
        break;
    case ParaViewKind::Axis:
        m_sys.m_bRefreshStopped = 0;
        ReadGroupValues({}, false, false, true);
        break;
    case ParaViewKind::Common:
        m_sys.m_bRefreshStopped = 0;
        ReadGroupValues({}, true, false, false);
        break;
    case ParaViewKind::Whole:
        m_sys.m_bRefreshStopped = 0;
        ReadGroupValues({}, false, false, false);
        break;
    case ParaViewKind::Custom:
        // The custom group shows "[...]" as current values and is never read.
        m_sys.m_bRefreshStopped = 0;
        break;
    case ParaViewKind::None:
        break;
    }
}

bool CParaView::takeConnection() {
    // True is returned once for each change: with m_connection at 4 and the number now 5, the
    // first call returns true and the next returns false.
    const int now = m_sys.m_nConnection;
    if (now == m_connection)
        return false;
    m_connection = now;
    m_failed.clear();
    // The whole table is marked, not just the listed rows, so values from the former connection
    // are also covered when another group is opened later.
    if (m_List)
        for (const CDBPARAMETER& row : m_List->m_Params)
            m_notRead.insert(row.NUM);
    // A failure on the old connection must not keep the new one from being read.
    m_sys.m_bRefreshStopped = 0;
    showMarks();
    return true;
}

bool CParaView::showsNotRead() const {
    if (!m_List || m_notRead.empty())
        return false;
    // m_notRead can hold codes of groups that are not listed, so a non-empty set alone does not
    // mean this view needs a read.
    for (int item = 0; item < m_List->GetItemCount(); ++item)
        if (m_notRead.count(m_List->GetItemText(item, kColCode)))
            return true;
    return false;
}

void CParaView::showMarks() {
    // The custom group shows "[...]" and is never read.
    if (!m_List || m_shown.kind == ParaViewKind::Custom || (m_notRead.empty() && m_failed.empty()))
        return;
    const std::string failed = LoadLangString(kRefreshFailedKey);
    const std::string notRead = LoadLangString(kNotReadKey);
    for (int item = 0; item < m_List->GetItemCount(); ++item) {
        const std::string code = m_List->GetItemText(item, kColCode);
        // A code in both sets shows the failure text, since m_failed is tested first.
        const std::string* mark = m_failed.count(code) ? &failed : m_notRead.count(code) ? &notRead : nullptr;
        if (mark && m_List->GetItemText(item, kColCurrent) != *mark)
            m_List->SetItemText(item, kColCurrent, *mark);
    }
}

QTreeWidgetItem* CParaView::itemOfView(const ShownView& view) const {
    if (!m_Tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_Tree); *it; ++it)
        if (viewOfItem(ItemData(*it)) == view)
            return *it;
    return nullptr;
}

void CParaView::selectShownItem() {
    // A view with no matching item gives null, which clears the tree's selection instead of
    // leaving it on an item the list does not show.
    QTreeWidgetItem* item = itemOfView(m_shown);
    if (!m_Tree || m_Tree->currentItem() == item)
        return;
    // The list already shows this view. An unblocked signal could start fillView again from inside
    // fillView.
    const QSignalBlocker quiet(m_Tree);
    m_Tree->setCurrentItem(item);
}

void CParaView::RelabelTree() {
    BuildGroupTree();
    selectShownItem();
    // The marks are texts in the language in force. Marked cells still hold the old language's
    // text, differ from the new one and are therefore rewritten; the other cells are left alone.
    showMarks();
}

int CParaView::FillParamList(const std::string& key) {
    // The custom view is recognised by either of two texts, because OnCustomGroupClosed looks for
    // IDS_ParaView_84 while the tree's label comes from IDS_ParaView_14. Any other key, including
    // an empty one, becomes a Group view.
    const bool custom = !key.empty() && (key == customLabel() || key == LoadLangString("IDS_ParaView_84"));
    return fillView(custom ? ShownView{ParaViewKind::Custom, {}} : ShownView{ParaViewKind::Group, key});
}

int CParaView::ShowAxisParams(const std::string& axisLetter) {
    return fillView({ParaViewKind::Axis, axisLetter});
}

int CParaView::ShowCommonParams() {
    return fillView({ParaViewKind::Common, {}});
}

int CParaView::ResetParamList() {
    return fillView({ParaViewKind::Whole, {}});
}

int CParaView::RefillForSelection() {
    // Unlike OnTreeSelChanged, this refills the list even with no selection, using an empty group
    // key. Axis and common items get their own view only while m_bMultiAxisTree is set; otherwise
    // they fall through to their group number.
    const QTreeWidgetItem* item = m_Tree ? m_Tree->currentItem() : nullptr;
    const TreeItemData data = ItemData(item);
    if (!item)
        FillParamList({});
    else if (data.kind == TreeItemKind::Root)
        ResetParamList();
    else if (data.kind == TreeItemKind::Axis && m_bMultiAxisTree)
        ShowAxisParams(viewOfItem(data).key);
    else if (data.kind == TreeItemKind::Common && m_bMultiAxisTree)
        ShowCommonParams();
    else if (data.kind == TreeItemKind::Custom)
        FillParamList(item->text(0).toStdString());
    else
        FillParamList(data.groupNo);
    return 1;
}

int CParaView::RestoreChecks() {
    if (!m_List || m_List->GetItemCount() == 0)
        return 0;
    // The ticks live in m_CheckedParams by code and so outlast the rows. Opening group after group
    // keeps them, and each fill ticks again whichever of those codes it lists.
    std::set<std::string> ticked;
    for (const CDBPARAMETER& p : m_sys.m_CheckedParams)
        ticked.insert(p.NUM);
    std::vector<int> rows;
    for (int row = 0; row < m_List->GetItemCount(); ++row)
        if (ticked.count(m_List->GetItemText(row, kColCode)))
            rows.push_back(row);
    setChecks(rows, true);
    return 1;
}

// The pointer leads into m_Params and is valid only until that vector is changed. m_List must
// exist; callers test it where it may not.
const CDBPARAMETER* CParaView::recordOf(const std::string& code) const {
    for (const CDBPARAMETER& p : m_List->m_Params)
        if (p.NUM == code)
            return &p;
    return nullptr;
}

std::vector<CDBPARAMETER> CParaView::tickedAsShown() const {
    std::vector<CDBPARAMETER> records;
    if (!m_List)
        return records;
    // Copies are taken from the list's records, not from m_CheckedParams, so they carry the values
    // the page holds now. Ticked codes missing from the table are dropped, and the order is that
    // of m_CheckedParams.
    for (const CDBPARAMETER& ticked : m_sys.m_CheckedParams)
        if (const CDBPARAMETER* row = recordOf(ticked.NUM))
            records.push_back(*row);
    return records;
}

void CParaView::keepTicked(const CDBPARAMETER& record, bool checked) {
    if (checked)
        CMyListCtrl::AddCheckedParam(record);
    else
        CMyListCtrl::RemoveCheckedParam(record);
}

void CParaView::OnListClick(int row, bool checked) {
    // The row's code decides which record is meant. m_ClickParam is used only while its code
    // matches, so a record left from an earlier press is not ticked in place of this row's.
    const std::string code = m_List->GetItemText(row, kColCode);
    // The list took the pressed row's record; a tick changed from the keyboard has none.
    const CDBPARAMETER* record = m_List->m_ClickParam.NUM == code ? &m_List->m_ClickParam : recordOf(code);
    if (record)
        keepTicked(*record, checked);
}

void CParaView::OnCheckAllOnPage() {
    tickPage(true);
}

void CParaView::OnUncheckAllOnPage() {
    tickPage(false);
}

void CParaView::tickPage(bool checked) {
    tickEveryRow(checked, m_sys.m_CheckedParams, [this, checked](int row) {
        if (const CDBPARAMETER* record = recordOf(m_List->GetItemText(row, kColCode)))
            keepTicked(*record, checked);
    });
}

LRESULT CParaView::OnCustomGroupClosed() {
    if (!m_hRootItem)
        return 0;
    const QString custom = qs(LoadLangString("IDS_ParaView_84"));
    for (int i = 0; i < m_hRootItem->childCount(); ++i) {
        QTreeWidgetItem* item = m_hRootItem->child(i);
        if (item->text(0) == custom) {
            // Called directly because Qt signals no change when the item is already current, and
            // the list must be refilled in that case too.
            FillParamList(custom.toStdString());
            m_Tree->setFocus();
            m_Tree->setCurrentItem(item);
            break;
        }
    }
    return 0;
}

void CParaView::OnClearRecipe() {
    m_sys.m_RecipeParams.clear();
    // The list goes back to the whole table, whichever view was open.
    ResetParamList();
}

// ---- live refresh ----

void CParaView::RefreshSelectedGroup() {
    // A new connection gets a full read of the view through readShownView, which also lifts the
    // stop. Only later calls use the lighter reads below.
    if (takeConnection()) {
        readShownView();
        return;
    }
    switch (m_shown.kind) {
    case ParaViewKind::Group:
        ReadGroupValues(m_shown.key, false, true, false);
        break;
    case ParaViewKind::Axis:
    case ParaViewKind::Common:
    case ParaViewKind::Whole: {
        // A view of many groups reads the groups of the rows on screen, so that a tick costs
        // about what a group's does; a page no one sees reads nothing.
        if (!m_List || !m_List->isVisible())
            return;
        const std::set<std::string> onScreen = codesOnScreen();
        RefreshView view{RefreshView::Whole, {}};
        if (m_shown.kind == ParaViewKind::Axis)
            view = {RefreshView::Axis, m_shown.key};
        else if (m_shown.kind == ParaViewKind::Common)
            view.kind = RefreshView::Common;
        // Failures are not marked here: the cells keep their last text and only m_bRefreshStopped
        // records that reading ended.
        readView(view, false, &onScreen);
        break;
    }
    case ParaViewKind::Custom:
    case ParaViewKind::None:
        break;
    }
}

void CParaView::RefreshSelectedGroupNow() {
    // The connect takes the connection before its boxes; the rows it marked are read now.
    if (takeConnection() || showsNotRead()) {
        // This path clears m_bRefreshStopped. The reads in the switch below do not, so after a
        // failure with no unread rows on show they return without reading.
        readShownView();
        return;
    }
    switch (m_shown.kind) {
    // These views are read in full here, not just for the rows on screen. A Group view falls to
    // the default and is read only by the branch above.
    case ParaViewKind::Axis:
        ReadGroupValues({}, false, false, true);
        break;
    case ParaViewKind::Common:
        ReadGroupValues({}, true, false, false);
        break;
    case ParaViewKind::Whole:
        ReadGroupValues({}, false, false, false);
        break;
    default:
        break;
    }
}

std::set<std::string> CParaView::codesOnScreen() const {
    std::set<std::string> codes;
    const int count = m_List->GetItemCount();
    if (count == 0)
        return codes;
    // rowAt returns -1 where there is no row, so the lower bound is held at 0.
    const int first = std::max(0, m_List->rowAt(0));
    // The last visible pixel line is height - 1. With 5 rows in a viewport tall enough for 20,
    // rowAt gives -1 here and last becomes 4.
    int last = m_List->rowAt(m_List->viewport()->height() - 1);
    if (last < 0)
        last = count - 1; // the rows end above the bottom
    for (int row = first; row <= last; ++row)
        codes.insert(m_List->GetItemText(row, kColCode));
    return codes;
}

void CParaView::ReadGroupValues(const std::string& key, bool common, bool group, bool axis) {
    // The flags are tested in the order axis, common, group, and with none set the view is Whole.
    // Callers set at most one.
    RefreshView view{RefreshView::Whole, key};
    if (axis) {
        // The axis letter comes from m_shown, not from key, which callers leave empty for an axis
        // read.
        view = {RefreshView::Axis, m_shown.kind == ParaViewKind::Axis ? m_shown.key : std::string()};
    } else if (common) {
        view.kind = RefreshView::Common;
    } else if (group) {
        view.kind = RefreshView::Group;
    }
    readView(view, group);
}

void CParaView::readView(const RefreshView& view, bool markFailures, const std::set<std::string>* onlyFor) {
    if (!m_List || m_List->m_Params.empty())
        return;
    std::vector<CDBPARAMETER>& rows = m_List->m_Params;
    // Another model's registers mean other things on this drive: none is read.
    if (!m_sys.ForeignDatabaseText().empty()) {
        // No register is read in this case. Every row is marked as unread, so values from an
        // earlier connection do not pass for this drive's.
        for (const CDBPARAMETER& row : rows)
            m_notRead.insert(row.NUM);
        showMarks();
        return;
    }
    // Once a block has failed, the refresh ticks end here without waiting on the link again, until
    // readShownView or takeConnection clears the flag.
    if (m_sys.m_bRefreshStopped)
        return;
    std::vector<BlockRead> reads = planBlockReads(rows, view);
    if (onlyFor)
        std::erase_if(reads, [&](const BlockRead& read) {
            // A block is dropped only if none of its rows is on screen. If a block covers three
            // codes and only the middle one is visible, it is read whole and all three are
            // updated.
            return std::none_of(read.rows.begin(), read.rows.end(), [&](const BlockRead::Row& row) {
                return onlyFor->count(rows[row.index].NUM) != 0;
            });
        });
    if (reads.empty())
        return;
    // Each row's list item by its code, so that a row the list lacks shifts nothing.
    std::unordered_map<std::string, int> itemOf;
    // emplace keeps the first entry, so if a code is listed twice only its first row receives
    // values.
    for (int item = 0; item < m_List->GetItemCount(); ++item)
        itemOf.emplace(m_List->GetItemText(item, kColCode), item);

    // Only the cells whose text changes are repainted, so the list's drawing stays on.
    bool unlocked = false;
    for (const BlockRead& read : reads) {
        // The administrator's groups answer only after the access code, whichever view reads them.
        if (!unlocked && isAdminGroup(rows[read.rows.front().index].GroupNO, m_sys.m_bMultiAxis != 0)) {
            // Sent at most once per call, just before the first block that needs it; a view
            // without such groups never sends it.
            m_sys.UnlockHiddenGroup();
            unlocked = true;
        }
        // Sized to exactly the number of registers requested, as the read writes into this buffer,
        // and zeroed so that nothing of the previous block remains.
        m_block.assign(size_t(read.count), 0);
        const LinkResult result =
            m_sys.RetryLinkCall(1, [&](CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int) {
                return modbus.ReadMultipleRegisters(port, station, read.first, unsigned(read.count),
                                                    m_block.data());
            });
        if (!result) {
            const std::string failedText = LoadLangString(kRefreshFailedKey);
            if (markFailures)
                for (int item = 0; item < m_List->GetItemCount(); ++item) {
                    // All listed rows are marked, including those an earlier block of this same
                    // call had just updated.
                    m_failed.insert(m_List->GetItemText(item, kColCode));
                    if (m_List->GetItemText(item, kColCurrent) != failedText)
                        m_List->SetItemText(item, kColCurrent, failedText);
                }
            // The remaining blocks are given up as well, so a lost link costs one failed call and
            // not one for each block.
            m_sys.m_bRefreshStopped = 1;
            return;
        }
        for (const CellValue& cell : decodeBlock(rows, read, m_block)) {
            CDBPARAMETER& row = rows[cell.index];
            const auto item = itemOf.find(row.NUM);
            // A record without a list row keeps its old value and its unread mark, so it is still
            // known as unread when its own view is opened.
            if (item == itemOf.end())
                continue;
            // The marks are dropped before the comparison below, because a successful read settles
            // them even when the value has not changed.
            m_notRead.erase(row.NUM);
            m_failed.erase(row.NUM);
            const std::string shown = m_List->GetItemText(item->second, kColCurrent);
            if (!cellChanges(row, shown, cell))
                continue;
            // The cell is rewritten only if its text differs, which avoids a needless repaint; the
            // record takes the new value either way.
            if (cell.text != shown)
                m_List->SetItemText(item->second, kColCurrent, cell.text);
            row.CurValue = cell.value;
        }
    }
}

// ---- commands and menus ----

bool CParaView::OnUpdateReadWrite(int id) const {
    return paraCommandEnabled(id, m_sys.m_bOnline != 0);
}

bool CParaView::OnCommand(int id) {
    using Handler = void (CParaView::*)();
    using namespace paracmd;
    // The command table of the page: menu, toolbar, accelerator and button ids.
    static const std::map<int, Handler> handlers = {
        {kCheckAll, &CParaView::OnCheckAllOnPage},
        {kUncheckAll, &CParaView::OnUncheckAllOnPage},
        {kReadChecked, &CParaView::OnReadChecked},
        {kReadCheckedButton, &CParaView::OnReadChecked},
        {kWriteChecked, &CParaView::OnWriteChecked},
        {kWriteCheckedButton, &CParaView::OnWriteChecked},
        {kWriteAll, &CParaView::OnWriteAll},
        {kOpenRecipe, &CParaView::OnOpenRecipe},
        {kOpenRecipeButton, &CParaView::OnOpenRecipe},
        {kSaveCurrent, &CParaView::OnSaveRecipeCurrentValues},
        {kSaveCurrentButton, &CParaView::OnSaveRecipeCurrentValues},
        {kSaveSet, &CParaView::OnSaveRecipeSetValues},
        {kSaveSetButton, &CParaView::OnSaveRecipeSetValues},
        {kCopyCurrent, &CParaView::OnCopyCurrentValues},
        {kPasteSet, &CParaView::OnPasteToSetValues},
        {kRestoreFactory, &CParaView::OnRestoreFactoryDefaults},
        {kAddCode, &CParaView::OnAddFunctionCode},
        {kDeleteCode, &CParaView::OnDeleteFunctionCode},
        {kModifyCode, &CParaView::OnModifyFunctionCode},
        {kCustomGroups, &CParaView::OnCustomGroups},
        {kDeleteGroup, &CParaView::OnDeleteGroup},
        {kRenameGroup, &CParaView::OnRenameGroup},
        {kCompare, &CParaView::OnCompare},
        {kClearRecipe, &CParaView::OnClearRecipe},
    };
    // A command's menu and button ids are separate entries with the same handler: kReadChecked and
    // kReadCheckedButton both run OnReadChecked. A new id needs its own entry in the table.
    return runCommand(handlers, id);
}

QMenu* CParaView::BuildListMenu() {
    // The entries depend on whether the drive is online at this moment, so the menu has to be
    // built anew each time it is opened.
    return buildPopupMenu(this, listMenuEntries(m_sys.m_bOnline != 0));
}

QMenu* CParaView::BuildTreeMenu() {
    return buildPopupMenu(this, treeMenuEntries());
}
