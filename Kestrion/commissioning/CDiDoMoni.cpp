/*
 * Hosts two pages in one dialog and shows one at a time over a placeholder box, switched by two
 * tab buttons. Each page is made through its PageSlot when first needed. Switching hides the other
 * page, updates both tab checks and notes the current page, so that ShowCurrentPage can return to
 * it. The watch page's timer runs only while that page is in use: it is started on entry and
 * stopped on leaving or closing.
 */
#include "CDiDoMoni.h"

#include "CDiDoSet.h"
#include "CDiDoWat.h"
#include "CDlgRunJog.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "ToolStyle.h"

#include <QGroupBox>
#include <QPainter>

namespace {
constexpr unsigned kCheckStyle = 0xB;
constexpr int kTabX = 12, kTabW = 110, kTabH = 40, kFirstTabY = 24, kTabStep = 52;
} // namespace

CDiDoMoni::CDiDoMoni(QWidget* parent) : CDiDoMoni(theApp().m_SysParam, parent) {}

CDiDoMoni::CDiDoMoni(CSysParam& sys, QWidget* parent) : ToolDialog(IDD, "IO设置/监控"), m_sys(sys) {
    // Qt::Dialog is passed along because setParent without flags would turn the dialog into a
    // child widget inside its parent.
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);
    m_tabSet = AddControl(IDC_TAB_SET, new CStateButton(this));
    m_tabWatch = AddControl(IDC_TAB_WATCH, new CStateButton(this));
    int y = kFirstTabY;
    for (CStateButton* tab : {m_tabSet, m_tabWatch}) {
        tab->PreSubclassWindow(kCheckStyle);
        tab->setGeometry(kTabX, y, kTabW, kTabH);
        y += kTabStep;
    }
    m_placeholder = AddControl(IDC_PLACEHOLDER, new QGroupBox(this));
    // The box starts at x = 12 + 110 + 12 = 134 and is 800 - 134 - 12 = 654 wide, which leaves a
    // margin of 12 on the right.
    m_placeholder->setGeometry(kTabX + kTabW + 12, 8, kWidth - (kTabX + kTabW + 12) - 12, kHeight - 16);
    connect(m_tabSet, &QAbstractButton::clicked, this, [this] { ShowSetPage(); });
    connect(m_tabWatch, &QAbstractButton::clicked, this, [this] { ShowWatchPage(); });
}

void CDiDoMoni::OnInitDialog() {
    for (CStateButton* tab : {m_tabSet, m_tabWatch})
        colourToolButton(tab);
    nameTabs();
    m_tabWatch->setEnabled(!m_sys.m_bMultiAxis);
}

void CDiDoMoni::nameTabs() {
    m_tabSet->setText(QString::fromStdString(LoadLangString("IDS_DiDoSet_26")));
    m_tabWatch->setText(QString::fromStdString(LoadLangString("IDS_DiDoSet_27")));
}

void CDiDoMoni::Retranslate() {
    ToolDialog::Retranslate();
    nameTabs();
}

void CDiDoMoni::ShowCurrentPage() {
    // A remembered watch page falls back to the set page when the drive is now multi-axis.
    if (m_nCurPage == 1 && !m_sys.m_bMultiAxis)
        ShowWatchPage();
    else
        ShowSetPage();
}

void CDiDoMoni::ShowSetPage() {
    m_watch.hideAndStopTimer(CDiDoWat::kTimerId);
    m_tabWatch->SetCheck(0);
    m_tabWatch->setEnabled(!m_sys.m_bMultiAxis);
    CDiDoSet* page = m_set.ensure([this] { return new CDiDoSet(m_sys, this); });
    placeOverPlaceholder(page, m_placeholder);
    // The axis controls come first: they fill the axis lists and set the register offset that
    // LoadSettings relies on.
    page->PrepareAxisControls();
    page->LoadSettings(false);
    page->show();
    m_nCurPage = 0;
    m_tabSet->SetCheck(1);
}

void CDiDoMoni::ShowWatchPage() {
    // The monitor words have no per-axis forms.
    if (m_sys.m_bMultiAxis) {
        // The click may already have checked the tab, so the check is taken back while the current
        // page stays.
        m_tabWatch->SetCheck(0);
        return;
    }
    if (m_set.page())
        m_set.page()->hide();
    m_tabSet->SetCheck(0);
    CDiDoWat* page = m_watch.ensure([this] { return new CDiDoWat(m_sys, this); });
    placeOverPlaceholder(page, m_placeholder);
    page->SetTimer(CDiDoWat::kTimerId, CDiDoWat::kTimerMs);
    page->show();
    m_nCurPage = 1;
    m_tabWatch->SetCheck(1);
}

void CDiDoMoni::OnClose() {
    // The page may never have been opened, in which case there is no timer to stop.
    if (m_watch.page())
        m_watch.page()->KillTimer(CDiDoWat::kTimerId);
    hide();
}

void CDiDoMoni::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CDlgRunJog::kBackground.paint(painter, rect());
}
