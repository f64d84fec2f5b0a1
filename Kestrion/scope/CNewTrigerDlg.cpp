/*
 * Lets the user choose up to two triggers, their conditions, levels, combination and percentage,
 * and on some faces an axis for each channel. Opening fills the object lists and replays the
 * remembered choice; changing an object refills the lists that depend on it. OK checks the
 * numbers, computes the trigger words for the caller and stores the choice in the memory the face
 * points to. Axis choices take a separate path: on a multi-axis drive each change is written to a
 * file at once, so Cancel does not take it back.
 */
#include "CNewTrigerDlg.h"

#include "CSysParam.h"
#include "DialogButtons.h"
#include "LangText.h"
#include "ScopeCatalogue.h"
#include "ToolWindow.h"
#include "TriggerFace.h"
#include "TranslateWindow.h"

#include "platform/AppLocale.h"
#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

namespace {

// Group boxes and labels of the template, registered so that the language can name them.
constexpr int kGroupA = 30001, kGroupB = 30002, kGroupAxes = 30003;
// The label of channel index k has the id 30012 + k, so 30012 to 30017 must stay free for them.
constexpr int kFirstAxisLabel = 30012; // six labels "[通道n]:"
using trigger_face::kLevelLabelA;
using trigger_face::kLevelLabelB;
using trigger_face::kPercentLabel;

constexpr char kAxisFile[] = "config/Servo_AxisSel.txt";

// Both ends are included: 8 to 12 gives five entries, with key 8 at index 0. The earlier choice is
// lost, as the first entry is selected, so a remembered index has to be set after the fill.
void fillKeys(QComboBox* list, int first, int last) {
    list->clear();
    for (int n = first; n <= last; ++n)
        list->addItem(QString::fromStdString(LoadLangString("IDS_NewTrigerDlg_" + std::to_string(n))));
    list->setCurrentIndex(0);
}

} // namespace

// The default face: with axis choice and with g_TriggerMemory as the place where the choice is
// kept between openings.
CNewTrigerDlg::CNewTrigerDlg(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset,
                             QWidget* parent)
    : CNewTrigerDlg(sys, std::move(objects), depth, reset,
                    Face{IDD, kGroupA, kGroupB, "触发源A", "触发源B", &g_TriggerMemory, true}, parent) {}

CNewTrigerDlg::CNewTrigerDlg(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset,
                             const Face& face, QWidget* parent)
    : Window(parent), m_sys(sys), m_Channels(std::move(objects)), m_nDepth(depth), m_face(face) {
    // Must come before OnInitDialog, which reads the memory to preset the controls.
    if (reset)
        *m_face.memory = TriggerMemory{};
    setWindowTitle(QString::fromUtf8("触发设置"));
    auto* layout = new QVBoxLayout(this);
    auto label = [this](int id, const char* text) {
        return AddControl(id, new QLabel(QString::fromUtf8(text)));
    };
    trigger_face::build(*this, layout, {m_face.groupA, m_face.groupB, m_face.titleA, m_face.titleB});

    // Labels and lists take two rows of three pairs, the buttons two rows below. For k = 4 the
    // label is at row 1, column 2, the list at column 3, and the button at row 3 across columns 2
    // and 3.
    if (m_face.axes) {
        auto* axes = AddControl(kGroupAxes, new QGroupBox(QString::fromUtf8("通道轴选择")));
        auto* axisGrid = new QGridLayout(axes);
        for (int k = 0; k < 6; ++k) {
            const std::string text = "[通道" + std::to_string(k + 1) + "]:";
            axisGrid->addWidget(label(kFirstAxisLabel + k, text.c_str()), k / 3, (k % 3) * 2);
            auto* list = AddControl(kAxisLists[static_cast<std::size_t>(k)], new QComboBox);
            axisGrid->addWidget(list, k / 3, (k % 3) * 2 + 1);
            // activated is sent for the user's choice and not for setCurrentIndex, so presetting
            // the lists writes nothing to the file. Channels count from 1 here, while the button
            // below passes the axis index from 0.
            connect(list, &QComboBox::activated, this, [this, k] { OnAxisChanged(k + 1); });
            const std::string all = "全选" + std::to_string(k + 1) + "轴";
            auto* button = AddControl(kAxisButtons[static_cast<std::size_t>(k)],
                                      new QPushButton(QString::fromUtf8(all)));
            button->setAutoDefault(false);
            axisGrid->addWidget(button, 2 + k / 3, (k % 3) * 2, 1, 2);
            connect(button, &QPushButton::clicked, this, [this, k] { OnSelectAllAxes(k); });
        }
        layout->addWidget(axes);
    }

    layout->addWidget(addDialogButtons(
        *this, "确定", "取消", [this] { OnOK(); }, [this] { reject(); }));

    // These do not fire when code sets the index, which is why OnInitDialog calls both handlers
    // itself.
    connect(combo(kObjectA), &QComboBox::activated, this, [this] { OnTriggerAObjectChanged(); });
    connect(combo(kObjectB), &QComboBox::activated, this, [this] { OnTriggerBObjectChanged(); });
    // Last, because it fills and enables the controls made above.
    OnInitDialog();
}

