/*
 * Shows the readings of a plot's cursors in a table and switches the plot between two cursor
 * modes. Each radio button rebuilds the columns, sets the mode on the plot, asks for a repaint and
 * fills the rows from the plot. Later refresh messages replace only the rows. The plot is held by
 * reference and must outlive the window. Closing hides the window, turns the cursors off and
 * notifies the owning view, so Create can open it again.
 */
#include "CNewScopeCursorDlg.h"

#include "LangText.h"
#include "ReportList.h"
#include "ScopeCursorTable.h"
#include "ScopePlot.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kTypeGroup = 1507;
constexpr int kCursorGroup = 1508;
// The name column is wide enough for the catalogue's longer names.
constexpr int kTimeWidths[7] = {150, 82, 82, 82, 82, 82, 82};
constexpr int kValueWidths[4] = {160, 120, 120, 120};
// Both tables share these headings; the value table uses only the first four.
constexpr const char* kHeadings[7] = {"", "A", "B", "B-A", "RMS", "MIN", "MAX"};

} // namespace

CNewScopeCursorDlg::CNewScopeCursorDlg(ScopePlot& plot, QWidget* view, int templateId)
    : CNewScopeCursorDlg(plot, view,
                         Setup{templateId, "Cursor Setting", 330, 5, WM_SCOPECURSOR_REFRESH, WM_SCOPECURSOR_CLOSED,
                               true}) {}

// Only builds and connects the controls. No button is checked and the list has no columns until
// OnInitDialog runs.
CNewScopeCursorDlg::CNewScopeCursorDlg(ScopePlot& plot, QWidget* view, const Setup& setup)
    : Window(view), m_plot(plot), m_view(view), m_setup(setup) {
    setWindowTitle(QString::fromUtf8(setup.title));
    auto* layout = new QVBoxLayout(this);
    auto* type = AddControl(kTypeGroup, new QGroupBox(QStringLiteral("CursorType")));
    auto* typeRow = new QHBoxLayout(type);
    m_vertical = AddControl(kVertical, new QRadioButton(QStringLiteral("Vertical")));
    m_horizontal = AddControl(kHorizontal, new QRadioButton(QStringLiteral("Horizontal")));
    typeRow->addWidget(m_vertical);
    typeRow->addWidget(m_horizontal);
    typeRow->addStretch();
    layout->addWidget(type);
    auto* cursor = AddControl(kCursorGroup, new QGroupBox(QStringLiteral("Cursor")));
    auto* cursorBox = new QVBoxLayout(cursor);
    m_List = AddControl(kList, new ReportList);
    m_List->SetCheckBoxes(false);
    m_List->setMinimumSize(660, 200);
    cursorBox->addWidget(m_List);
    m_FixDistance =
        AddControl(kFixDistance, new QCheckBox(QStringLiteral("Fix the distance between A to B")));
    cursorBox->addWidget(m_FixDistance);
    layout->addWidget(cursor);
    // A click on the checked button builds its table again, as a click on the other one does.
    connect(m_vertical, &QRadioButton::clicked, this, [this] { SetupListMode1(); });
    connect(m_horizontal, &QRadioButton::clicked, this, [this] { SetupListMode2(); });
    connect(m_FixDistance, &QCheckBox::clicked, this, [this] { OnFixDistance(); });
}

void CNewScopeCursorDlg::Create() {
    OnInitDialog();
    move(m_setup.x, m_setup.y);
    show();
}

void CNewScopeCursorDlg::OnInitDialog() {
    if (m_setup.templateId != 0)
        TranslateDialog(this, m_setup.templateId);
    // Checking a button from code emits no clicked signal, so the table has to be built by the
    // explicit SetupListMode1 call below.
    m_vertical->setChecked(true);
    // The box shows whether the plot links the cursors, or starts unchecked; the flag outlives the
    // window either way.
    m_FixDistance->setChecked(m_setup.fixBoxFromPlot && m_plot.m_bLinkCursors != 0);
    SetupListMode1();
}

