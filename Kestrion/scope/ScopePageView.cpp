#include "ScopePageView.h"

#include "BitTraceChoice.h"
#include "ScopeAcquisition.h"
#include "CColourPicker.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeParDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "DamagedFile.h"
#include "LangText.h"
#include "OBJSET.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cstdlib>
#include <optional>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// A worker's failure, handed to the page like its other events.
constexpr unsigned kMsgCaptureFailed = WM_SCOPE_SINGLESHOT_DONE + 100;
// The step after a capture's last event: the worker is let go, then waited for.
constexpr unsigned kMsgCaptureEnded = WM_SCOPE_SINGLESHOT_DONE + 101;
// The step after the stream's worker ended on an error: the stream is stopped, then it is said.
constexpr unsigned kMsgStreamEnded = WM_SCOPE_SINGLESHOT_DONE + 102;

constexpr int kBoxHeight = 132;
constexpr int kLayoutBoxWidth = 120;
constexpr int kSlotBoxWidth = 140;
constexpr int kTimeBoxWidth = 204;
constexpr int kRunBoxWidth = 104;
// The six-channel form at its narrowest, as a maximized page at 1366 x 768 holds it.
constexpr int kNarrowFormWidth = 20 + kLayoutBoxWidth + 6 * kSlotBoxWidth + kTimeBoxWidth + kRunBoxWidth + 16;
constexpr int kMinimumPlotHeight = 300;
constexpr int kAutoWidth = kSlotBoxWidth - 100;

// The period edit, which tells when it loses the focus.
class FocusOutEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onFocusOut;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (onFocusOut)
            onFocusOut();
    }
};

} // namespace

// Hands each worker event to the page with a blocking send, so the sample set is read only
// while the worker waits.
class ScopePageView::Events : public AcquisitionEvents {
public:
    explicit Events(ScopePageView& view) : m_view(view) {}
    void onBlockProgress(int blocks) override { m_view.SendMessage(WM_SCOPE_BLOCK_PROGRESS, WPARAM(blocks)); }
    void onCaptureDone() override { m_view.SendMessage(WM_SCOPE_SINGLESHOT_DONE); }
    void onStreamFrame(int good, int lost) override {
        m_view.SendMessage(WM_SCOPE_STREAM_FRAME, WPARAM(good), LPARAM(lost));
    }
    void onFailure(const std::string& key, unsigned long code) override {
        m_view.m_failureKey = key;
        m_view.m_failureCode = code;
        m_view.SendMessage(kMsgCaptureFailed);
    }

private:
    ScopePageView& m_view;
};

ScopePageView::ScopePageView(CSysParam& sys, const ScopePageForm& form, const std::function<CVScope*(QWidget*)>& makePlot,
                     QWidget* parent)
    : Window(parent), m_sys(sys), m_form(form), m_events(std::make_unique<Events>(*this)) {
    buildForm(makePlot);
    fitBoxes();
}

void ScopePageView::fitBoxes() {
    // The widest text a list may show, with the room its frame and arrow take.
    auto need = [](const QComboBox* list) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        return widest + list->width() - field.width() + 2;
    };
    const int n = SlotCount();
    const int wantLayout = std::max(kLayoutBoxWidth, need(m_layoutList) + 12);
    int wantSlot = kSlotBoxWidth;
    for (int k = 0; k < n; ++k)
        wantSlot = std::max(wantSlot, need(m_sources[static_cast<size_t>(k)]) + 12);
    // The boxes grow to their longest entry as far as the page's width allows, but the form never
    // gets wider than a maximized page at 1366 x 768 needs: a page that scrolls sideways hides its
    // run buttons. Entries that do not fit show whole in their open list.
    const int fixed = 20 + kTimeBoxWidth + kRunBoxWidth + (n + 2) * 2;
    const int base = kLayoutBoxWidth + n * kSlotBoxWidth;
    const int want = wantLayout + n * wantSlot;
    // A row too narrow for every box whole leaves the time axis and run boxes to a column beside
    // the plot, so that the layout and source lists show their entries whole.
    m_sideColumn = want > std::max(width(), kNarrowFormWidth) - fixed && want > base;
    const int room = std::max(width(), kNarrowFormWidth) - (m_sideColumn ? 20 + (n + 1) * 2 : fixed);
    if (want <= room || want <= base) {
        m_layoutBoxWidth = wantLayout;
        m_slotBoxWidth = wantSlot;
    } else {
        // Share the room beyond the narrow form in proportion to what each box lacks.
        const int extra = std::max(0, room - base);
        const int lacking = want - base;
        m_layoutBoxWidth = kLayoutBoxWidth + extra * (wantLayout - kLayoutBoxWidth) / lacking;
        m_slotBoxWidth = kSlotBoxWidth + extra * (wantSlot - kSlotBoxWidth) / lacking;
    }
    // Beside a column the slot boxes take the row's spare width, room for their value lists too.
    if (m_sideColumn && n > 0)
        m_slotBoxWidth = std::max(m_slotBoxWidth, (room - m_layoutBoxWidth) / n);
    for (QComboBox* list : m_sources)
        if (list)
            list->view()->setMinimumWidth(need(list));
    m_layoutList->view()->setMinimumWidth(need(m_layoutList));

    if (QWidget* box = GetDlgItem(1180))
        box->resize(m_layoutBoxWidth, kBoxHeight);
    m_layoutList->resize(m_layoutBoxWidth - 12, m_layoutList->height());
    for (int id : {kCmdPresetPosition, kCmdPresetSpeed, kCmdPresetTorque})
        if (QWidget* preset = GetDlgItem(id))
            preset->resize(m_layoutBoxWidth - 12, preset->height());
    for (const SlotIds& ids : m_form.slotIds) {
        auto place = [this](int id, int x, int width) {
            if (QWidget* w = GetDlgItem(id))
                w->setGeometry(x, w->y(), width, w->height());
        };
        if (QWidget* box = GetDlgItem(ids.box))
            box->resize(m_slotBoxWidth, kBoxHeight);
        place(ids.source, 6, m_slotBoxWidth - 12);
        // The value list takes what the Auto button leaves.
        place(ids.value, 6, m_slotBoxWidth - 12 - kAutoWidth - 4);
        place(ids.autoScale, m_slotBoxWidth - 6 - kAutoWidth, kAutoWidth);
        place(ids.hide, 74, m_slotBoxWidth - 80);
        place(ids.bits, 74, m_slotBoxWidth - 80);
    }
    // Below the form's own size the page scrolls instead of piling its group boxes on each other
    // or cutting their texts.
    setMinimumSize(fixed + std::min(want, std::max(base, kNarrowFormWidth - fixed)), kMinimumPlotHeight + 150);
}

