#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <utility>

// Edits a tree item's label in place: the page decides whether the new text is kept, and a
// cancelled edit changes nothing.
class LabelEditDelegate final : public QStyledItemDelegate {
public:
    // 1 keeps the new label, 0 refuses it.
    using EndEdit = std::function<int(const std::string&)>;

    LabelEditDelegate(QTreeWidget* tree, EndEdit endEdit)
        : QStyledItemDelegate(tree), m_tree(tree), m_endEdit(std::move(endEdit)) {}

    // Starts editing an item's label with the characters [first, last) selected.
    static void editLabel(QTreeWidget* tree, QTreeWidgetItem* item, std::pair<int, int> selection,
                          EndEdit endEdit) {
        auto* delegate = dynamic_cast<LabelEditDelegate*>(tree->itemDelegate());
        if (!delegate) {
            delegate = new LabelEditDelegate(tree, std::move(endEdit));
            tree->setItemDelegate(delegate);
        }
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        tree->editItem(item, 0);
        if (QLineEdit* edit = delegate->m_editor)
            edit->setSelection(selection.first, selection.second - selection.first);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = qobject_cast<QLineEdit*>(editor);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && m_endEdit(edit->text().toStdString()))
            model->setData(index, edit->text());
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Escape ends the edit without setModelData: the label stays and editing is off again.
        if (QTreeWidgetItem* item = m_tree->itemFromIndex(index))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    QTreeWidget* m_tree;
    EndEdit m_endEdit;
    mutable QPointer<QLineEdit> m_editor;
};