void CNewScopeCursorDlg::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // Template 0 means the dialog has no texts to translate.
    if (m_setup.templateId != 0)
        TranslateDialog(this, m_setup.templateId);
    // A hidden window builds its table when it opens.
    if (!isVisible())
        return;
    // Only the rows are filled again, since they can hold language texts; the columns and the
    // plot's cursor mode stay as they are.
    if (m_vertical->isChecked())
        FillTimeCursorList();
    else
        FillChannelCursorList();
}

// Widths must hold count entries, and count may not exceed the seven headings.
void CNewScopeCursorDlg::setupColumns(const int* widths, int count) {
    m_List->SetGridLines(true);
    m_List->SetFullRowSelect(true);
    m_List->DeleteAllItems();
    // Column 0 is deleted repeatedly because the remaining columns move down after each removal.
    while (m_List->GetColumnCount() > 0)
        m_List->DeleteColumn(0);
    for (int c = 0; c < count; ++c)
        m_List->InsertColumn(c, kHeadings[c], c == 0 ? LVCFMT_LEFT : LVCFMT_CENTER, widths[c]);
}

void CNewScopeCursorDlg::repaintPlot() {
    // The callback is optional, so it is tested before the call.
    if (m_plot.onChanged)
        m_plot.onChanged();
}

void CNewScopeCursorDlg::SetupListMode1() {
    setupColumns(kTimeWidths, 7);
    // Mode 1 goes with the time table and is set before the rows are computed, so they are read
    // from a plot already in that mode.
    m_plot.SetCursorMode(1);
    repaintPlot();
    FillTimeCursorList();
}

void CNewScopeCursorDlg::SetupListMode2() {
    setupColumns(kValueWidths, 4);
    // Mode 2 goes with the four-column value table, in the same order of steps as above.
    m_plot.SetCursorMode(2);
    repaintPlot();
    FillChannelCursorList();
}

// Replaces all rows. Each row needs at least one cell, because the first one creates the item and
// the others are added as its further columns.
void CNewScopeCursorDlg::fill(const std::vector<std::vector<std::string>>& rows) {
    m_List->DeleteAllItems();
    for (const auto& row : rows) {
        const int r = m_List->InsertItem(m_List->GetItemCount(), row[0]);
        for (std::size_t c = 1; c < row.size(); ++c)
            m_List->SetItemText(r, static_cast<int>(c), row[c]);
    }
}

void CNewScopeCursorDlg::FillTimeCursorList() {
    fill(TimeCursorRows(m_plot, LoadLangString("IDS_NewScopeCursorDlg_1")));
}

void CNewScopeCursorDlg::FillChannelCursorList() {
    fill(ValueCursorRows(m_plot));
}

void CNewScopeCursorDlg::OnFixDistance() {
    // Runs on user clicks only, so the setChecked call in OnInitDialog does not write to the
    // plot's flag.
    m_plot.m_bLinkCursors = m_FixDistance->isChecked() ? 1 : 0;
}

void CNewScopeCursorDlg::OnCancel() {
    // A second close of a hidden window does nothing, so the mode is not reset and the owner is
    // not notified again.
    if (!isVisible())
        return;
    m_plot.SetCursorMode(0);
    hide();
    repaintPlot();
    // The cast gives null when there is no view or it is not a WindowBase; the window then closes
    // without a notification.
    if (auto* owner = dynamic_cast<platform::ui::WindowBase*>(m_view))
        owner->SendMessage(m_setup.closedMessage);
}

void CNewScopeCursorDlg::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt does not close the window itself; OnCancel hides it and does
    // the rest of the work.
    event->ignore();
    OnCancel();
}

LRESULT CNewScopeCursorDlg::OnMessage(unsigned msg, WPARAM, LPARAM) {
    if (msg != m_setup.refreshMessage)
        return 0;
    // Exactly one button must be checked. Before OnInitDialog neither is, so an early refresh
    // leaves the list alone.
    if (m_vertical->isChecked() && !m_horizontal->isChecked())
        FillTimeCursorList();
    else if (m_horizontal->isChecked() && !m_vertical->isChecked())
        FillChannelCursorList();
    return 0;
}
