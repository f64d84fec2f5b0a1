/*
 * Shows a report-style list as a Qt table view over a private model that owns the headings, cell
 * texts, ticks and colours. The view's methods check the indices they are given, change the
 * model's vectors directly and send the matching notification: a begin/end pair around inserted or
 * removed rows and columns, dataChanged for a cell's content. Qt then reads everything back
 * through data() and headerData(). A tick set by the user and one set by the program meet in
 * setChecked, which reports to the host. Skipping or reordering a notification would leave the
 * view and its selection out of step with the vectors.
 */
#include "ReportList.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <algorithm>
#include <memory>

// The rows of a report list: texts per cell, a tick per row, optional colours per cell.
class ReportListModel final : public QAbstractTableModel {
public:
    struct Column {
        QString heading;
        int format = LVCFMT_LEFT;
    };
    // A colour left unset makes data() return an empty variant, and the view then paints with its
    // own palette.
    struct Look {
        std::optional<QColor> text, back;
    };
    struct Row {
        std::vector<QString> texts;
        bool checked = false;
        // May be shorter than the column count: a column past its end has no colour of its own.
        std::unique_ptr<std::vector<Look>> looks; // only for rows that were coloured
    };

    std::vector<Column> columns;
    std::vector<Row> rows;
    bool checkBoxes = true;
    // Points at the list's public member instead of copying it, so a callback the host assigns or
    // replaces later is the one called. Both the pointer and the function behind it can be empty.
    std::function<void(int, bool)>* onCheckChanged = nullptr;

    // A table's cells have no children, so Qt's convention asks for 0 under a valid parent.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }

    // Looks the row up without a range check, so the index must name a row and column that exist
    // now. The view keeps to this as long as each change of the vectors is announced.
    QVariant data(const QModelIndex& index, int role) const override {
        const Row& row = rows[size_t(index.row())];
        const size_t col = size_t(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return col < row.texts.size() ? row.texts[col] : QString();
        case Qt::CheckStateRole:
            // The empty variant for other columns, or with tick boxes off, makes Qt draw no box at
            // all; Qt::Unchecked would draw an empty one.
            if (checkBoxes && col == 0)
                return row.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            return alignmentOf(columns[col].format);
        case Qt::ForegroundRole:
        case Qt::BackgroundRole:
            if (row.looks && col < row.looks->size()) {
                const Look& look = (*row.looks)[col];
                const auto& colour = role == Qt::ForegroundRole ? look.text : look.back;
                if (colour)
                    return *colour;
            }
            return {};
        default:
            return {};
        }
    }

    // The user's click on a tick box arrives here from Qt's item delegate. Other roles are
    // refused, so cell texts change only through the list's own methods.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || index.column() != 0 || !checkBoxes)
            return false;
        return setChecked(index.row(), value.toInt() == Qt::Checked);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checkBoxes && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return columns[size_t(section)].heading;
        if (role == Qt::TextAlignmentRole)
            return alignmentOf(columns[size_t(section)].format);
        return {};
    }

    // Common end of a user's click and SetCheck. Setting the state a row already has succeeds
    // without a repaint or a callback, so a host that repeats the same tick from within its
    // callback does not loop.
    bool setChecked(int row, bool checked) {
        Row& r = rows[size_t(row)];
        if (r.checked == checked)
            return true;
        r.checked = checked;
        const QModelIndex cell = index(row, 0);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
        // Called last, with the new state already stored: GetCheck inside the callback returns the
        // new value, and the row reference is not used again if the callback changes the rows.
        if (onCheckChanged && *onCheckChanged)
            (*onCheckChanged)(row, checked);
        return true;
    }

    void columnChanged(int col, int role) {
        // With no rows the last index would be row -1, which names no cell.
        if (!rows.empty())
            emit dataChanged(index(0, col), index(int(rows.size()) - 1, col), {role});
    }

    void cellChanged(int row, int col, int role) {
        const QModelIndex cell = index(row, col);
        emit dataChanged(cell, cell, {role});
    }

    // A format other than right or centre counts as left; vertically the text is centred in each
    // case.
    static QVariant alignmentOf(int format) {
        const Qt::Alignment horizontal = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                         : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }

    // Qt's protected signals and row notifications, for the list.
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;
};