ScopePageView::~ScopePageView() {
    // The tool dialogs are the view's children; they go before the plot they point at.
    m_pCursorDlg.reset();
    m_pParDlg.reset();
    m_pObjDlg.reset();
}

void ScopePageView::buildForm(const std::function<CVScope*(QWidget*)>& makePlot) {
    m_Plot = makePlot(this);
    AddControl(CVScope::kControlId, m_Plot);
    m_scroll = AddControl(kScrollBarId, new QScrollBar(Qt::Horizontal, this));
    QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int p) {
        m_Plot->ScrollTo(p);
        refreshCursorDialog();
    });
    QObject::connect(m_scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { OnScrollAction(action); });

    auto button = [this](QWidget* box, int id, const char* text, int x, int y, int w, int h = 24) {
        auto* b = AddControl(id, new QPushButton(QString::fromUtf8(text), box));
        b->setGeometry(x, y, w, h);
        QObject::connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    auto label = [this](QWidget* box, int id, const char* text, int x, int y, int w) {
        auto* l = AddControl(id, new QLabel(QString::fromUtf8(text), box));
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto box = [this](int id, const char* title, int width) {
        auto* g = AddControl(id, new QGroupBox(QString::fromUtf8(title), this));
        g->resize(width, kBoxHeight);
        return g;
    };

    QGroupBox* layoutBox = box(1180, "", kLayoutBoxWidth);
    m_layoutList = AddControl(kLayoutListId, new CTipComboBox(layoutBox));
    m_layoutList->setGeometry(6, 16, kLayoutBoxWidth - 12, 24);
    m_layoutList->SetItemHeight(kListItemHeight);
    button(layoutBox, 1181, "位置采集", 6, 44, kLayoutBoxWidth - 12);
    button(layoutBox, 1182, "速度采集", 6, 72, kLayoutBoxWidth - 12);
    button(layoutBox, 1183, "转矩采集", 6, 100, kLayoutBoxWidth - 12);

    for (int k = 0; k < SlotCount(); ++k) {
        const SlotIds& ids = m_form.slotIds[static_cast<size_t>(k)];
        QGroupBox* slot = box(ids.box, ids.title, kSlotBoxWidth);
        m_sources[static_cast<size_t>(k)] = AddControl(ids.source, new CTipComboBox(slot));
        m_sources[static_cast<size_t>(k)]->setGeometry(6, 16, kSlotBoxWidth - 12, 24);
        m_sources[static_cast<size_t>(k)]->SetItemHeight(kListItemHeight);
        auto* value = AddControl(ids.value, new CTipComboBox(slot));
        // Wide enough for a value like "2000.000".
        value->setGeometry(6, 44, 84, 24);
        QObject::connect(value, &QComboBox::activated, this,
                         [this, k, value] {
                             if (double perDiv = 0; ListEntryNumber(value->currentText().toStdString(), perDiv))
                                 m_Plot->SetChannelPerDiv(k, perDiv);
                         });
        button(slot, ids.autoScale, "Auto", 94, 44, kSlotBoxWidth - 100);
        button(slot, ids.down, "▼", 6, 72, 30);
        button(slot, ids.up, "▲", 40, 72, 30);
        button(slot, ids.hide, "隐藏", 74, 72, kSlotBoxWidth - 80);
        m_colours[static_cast<size_t>(k)] = AddControl(ids.colour, new CColourPicker(slot));
        m_colours[static_cast<size_t>(k)]->setGeometry(6, 100, 64, 24);
        QPushButton* bits = button(slot, ids.bits, ids.bitsText, 74, 100, kSlotBoxWidth - 80);
        bits->setEnabled(false);
        if (k < 2)
            bits->hide();
    }

    QGroupBox* timeBox = box(1229, "时间轴", kTimeBoxWidth);
    label(timeBox, 1230, "每格", 6, 18, 56);
    m_timeDiv = AddControl(kTimeDivListId, new CTipComboBox(timeBox));
    QObject::connect(m_timeDiv, &QComboBox::activated, this, [this] { OnTimeDivChanged(); });
    // Wide enough for the whole-record entry.
    m_timeDiv->setGeometry(62, 18, 112, 24);
    label(timeBox, 1232, "ms", 178, 18, 24);
    label(timeBox, 1233, "背景色", 6, 48, 56);
    m_backColour = AddControl(kBackColourId, new CColourPicker(timeBox));
    m_backColour->setGeometry(62, 48, 112, 24);
    auto* period = AddControl(kPeriodEditId, new FocusOutEdit(timeBox));
    period->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), period));
    period->onFocusOut = [this] { OnPeriodKillFocus(); };
    m_periodEdit = period;
    m_periodEdit->setGeometry(6, 80, 44, 24);
    label(timeBox, kTickLabelId, "×125us", 54, 80, 60);
    label(timeBox, 1237, "采样", 116, 80, 60);

    QGroupBox* runBox = box(1238, "设置和运行", kRunBoxWidth);
    button(runBox, kCmdScopeTrigger, "触发条件", 6, 18, kRunBoxWidth - 12, 30);
    button(runBox, kCmdScopeSingleShot, "单次采样", 6, 56, kRunBoxWidth - 12, 30);
    button(runBox, kCmdScopeStream, "连续采样", 6, 94, kRunBoxWidth - 12, 30);

    m_Progress = new QProgressBar(m_Plot);
    m_Progress->setTextVisible(true);
    m_Progress->hide();
}

