/*
 * Watches parameters of the drive in six slots. FillMonitorCombos copies the watchable records
 * into m_Candidates and fills the lists from them; OnSlotSelChange turns a slot's list text back
 * into one of those records and stores it in m_Monitors, which ReadMonitors reads on the timer.
 * Typed codes and axis changes end in OnSlotSelChange too. While m_filling is set, the connected
 * lambdas ignore the lists' signals. InitAxisCombo takes the axis from slot 1's text, so it has to
 * run after FillMonitorCombos.
 */
#include "CDlgParamRealData.h"

#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ParaButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int kClientWidth = 560;
constexpr int kClientHeight = 380;
constexpr int kMargin = 10;
constexpr int kAxisTop = 12;
constexpr int kAxisRight = 10;
constexpr int kAxisWidth = 80;
constexpr int kRowHeight = 24;
constexpr int kSlotsTop = 44;
constexpr int kSlotHeight = 104;
constexpr int kSlotGap = 10;
constexpr int kValueHeight = 36;
constexpr int kValuePoints = 17;
constexpr size_t kCodeChars = 5;
// The item each slot shows first: the candidates from the third on.
constexpr int kFirstSelection = 2;

const QColor kBackground(167, 206, 207);
const QColor kCaptionText(255, 0, 0);
const QColor kValueText(0, 0, 255);

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void setColours(QWidget* widget, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, kBackground);
    widget->setPalette(palette);
}

} // namespace

CDlgParamRealData::CDlgParamRealData() : ToolDialog(IDD, "实时数据"), m_sys(theApp().m_SysParam) {
    createControls();
}

CDlgParamRealData::~CDlgParamRealData() {
    KillTimer(kTimerId);
}

void CDlgParamRealData::createControls() {
    resize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    setColours(this, kCaptionText);
    // Two columns share the width: (560 - 20 - 10) / 2 = 265. Slot 3 then sits at x = 10 + 275 =
    // 285 and y = 44 + 114 = 158.
    const int slotWidth = (kClientWidth - 2 * kMargin - kSlotGap) / 2;
    QFont valueFont(kCjkFontFamily);
    valueFont.setPointSize(kValuePoints);
    for (int k = 0; k < realdata::kSlots; ++k) {
        const SlotIds& ids = kSlotIds[size_t(k)];
        auto* group = AddControl(ids.group, new QGroupBox(QString::fromUtf8(ids.caption), this));
        group->setGeometry(kMargin + (k % 2) * (slotWidth + kSlotGap),
                           kSlotsTop + (k / 2) * (kSlotHeight + kSlotGap), slotWidth, kSlotHeight);
        setColours(group, kCaptionText);
        auto* combo = AddControl(ids.combo, new QComboBox(group));
        combo->setEditable(true);
        // Typed text never becomes an item, so the lists stay in step with m_Candidates.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setGeometry(kMargin, 2 * kMargin + 4, slotWidth - 2 * kMargin, kRowHeight);
        auto* value = AddControl(ids.value, new QLabel(group));
        value->setGeometry(kMargin, 2 * kMargin + kRowHeight + 14, slotWidth - 2 * kMargin, kValueHeight);
        value->setFont(valueFont);
        setColours(value, kValueText);
        m_combos[size_t(k)] = combo;
        m_values[size_t(k)] = value;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, k] {
            if (!m_filling)
                OnSlotSelChange(k);
        });
        connect(combo, &QComboBox::editTextChanged, this, [this, k] {
            if (!m_filling)
                OnSlotEditChange(k);
        });
    }
    m_axis = AddControl(IDC_AXIS, new QComboBox(this));
    m_axis->resize(kAxisWidth, kRowHeight);
    connect(m_axis, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_filling && item >= 0)
            OnAxisSelChange(item);
    });
    placeAxisList();
}

void CDlgParamRealData::OnInitDialog() {
    FillMonitorCombos();
    if (m_values[0])
        m_values[0]->setFocus();
}

void CDlgParamRealData::Retranslate() {
    FillMonitorCombos();
    InitAxisCombo();
    ToolDialog::Retranslate();
}

void CDlgParamRealData::OnClose() {
    // Hiding stops no timer: without this the hidden window would go on reading the drive.
    KillTimer(kTimerId);
    hide();
}

void CDlgParamRealData::OnTimer(int id) {
    if (id == kTimerId)
        ReadMonitors();
}

void CDlgParamRealData::resizeEvent(QResizeEvent* event) {
    ToolDialog::resizeEvent(event);
    placeAxisList();
}

void CDlgParamRealData::placeAxisList() {
    // m_axis is null until createControls makes it. At the initial width the list stands at x =
    // 560 - 10 - 80 = 470.
    if (m_axis)
        m_axis->move(width() - kAxisRight - m_axis->width(), kAxisTop);
}

QComboBox* CDlgParamRealData::SlotCombo(int slot) const {
    return slot >= 0 && slot < realdata::kSlots ? m_combos[size_t(slot)] : nullptr;
}

QLabel* CDlgParamRealData::SlotValue(int slot) const {
    return slot >= 0 && slot < realdata::kSlots ? m_values[size_t(slot)] : nullptr;
}

// ---- lists ----

std::vector<CDBPARAMETER> CDlgParamRealData::watchable() const {
    std::vector<CDBPARAMETER> records;
    const bool multiAxis = m_sys.m_bMultiAxis != 0;
    for (const CDBPARAMETER& record : m_sys.m_ParamList)
        if (realdata::isMonitorCode(record.NUM, multiAxis))
            records.push_back(record);
    return records;
}

void CDlgParamRealData::SyncRecords() {
    // Runs before every timed read, so equal records must leave here: a rebuild throws away the
    // user's choice in every slot.
    if (param_list::sameRecords(watchable(), m_Candidates))
        return;
    FillMonitorCombos();
    InitAxisCombo();
}