QComboBox* CNewTrigerDlg::combo(int id) const {
    return Control<QComboBox>(id);
}

std::string CNewTrigerDlg::axisFile() const {
    return ScopeFilePath(CSysParam::GetAppDir(), kAxisFile);
}

// The order matters. The object handlers refill the condition and combination lists and may write
// 0 into level and percentage, so the remembered values for those are set after both handlers have
// run.
void CNewTrigerDlg::OnInitDialog() {
    const int locale = platform::appLocale();
    const std::string file = TriggerObjectFile(locale);
    const bool online = m_sys.m_bOnline.load() != 0;
    // The terminal functions are read from the drive only when online; offline an empty set is
    // passed instead.
    m_Objects =
        BuildTriggerObjectList(m_Channels, online, online ? ReadTerminalFunctions(m_sys) : TerminalFunctions{},
                               LoadTriggerObjects(ScopeFilePath(CSysParam::GetAppDir(), file), locale));
    // A and B offer the same objects in the same order as m_Objects, so a list index is also an
    // index into that vector.
    for (int id : {kObjectA, kObjectB})
        for (const CTrigerObject& o : m_Objects)
            combo(id)->addItem(QString::fromStdString(o.text));
    TranslateDialog(this, m_face.templateId);

    const TriggerMemory& m = *m_face.memory;
    // A remembered position past the end of a shorter list falls back to no trigger.
    auto pick = [this](int id, int index) {
        QComboBox* list = combo(id);
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
    };
    pick(kObjectA, m.objectA);
    OnTriggerAObjectChanged();
    pick(kObjectB, m.objectB);
    OnTriggerBObjectChanged();
    // The index is checked against the list just filled: a remembered combination 2 is kept when B
    // is set and the list has three entries, but falls back to 0 when the list has one.
    pick(kConditionA, m.conditionA);
    pick(kConditionB, m.conditionB);
    pick(kCombination, m.combination);
    SetDlgItemText(kPercent, std::to_string(m.percent));
    SetDlgItemText(kLevelA, std::to_string(m.levelA));
    SetDlgItemText(kLevelB, std::to_string(m.levelB));
    if (!m_face.axes)
        return;
    InitAxisCombos();
    // The file's axes replace the preset ones, so this follows InitAxisCombos; offline or on a
    // single axis the lists are empty and there is nothing to choose.
    if (m_sys.m_bOnline.load() && m_sys.m_bMultiAxis.load())
        LoadAxisSelection();
}

// Gives three entries with trigger B and one without, always starting again at the first.
void CNewTrigerDlg::fillCombination(bool withB) {
    // Keys of the three combinations with trigger B, and of the one without it.
    fillKeys(combo(kCombination), withB ? 4 : 7, withB ? 6 : 7);
}