void ScopePageView::OnInitialUpdate() {
    TranslateView(this, m_form.templateId);
    ::LoadBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, *m_form.bitStore, m_bitSelectionRead);
    loadSettings();
    BuildWaveParamLists(m_sys, m_waveParams);
    ShowSampleRate();
    FillScaleCombos();
    // Before the first record the plot shows the whole of it: the time list says so.
    m_timeDiv->addItem(QString::fromStdString(LoadLangString("IDS_NewScopeView_98")));
    m_timeDiv->setCurrentIndex(0);
    InitChannelControls();
    for (const SamplingLayout& layout : SamplingLayouts())
        m_layoutList->addItem(QString::fromUtf8(layout.text));
    m_layoutList->setCurrentIndex(m_layoutItem);
    QObject::connect(m_layoutList, &QComboBox::currentIndexChanged, this, [this] { OnLayoutChanged(); });
    // The user's choice of the item already chosen runs the handler as well.
    QObject::connect(m_layoutList, &QComboBox::activated, this, [this](int item) {
        if (item == m_layoutItem)
            OnLayoutChanged();
    });
    for (int k = 2; k < SlotCount(); ++k)
        QObject::connect(m_sources[static_cast<size_t>(k)], &QComboBox::currentIndexChanged, this,
                         [this, k] { EnableChannelGroup(k, SlotInLayout(m_layoutItem, k)); });
    // Object-dictionary objects cannot be sampled on a multi-axis drive: the choice is told so.
    for (int k = 0; k < SlotCount(); ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        QObject::connect(list, &QComboBox::activated, this, [this, list] {
            if (list->currentText().startsWith(QString::fromUtf8("对象")) && m_sys.m_bMultiAxis.load() != 0)
                platform::messageBox(LoadLangString("IDS_NewScopeView_303"));
        });
    }
    OnLayoutChanged();
    m_scroll->setRange(0, 0);
    m_scroll->setPageStep(10);
    fitBoxes();
    LayoutControls();
    // Nothing to scale before a record is shown: the scale controls wait for the first capture,
    // stream or wave file (each leaves the zoom, which lets them go).
    lockScaleControls();
}

void ScopePageView::loadSettings() {
    const ScopeSettings s = LoadScopeSettings(CSysParam::GetAppDir(), m_form.settings);
    m_crChannel = s.channelColors;
    m_crBackground = s.backColor;
    m_channelSel = s.channelSel;
    m_layoutItem = std::clamp(s.mode, 0, kLayoutCount - 1);
    m_layoutKind = s.mode;
    m_strStreamFolder = s.streamFolder;
    m_periodEdit->setText(QString::number(std::max(1, s.cycleCount)));
    for (int k = 0; k < SlotCount(); ++k)
        m_colours[static_cast<size_t>(k)]->SetColour(m_crChannel[static_cast<size_t>(k)]);
    m_backColour->SetColour(m_crBackground);
    applyColours();
    settingsLoaded(s);
}

void ScopePageView::saveSettings() {
    ScopeSettings s = LoadScopeSettings(CSysParam::GetAppDir(), m_form.settings);
    for (int k = 0; k < SlotCount(); ++k) {
        s.channelColors[static_cast<size_t>(k)] = m_colours[static_cast<size_t>(k)]->GetColour();
        s.channelSel[static_cast<size_t>(k)] = m_sources[static_cast<size_t>(k)]->currentIndex();
    }
    s.backColor = m_backColour->GetColour();
    s.cycleCount = m_periodEdit->text().toInt();
    s.mode = m_layoutItem;
    storeSelections(s);
    SaveScopeSettings(CSysParam::GetAppDir(), m_form.settings, s);
}

void ScopePageView::applyColours() {
    for (int k = 0; k < SlotCount(); ++k) {
        m_crChannel[static_cast<size_t>(k)] = m_colours[static_cast<size_t>(k)]->GetColour();
        m_Plot->m_Channels[static_cast<size_t>(k)].SetColor(m_crChannel[static_cast<size_t>(k)]);
    }
    m_crBackground = m_backColour->GetColour();
    m_Plot->m_crBack = m_crBackground;
    m_Plot->update();
}