ReportList::ReportList(QWidget* parent) : Window<QTableView>(parent), m_model(new ReportListModel) {
    // The parent link makes Qt delete the model with the list; setModel alone does not take
    // ownership.
    m_model->setParent(this);
    m_model->onCheckChanged = &onCheckChanged;
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Rows of one height let the view find the visible rows by arithmetic, not by measuring.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taken once from the font at construction; with the fixed resize mode, rows do not grow with
    // their texts.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

ReportList::~ReportList() = default;

// A position past the end appends: with 3 columns, col 9 becomes 3 and 3 is returned. A negative
// one changes nothing.
int ReportList::InsertColumn(int col, const std::string& heading, int format, int width) {
    const int count = GetColumnCount();
    if (col < 0)
        return -1;
    col = std::min(col, count);
    m_model->beginInsertColumns({}, col, col);
    m_model->columns.insert(m_model->columns.begin() + col, {QString::fromStdString(heading), format});
    // Cells to the right move along with their column. A colour vector that ends before the new
    // column needs no entry: with one look stored, inserting at 3 leaves it alone, and missing
    // entries read as uncoloured.
    for (auto& row : m_model->rows) {
        if (size_t(col) <= row.texts.size())
            row.texts.insert(row.texts.begin() + col, QString());
        if (row.looks && size_t(col) <= row.looks->size())
            row.looks->insert(row.looks->begin() + col, {});
    }
    m_model->endInsertColumns();
    // Only after endInsertColumns does the header have a section to size. A negative width is
    // ignored there, which keeps Qt's default width.
    SetColumnWidth(col, width);
    return col;
}

bool ReportList::SetColumnHeading(int col, const std::string& heading) {
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_model->columns[size_t(col)].heading = QString::fromStdString(heading);
    emit m_model->headerDataChanged(Qt::Horizontal, col, col);
    return true;
}

// Texts and colours of the columns to the right move one place left in each row, so column indices
// held by the host shift too.
bool ReportList::DeleteColumn(int col) {
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_model->beginRemoveColumns({}, col, col);
    m_model->columns.erase(m_model->columns.begin() + col);
    for (auto& row : m_model->rows) {
        if (size_t(col) < row.texts.size())
            row.texts.erase(row.texts.begin() + col);
        if (row.looks && size_t(col) < row.looks->size())
            row.looks->erase(row.looks->begin() + col);
    }
    m_model->endRemoveColumns();
    return true;
}

int ReportList::GetColumnCount() const {
    return static_cast<int>(m_model->columns.size());
}

void ReportList::SetColumnWidth(int col, int width) {
    if (col >= 0 && col < GetColumnCount() && width >= 0)
        setColumnWidth(col, width);
}

int ReportList::GetColumnWidth(int col) const {
    return columnWidth(col);
}

int ReportList::InsertItem(int row, const std::string& text) {
    if (row < 0)
        return -1;
    row = std::min(row, GetItemCount());
    m_model->beginInsertRows({}, row, row);
    ReportListModel::Row added;
    // At least one cell, so that texts[0] exists even before the first column is inserted.
    added.texts.resize(std::max<size_t>(1, m_model->columns.size()));
    added.texts[0] = QString::fromStdString(text);
    // Moved, because a row owns its colours through a unique_ptr and cannot be copied.
    m_model->rows.insert(m_model->rows.begin() + row, std::move(added));
    m_model->endInsertRows();
    return row;
}

bool ReportList::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount())
        return false;
    m_model->beginRemoveRows({}, row, row);
    m_model->rows.erase(m_model->rows.begin() + row);
    m_model->endRemoveRows();
    return true;
}

// The reset also clears the selection and the current row; the columns stay. No tick callback runs
// for the rows removed.
void ReportList::DeleteAllItems() {
    m_model->beginResetModel();
    m_model->rows.clear();
    m_model->endResetModel();
}

int ReportList::GetItemCount() const {
    return static_cast<int>(m_model->rows.size());
}

