/*
 * Moves function codes between the full table and the custom group. A command collects codes from
 * one of the lists, changes the database, reloads the custom codes into the shared parameter store
 * and refills the right list from there, so the list shows what the table holds and not what was
 * clicked. Two click markers, -1 when unset, guard the add and delete commands against selections
 * the user did not make by hand. Typing in the search box selects matching rows, and a timer keeps
 * the caption moving.
 */
#include "CDlgParamCustom.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ReportList.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCodeWidth = 50;
constexpr int kNameWidth = 150;

ReportList* makeList(QWidget* parent, const char* codeHeading, const char* nameHeading) {
    auto* list = new ReportList(parent);
    list->InsertColumn(0, LoadLangString(codeHeading), LVCFMT_LEFT, kCodeWidth);
    list->InsertColumn(1, LoadLangString(nameHeading), LVCFMT_LEFT, kNameWidth);
    list->SetCheckBoxes(false);
    list->SetGridLines(true);
    list->SetFullRowSelect(true);
    // Several rows can be selected with Ctrl and Shift, so the commands work on lists of codes.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

} // namespace

CDlgParamCustom::CDlgParamCustom(CSysParam& sys, platform::ui::WindowBase* parentWnd, QWidget* parent)
    : Window(parent), m_pParentWnd(parentWnd), m_sys(sys) {
    setWindowTitle(QString::fromUtf8("自定义功能码组"));
    m_ListAll = AddControl(IDC_LIST_ALL, makeList(this, "IDS_DlgParamCustom_3", "IDS_DlgParamCustom_4"));
    m_ListCustom =
        AddControl(IDC_LIST_CUSTOM, makeList(this, "IDS_DlgParamCustom_5", "IDS_DlgParamCustom_6"));
    m_editSearch = AddControl(IDC_SEARCH, new QLineEdit(this));
    auto* add = AddControl(IDC_ADD, new QPushButton(QString::fromUtf8("添加>>")));
    auto* remove = AddControl(IDC_DELETE, new QPushButton(QString::fromUtf8("删除<<")));
    auto* addAll = AddControl(IDC_ADD_ALL, new QPushButton(QString::fromUtf8("全部添加")));
    auto* removeAll = AddControl(IDC_REMOVE_ALL, new QPushButton(QString::fromUtf8("全部移除")));
    // Never visible; its click leads to OnAdd, the same command the Enter key runs in
    // keyPressEvent.
    auto* hiddenDefault = AddControl(IDC_DEFAULT, new QPushButton(this));
    hiddenDefault->hide();
    for (QPushButton* button : {add, remove, addAll, removeAll})
        button->setAutoDefault(false);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_editSearch);
    for (QPushButton* button : {add, remove, addAll, removeAll})
        middle->addWidget(button);
    middle->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_ListAll, 1);
    layout->addLayout(middle);
    layout->addWidget(m_ListCustom, 1);
    resize(640, 420);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(hiddenDefault, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(addAll, &QPushButton::clicked, this, [this] { OnAddAll(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    connect(m_editSearch, &QLineEdit::textChanged, this, [this] { OnSearchChanged(); });
    // clicked comes from the mouse and not from selections made by code, so rows selected by the
    // search leave m_nLeftClicked at -1.
    connect(m_ListAll, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { OnLeftClicked(i.row()); });
    connect(m_ListCustom, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { OnRightClicked(i.row()); });
    // Comes last because it fills the lists and sets texts on the controls made above.
    OnInitDialog();
}

// m_pParentWnd is a plain pointer, so the opening window must outlive this dialog; null means that
// nobody is told.
CDlgParamCustom::~CDlgParamCustom() {
    // The opening page shows the custom group again, changed or not.
    if (m_pParentWnd)
        m_pParentWnd->SendMessage(WM_CUSTOMGROUP_CLOSED, 0, 0);
}

void CDlgParamCustom::OnInitDialog() {
    m_nLeftClicked = m_nRightClicked = -1;
    // Redrawing is off while the whole table goes in, so the view is not repainted for each row.
    m_ListAll->SetRedraw(false);
    for (const CDBPARAMETER& record : m_sys.m_ParamList) {
        const int row = m_ListAll->InsertItem(m_ListAll->GetItemCount(), record.NUM);
        m_ListAll->SetItemText(row, 1, record.Name);
    }
    m_ListAll->SetRedraw(true);
    RefillCustomList();
    m_caption = {LoadLangString("IDS_DlgParamCustom_1"), LoadLangString("IDS_DlgParamCustom_2"), 0};
    setWindowTitle(QString::fromStdString(m_caption.head + m_caption.tail));
    SetTimer(kCaptionTimer, kCaptionPeriodMs);
    TranslateDialog(this, IDD);
}

void CDlgParamCustom::OnTimer(int id) {
    if (id != kCaptionTimer)
        return;
    const std::string caption =
        m_caption.next(LoadLangString("IDS_DlgParamCustom_7"), LoadLangString("IDS_DlgParamCustom_8"));
    setWindowTitle(QString::fromStdString(caption));
}

// Rebuilds the right list from the shared custom codes. The old row count is taken before the rows
// go: with 3 rows before and 5 after, row 3 is selected and scrolled into view. With the same
// number or fewer nothing is selected, and the first fill, starting from 0, selects row 0 if there
// is one.
void CDlgParamCustom::RefillCustomList() {
    m_nOldCount = m_ListCustom->GetItemCount();
    m_ListCustom->SetRedraw(false);
    m_ListCustom->DeleteAllItems();
    for (const std::string& code : m_sys.m_CustomCodes) {
        const int row = m_ListCustom->InsertItem(m_ListCustom->GetItemCount(), code);
        CDBPARAMETER record;
        if (!m_sys.FindParameter(code, record))
            continue; // a code of a hidden group stays without a name
        m_ListCustom->SetItemText(row, 1, record.Name);
    }
    // The first new row after an add, when there is one.
    if (m_nOldCount < m_ListCustom->GetItemCount()) {
        m_ListCustom->SetItemSelected(m_nOldCount, true);
        m_ListCustom->EnsureVisible(m_nOldCount);
    }
    m_ListCustom->SetRedraw(true);
}

// The table must be read again first, since the refill takes its codes from the store and not from
// the database.
void CDlgParamCustom::reloadCustoms() {
    reloadTables(m_sys, kReloadCustoms);
    RefillCustomList();
}

// Column 0 holds the code in both lists. The texts are copied, so they stay valid when a refill
// deletes the rows.
std::vector<std::string> CDlgParamCustom::selectedCodes(const ReportList* list) {
    std::vector<std::string> codes;
    for (int row : list->GetSelectedItems())
        codes.push_back(list->GetItemText(row, 0));
    return codes;
}

// Only the fact of a click matters later: OnAdd compares the marker with -1 and takes its codes
// from the selection.
void CDlgParamCustom::OnLeftClicked(int row) {
    if (row >= 0 && row < m_ListAll->GetItemCount())
        m_nLeftClicked = row;
}

void CDlgParamCustom::OnRightClicked(int row) {
    if (row >= 0 && row < m_ListCustom->GetItemCount())
        m_nRightClicked = row;
}

void CDlgParamCustom::OnAdd() {
    if (!m_sys.m_Database.IsConnected())
        return;
    // Without a click the search text must be longer than 4: a full code such as H0012 may be
    // added straight from the search, while H001 may not.
    const std::vector<std::string> codes = selectedCodes(m_ListAll);
    // A selection made only by a short search adds nothing until a row is clicked.
    if (m_nLeftClicked == -1 && textLength(m_editSearch->text().toStdString()) <= 4)
        return;
    addCustomCodes(m_sys, codes);
    reloadCustoms();
    // The click is used up, so the next add needs a new click or a long enough search text.
    m_nLeftClicked = -1;
}

// Takes the rows shown on the left without looking at the selection, and does not filter out codes
// the group already has.
void CDlgParamCustom::OnAddAll() {
    if (!m_sys.m_Database.IsConnected())
        return;
    std::vector<std::string> codes;
    for (int row = 0; row < m_ListAll->GetItemCount(); ++row)
        codes.push_back(m_ListAll->GetItemText(row, 0));
    addCustomCodes(m_sys, codes);
    reloadCustoms();
}

// Needs a click on the right list first: the row RefillCustomList selects after an add does not
// count as one, so it cannot be deleted by accident.
void CDlgParamCustom::OnDelete() {
    if (!m_sys.m_Database.IsConnected() || m_nRightClicked == -1)
        return;
    removeCustomCodes(m_sys, selectedCodes(m_ListCustom));
    reloadCustoms();
    // The refill has replaced the rows, so the old click no longer stands for anything.
    m_nRightClicked = -1;
}

// Works from the displayed rows, so codes shown without a name are removed too.
void CDlgParamCustom::OnRemoveAll() {
    if (!m_sys.m_Database.IsConnected() || m_ListCustom->GetItemCount() == 0)
        return;
    std::vector<std::string> codes;
    for (int row = 0; row < m_ListCustom->GetItemCount(); ++row)
        codes.push_back(m_ListCustom->GetItemText(row, 0));
    removeCustomCodes(m_sys, codes);
    reloadCustoms();
}

void CDlgParamCustom::OnSearchChanged() {
    const std::string text = m_editSearch->text().toStdString();
    std::vector<std::string> codes;
    for (int row = 0; row < m_ListAll->GetItemCount(); ++row)
        codes.push_back(m_ListAll->GetItemText(row, 0));
    // One flag per code in row order, so the index into found is also the row number.
    const std::vector<bool> found = searchMatches(codes, text);
    int last = -1;
    for (int row = 0; row < int(found.size()); ++row) {
        // Setting both true and false replaces the earlier selection. Each match is scrolled to in
        // turn, which leaves the last one in view.
        m_ListAll->SetItemSelected(row, found[size_t(row)]);
        if (found[size_t(row)]) {
            m_ListAll->EnsureVisible(row);
            last = row;
        }
    }
    // The focus leaves the search box only past the length OnAdd also tests; with shorter text the
    // user can go on typing.
    if (last >= 0 && textLength(text) > 4)
        m_ListAll->setFocus();
}

// Escape and Enter stop here, because QDialog would close on the first and press its default
// button on the second.
void CDlgParamCustom::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        return; // closes only through the title bar
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnAdd();
        return;
    default:
        Window::keyPressEvent(event);
    }
}