void ScopePageView::InitChannelControls() {
    const ChannelCatalogue before = m_ChannelCatalogue;
    const BitWordList beforeWords = m_BitWordList;
    const BitNameBook beforeBits = std::move(m_bitNameBook);
    const CatalogueLoad loaded = LoadScopeCatalogues(CSysParam::GetAppDir(), m_sys.m_bMultiAxis != 0,
                                                     m_form.linearCatalogue && m_sys.m_bLinearMotor.load() == 1,
                                                     m_ChannelCatalogue, m_BitWordList);
    if (loaded.catalogueBadLine)
        ReportDamagedFile(loaded.cataloguePath, loaded.catalogueBadLine, this);
    for (int k = 0; k < SlotCount(); ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        std::vector<SourceEntry>& entries = m_sourceEntries[static_cast<size_t>(k)];
        // Lists filled before (a language switch) keep the object they show, under its new name;
        // the first filling takes the stored selection.
        const int current = list->currentIndex();
        const std::optional<SourceEntry> shown =
            current >= 0 && current < static_cast<int>(entries.size())
                ? std::optional<SourceEntry>(entries[static_cast<size_t>(current)])
                : std::nullopt;
        const bool filled = list->count() > 0;
        const QSignalBlocker quiet(list);
        // Slots 1 and 2 take analogue objects only; 3 and 5 also DI and the bit words, 4 and 6 DO.
        const char* leftOut[2] = {"DI", "DO"};
        list->clear();
        entries.clear();
        for (const CChannelInfo& info : m_ChannelCatalogue) {
            const std::string& name = info.m_strName;
            if (k < 2 ? (name == leftOut[0] || name == leftOut[1]) : name == leftOut[k % 2 == 0 ? 1 : 0])
                continue;
            list->addItem(QString::fromStdString(name));
            entries.push_back({info.m_nCode, false});
        }
        if (k >= 2)
            for (const CHBit& word : m_BitWordList) {
                list->addItem(QString::fromStdString(word.m_strName));
                entries.push_back({word.m_nCode, true});
            }
        int sel = filled ? current : m_channelSel[static_cast<size_t>(k)];
        if (shown) {
            const auto at = std::find(entries.begin(), entries.end(), *shown);
            if (at != entries.end())
                sel = static_cast<int>(at - entries.begin());
        }
        list->setCurrentIndex(sel >= 0 && sel < list->count() ? sel : (k >= 2 && list->count() > 0 ? 0 : -1));
        // A slot that could not keep its object offers the controls of the one it shows now; a
        // running capture keeps its controls locked.
        const int now = list->currentIndex();
        if (filled && k >= 2 && !streaming() && !singleShotRunning() &&
            (!shown || now < 0 || entries[static_cast<size_t>(now)] != *shown))
            EnableChannelGroup(k, SlotInLayout(m_layoutItem, k));
    }
    showHideTexts();
    showRunTexts();
    m_bitNameBook = BitNamesInForce(m_BitWordList);
    renameShownObjects(before, beforeWords, beforeBits);
    // A running stream names its traces after the slots it started with: the same objects,
    // under their new names.
    if (streaming())
        for (int k = 0; k < SlotCount(); ++k) {
            SlotShow& started = m_streamSlots[static_cast<size_t>(k)];
            SlotShow now = slotShow(k);
            if (started.code != kCodeNone && now.code == started.code)
                started = std::move(now);
        }
    // The whole-record entry of the time list is a language text too.
    if (!m_streamTimeList && m_timeDiv->count() > 0)
        m_timeDiv->setItemText(0, QString::fromStdString(LoadLangString("IDS_NewScopeView_98")));
    // The names of another language may need other widths.
    if (m_Plot) {
        fitBoxes();
        LayoutControls();
    }
}

void ScopePageView::renameShownObjects(const ChannelCatalogue& before, const BitWordList& beforeWords,
                                       const BitNameBook& beforeBits) {
    // The name of the same object in the catalogues now loaded; the name as it was when the
    // object is not in the earlier ones (a file's own name) or not in the new ones.
    auto renamed = [&](const std::string& name) {
        bool known = false;
        const int code = GetObjectCode(before, beforeWords, name, &known);
        if (!known)
            return name;
        bool found = false;
        const std::string now = GetObjectName(m_ChannelCatalogue, m_BitWordList, code, &found);
        return found ? now : name;
    };
    for (int k = 0; k < SlotCount(); ++k) {
        CChannel& c = m_Plot->m_Channels[static_cast<size_t>(k)];
        c.SetName(renamed(c.m_strName));
        std::string& source = m_recordSources[static_cast<size_t>(k)];
        source = renamed(source);
    }
    // A compare trace is named by its object (the longest name it begins with) and the compare
    // mark of its slot.
    for (int k = 0; k < kCompareSlots; ++k) {
        CChannel& c = m_Plot->m_CmpChannels[static_cast<size_t>(k)];
        const CChannelInfo* object = nullptr;
        for (const CChannelInfo& info : before)
            if (!info.m_strName.empty() && c.m_strName.size() > info.m_strName.size() &&
                c.m_strName.compare(0, info.m_strName.size(), info.m_strName) == 0 &&
                (!object || info.m_strName.size() > object->m_strName.size()))
                object = &info;
        bool found = false;
        const std::string now = object ? GetCatalogueName(m_ChannelCatalogue, object->m_nCode, &found) : "";
        if (found)
            c.SetName(now + LoadLangString(CompareSuffixKey(k)));
    }
    // The names of traced bits: those chosen in the dialogs and those the digital traces draw.
    auto renameBits = [&](std::vector<std::string>& names, const std::bitset<16>& mask, int code) {
        for (int b = 0, n = 0; b < 16 && static_cast<size_t>(n) < names.size(); ++b)
            if (mask.test(static_cast<size_t>(b))) {
                std::string& name = names[static_cast<size_t>(n++)];
                name = RenamedBit(name, b, code, beforeBits, m_bitNameBook);
            }
    };
    for (BitTraceSelection& chosen : m_form.traceChoices)
        renameBits(chosen.names, chosen.mask, chosen.code);
    renameBits(m_Plot->m_DI.m_BitNames, m_Plot->m_DI.m_Mask, kCodeDI);
    renameBits(m_Plot->m_DO.m_BitNames, m_Plot->m_DO.m_Mask, kCodeDO);
    m_Plot->update();
}

