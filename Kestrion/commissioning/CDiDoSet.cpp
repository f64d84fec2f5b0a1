/*
 * Shows and edits what each digital input and output of the drive does, its logic level and, on
 * multi-axis drives, the axis it acts on. Two tables tie combo boxes to registers, and
 * LoadSettings and WriteSettings walk the same tables in opposite directions. PrepareAxisControls
 * must run before a load on a multi-axis drive, because it fills the axis lists and sets
 * m_axisBase, the offset added to the terminal registers. Choosing another axis moves that offset
 * and loads again.
 */
#include "CDiDoSet.h"

#include "CStateButton.h"
#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <charconv>

namespace {
constexpr int kLabelIdBase = 3000;
constexpr int kMaxAxes = 6;
// Each axis has its registers 4096 above those of the axis before: 0x8301 on the first axis is
// 0x9301 on the second.
constexpr int kAxisShift = 12;
// Labels of the effective-axis combos, in the order of the combos.
constexpr int kAxisLabelIds[] = {1879, 1986, 1987, 1988, 1989, 1990};

QPixmap notePicture() {
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(240, 180, 40));
    g.setPen(QColor(160, 110, 0));
    g.drawEllipse(1, 1, 22, 22);
    g.setPen(QPen(Qt::white, 3));
    g.drawLine(12, 6, 12, 14);
    g.drawPoint(12, 18);
    return p;
}
} // namespace

// The order of the keys is the order of the list items, and Retranslate uses the same keys again,
// so both must keep one order.
const std::vector<std::string>& diFunctionKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 1; i <= 13; ++i)
            k.push_back("IDS_DiDoSet_" + std::to_string(i));
        return k;
    }();
    return keys;
}

const std::vector<std::string>& doFunctionKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 14; i <= 20; ++i)
            k.push_back("IDS_DiDoSet_" + std::to_string(i));
        return k;
    }();
    return keys;
}

// Takes the number in front of the first dash: "12-text" gives 12. Text with no dash, with a
// leading dash or with something other than digits before it, such as "12a-text", gives no value,
// because the parse must end exactly at the dash.
std::optional<long> itemNumber(const std::string& item) {
    const auto dash = item.find('-');
    if (dash == std::string::npos || dash == 0)
        return std::nullopt;
    long v = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + dash, v);
    if (error != std::errc() || end != item.data() + dash)
        return std::nullopt;
    return v;
}

// Each row holds a combo, its register on a single-axis drive and its register for the first axis
// of a multi-axis drive. The last two are alternatives; one of them is used per access.
const std::vector<CDiDoSet::Terminal>& CDiDoSet::terminals() {
    static const std::vector<Terminal> t = {
        {IDC_DI1, 0x0601, 0x8301},       {IDC_DI2, 0x0602, 0x8302},       {IDC_DI3, 0x0603, 0x8303},
        {IDC_DI4, 0x0604, 0x8304},       {IDC_DO1, 0x0615, 0x830B},       {IDC_DO2, 0x0616, 0x830C},
        {IDC_DI1_LOGIC, 0x060B, 0x8305}, {IDC_DI2_LOGIC, 0x060C, 0x8306}, {IDC_DI3_LOGIC, 0x060D, 0x8307},
        {IDC_DI4_LOGIC, 0x060E, 0x8308}, {IDC_DO1_LOGIC, 0x061F, 0x8309}, {IDC_DO2_LOGIC, 0x0620, 0x830A},
    };
    return t;
}

// The last field selects the coding of the value: true for an input, which stores one bit per
// axis, false for an output, which stores the axis number.
const std::vector<CDiDoSet::AxisTerminal>& CDiDoSet::axisTerminals() {
    static const std::vector<AxisTerminal> t = {
        {IDC_DI3_AXIS, 0x8512, true}, {IDC_DI4_AXIS, 0x8513, true},  {IDC_DI1_AXIS, 0x8514, true},
        {IDC_DI2_AXIS, 0x8515, true}, {IDC_DO1_AXIS, 0x8516, false}, {IDC_DO2_AXIS, 0x8517, false},
    };
    return t;
}

