/*
 * Shows a WaveTriggerModel in controls and carries the user's input back to it. A new object
 * choice first takes the edits, then lets the model apply its rules, then redraws from the model.
 * OK checks the numbers, packs them into m_Block and accepts, after which Run copies the block to
 * g_WaveTrigger. Every closing passes through done, which updates g_WaveTriggerMemory for the next
 * opening.
 */
#include "CScopeTrigerDlg.h"

#include "DialogButtons.h"
#include "ToolWindow.h"
#include "TranslateWindow.h"
#include "TriggerFace.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <climits>

namespace {

using namespace trigger_face;

// Refills the combo only when the count or a text differs; selection and enabled state are set
// each time. A sel of -1 shows no choice.
void showList(QComboBox* combo, const WaveTriggerModel::List& list) {
    bool same = combo->count() == static_cast<int>(list.items.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemText(i).toStdString() == list.items[static_cast<std::size_t>(i)];
    if (!same) {
        combo->clear();
        for (const std::string& item : list.items)
            combo->addItem(QString::fromStdString(item));
    }
    combo->setCurrentIndex(list.sel);
    combo->setEnabled(list.enabled);
}

void showEdit(QLineEdit* edit, const WaveTriggerModel::Edit& field) {
    // Equal text is left alone, because setText would move the caret and clear the undo history.
    if (edit->text().toStdString() != field.text)
        edit->setText(QString::fromStdString(field.text));
    edit->setEnabled(field.enabled);
}

} // namespace

CScopeTrigerDlg::CScopeTrigerDlg(std::vector<CChannelInfo> rows, QWidget* parent)
    : Window(parent), m_model(std::move(rows)) {
    setWindowTitle(QString::fromUtf8("触发设置"));
    auto* layout = new QVBoxLayout(this);
    build(*this, layout, {kGroupA, kGroupB, "触发A", "触发B"});
    layout->addWidget(addDialogButtons(
        *this, "确定", "取消", [this] { OnOK(); }, [this] { reject(); }));
    // activated fires on a user's choice but not on setCurrentIndex, so showModel cannot set off
    // these handlers again.
    connect(Control<QComboBox>(kObjectA), &QComboBox::activated, this, [this] { OnAObjectChanged(); });
    connect(Control<QComboBox>(kObjectB), &QComboBox::activated, this, [this] { OnBObjectChanged(); });
    OnInitDialog();
}

void CScopeTrigerDlg::OnInitDialog() {
    m_model.Open(g_WaveTriggerMemory);
    showModel();
    TranslateDialog(this, IDD);
}

void CScopeTrigerDlg::showModel() {
    showList(Control<QComboBox>(kObjectA), m_model.objectA);
    showList(Control<QComboBox>(kConditionA), m_model.conditionA);
    showList(Control<QComboBox>(kObjectB), m_model.objectB);
    showList(Control<QComboBox>(kConditionB), m_model.conditionB);
    showList(Control<QComboBox>(kCombination), m_model.combination);
    showEdit(Control<QLineEdit>(kLevelA), m_model.levelA);
    showEdit(Control<QLineEdit>(kLevelB), m_model.levelB);
    showEdit(Control<QLineEdit>(kPercent), m_model.percent);
    SetDlgItemText(kRangeA, m_model.rangeA);
    SetDlgItemText(kScaleA, m_model.scaleA);
    SetDlgItemText(kRangeB, m_model.rangeB);
    SetDlgItemText(kScaleB, m_model.scaleB);
}

// Leaves out the two object boxes, whose selections reach the model through ChangeObjectA and
// ChangeObjectB.
void CScopeTrigerDlg::takeEdits() {
    m_model.levelA.text = GetDlgItemText(kLevelA);
    m_model.levelB.text = GetDlgItemText(kLevelB);
    m_model.percent.text = GetDlgItemText(kPercent);
    m_model.conditionA.sel = Control<QComboBox>(kConditionA)->currentIndex();
    m_model.conditionB.sel = Control<QComboBox>(kConditionB)->currentIndex();
    m_model.combination.sel = Control<QComboBox>(kCombination)->currentIndex();
}

void CScopeTrigerDlg::OnAObjectChanged() {
    // Must come first: showModel rewrites the controls from the model, and text not yet taken
    // would be lost.
    takeEdits();
    m_model.ChangeObjectA(Control<QComboBox>(kObjectA)->currentIndex());
    showModel();
}

void CScopeTrigerDlg::OnBObjectChanged() {
    takeEdits();
    m_model.ChangeObjectB(Control<QComboBox>(kObjectB)->currentIndex());
    showModel();
}

void CScopeTrigerDlg::OnOK() {
    long long levelA = 0, levelB = 0, percent = 0;
    // The levels are held to the int range, so their casts below lose nothing. The first refused
    // field ends the handler with the dialog open and m_Block unchanged.
    if (!takeInteger(*this, kLevelA, kLevelLabelA, INT_MIN, INT_MAX, levelA, this) ||
        !takeInteger(*this, kLevelB, kLevelLabelB, INT_MIN, INT_MAX, levelB, this) ||
        !takeInteger(*this, kPercent, kPercentLabel, 0, kWaveMaxPercent, percent, this))
        return;
    takeEdits();
    m_Block = m_model.Pack(static_cast<int>(levelA), static_cast<int>(levelB), static_cast<int>(percent));
    accept();
}

// Qt sends both accept and reject here, so Cancel remembers the choices too, though g_WaveTrigger
// stays as it was.
void CScopeTrigerDlg::done(int result) {
    takeEdits();
    g_WaveTriggerMemory = m_model.Remember(g_WaveTriggerMemory);
    Window::done(result);
}

bool CScopeTrigerDlg::Run(const std::vector<CChannelInfo>& rows, QWidget* parent) {
    CScopeTrigerDlg dlg(rows, parent);
    if (dlg.DoModal() != QDialog::Accepted)
        return false;
    g_WaveTrigger = dlg.m_Block;
    return true;
}