void ScopePageView::showHideTexts() {
    for (int k = 0; k < SlotCount(); ++k) {
        const auto keys = HideButtonKeys(k);
        const bool shown = m_Plot->m_Channels[static_cast<size_t>(k)].m_bVisible != 0;
        SetDlgItemText(m_form.slotIds[static_cast<size_t>(k)].hide, LoadLangString(keys[shown ? 0 : 1]));
    }
}

void ScopePageView::showRunTexts() {
    SetDlgItemText(kCmdScopeStream, LoadLangString(streaming() ? "IDS_NewScopeView_63" : "IDS_NewScopeView_58"));
    SetDlgItemText(kCmdScopeSingleShot,
                   LoadLangString(singleShotRunning() ? singleShotStopKey() : "IDS_NewScopeView_45"));
}

void ScopePageView::OnHideChannel(int slot) {
    const auto keys = HideButtonKeys(slot);
    const int hide = m_form.slotIds[static_cast<size_t>(slot)].hide;
    const bool hiding = GetDlgItemText(hide) == LoadLangString(keys[0]);
    CChannel& c = m_Plot->m_Channels[static_cast<size_t>(slot)];
    c.SetVisible(hiding ? 0 : 1);
    SetDlgItemText(hide, LoadLangString(keys[hiding ? 1 : 2]));
    // Slots 3 and 4 also show or hide the DI and DO traces.
    if (slot == 2)
        m_Plot->m_DI.m_bVisible = c.m_bVisible;
    else if (slot == 3)
        m_Plot->m_DO.m_bVisible = c.m_bVisible;
    m_Plot->update();
}

void ScopePageView::OnPreset(int preset) {
    const std::array<int, 6> codes = PresetCodes(preset, m_layoutList->currentIndex());
    for (int k = 0; k < SlotCount(); ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        const int code = codes[static_cast<size_t>(k)];
        if (code == kPresetFirstEntry)
            list->setCurrentIndex(0);
        if (code <= 0)
            continue;
        // A code the catalogue lacks leaves the slot as it is.
        const int entry = sourceEntry(k, GetCatalogueName(m_ChannelCatalogue, code));
        if (entry >= 0)
            list->setCurrentIndex(entry);
    }
    for (int k = 2; k < SlotCount(); ++k)
        EnableChannelGroup(k, SlotInLayout(m_layoutItem, k));
}

void ScopePageView::OnPeriodKillFocus() {
    const PeriodEntry entry = LimitPeriodEntry(m_periodEdit->text().toLongLong());
    if (!entry.messageKey)
        return;
    m_periodEdit->setText(QString::number(entry.period));
    platform::messageBox(LoadLangString(entry.messageKey));
}

void ScopePageView::SetSlotBitSelection(int slot, std::bitset<16> mask, std::vector<std::string> names,
                                        std::vector<std::uint32_t> colors) {
    if (slot < 3 || slot > SlotCount())
        return;
    const int k = slot - 1;
    const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList,
                                   m_sources[static_cast<size_t>(k)]->currentText().toStdString());
    if (code < kCodeDI || code >= kFirstAnalogueCode)
        return;
    ::SetBitSelection(*m_form.bitStore, code, mask);
    m_form.traceChoices[static_cast<size_t>(slot - 3)] = {code, mask, std::move(names), std::move(colors)};
    // The trace takes the names and colours completed from the bit word and the slot.
    const SlotShow show = slotShow(k);
    m_form.traceChoices[static_cast<size_t>(slot - 3)].names = show.bitNames;
    m_form.traceChoices[static_cast<size_t>(slot - 3)].colors = show.bitColors;
    CDIDOChannel& trace = slot % 2 == 1 ? m_Plot->m_DI : m_Plot->m_DO;
    if (trace.GetCount() > 0) {
        trace.SetBits(show.bits, show.bitNames, show.bitColors);
        m_Plot->update();
    }
}

void ScopePageView::LayoutControls() {
    if (!m_Plot)
        return;
    const ScopePageGeometry g = LayoutScopePage(SlotCount(), width(), height(), m_scroll->sizeHint().height(),
                                                m_layoutBoxWidth, m_slotBoxWidth, kTimeBoxWidth, kRunBoxWidth,
                                                m_sideColumn ? kBoxHeight : 0);
    m_Plot->setGeometry(g.plotLeft, g.plotTop, g.plotRight - g.plotLeft, g.plotBottom - g.plotTop);
    m_Plot->Relayout();
    m_scroll->setGeometry(g.plotLeft, g.plotBottom, g.plotRight - g.plotLeft, m_scroll->sizeHint().height());
    const std::vector<int> boxes = ScopeGroupBoxes(m_form.slotIds);
    for (size_t k = 0; k < boxes.size(); ++k)
        if (QWidget* box = GetDlgItem(boxes[k]))
            box->move(g.boxLeft[k], g.boxTops[k]);
    m_Progress->setGeometry(m_Plot->width() / 2 - 200, m_Plot->height() / 2 - 40, 400, 70);
}

void ScopePageView::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    fitBoxes();
    LayoutControls();
}

bool ScopePageView::IsCommandEnabled(int id) const {
    ScopeCommandState state;
    state.streamRunning = streamRunning();
    state.waveShown = m_bWaveShown == 1;
    state.online = m_sys.m_bOnline.load() == 1;
    state.multiAxis = m_sys.m_bMultiAxis.load() != 0;
    return ScopeCommandEnabled(id, state);
}

