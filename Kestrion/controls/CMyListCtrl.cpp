#include "CMyListCtrl.h"

#include "CVeltraneApp.h"
#include "LangText.h"
#include "ParamValueCheck.h"

#include "platform/UserInterface.h"
#include "platform/ui/WindowThread.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <cstdint>

namespace {

// The sans-serif family with Chinese glyphs that the program installs.
constexpr const char* kCjkFontFamily = "WenQuanYi Micro Hei";
// Height of the drop-down's font, and of the box with its list, in pixels.
constexpr int kComboFontHeight = 19;
constexpr int kComboTotalHeight = 150;
// The drop-down sits this much above its cell.
constexpr int kComboRaise = 5;

CSysParam* sysParam() {
    CVeltraneApp* app = CVeltraneApp::Instance();
    return app ? &app->m_SysParam : nullptr;
}

// The first record with the code, or null.
template <class List> auto findByCode(List& list, const std::string& code) -> decltype(&list.front()) {
    auto it = std::find_if(list.begin(), list.end(), [&](const CDBPARAMETER& p) { return p.NUM == code; });
    return it == list.end() ? nullptr : &*it;
}

// A limit as the record compares it: signed, or as an unsigned 32-bit pattern.
long long limitAsCompared(const CDBPARAMETER& record, int limit) {
    return record.Sign ? static_cast<long long>(limit)
                       : static_cast<long long>(static_cast<std::uint32_t>(limit));
}

} // namespace

QFont listComboFont() {
    QFont font(kCjkFontFamily);
    // The height counts the whole character cell, as the list's other texts do.
    int size = kComboFontHeight;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > kComboFontHeight)
        font.setPixelSize(--size);
    return font;
}

bool commitListEditors(const QWidget* window) {
    // Only one editor can be open at a time, but each list is asked: the one with it answers.
    for (CMyListCtrl* list : window->findChildren<CMyListCtrl*>())
        if (!list->CommitOpenEditor())
            return false;
    return true;
}

CMyListCtrl::CMyListCtrl(QWidget* parent) : ReportList(parent) {
    if (CSysParam* sys = sysParam())
        m_Params = sys->m_ParamList;
}

CMyListCtrl::~CMyListCtrl() = default;

void CMyListCtrl::SetParams(const std::vector<CDBPARAMETER>& params) {
    m_Params = params;
}

int CMyListCtrl::AddCheckedParam(CDBPARAMETER param) {
    CSysParam* sys = sysParam();
    if (!sys || param.NUM.empty())
        return 1;
    if (CDBPARAMETER* same = findByCode(sys->m_CheckedParams, param.NUM))
        *same = std::move(param);
    else
        sys->m_CheckedParams.push_back(std::move(param));
    return 1;
}

int CMyListCtrl::RemoveCheckedParam(CDBPARAMETER param) {
    if (CSysParam* sys = sysParam()) {
        auto& list = sys->m_CheckedParams;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const CDBPARAMETER& p) { return p.NUM == param.NUM; });
        if (it != list.end())
            list.erase(it);
    }
    return 1;
}

int CMyListCtrl::UpdateParam(CDBPARAMETER param) {
    if (CDBPARAMETER* same = findByCode(m_Params, param.NUM))
        *same = std::move(param);
    return 1;
}

int CMyListCtrl::UpdateSysParam(CDBPARAMETER param) {
    if (CSysParam* sys = sysParam())
        if (CDBPARAMETER* same = findByCode(sys->m_ParamList, param.NUM))
            *same = std::move(param);
    return 1;
}

const CDBPARAMETER* CMyListCtrl::findParam(const std::string& code) const {
    return findByCode(m_Params, code);
}

const CDBPARAMETER* CMyListCtrl::recordOfRow(int row) const {
    return findParam(GetItemText(row, m_nEditCol - 2));
}

void CMyListCtrl::storeAccepted(const std::string& text, const CSelectVal* /*picked*/) {
    m_CurParam.ValueText = text;
    UpdateParam(m_CurParam);
    UpdateSysParam(m_CurParam);
    AddCheckedParam(m_CurParam);
}

