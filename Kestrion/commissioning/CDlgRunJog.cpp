/*
 * Hosts the speed and position JOG pages behind two tab buttons, one page at a time. Both tab
 * handlers go through showPage, which records the page's number in m_nCurPage. Closing uses that
 * number to find the page whose ClosePage must run. The flag m_closed keeps this to one run when
 * OnClose is followed by the destructor, and showPage clears it again.
 */
#include "CDlgRunJog.h"

#include "CDlgPosMode.h"
#include "CDlgSpdMode.h"
#include "CMainFrame.h"
#include "CStateButton.h"
#include "CVeltraneApp.h"
#include "ForgetTool.h"

#include <QGroupBox>
#include <QPainter>

namespace {
constexpr unsigned kCheckStyle = 0xB; // owner-drawn check button
constexpr int kTabX = 12, kTabW = 104, kTabH = 40, kFirstTabY = 24, kTabStep = 52;
const platform::ui::COLORREF kTabFace = platform::ui::makeColorRef(236, 244, 244);
const platform::ui::COLORREF kTabChecked = platform::ui::makeColorRef(120, 180, 200);
} // namespace

CDlgRunJog::CDlgRunJog(QWidget* parent) : CDlgRunJog(theApp().m_SysParam, parent) {}

CDlgRunJog::CDlgRunJog(CSysParam& sys, QWidget* parent) : ToolDialog(IDD, "JOG"), m_sys(sys) {
    // The Qt::Dialog flag keeps this a window of its own; without it the parent would embed it as
    // a child widget.
    if (parent)
        setParent(parent, Qt::Dialog);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);

    m_tabSpeed = AddControl(IDC_TAB_SPEED, new CStateButton(this));
    m_tabPosition = AddControl(IDC_TAB_POSITION, new CStateButton(this));
    int y = kFirstTabY;
    for (CStateButton* tab : {m_tabSpeed, m_tabPosition}) {
        tab->PreSubclassWindow(kCheckStyle);
        tab->setGeometry(kTabX, y, kTabW, kTabH);
        y += kTabStep;
    }
    m_placeholder = AddControl(IDC_PLACEHOLDER, new QGroupBox(this));
    // Starts at 12 + 104 + 12 = 128 and is 620 - 128 - 12 = 480 wide and 424 high, enough for a
    // page of 470 by 400.
    m_placeholder->setGeometry(kTabX + kTabW + 12, 8, kWidth - (kTabX + kTabW + 12) - 12, kHeight - 16);
    connect(m_tabSpeed, &QAbstractButton::clicked, this, [this] { ShowSpeedPage(); });
    connect(m_tabPosition, &QAbstractButton::clicked, this, [this] { ShowPositionPage(); });
}

CDlgRunJog::~CDlgRunJog() {
    // Deleted while still open (the program ends): the close path runs first.
    closePages();
}

void CDlgRunJog::OnInitDialog() {
    for (CStateButton* tab : {m_tabSpeed, m_tabPosition}) {
        tab->SetColor(CStateButton::kFaceOut, kTabFace);
        tab->SetColor(CStateButton::kFaceOver, kTabFace);
        tab->SetColor(CStateButton::kFaceFocus, kTabFace);
        tab->SetColor(CStateButton::kFacePressed, kTabChecked);
    }
    m_tabSpeed->setText(QString::fromUtf8("速度JOG"));
    m_tabPosition->setText(QString::fromUtf8("位置JOG"));
}

void CDlgRunJog::ShowCurrentPage() {
    if (m_nCurPage == 2)
        ShowPositionPage();
    else
        ShowSpeedPage();
}

template <class Page, class Other>
void CDlgRunJog::showPage(PageSlot<Page>& slot, PageSlot<Other>& other, CStateButton* tab,
                          CStateButton* otherTab, int number) {
    // A page is open again, so the next close has work to do; left true, closePages would skip
    // ClosePage.
    m_closed = false;
    other.hideAndStopTimer(JogLogic::kTimerId);
    // Both tabs are set outright, so a click on the tab already shown cannot leave it unchecked.
    otherTab->SetCheck(0);
    tab->SetCheck(1);
    Page* page = slot.ensure([this] { return new Page(m_sys, this); });
    placeOverPlaceholder(page, m_placeholder);
    page->ReadAndInit();
    page->SetTimer(JogLogic::kTimerId, JogLogic::kTimerMs);
    page->show();
    m_nCurPage = number;
}

void CDlgRunJog::ShowSpeedPage() {
    showPage(m_speed, m_position, m_tabSpeed, m_tabPosition, 1);
}

void CDlgRunJog::ShowPositionPage() {
    showPage(m_position, m_speed, m_tabPosition, m_tabSpeed, 2);
}

void CDlgRunJog::closePages() {
    if (m_closed)
        return;
    // Set before ClosePage, so a call arriving while that runs returns at once.
    m_closed = true;
    // The slot of a page not yet shown may be empty, hence the null test.
    JogPage* current = m_nCurPage == 2 ? static_cast<JogPage*>(m_position.page()) : m_speed.page();
    if (current)
        current->ClosePage();
}

void CDlgRunJog::OnClose() {
    closePages();
    hide();
    // Last step, because the host may be deleted through it; no member is used afterwards.
    if (CMainFrame* frame = MainFrame())
        ForgetTool(this, frame->m_pJogDlg);
}

void CDlgRunJog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kBackground.paint(painter, rect());
}