SlotShow ScopePageView::slotShow(int k) const {
    SlotShow s;
    s.text = m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    s.code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, s.text);
    s.color = m_crChannel[static_cast<size_t>(k)];
    // The trace draws the stored bits that the code's bit dialog covers: a DI or DO selection
    // edited by hand may hold bits beyond them, kept in the store but never drawn.
    const std::bitset<16> stored = GetBitSelection(*m_form.bitStore, s.code);
    const BitDialogKind kind = s.code == kCodeDI   ? BitDialogKind::DI
                               : s.code == kCodeDO ? BitDialogKind::DO
                                                   : BitDialogKind::Bits;
    s.bits = TracedBits(kind, static_cast<int>(stored.to_ulong()));
    // Names and colours chosen for this slot's bits, where they are for the bits in force.
    const BitTraceSelection* chosen = nullptr;
    if (k >= 2) {
        const BitTraceSelection& sel = m_form.traceChoices[static_cast<size_t>(k - 2)];
        if (sel.code == s.code && sel.mask == stored)
            chosen = &sel;
    }
    // Bits not named by a dialog since the program started: a bit word's own names, the DI and
    // DO dialogs' labels ("DI1:" online), so a row reads the same before and after a choice.
    const int word = FindBitWord(m_BitWordList, s.text);
    const std::vector<std::string> terminalLabels =
        kind == BitDialogKind::Bits ? std::vector<std::string>{}
                                    : BitCheckLabels(kind, m_sys.m_bOnline.load() != 0, {});
    for (int b = 0, n = 0; b < 16; ++b) {
        if (!s.bits.test(static_cast<size_t>(b)))
            continue;
        const auto i = static_cast<size_t>(n++);
        s.bitNames.push_back(chosen && i < chosen->names.size() ? chosen->names[i]
                             : word >= 0
                                 ? m_BitWordList[static_cast<size_t>(word)].m_BitNames[static_cast<size_t>(b)]
                             : static_cast<size_t>(b) < terminalLabels.size() ? terminalLabels[static_cast<size_t>(b)]
                                                                              : std::to_string(b));
        s.bitColors.push_back(chosen && i < chosen->colors.size() ? chosen->colors[i] : s.color);
    }
    return s;
}

SlotShows ScopePageView::slotShows() const {
    SlotShows shows;
    for (int k = 0; k < SlotCount(); ++k)
        shows[static_cast<size_t>(k)] = slotShow(k);
    return shows;
}

void ScopePageView::setCaptureLock(bool locked) {
    static constexpr int kLocked[] = {kLayoutListId,    1181,           1182, 1183, kPeriodEditId,
                                      kCmdScopeTrigger, kCmdScopeStream};
    for (int id : kLocked)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!locked);
    for (const SlotIds& ids : m_form.slotIds)
        if (QWidget* w = GetDlgItem(ids.source))
            w->setEnabled(!locked);
}

void ScopePageView::enableControls(const std::vector<int>& ids, bool on) {
    for (int id : ids)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(on);
}

std::vector<int> ScopePageView::enabledOf(const std::vector<int>& ids) const {
    std::vector<int> enabled;
    for (int id : ids)
        if (QWidget* w = GetDlgItem(id); w && w->isEnabled())
            enabled.push_back(id);
    return enabled;
}

void ScopePageView::setScrollRange(int samplesPerDiv) {
    // The bar's page is ten divisions; its last position shows the record's end.
    const int page = ScrollPageOf(samplesPerDiv);
    const int span = m_Plot->m_nEnd - m_Plot->m_nStart;
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, std::max(0, m_Plot->GetMaxSampleCount() - span));
    m_scroll->setPageStep(page);
    m_scroll->setValue(std::max(0, m_Plot->m_nStart));
}

void ScopePageView::OnScrollAction(int action) {
    ScrollStep step = ScrollStep::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        step = ScrollStep::LineLeft;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        step = ScrollStep::LineRight;
        break;
    case QAbstractSlider::SliderPageStepSub:
        step = ScrollStep::PageLeft;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        step = ScrollStep::PageRight;
        break;
    default:
        return; // the thumb moves the window to where it is dragged
    }
    const int target = ScrollTarget(step, m_scroll->value(), m_scroll->maximum(),
                                    (m_Plot->m_nEnd - m_Plot->m_nStart) / 10);
    m_scroll->setSliderPosition(target);
}

void ScopePageView::lockScaleControls() {
    if (m_scaleLocked)
        return;
    m_scaleLocked = true;
    m_ScaleLockList.clear();
    std::vector<int> scale = {kTimeDivListId};
    for (const SlotIds& ids : m_form.slotIds)
        scale.insert(scale.end(), {ids.autoScale, ids.value, ids.down, ids.up});
    for (int id : scale)
        if (QWidget* w = GetDlgItem(id); w && w->isEnabled()) {
            m_ScaleLockList.push_back(id);
            w->setEnabled(false);
        }
}

void ScopePageView::OnZoomIn() {
    m_Plot->SetZoomMode(1);
    lockScaleControls();
    m_scroll->setEnabled(false);
    m_Plot->update();
}

void ScopePageView::OnZoomOut() {
    m_Plot->SetZoomMode(0);
    for (int id : m_ScaleLockList)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(true);
    m_ScaleLockList.clear();
    m_scaleLocked = false;
    m_scroll->setEnabled(true);
    m_Plot->update();
}

void ScopePageView::ShowSampleRate() {
    if (m_sys.m_bOnline.load() != 1)
        return;
    unsigned long rate = 0;
    if (!m_sys.readRegister(static_cast<unsigned>(m_sys.m_nRegSampleRate.load()), rate))
        return;
    SetDlgItemText(kTickLabelId, TickLabelFor(rate, m_dTickMs));
}