bool ReportList::SetItemText(int row, int col, const std::string& text) {
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount())
        return false;
    auto& texts = m_model->rows[size_t(row)].texts;
    if (size_t(col) >= texts.size())
        texts.resize(size_t(col) + 1);
    QString value = QString::fromStdString(text);
    // An unchanged text counts as success but sends no notification, so writing the same values
    // again causes no repaint.
    if (texts[size_t(col)] == value)
        return true;
    texts[size_t(col)] = std::move(value);
    m_model->cellChanged(row, col, Qt::DisplayRole);
    return true;
}

// A cell that does not exist gives an empty string, the same as an empty cell.
std::string ReportList::GetItemText(int row, int col) const {
    if (row < 0 || row >= GetItemCount() || col < 0)
        return {};
    const auto& texts = m_model->rows[size_t(row)].texts;
    return size_t(col) < texts.size() ? texts[size_t(col)].toStdString() : std::string();
}

// Works with tick boxes switched off too; only the user's clicks depend on that switch.
bool ReportList::SetCheck(int row, bool checked) {
    if (row < 0 || row >= GetItemCount())
        return false;
    return m_model->setChecked(row, checked);
}

bool ReportList::GetCheck(int row) const {
    return row >= 0 && row < GetItemCount() && m_model->rows[size_t(row)].checked;
}

void ReportList::SetItemSelected(int row, bool selected) {
    if (row < 0 || row >= GetItemCount())
        return;
    const QModelIndex first = m_model->index(row, 0);
    // Adds the row to the selection or takes it out, leaving other rows as they are; the Rows flag
    // extends the first cell to its whole row.
    selectionModel()->select(first, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
    // NoUpdate moves the current row, which GetSelectionMark reports, without touching the
    // selection. Deselecting leaves the current row where it is.
    if (selected)
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// Qt counts a row as selected only when the whole row is, so with full-row selection off a single
// chosen cell does not count.
bool ReportList::IsItemSelected(int row) const {
    return row >= 0 && row < GetItemCount() && selectionModel()->isRowSelected(row, {});
}

std::vector<int> ReportList::GetSelectedItems() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt returns the rows in the order of its selection ranges, which follows how they were
    // selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ReportList::GetSelectionMark() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportList::EnsureVisible(int row) {
    if (row >= 0 && row < GetItemCount())
        scrollTo(m_model->index(row, 0));
}

ReportList::HitTestInfo ReportList::SubItemHitTest(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    return {index.row(), index.column()};
}

// The rectangle follows the scroll position, so it holds only until the next scroll or resize. A
// cell that does not exist gives a null rectangle.
QRect ReportList::GetSubItemRect(int row, int col) const {
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount())
        return {};
    return visualRect(m_model->index(row, col));
}

void ReportList::SetItemColors(int row, int col, std::optional<platform::ui::COLORREF> text,
                               std::optional<platform::ui::COLORREF> back) {
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount())
        return;
    auto& looks = m_model->rows[size_t(row)].looks;
    if (!looks)
        looks = std::make_unique<std::vector<ReportListModel::Look>>();
    // Grows just far enough: colouring column 3 of a plain row makes 4 entries, the first three
    // unset.
    if (size_t(col) >= looks->size())
        looks->resize(size_t(col) + 1);
    auto& look = (*looks)[size_t(col)];
    look.text = text ? std::optional<QColor>(platform::ui::toQColor(*text)) : std::nullopt;
    look.back = back ? std::optional<QColor>(platform::ui::toQColor(*back)) : std::nullopt;
    // One notification is enough for both colours, since the cell is repainted whole.
    m_model->cellChanged(row, col, Qt::BackgroundRole);
}

void ReportList::SetGridLines(bool on) {
    setShowGrid(on);
}

void ReportList::SetFullRowSelect(bool on) {
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

// The ticks themselves are kept while the boxes are hidden and show again when they return.
void ReportList::SetCheckBoxes(bool on) {
    m_model->checkBoxes = on;
    m_model->columnChanged(0, Qt::CheckStateRole);
}

// Calls do not nest: one SetRedraw(true) resumes painting however often it was switched off.
void ReportList::SetRedraw(bool on) {
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}