CDiDoSet::CDiDoSet(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_sys(sys), m_access(sys, failure_policy::kDiDoSet, this) {
    constexpr int kRowH = 24, kStep = 32, kTop = 62;
    const auto label = [&](int id, const char* text, QRect r) {
        auto* l = AddControl(id, new QLabel(QString::fromUtf8(text), this));
        l->setGeometry(r);
        return l;
    };
    const auto addCombo = [&](int id, QRect r) {
        auto* c = AddControl(id, new QComboBox(this));
        c->setGeometry(r);
        return c;
    };
    label(IDC_AXIS_LABEL, "轴选择:", {16, 8, 70, kRowH});
    auto* axis = addCombo(IDC_AXIS, {90, 8, 100, kRowH});
    connect(axis, &QComboBox::currentIndexChanged, this, [this](int) {
        // Filling the list in code also changes its index; m_filling keeps that from being taken
        // for a user's choice.
        if (!m_filling)
            OnAxisSelected();
    });
    label(IDC_DI1 + kLabelIdBase, "功能", {70, kTop - 24, 200, 20});
    label(IDC_DI1_LOGIC + kLabelIdBase, "逻辑", {284, kTop - 24, 100, 20});
    const char* names[] = {"DI1:", "DI2:", "DI3:", "DI4:", "DO1:", "DO2:"};
    const int functions[] = {IDC_DI1, IDC_DI2, IDC_DI3, IDC_DI4, IDC_DO1, IDC_DO2};
    const int logics[] = {IDC_DI1_LOGIC, IDC_DI2_LOGIC, IDC_DI3_LOGIC,
                          IDC_DI4_LOGIC, IDC_DO1_LOGIC, IDC_DO2_LOGIC};
    const int axes[] = {IDC_DI1_AXIS, IDC_DI2_AXIS, IDC_DI3_AXIS, IDC_DI4_AXIS, IDC_DO1_AXIS, IDC_DO2_AXIS};
    const char* axisNames[] = {
        "DI1生效轴:", "DI2生效轴:", "DI3生效轴:", "DI4生效轴:", "DO1生效轴:", "DO2生效轴:"};
    for (int i = 0; i < 6; ++i) {
        const int y = kTop + i * kStep;
        label(4100 + i, names[i], {16, y, 50, kRowH});
        addCombo(functions[i], {70, y, 200, kRowH});
        addCombo(logics[i], {284, y, 146, kRowH});
        label(kAxisLabelIds[i], axisNames[i], {448, y, 96, kRowH});
        addCombo(axes[i], {546, y, 90, kRowH});
    }
    auto* group = AddControl(IDC_AXIS_GROUP, new QGroupBox(this));
    group->setGeometry(440, kTop - 10, 204, 6 * kStep + 8);
    // The box is created after the combos it surrounds and would lie on top of them and take their
    // clicks, so it is moved to the back.
    group->lower();

    auto* icon = AddControl(IDC_NOTE_ICON, new QLabel(this));
    icon->setPixmap(notePicture());
    icon->setGeometry(16, kTop + 6 * kStep + 8, 24, 24);
    auto* note = label(IDC_NOTE,
                       "注:禁止将同一DI DO功能分配到不同的DI DO端子\n    若意外分配了同一DI "
                       "DO功能出现报错,请在正确分配后再复位错误",
                       {46, kTop + 6 * kStep + 4, 580, 40});
    note->setWordWrap(true);

    auto* read = AddControl(IDC_READ, new CStateButton(this));
    read->setText(QString::fromUtf8("读取"));
    read->setGeometry(150, kTop + 6 * kStep + 56, 120, 32);
    connect(read, &QAbstractButton::clicked, this, [this] { LoadSettings(true); });
    auto* write = AddControl(IDC_WRITE, new CStateButton(this));
    write->setText(QString::fromUtf8("写入"));
    write->setGeometry(330, kTop + 6 * kStep + 56, 120, 32);
    connect(write, &QAbstractButton::clicked, this, [this] { WriteSettings(); });

    // The lists: DI functions, DO functions, logic levels.
    const auto fill = [&](int id, const std::vector<std::string>& keys) {
        QComboBox* c = combo(id);
        for (const std::string& key : keys)
            c->addItem(QString::fromStdString(LoadLangString(key)));
        // Qt selects the first item added to an empty combo; clearing that keeps the page from
        // showing a function that was not read from the drive.
        c->setCurrentIndex(-1);
    };
    for (int id : {IDC_DI1, IDC_DI2, IDC_DI3, IDC_DI4})
        fill(id, diFunctionKeys());
    for (int id : {IDC_DO1, IDC_DO2})
        fill(id, doFunctionKeys());
    for (int id : logics)
        fill(id, {"IDS_DiDoSet_21", "IDS_DiDoSet_22"});
    FinishCreate();
}

void CDiDoSet::Retranslate() {
    ToolPage::Retranslate();
    for (int id : {IDC_DI1, IDC_DI2, IDC_DI3, IDC_DI4})
        relabelList(combo(id), diFunctionKeys());
    for (int id : {IDC_DO1, IDC_DO2})
        relabelList(combo(id), doFunctionKeys());
    for (int id : {IDC_DI1_LOGIC, IDC_DI2_LOGIC, IDC_DI3_LOGIC, IDC_DI4_LOGIC, IDC_DO1_LOGIC, IDC_DO2_LOGIC})
        relabelList(combo(id), {"IDS_DiDoSet_21", "IDS_DiDoSet_22"});
    // The axis lists: "all axes", then one entry per axis.
    QComboBox* axis = combo(IDC_AXIS);
    // On a drive without axis lists the count is 0, so this loop and the one below change nothing.
    for (int n = 1; n <= axis->count(); ++n)
        axis->setItemText(n - 1, QString::fromStdString(FormatLangString("IDS_DlgRunJog_10", n)));
    for (const AxisTerminal& t : axisTerminals()) {
        QComboBox* c = combo(t.combo);
        for (int item = 0; item < c->count(); ++item)
            c->setItemText(item, item == 0 ? QString::fromStdString(LoadLangString("IDS_DiDoSet_23"))
                                           : axis->itemText(item - 1));
    }
}

QComboBox* CDiDoSet::combo(int id) const {
    return Control<QComboBox>(id);
}

std::vector<int> CDiDoSet::axisControlIds() const {
    std::vector<int> ids{IDC_AXIS_LABEL, IDC_AXIS, IDC_AXIS_GROUP};
    for (const AxisTerminal& t : axisTerminals())
        ids.push_back(t.combo);
    for (int id : kAxisLabelIds)
        ids.push_back(id);
    return ids;
}

// Shows or hides the axis controls to suit the drive. On a multi-axis drive it also rebuilds their
// lists and takes over the axis the drive has selected; on a single-axis one it stops there, since
// m_axisBase is not used then.
void CDiDoSet::PrepareAxisControls() {
    const bool multi = m_sys.m_bMultiAxis;
    for (int id : axisControlIds())
        ShowDlgItem(id, multi);
    if (!multi)
        return;
    // Clearing, adding the first item and selecting an axis each change the index, and each would
    // otherwise start a load through OnAxisSelected, before the offset is set.
    m_filling = true;
    // At least one and at most six axes are listed, whatever the variant says.
    const int axes = std::clamp(m_sys.m_nAxisVariant.load(), 1, kMaxAxes);
    QComboBox* axis = combo(IDC_AXIS);
    axis->clear();
    for (int n = 1; n <= axes; ++n)
        axis->addItem(QString::fromStdString(FormatLangString("IDS_DlgRunJog_10", n)));
    for (const AxisTerminal& t : axisTerminals()) {
        QComboBox* c = combo(t.combo);
        c->clear();
        c->addItem(QString::fromStdString(LoadLangString("IDS_DiDoSet_23")));
        for (int n = 1; n <= axes; ++n)
            c->addItem(axis->itemText(n - 1));
        c->setCurrentIndex(-1);
    }
    unsigned long current = 0;
    // If the read fails, the page starts on the first axis, with offset 0.
    if (!m_sys.readAxisRegister(kRegAxisSelect, current, 1))
        current = 0;
    axis->setCurrentIndex(static_cast<int>(current) < axes ? static_cast<int>(current) : -1);
    // The register counts axes from 0: a value of 2 selects the third item and gives the offset 2
    // << 12 = 8192.
    m_axisBase = static_cast<int>(current) << kAxisShift;
    m_filling = false;
}

// Reads every register even after a failure and returns false if one of them failed. A combo whose
// read failed keeps the selection it had.
bool CDiDoSet::LoadSettings(bool message) {
    const bool multi = m_sys.m_bMultiAxis;
    bool ok = true;
    unsigned long v = 0;
    if (multi) {
        // These registers get no axis offset, so the same values are read whichever axis is
        // chosen.
        for (const AxisTerminal& t : axisTerminals()) {
            if (!m_access.ReadRegisterRetry(t.reg, v, false)) {
                ok = false;
                continue;
            }
            // DI: 0 or one bit per axis; DO: the axis number. Anything else selects nothing.
            int item = -1;
            // For an input, 4 has the single bit 2 and selects item 3, the third axis, while 6 has
            // two bits and selects nothing. The limit of 32 is bit 5, the sixth axis. For an
            // output, 3 selects item 3 directly.
            if (v == 0)
                item = 0;
            else if (t.input && (v & (v - 1)) == 0 && v <= 32)
                item = std::countr_zero(static_cast<unsigned>(v)) + 1;
            else if (!t.input && v <= kMaxAxes)
                item = static_cast<int>(v);
            QComboBox* c = combo(t.combo);
            // The value may name an axis this drive's list lacks: with four axes there are five
            // items, so item 6 becomes no selection.
            c->setCurrentIndex(item < c->count() ? item : -1);
        }
    }
    for (const Terminal& t : terminals()) {
        const unsigned reg = multi ? t.multi + static_cast<unsigned>(m_axisBase) : t.single;
        if (!m_access.ReadRegisterRetry(reg, v, false)) {
            ok = false;
            continue;
        }
        QComboBox* c = combo(t.combo);
        // The old selection is cleared first, so a value that matches no item leaves the combo
        // empty instead of showing the previous function.
        c->setCurrentIndex(-1);
        // Items are matched by the number in their text and not by position, so the numbers need
        // not follow the order of the list.
        for (int i = 0; i < c->count(); ++i)
            if (itemNumber(c->itemText(i).toStdString()) == static_cast<long>(v)) {
                c->setCurrentIndex(i);
                break;
            }
    }
    // The Read button asks for the message; loads made on opening the page or changing the axis
    // stay silent.
    if (message)
        platform::messageBox(LoadLangString(ok ? "IDS_DiDoSet_24" : "IDS_RegisterAccess_1"),
                             LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                             ok ? platform::MsgIcon::Information : platform::MsgIcon::Warning, window());
    return ok;
}

void CDiDoSet::WriteSettings() {
    const bool multi = m_sys.m_bMultiAxis;
    bool ok = true;
    // Each failure is counted, not shown: one message at the end tells how it went.
    if (multi) {
        for (const AxisTerminal& t : axisTerminals()) {
            const int item = combo(t.combo)->currentIndex();
            // Nothing selected means the value was not read or not recognised, so the register is
            // left as it is.
            if (item < 0)
                continue;
            // The reverse of the decoding in LoadSettings: item 3 is written as 1 << 2 = 4 for an
            // input and as 3 for an output; item 0 is 0 for both.
            const unsigned long value = item == 0 ? 0
                                        : t.input ? 1UL << (item - 1)
                                                  : static_cast<unsigned long>(item);
            // The write stands to the left of && so that it is still carried out after an earlier
            // one has failed.
            ok = m_access.WriteRegisterRetry(t.reg, value, false) && ok;
        }
    }
    for (const Terminal& t : terminals()) {
        QComboBox* c = combo(t.combo);
        if (c->currentIndex() < 0)
            continue;
        // The value sent is the number at the start of the item's text, so translated texts must
        // keep their number and dash; an item without them is skipped.
        const auto value = itemNumber(c->currentText().toStdString());
        if (!value)
            continue;
        // A single-axis drive is written at the read address plus kWriteAlias; a multi-axis one
        // uses the same address for both.
        const unsigned reg = multi ? t.multi + static_cast<unsigned>(m_axisBase) : t.single + kWriteAlias;
        ok = m_access.WriteRegisterRetry(reg, static_cast<unsigned long>(*value), false) && ok;
    }
    platform::messageBox(LoadLangString(ok ? "IDS_DiDoSet_25" : "IDS_RegisterAccess_2"),
                         LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                         ok ? platform::MsgIcon::Information : platform::MsgIcon::Warning, window());
}

// Takes the axis from the last character of the chosen text, so the translated axis names must end
// in their number. An empty list or another ending leaves the current axis in force.
void CDiDoSet::OnAxisSelected() {
    const std::string item = combo(IDC_AXIS)->currentText().toStdString();
    if (item.empty() || item.back() < '1' || item.back() > '9')
        return;
    // A final 3 gives 3 * 4096 - 4096 = 8192, the same offset PrepareAxisControls computes for a
    // register value of 2.
    m_axisBase = (item.back() - '0') * 4096 - 4096;
    // The combos still show the previous axis, so they are loaded again from the new offset before
    // they can be written to it.
    LoadSettings(false);
}