void CDlgParamRealData::FillMonitorCombos() {
    m_filling = true;
    for (QComboBox* combo : m_combos)
        combo->clear();
    m_Candidates = watchable();
    // Sets the length of m_Monitors, at most six; OnSlotSelChange only replaces entries within it.
    m_Monitors.assign(m_Candidates.begin(),
                      m_Candidates.begin() + std::min<std::ptrdiff_t>(std::ssize(m_Candidates), realdata::kSlots));
    QStringList items;
    for (const CDBPARAMETER& record : m_Candidates)
        items << qs(record.NUM + " " + record.Name);
    for (int k = 0; k < realdata::kSlots; ++k) {
        QComboBox* combo = m_combos[size_t(k)];
        combo->addItems(items);
        // Slot k starts on item 2 + k, so eight candidates are needed to give all six slots a
        // selection; a slot without such an item gets none.
        combo->setCurrentIndex(combo->count() > kFirstSelection + k ? kFirstSelection + k : -1);
    }
    m_filling = false;
    // The signals were ignored during the rebuild, so the records behind the new selections are
    // taken here.
    for (int k = 0; k < realdata::kSlots; ++k)
        OnSlotSelChange(k);
}

void CDlgParamRealData::CheckGroupForAxisMode() {
    const bool single = m_combos[0]->currentText().toStdString().rfind("F24", 0) == 0;
    // Equal flags mean a mismatch: an F24 code in slot 1 on a multi-axis drive (true == true), or
    // any other text, even an empty one, on a single-axis drive (false == false).
    if (single == (m_sys.m_bMultiAxis != 0))
        FillMonitorCombos();
}

void CDlgParamRealData::InitAxisCombo() {
    if (!m_sys.m_bMultiAxis) {
        m_axis->hide();
        return;
    }
    const int variant = m_sys.m_nAxisVariant;
    // Variant 4 gives four axes; a value outside 3 to 6, such as 0 or 7, gives two.
    const int axes = variant >= 3 && variant <= realdata::kSlots ? variant : 2;
    // Without the flag, filling and selecting here would run OnAxisSelChange and move the slots.
    m_filling = true;
    m_axis->clear();
    for (int axis = 1; axis <= axes; ++axis)
        m_axis->addItem(qs(LoadAxisText(axis)));
    const std::string code = realdata::codeOfItem(m_combos[0]->currentText().toStdString());
    const int item = realdata::axisItemOf(code);
    m_axis->setCurrentIndex(item < m_axis->count() ? item : -1);
    m_filling = false;
    m_axis->show();
}

void CDlgParamRealData::OnSlotSelChange(int slot) {
    QComboBox* combo = SlotCombo(slot);
    if (!combo || combo->currentIndex() < 0)
        return;
    // The lookup goes by the code in the text, not by the index. The first candidate with that
    // code wins; without a match the slot keeps its previous record.
    const std::string code = realdata::codeOfItem(combo->currentText().toStdString());
    for (const CDBPARAMETER& record : m_Candidates)
        if (record.NUM == code) {
            if (size_t(slot) < m_Monitors.size())
                m_Monitors[size_t(slot)] = record;
            break;
        }
}

void CDlgParamRealData::OnSlotEditChange(int slot) {
    QComboBox* combo = SlotCombo(slot);
    const QString text = combo ? combo->currentText() : QString();
    // Only a text of exactly five characters is looked up, so the longer item text that a match
    // puts into the field starts no second search. A null combo gives an empty text and also
    // leaves here, before the loop dereferences it.
    if (text.size() != int(kCodeChars))
        return;
    for (int item = 0; item < combo->count(); ++item)
        if (combo->itemText(item).startsWith(text)) {
            combo->setCurrentIndex(item);
            // Needed when the item found is already current: setCurrentIndex then emits no index
            // change.
            OnSlotSelChange(slot);
            return;
        }
}

void CDlgParamRealData::OnAxisSelChange(int item) {
    if (item < 0 || item >= realdata::kSlots)
        return;
    const char letter = realdata::kAxisLetters[item];
    for (int k = 0; k < realdata::kSlots; ++k) {
        QComboBox* combo = m_combos[size_t(k)];
        // Only the code's own letter moves: a name may hold the same letter.
        const std::string code =
            realdata::codeOnAxis(realdata::codeOfItem(combo->currentText().toStdString()), letter);
        for (int at = 0; at < combo->count(); ++at)
            if (realdata::codeOfItem(combo->itemText(at).toStdString()) == code) {
                // With the signals blocked, the slot's record is set once, by the call after the
                // loop. If no item has the code on the new axis, the selection stays.
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(at);
                break;
            }
        OnSlotSelChange(k);
    }
}

// ---- reading ----

void CDlgParamRealData::ReadMonitors() {
    // Comes first because it may replace m_Monitors, which the loop below walks.
    SyncRecords();
    // The monitors are the database's codes: another model's mean other things on this drive.
    if (!m_sys.ForeignDatabaseText().empty())
        return;
    for (size_t k = 0; k < m_Monitors.size() && k < m_values.size(); ++k) {
        const CDBPARAMETER& record = m_Monitors[k];
        const auto reg = static_cast<unsigned>(record.Address);
        unsigned long raw = 0;
        // One attempt each: a silent drive costs six reply time-outs a second, no more.
        LinkResult read;
        if (record.Width == 16)
            read = m_sys.readRegister(reg, raw, 1);
        else if (record.Width == 32)
            read = m_sys.readDoubleRegister(reg, raw, 1);
        if (read)
            m_values[k]->setText(qs(realdata::monitorText(record, raw)));
    }
}