// Trigger B depends on A. With A at index 0, no trigger, everything of B is reset and disabled
// too, so OnOK cannot pick up a leftover B choice.
void CNewTrigerDlg::OnTriggerAObjectChanged() {
    const int i = combo(kObjectA)->currentIndex();
    if (i != 0) {
        for (int id : {kConditionA, kCombination, kPercent, kObjectB})
            EnableDlgItem(id, true);
        // B may already be chosen when A changes, so its index decides between the three
        // combinations and the single one.
        fillCombination(combo(kObjectB)->currentIndex() > 0);
    } else {
        EnableDlgItem(kConditionA, false);
        combo(kCombination)->setCurrentIndex(0);
        SetDlgItemText(kPercent, "0");
        EnableDlgItem(kCombination, false);
        EnableDlgItem(kPercent, false);
        combo(kObjectB)->setCurrentIndex(0);
        EnableDlgItem(kObjectB, false);
        combo(kConditionB)->setCurrentIndex(0);
        EnableDlgItem(kConditionB, false);
        SetDlgItemText(kLevelB, "0");
        EnableDlgItem(kLevelB, false);
        SetDlgItemText(kRangeB, "");
    }
    // The entry is found by its shown text, so the texts in the list must stay those of m_Objects.
    const CTrigerObject* entry = FindTriggerObject(m_Objects, combo(kObjectA)->currentText().toStdString());
    if (!entry)
        return;
    // Each kind has its own five conditions, keys 8 to 12 or 13 to 17. An entry of another kind
    // leaves the list as it is.
    if (entry->kind == 0)
        fillKeys(combo(kConditionA), 8, 12);
    else if (entry->kind == 1)
        fillKeys(combo(kConditionA), 13, 17);
    // A level needs both an entry that allows one and a captured channel with the same text; the
    // channel supplies the range and scale shown beside the field.
    const TrigerObj* channel = entry->hasLevel ? FindTriggerChannel(m_Channels, entry->text) : nullptr;
    if (channel) {
        EnableDlgItem(kLevelA, true);
        SetDlgItemText(kRangeA,
                       FormatLangString("IDS_NewTrigerDlg_18", channel->rangeLow, channel->rangeHigh));
        SetDlgItemText(kScaleA, FormatLangString("IDS_NewTrigerDlg_19", static_cast<double>(channel->scale)));
    } else {
        // Without a level the field is set to 0, so an earlier number does not go into the trigger
        // words.
        SetDlgItemText(kLevelA, "0");
        EnableDlgItem(kLevelA, false);
        SetDlgItemText(kRangeA, "");
    }
}

// Follows the same pattern for trigger B with its own text keys, and leaves A's controls alone.
// The combination list is rebuilt here as well, since its length depends on whether B is set.
void CNewTrigerDlg::OnTriggerBObjectChanged() {
    const int j = combo(kObjectB)->currentIndex();
    if (j != 0)
        EnableDlgItem(kConditionB, true);
    if (const CTrigerObject* entry =
            FindTriggerObject(m_Objects, combo(kObjectB)->currentText().toStdString())) {
        if (entry->kind == 0)
            fillKeys(combo(kConditionB), 20, 24);
        else if (entry->kind == 1)
            fillKeys(combo(kConditionB), 25, 29);
        const TrigerObj* channel = entry->hasLevel ? FindTriggerChannel(m_Channels, entry->text) : nullptr;
        if (channel) {
            EnableDlgItem(kLevelB, true);
            SetDlgItemText(kRangeB,
                           FormatLangString("IDS_NewTrigerDlg_30", channel->rangeLow, channel->rangeHigh));
            SetDlgItemText(kScaleB,
                           FormatLangString("IDS_NewTrigerDlg_31", static_cast<double>(channel->scale)));
        } else {
            EnableDlgItem(kLevelB, false);
            SetDlgItemText(kRangeB, "");
        }
    }
    EnableDlgItem(kConditionB, j != 0);
    // Keys 32 to 34 with trigger B, key 35 alone without it: three entries or one, as in
    // fillCombination.
    fillKeys(combo(kCombination), j != 0 ? 32 : 35, j != 0 ? 34 : 35);
}

// Offline or with a single axis the lists stay empty, so their current index is -1 and OnOK passes
// that on. Otherwise each list gets the axes of the drive's variant, and the current axis is
// preselected.
void CNewTrigerDlg::InitAxisCombos() {
    for (int id : kAxisLists)
        combo(id)->clear();
    if (!m_sys.m_bOnline.load())
        return;
    if (!m_sys.m_bMultiAxis.load()) {
        for (int id : kAxisLists)
            EnableDlgItem(id, false);
        return;
    }
    for (int id : kAxisLists)
        EnableDlgItem(id, true);
    unsigned long axis = 0;
    // One read of the drive's current axis; a failed read takes the axis the program holds.
    if (!m_sys.readAxisRegister(kAxisRegister, axis, 1))
        axis = static_cast<unsigned long>(std::max(0, m_sys.m_nCurAxis.load()));
    const int count = AxisCountOfVariant(m_sys.m_nAxisVariant.load());
    for (int id : kAxisLists)
        for (int n = 1; n <= count; ++n)
            combo(id)->addItem(QString::fromStdString(LoadAxisText(n)));
    // The first two buttons are left alone. With four axes, k = 2 and 3 are enabled, 4 and 5
    // disabled.
    for (std::size_t k = 2; k < kAxisButtons.size(); ++k)
        EnableDlgItem(kAxisButtons[k], static_cast<int>(k) < count);
    // An axis past the end of the list selects the first: with count 4, axis 3 is kept and axis 7
    // becomes 0.
    const int select = axis < static_cast<unsigned long>(count) ? static_cast<int>(axis) : 0;
    for (int id : kAxisLists)
        combo(id)->setCurrentIndex(select);
}