void CMyListCtrl::ShowEdit(int row, int col, const QRect& rect) {
    if (!((col == m_nEditCol && m_CurParam.Input == 0) || m_bNoRecord))
        return;
    if (!m_Edit) {
        m_Edit = AddControl(kListEditId, new CMyEdit(viewport()));
        m_Edit->hide();
    }
    m_Edit->setGeometry(rect);
    m_Edit->show();
    m_Edit->setText(QString::fromStdString(GetItemText(row, col)));
    m_Edit->selectAll();
    m_Edit->setFocus(Qt::OtherFocusReason);
}

void CMyListCtrl::ShowCombo(int /*row*/, int col, const QRect& rect) {
    if (col != m_nEditCol || m_CurParam.Input != 1)
        return;
    if (!m_Combo) {
        m_Combo = AddControl(kListComboId, new CMyComboBox(viewport()));
        m_Combo->hide();
        m_Font = listComboFont();
        m_Combo->setFont(m_Font);
    }
    m_Combo->clear();
    int shown = -1;
    for (const CSelectVal& option : m_CurParam.Options) {
        if (option.DESCRIPTION.empty())
            continue;
        m_Combo->addItem(QString::fromStdString(option.DESCRIPTION));
        if (option.DESCRIPTION == m_strOldText)
            shown = m_Combo->count() - 1;
    }
    m_Combo->setCurrentIndex(shown);

    // The box and its open list together take kComboTotalHeight pixels.
    const int boxHeight = m_Combo->sizeHint().height();
    const int itemHeight = std::max(1, QFontMetrics(m_Font).height() + 2);
    m_Combo->setMaxVisibleItems(std::max(1, (kComboTotalHeight - boxHeight) / itemHeight));
    m_Combo->setGeometry(rect.left(), rect.top() - kComboRaise, rect.width(), boxHeight);
    m_Combo->show();
    m_Combo->setFocus(Qt::OtherFocusReason);
    // Drop the list down once the box is on screen.
    CMyComboBox* combo = m_Combo;
    platform::ui::postToThreadOf(combo, [combo] {
        if (!combo->isHidden())
            combo->showPopup();
    });
}