void ScopePageView::OnLayoutChanged() {
    const int item = m_layoutList->currentIndex();
    if (item < 0 || item >= kLayoutCount)
        return;
    // Another layout samples other objects: the trigger set for the last one no longer holds.
    // The kind of the last item is 10, so choosing that item again clears them too.
    if (item != m_layoutKind)
        std::fill(m_form.triggerWords.begin(), m_form.triggerWords.end(), std::uint16_t(0));
    m_layoutItem = item;
    m_layoutKind = LayoutKindOfItem(item);
    for (int k = 0; k < SlotCount(); ++k)
        EnableChannelGroup(k, SlotInLayout(item, k));
    layoutApplied();
}

void ScopePageView::EnableChannelGroup(int slot, bool on) {
    const SlotIds& ids = m_form.slotIds[static_cast<size_t>(slot)];
    auto enable = [this](int id, bool state) {
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(state);
    };
    enable(ids.source, on);
    bool analogue = on;
    if (slot >= 2) {
        CTipComboBox* list = m_sources[static_cast<size_t>(slot)];
        if (list->currentIndex() < 0 && list->count() > 0)
            list->setCurrentIndex(0);
        const std::string text = list->currentText().toStdString();
        const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, text);
        const bool bits = code >= 1 && code < kFirstAnalogueCode;
        // "DI" or "DO" for the drive's own word and for analogue objects, "bit" for a bit word.
        SetDlgItemText(ids.bits,
                       text != ids.bitsText && FindBitWord(m_BitWordList, text) >= 0 ? "bit" : ids.bitsText);
        enable(ids.bits, bits && on);
        analogue = on && !bits;
    } else {
        enable(ids.hide, on);
    }
    enable(ids.colour, analogue);
    for (int id : {ids.autoScale, ids.value, ids.down, ids.up}) {
        if (!m_scaleLocked) {
            enable(id, analogue);
            continue;
        }
        // Locked (no record yet, or zoomed): the control stays off and is let go by the unlock
        // as the slot now wants it.
        std::erase(m_ScaleLockList, id);
        if (analogue)
            m_ScaleLockList.push_back(id);
        enable(id, false);
    }
}

void ScopePageView::FillScaleCombos() {
    static constexpr double kSteps[3] = {1, 2, 5};
    QStringList texts;
    for (double decade = 0.01; texts.size() < 32; decade *= 10)
        for (double step : kSteps)
            if (texts.size() < 32)
                texts << QString::asprintf("%.3f", step * decade);
    for (int k = 0; k < SlotCount(); ++k) {
        auto* list = Control<QComboBox>(m_form.slotIds[static_cast<size_t>(k)].value);
        list->clear();
        list->addItems(texts);
        list->setCurrentIndex(16);
        m_Plot->m_Channels[static_cast<size_t>(k)].AssignRange(-10000, 10000);
    }
}