// An index still at -1, or beyond the list, keeps the axis InitAxisCombos preselected. If the file
// cannot be read, the message appears and the whole preselection stands.
void CNewTrigerDlg::LoadAxisSelection() {
    std::array<int, 6> indexes{-1, -1, -1, -1, -1, -1};
    if (!ReadAxisSelection(axisFile(), indexes)) {
        platform::messageBox(LoadLangString("IDS_NewTrigerDlg_301"), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::None, this);
        return;
    }
    for (std::size_t k = 0; k < 6; ++k)
        if (indexes[k] >= 0 && indexes[k] < combo(kAxisLists[k])->count())
            combo(kAxisLists[k])->setCurrentIndex(indexes[k]);
}

// channel counts from 1, the lists from 0: channel 1 is kAxisLists[0]. Without axis lists or on a
// single-axis drive nothing is written.
void CNewTrigerDlg::SaveAxisSelection(int channel) {
    if (!m_face.axes || !m_sys.m_bMultiAxis.load())
        return;
    const int index = combo(kAxisLists[static_cast<std::size_t>(channel - 1)])->currentIndex();
    // The :: picks the free function; the member of the same name would hide it.
    if (!::SaveAxisSelection(axisFile(), channel, index))
        platform::messageBox(LoadLangString("IDS_NewTrigerDlg_301"), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::None, this);
}

void CNewTrigerDlg::OnAxisChanged(int channel) {
    SaveAxisSelection(channel);
}

// Puts every channel on the axis with this index. Setting a list from code sends no activated
// signal, so the six channels are saved explicitly. Lists too short for the index, as when
// offline, keep their choice.
void CNewTrigerDlg::OnSelectAllAxes(int index) {
    if (!m_face.axes)
        return;
    for (int id : kAxisLists)
        if (index < combo(id)->count())
            combo(id)->setCurrentIndex(index);
    for (int channel = 1; channel <= 6; ++channel)
        SaveAxisSelection(channel);
}

// The first number that is refused ends the command, with the dialog still open and the memory
// unchanged. The int limits make the later casts to int exact.
void CNewTrigerDlg::OnOK() {
    long long levelA = 0, levelB = 0, percent = 0;
    if (!takeInteger(*this, kLevelA, kLevelLabelA, INT_MIN, INT_MAX, levelA, this) ||
        !takeInteger(*this, kLevelB, kLevelLabelB, INT_MIN, INT_MAX, levelB, this) ||
        !takeInteger(*this, kPercent, kPercentLabel, 0, 100, percent, this))
        return;
    TriggerChoice choice;
    choice.objectA = combo(kObjectA)->currentIndex();
    choice.conditionA = combo(kConditionA)->currentIndex();
    choice.objectB = combo(kObjectB)->currentIndex();
    choice.conditionB = combo(kConditionB)->currentIndex();
    choice.combination = combo(kCombination)->currentIndex();
    choice.levelA = static_cast<int>(levelA);
    choice.levelB = static_cast<int>(levelB);
    choice.percent = static_cast<int>(percent);
    // Without axis lists on the face these controls do not exist, so choice.axes keeps its initial
    // values.
    if (m_face.axes)
        for (std::size_t k = 0; k < 6; ++k)
            choice.axes[k] = combo(kAxisLists[k])->currentIndex();
    // Computed before accept(), because the caller reads m_wTriggerWords as soon as the dialog
    // returns Accepted. The stored choice presets the next opening, unless that one asks for a
    // reset.
    m_wTriggerWords = ComputeTriggerWords(m_Objects, choice, m_nDepth);
    *m_face.memory = choice;
    accept();
}