void CMyListCtrl::hideEditor(QWidget* editor) {
    // While a message box of the edit is up, or just closed and the main window not yet active
    // again, the editor is only the focus its window gives back on activation. Hidden, it
    // would hand that on to the next control in the focus chain, which may sit on another page
    // and make that page the active one: the list takes it instead.
    const bool hadFocus = editor->hasFocus() || editor->window()->focusWidget() == editor;
    if (editor == m_Combo)
        m_Combo->hidePopup();
    editor->hide();
    editor->setGeometry(0, 0, 0, 0);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void CMyListCtrl::restoreOldText() {
    SetItemText(m_nRow, m_nCol, m_strOldText);
    hideEditor(m_Edit);
}

int CMyListCtrl::OnEditDone() {
    // The editor is hidden once an edit ended, so the focus loss after Enter does nothing; a
    // message that arrives while this edit's message box is open waits its turn the same way.
    if (!m_Edit || m_Edit->isHidden() || m_bEnding)
        return 0;
    endEdit();
    return 1;
}

bool CMyListCtrl::endEdit() {
    m_bEnding = true;
    const std::string text = m_Edit->text().toStdString();
    // A host's refusal has shown its message; the old text returns as after the range message.
    const bool hostAccepts = acceptTyped(text);
    bool refused = !hostAccepts;
    const ValueCheck check =
        hostAccepts ? checkParamValue(text, m_strOldText, m_CurParam, m_bNoRecord != 0) : ValueCheck::Restore;
    switch (check) {
    case ValueCheck::Restore:
        restoreOldText();
        break;
    case ValueCheck::RangeError:
        platform::messageBox(FormatLangString("IDS_MyListCtrl_1", limitAsCompared(m_CurParam, m_CurParam.Min),
                                              limitAsCompared(m_CurParam, m_CurParam.Max)),
                             LoadLangString("IDS_MyListCtrl_2"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, this);
        restoreOldText();
        refused = true;
        break;
    case ValueCheck::EmptyError:
        platform::messageBox(LoadLangString("IDS_MyListCtrl_3"), LoadLangString("IDS_MyListCtrl_4"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
        restoreOldText();
        refused = true;
        break;
    case ValueCheck::Unchanged:
        hideEditor(m_Edit);
        viewport()->update();
        break;
    case ValueCheck::Accept:
        SetItemText(m_nRow, m_nCol, text);
        hideEditor(m_Edit);
        // Without a record the text only goes into the cell: there is nothing to update, and a
        // code-less record must never reach the ticked list (and from there a recipe).
        if (!m_bNoRecord)
            storeAccepted(text, nullptr);
        SetCheck(m_nRow, true);
        viewport()->update();
        break;
    }
    m_bEnding = false;
    return !refused;
}

int CMyListCtrl::OnComboDone(platform::ui::WPARAM picked) {
    if (!m_Combo || m_bEnding)
        return 0;
    if (picked == 1) {
        const std::string text = m_Combo->currentText().toStdString();
        if (text != m_strOldText) {
            const auto option = std::find_if(m_CurParam.Options.begin(), m_CurParam.Options.end(),
                                             [&](const CSelectVal& o) { return o.DESCRIPTION == text; });
            const CSelectVal picked = option != m_CurParam.Options.end() ? *option : CSelectVal{};
            const bool found = option != m_CurParam.Options.end();
            // The option's value text is stored only when the text names an option.
            if (found)
                storeAccepted(text, &picked);
            else
                storeAccepted(m_CurParam.ValueText, nullptr);
            SetItemText(m_nRow, m_nCol, text);
            SetCheck(m_nRow, true);
        }
    }
    hideEditor(m_Combo);
    viewport()->update();
    return 1;
}

bool CMyListCtrl::CommitOpenEditor() {
    if (m_bEnding)
        return false;
    if (m_Edit && !m_Edit->isHidden())
        return endEdit();
    // A pick is taken at once; a drop-down left without one (nothing shown chosen) changes nothing.
    if (m_Combo && !m_Combo->isHidden())
        OnComboDone(m_Combo->currentIndex() >= 0 ? 1 : 0);
    return true;
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event) {
    // A click on the list ends an open editor before the click does anything else.
    CommitOpenEditor();
    const HitTestInfo hit = SubItemHitTest(event->position().toPoint());
    if (hit.row < 0) {
        // Empty space below the rows: neither selects nor clears anything.
        event->accept();
        return;
    }
    if (const CDBPARAMETER* record = recordOfRow(hit.row)) {
        if (event->button() == Qt::LeftButton)
            m_ClickParam = *record;
        else if (event->button() == Qt::RightButton)
            m_RClickParam = *record;
    }
    ReportList::mousePressEvent(event);
}

void CMyListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CommitOpenEditor();
    const HitTestInfo hit = SubItemHitTest(event->position().toPoint());
    if (hit.row < 0) {
        m_nRow = m_nCol = -1;
        event->accept();
        return;
    }
    m_nRow = hit.row;
    m_nCol = hit.col;
    m_strOldText = GetItemText(hit.row, hit.col);
    m_rcCell = GetSubItemRect(hit.row, hit.col);

    const CDBPARAMETER* record = recordOfRow(hit.row);
    if (record) {
        m_bNoRecord = 0;
        m_CurParam = *record;
    }
    if (m_bNoRecord) {
        // Without records only column 2 is editable.
        if (hit.col == 2) {
            ShowEdit(hit.row, hit.col, m_rcCell);
            event->accept();
            return;
        }
    } else if (!record) {
        // A row without a record opens nothing; the last row's record must not be written here.
        m_CurParam = CDBPARAMETER{};
    }
    // The view's own handling first: it may treat the double-click as a press, which would end
    // an editor opened before it.
    ReportList::mouseDoubleClickEvent(event);
    if (!record)
        return;
    if (m_CurParam.Input == 0)
        ShowEdit(hit.row, hit.col, m_rcCell);
    else if (m_CurParam.Input == 1)
        ShowCombo(hit.row, hit.col, m_rcCell);
}

void CMyListCtrl::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    ReportList::focusInEvent(event);
    // The view makes its first cell current when it gets the focus without one (after a refill,
    // when a dialog closes over it). Rows are chosen whole here: that cell's focus frame would
    // stay as a lone box in the first row's tick column.
    if (!hadCurrent && !selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

platform::ui::LRESULT CMyListCtrl::OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                             platform::ui::LPARAM lParam) {
    switch (msg) {
    case WM_EDIT_DONE:
        return OnEditDone();
    case WM_COMBO_DONE:
        return OnComboDone(wParam);
    default:
        return ReportList::OnMessage(msg, wParam, lParam);
    }
}