void ScopePageView::SelectScaleEntry(int slot, int from) {
    auto* list = Control<QComboBox>(m_form.slotIds[static_cast<size_t>(slot)].value);
    const CChannel& c = m_Plot->m_Channels[static_cast<size_t>(slot)];
    const QString want = QString::asprintf("%.3f", (c.m_dMax - c.m_dMin) / 10);
    for (int n = 0; n < list->count(); ++n) {
        const int i = (from + n) % list->count();
        if (list->itemText(i).startsWith(want)) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void ScopePageView::FillTimeDivCombo() {
    const QSignalBlocker block(m_timeDiv);
    m_timeDiv->clear();
    for (const std::string& entry : TimeDivEntries(m_Plot->GetMaxSampleCount(), m_Plot->m_dSamplePeriod,
                                                   LoadLangString("IDS_NewScopeView_98")))
        m_timeDiv->addItem(QString::fromStdString(entry));
    m_timeDiv->setCurrentIndex(0);
    m_streamTimeList = false;
    m_Plot->SetViewWindow(0, m_Plot->GetMaxSampleCount());
    setScrollRange(kWholeRecordDivision);
}

void ScopePageView::OnTimeDivChanged() {
    const std::string text = m_timeDiv->currentText().toStdString();
    const int item = m_timeDiv->currentIndex();
    int n = kWholeRecordDivision;
    if (m_streamTimeList && item >= 0 && item < static_cast<int>(StreamSamplesPerDivision().size())) {
        // The stream's entries are sample counts, whatever their texts round to.
        m_nSamplesPerDiv = n = StreamSamplesPerDivision()[static_cast<size_t>(item)];
        m_Plot->SetSamplesPerDivision(m_nSamplesPerDiv, 1);
    } else if (item <= 0 || m_Plot->m_dSamplePeriod <= 0 || text == LoadLangString("IDS_NewScopeView_98")) {
        m_Plot->SetViewWindow(0, m_Plot->GetMaxSampleCount());
    } else {
        double ms = 0;
        if (!ListEntryNumber(text, ms))
            return;
        m_nSamplesPerDiv = n = SamplesPerDivision(ms, m_Plot->m_dSamplePeriod);
        m_Plot->SetSamplesPerDivision(n, 1);
    }
    setScrollRange(n);
    refreshCursorDialog();
}

void ScopePageView::OnCommand(int id) {
    for (int k = 0; k < SlotCount(); ++k) {
        const SlotIds& ids = m_form.slotIds[static_cast<size_t>(k)];
        if (id == ids.up)
            OnRangeUp(k);
        else if (id == ids.down)
            OnRangeDown(k);
        else if (id == ids.autoScale) {
            OnAutoScale(k);
        } else if (id == ids.hide) {
            OnHideChannel(k);
        } else if (id == ids.bits && k >= 2) {
            OnBitTraceButton(k);
        }
    }
    switch (id) {
    case kCmdPresetPosition:
    case kCmdPresetSpeed:
    case kCmdPresetTorque:
        OnPreset(id);
        break;
    case kCmdScopeStream:
        OnContinuousSampling();
        break;
    case kCmdScopeSingleShot:
        OnSingleShot();
        break;
    case kCmdScopeOpen:
        OnOpenWave();
        break;
    case kCmdScopeSave:
        OnExportWave();
        break;
    case kCmdScopeCompare:
        OnCompareWave();
        break;
    case kCmdScopeHideCompare:
        OnCancelCompare();
        break;
    case kCmdScopePrevious:
        OnPreviousWaveFile();
        break;
    case kCmdScopeNext:
        OnNextWaveFile();
        break;
    case kCmdScopeReadout:
        m_Plot->m_bReadout = !m_Plot->m_bReadout;
        m_Plot->update();
        break;
    case kCmdScopeZoom:
        if (m_Plot->m_bZoomMode)
            OnZoomOut();
        else
            OnZoomIn();
        break;
    case kCmdScopeZoomOut:
        OnZoomOut();
        break;
    case kCmdScopeCursor:
        OnCursorDialog();
        break;
    case kCmdScopeParams:
        OnWaveParameters();
        break;
    case kCmdScopeObjects:
        OnObjectDialog();
        break;
    case kCmdScopeStreamFolder:
        OnStreamFolder();
        break;
    case kCmdScopeTrigger:
        OnTriggerSettings();
        break;
    default:
        break;
    }
    UpdateCommandState();
}

AcquisitionEvents& ScopePageView::pageEvents() {
    return *m_events;
}

void ScopePageView::serveEvents() {
    // A worker may be waiting in a blocking send while the page waits for it.
    QCoreApplication::processEvents();
}

void ScopePageView::OnBlockProgress(int blocks) {
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_NewScopeView_66")) + " %p%");
    m_Progress->setValue(blocks);
}

void ScopePageView::postCaptureEnded() {
    PostMessage(kMsgCaptureEnded);
}

void ScopePageView::showCapture(const SampleSet& samples, const SlotShows& shows, int points, int layoutKind) {
    OnZoomOut();
    OnSingleShotData(m_Plot->m_Traces, samples, shows, points, layoutKind, SlotCount());
    m_bWaveShown = 1;
    FillTimeDivCombo();
    for (int k = 0; k < SlotCount(); ++k)
        SelectScaleEntry(k, 1);
}

void ScopePageView::autoSaveCapture() {
    // The page is titled by the file its record went to, as after opening one.
    const std::string path = AutoSaveWave(m_sys, m_waveParams, currentDocument(), m_Browse, std::time(nullptr));
    if (!path.empty())
        showFileCaption(path);
}

void ScopePageView::showCaptureFailure() {
    platform::messageBox(FormatText(LoadLangString(m_failureKey), static_cast<int>(m_failureCode)), {},
                         platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
}

LRESULT ScopePageView::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SCOPE_SINGLESHOT_DONE:
        OnSingleShotDone();
        return 0;
    case WM_SCOPE_BLOCK_PROGRESS:
        OnBlockProgress(static_cast<int>(wParam));
        return 0;
    case WM_SCOPE_STREAM_FRAME:
        OnStreamFrame(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case kMsgCaptureFailed:
        // The worker still waits in this event: a stream is stopped once it returned.
        if (streaming())
            PostMessage(kMsgStreamEnded);
        else
            OnCaptureFailed();
        return 0;
    case kMsgStreamEnded:
        streamWorkerEnded(m_failureKey, m_failureCode);
        return 0;
    case kMsgCaptureEnded:
        captureEnded();
        return 0;
    case platform::ui::WM_COMMAND:
        if (IsCommandEnabled(static_cast<int>(wParam)))
            OnCommand(static_cast<int>(wParam));
        return 0;
    case platform::ui::WM_COLOURPICKED:
        applyColours();
        return 0;
    case WM_SCOPEPLOT_CURSORCHANGED:
        refreshCursorDialog();
        return 0;
    case WM_SCOPECURSOR_CLOSED:
        setToolChecked(kCmdScopeCursor, false);
        return 0;
    case WM_SCOPEPARDLG_CLOSED:
        m_waveParams.fileParams = m_pParDlg->m_WaveParams;
        return 1;
    case WM_SCOPEPLOT_RBUTTONDOWN:
        if (m_Plot->m_bZoomMode) {
            OnZoomOut();
            OnZoomIn();
        }
        return 0;
    default:
        return 0;
    }
}

void ScopePageView::ClosePage() {
    if (m_closed)
        return;
    m_closed = true;
    // A stream ends as its stop button ends it, so its window is saved too.
    stopStream();
    stopAcquisition();
    saveSettings();
    ::SaveBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, *m_form.bitStore, m_bitSelectionRead);
    afterClose();
}

void ScopePageView::OnAutoScale(int slot) {
    CChannel& c = m_Plot->m_Channels[static_cast<size_t>(slot)];
    if (c.m_nCount <= 0)
        return;
    c.AutoScale();
    m_Plot->update();
    SelectScaleEntry(slot, 0);
}

// One step a click, whether or not the reference traces are shown.
void ScopePageView::OnRangeUp(int slot) {
    m_Plot->ShiftChannelUp(slot);
}

void ScopePageView::OnRangeDown(int slot) {
    m_Plot->ShiftChannelDown(slot);
}

int ScopePageView::singleShotPoints() const {
    return ReadScopePoints(CSysParam::GetAppDir(), m_form.settings, m_layoutItem);
}
