/*
 * Shows a bit mask as check boxes and turns the boxes back into a mask with names and colours. The
 * constructor only creates the boxes; OnInitDialog must run before the dialog is shown to label
 * and check them. The wording and the mask arithmetic come from the BitTraceChoice functions.
 */
#include "BitSelectDialog.h"

#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "DialogButtons.h"
#include "TranslateWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

BitSelectDialog::BitSelectDialog(BitDialogKind kind, int templateId, int firstCheckId, const char* caption,
                                 int mask, std::vector<std::string> names, QWidget* parent)
    : Window(parent), m_nBitMask(mask), m_BitNames(std::move(names)), m_kind(kind), m_templateId(templateId),
      m_firstCheckId(firstCheckId) {
    setWindowTitle(QString::fromUtf8(caption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const int count = CoveredBitCount(kind);
    // Two columns, filled downward: ten boxes make five rows, so box 5 starts the second column.
    const int rows = (count + 1) / 2;
    for (int k = 0; k < count; ++k)
        grid->addWidget(AddControl(CheckId(k), new QCheckBox), k % rows, k / rows);
    grid->setHorizontalSpacing(24);
    layout->addLayout(grid);
    layout->addWidget(addDialogButtons(
        *this, "确定", "取消", [this] { OnOK(); }, [this] { reject(); }));
}

void BitSelectDialog::OnInitDialog() {
    // The labels are kept because OnOK passes them on as the names of DI and DO bits.
    m_labels = BitCheckLabels(m_kind, theApp().m_SysParam.m_bOnline.load() != 0, m_BitNames);
    for (int k = 0; k < CoveredBitCount(m_kind); ++k) {
        auto* box = Control<QCheckBox>(CheckId(k));
        box->setText(QString::fromStdString(m_labels[static_cast<std::size_t>(k)]));
        box->setChecked((m_nBitMask >> k) & 1);
    }
    TranslateDialog(this, m_templateId);
}

void BitSelectDialog::OnOK() {
    std::vector<bool> checked;
    for (int k = 0; k < CoveredBitCount(m_kind); ++k)
        checked.push_back(Control<QCheckBox>(CheckId(k))->isChecked());
    const BitDialogResult r = ApplyBitChecks(m_kind, m_nBitMask, checked, m_labels, m_BitNames);
    // The public results change only here, so a cancelled dialog still holds the mask it was
    // given.
    m_nBitMask = r.mask;
    m_SelNames = r.names;
    m_SelColors = r.colors;
    accept();
}
