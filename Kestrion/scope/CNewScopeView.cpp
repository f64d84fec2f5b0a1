#include "CNewScopeView.h"

#include "CChBitDlg.h"
#include "CColourPicker.h"
#include "CDISelecDlg.h"
#include "CDOSelecDlg.h"
#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeFrame.h"
#include "CNewScopeParDlg.h"
#include "CNewTrigerDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "DamagedFile.h"
#include "LangText.h"
#include "OBJSET.h"
#include "ScopeSettings.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMdiSubWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kBoxHeight = 132;
constexpr int kLayoutBoxWidth = 120;
constexpr int kSlotBoxWidth = 140;
constexpr int kTimeBoxWidth = 204;
constexpr int kRunBoxWidth = 104;
constexpr int kMinimumPlotHeight = 300;
// A worker's failure, handed to the page like its other events.
constexpr unsigned kMsgCaptureFailed = WM_SCOPE_SINGLESHOT_DONE + 100;
// The step after a capture's last event: the worker is let go, then waited for.
constexpr unsigned kMsgCaptureEnded = WM_SCOPE_SINGLESHOT_DONE + 101;
// The step after a stream lost its link: stopped as the stop button does, then said.
constexpr unsigned kMsgStreamLost = WM_SCOPE_SINGLESHOT_DONE + 102;
// The worker's failure that means the stream's data overflowed, not that the link is gone.
constexpr const char* kStreamOverflowKey = "IDS_NewScopeView_79";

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
class CNewScopeView::Events : public AcquisitionEvents {
public:
    explicit Events(CNewScopeView& view) : m_view(view) {}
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
    CNewScopeView& m_view;
};

const std::array<CNewScopeView::SlotIds, 6>& CNewScopeView::Slots() {
    static const std::array<SlotIds, 6> table = {{
        {1185, 1186, 1187, 1188, 1189, 1190, 1191, 1192, 1193, "通道1", "DI/DO"},
        {1196, 1197, 1198, 1199, 1200, 1201, 1202, 1203, 1204, "通道2", "DI/DO"},
        {1207, 1209, 1210, 1211, 1212, 1213, 1214, 1208, 1215, "通道3", "DI"},
        {1218, 1224, 1225, 1220, 1221, 1222, 1223, 1219, 1226, "通道4", "DO"},
        {1216, 1915, 1916, 1911, 1912, 1913, 1914, 1910, 1917, "通道5", "DI"},
        {1217, 1922, 1923, 1918, 1919, 1920, 1921, 1924, 1925, "通道6", "DO"},
    }};
    return table;
}

CNewScopeView::CNewScopeView(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    m_events = std::make_unique<Events>(*this);
    m_singleShot = std::make_unique<SingleShotEngine>(m_sys, *m_events);
    m_stream = std::make_unique<StreamEngine>(m_sys, *m_events);
    buildForm();
    // Below the form's own size the page scrolls instead of piling its group boxes on each other.
    setMinimumSize(20 + kLayoutBoxWidth + 6 * kSlotBoxWidth + kTimeBoxWidth + kRunBoxWidth + 8 * 2,
                   kMinimumPlotHeight + 150);
}

CNewScopeView::~CNewScopeView() {
    ClosePage();
    // The tool dialogs are the view's children; they go before the plot they point at.
    m_pCursorDlg.reset();
    m_pParDlg.reset();
    m_pObjDlg.reset();
}

void CNewScopeView::buildForm() {
    m_Plot = new CVScope(this);
    AddControl(CVScope::kControlId, m_Plot);
    m_scroll = AddControl(kScrollBarId, new QScrollBar(Qt::Horizontal, this));
    QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int p) {
        m_Plot->ScrollTo(p);
        refreshCursorDialog();
    });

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

    for (int k = 0; k < 6; ++k) {
        const SlotIds& ids = Slots()[static_cast<size_t>(k)];
        QGroupBox* slot = box(ids.box, ids.title, kSlotBoxWidth);
        m_sources[static_cast<size_t>(k)] = AddControl(ids.source, new CTipComboBox(slot));
        m_sources[static_cast<size_t>(k)]->setGeometry(6, 16, kSlotBoxWidth - 12, 24);
        m_sources[static_cast<size_t>(k)]->SetItemHeight(kListItemHeight);
        auto* value = AddControl(ids.value, new CTipComboBox(slot));
        // Wide enough for a value like "2000.000".
        value->setGeometry(6, 44, 84, 24);
        QObject::connect(value, &QComboBox::activated, this,
                         [this, k, value] { m_Plot->SetChannelPerDiv(k, value->currentText().toDouble()); });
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

void CNewScopeView::OnInitialUpdate() {
    TranslateView(this, kTemplateId);
    ::LoadBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, g_ScopeBitSelection, m_bitSelectionRead);
    loadSettings();
    BuildWaveParamLists(m_sys, m_waveParams);
    ShowSampleRate();
    FillScaleCombos();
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
    for (int k = 2; k < 6; ++k)
        QObject::connect(m_sources[static_cast<size_t>(k)], &QComboBox::currentIndexChanged, this,
                         [this, k] { EnableChannelGroup(k, SlotInLayout(m_layoutItem, k)); });
    // Object-dictionary objects cannot be sampled on a multi-axis drive: the choice is told so.
    for (CTipComboBox* list : m_sources)
        QObject::connect(list, &QComboBox::activated, this, [this, list] {
            if (list->currentText().startsWith(QString::fromUtf8("对象")) && m_sys.m_bMultiAxis.load() != 0)
                platform::messageBox(LoadLangString("IDS_NewScopeView_303"));
        });
    OnLayoutChanged();
    m_scroll->setRange(0, 0);
    m_scroll->setPageStep(10);
    LayoutControls();
}

void CNewScopeView::loadSettings() {
    const ScopeSettings s = LoadScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings);
    m_crChannel = s.channelColors;
    m_crBackground = s.backColor;
    m_channelSel = s.channelSel;
    m_layoutItem = std::clamp(s.mode, 0, kLayoutCount - 1);
    m_layoutKind = s.mode;
    m_strStreamFolder = s.streamFolder;
    m_periodEdit->setText(QString::number(std::max(1, s.cycleCount)));
    for (int k = 0; k < 6; ++k)
        m_colours[static_cast<size_t>(k)]->SetColour(m_crChannel[static_cast<size_t>(k)]);
    m_backColour->SetColour(m_crBackground);
    applyColours();
}

void CNewScopeView::saveSettings() {
    ScopeSettings s = LoadScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings);
    for (int k = 0; k < 6; ++k) {
        s.channelColors[static_cast<size_t>(k)] = m_colours[static_cast<size_t>(k)]->GetColour();
        s.channelSel[static_cast<size_t>(k)] = m_sources[static_cast<size_t>(k)]->currentIndex();
    }
    s.backColor = m_backColour->GetColour();
    s.cycleCount = m_periodEdit->text().toInt();
    s.mode = m_layoutItem;
    SaveScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings, s);
}

void CNewScopeView::applyColours() {
    for (int k = 0; k < 6; ++k) {
        m_crChannel[static_cast<size_t>(k)] = m_colours[static_cast<size_t>(k)]->GetColour();
        m_Plot->m_Channels[static_cast<size_t>(k)].SetColor(m_crChannel[static_cast<size_t>(k)]);
    }
    m_crBackground = m_backColour->GetColour();
    m_Plot->m_crBack = m_crBackground;
    m_Plot->update();
}

void CNewScopeView::InitChannelControls() {
    const CatalogueLoad loaded = LoadScopeCatalogues(CSysParam::GetAppDir(), m_sys.m_bMultiAxis != 0, false,
                                                     m_ChannelCatalogue, m_BitWordList);
    if (loaded.catalogueBadLine)
        ReportDamagedFile(loaded.cataloguePath, loaded.catalogueBadLine, this);
    for (int k = 0; k < 6; ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        // Slots 1 and 2 take analogue objects only; 3 and 5 also DI and the bit words, 4 and 6 DO.
        const char* leftOut[2] = {"DI", "DO"};
        list->clear();
        for (const CChannelInfo& info : m_ChannelCatalogue) {
            const std::string& name = info.m_strName;
            if (k < 2 ? (name == leftOut[0] || name == leftOut[1]) : name == leftOut[k % 2 == 0 ? 1 : 0])
                continue;
            list->addItem(QString::fromStdString(name));
        }
        if (k >= 2)
            for (const CHBit& word : m_BitWordList)
                list->addItem(QString::fromStdString(word.m_strName));
        const int sel = m_channelSel[static_cast<size_t>(k)];
        list->setCurrentIndex(sel < list->count() ? sel : (k >= 2 && list->count() > 0 ? 0 : -1));
    }
    showHideTexts();
}

void CNewScopeView::showHideTexts() {
    for (int k = 0; k < 6; ++k) {
        const auto keys = HideButtonKeys(k);
        const bool shown = m_Plot->m_Channels[static_cast<size_t>(k)].m_bVisible != 0;
        SetDlgItemText(Slots()[static_cast<size_t>(k)].hide, LoadLangString(keys[shown ? 0 : 1]));
    }
}

void CNewScopeView::OnHideChannel(int slot) {
    const auto keys = HideButtonKeys(slot);
    const int hide = Slots()[static_cast<size_t>(slot)].hide;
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

void CNewScopeView::OnPreset(int preset) {
    const std::array<int, 6> codes = PresetCodes(preset, m_layoutList->currentIndex());
    for (int k = 0; k < 6; ++k) {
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
    for (int k = 2; k < 6; ++k)
        EnableChannelGroup(k, SlotInLayout(m_layoutItem, k));
}

void CNewScopeView::OnPeriodKillFocus() {
    const PeriodEntry entry = LimitPeriodEntry(m_periodEdit->text().toLongLong());
    if (!entry.messageKey)
        return;
    m_periodEdit->setText(QString::number(entry.period));
    platform::messageBox(LoadLangString(entry.messageKey));
}

void CNewScopeView::ReloadStreamFolder() {
    m_strStreamFolder = LoadScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings).streamFolder;
}

void CNewScopeView::SetSlotBitSelection(int slot, std::bitset<16> mask, std::vector<std::string> names,
                                        std::vector<std::uint32_t> colors) {
    if (slot < 3 || slot > 6)
        return;
    const int k = slot - 1;
    const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList,
                                   m_sources[static_cast<size_t>(k)]->currentText().toStdString());
    if (code < kCodeDI || code >= kFirstAnalogueCode)
        return;
    ::SetBitSelection(g_ScopeBitSelection, code, mask);
    g_SlotTraceSel[static_cast<size_t>(slot - 3)] = {code, mask, std::move(names), std::move(colors)};
    // The trace takes the names and colours completed from the bit word and the slot.
    const SlotShow show = slotShow(k);
    g_SlotTraceSel[static_cast<size_t>(slot - 3)].names = show.bitNames;
    g_SlotTraceSel[static_cast<size_t>(slot - 3)].colors = show.bitColors;
    CDIDOChannel& trace = slot % 2 == 1 ? m_Plot->m_DI : m_Plot->m_DO;
    if (trace.GetCount() > 0) {
        trace.SetBits(show.bits, show.bitNames, show.bitColors);
        m_Plot->update();
    }
}

void CNewScopeView::LayoutControls() {
    if (!m_Plot)
        return;
    const ScopePageGeometry g = LayoutScopePage(width(), height(), m_scroll->sizeHint().height(),
                                                kLayoutBoxWidth, kSlotBoxWidth, kTimeBoxWidth, kRunBoxWidth);
    m_Plot->setGeometry(g.plotLeft, g.plotTop, g.plotRight - g.plotLeft, g.plotBottom - g.plotTop);
    m_Plot->Relayout();
    m_scroll->setGeometry(g.plotLeft, g.plotBottom, g.plotRight - g.plotLeft, m_scroll->sizeHint().height());
    for (size_t k = 0; k < kScopeGroupBoxes.size(); ++k)
        if (QWidget* box = GetDlgItem(kScopeGroupBoxes[k]))
            box->move(g.boxLeft[k], g.boxTop);
    m_Progress->setGeometry(m_Plot->width() / 2 - 200, m_Plot->height() / 2 - 40, 400, 70);
}

void CNewScopeView::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    LayoutControls();
}

bool CNewScopeView::IsCommandEnabled(int id) const {
    ScopeCommandState state;
    state.streamRunning = g_bStreamRun.load() == 1;
    state.waveShown = m_bWaveShown == 1;
    state.online = m_sys.m_bOnline.load() == 1;
    state.multiAxis = m_sys.m_bMultiAxis.load() != 0;
    return ScopeCommandEnabled(id, state);
}

SlotShow CNewScopeView::slotShow(int k) const {
    SlotShow s;
    s.text = m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    s.code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, s.text);
    s.color = m_crChannel[static_cast<size_t>(k)];
    // The trace draws the stored bits that the code's bit dialog covers: a DI or DO selection
    // edited by hand may hold bits beyond them, kept in the store but never drawn.
    const std::bitset<16> stored = GetBitSelection(g_ScopeBitSelection, s.code);
    const BitDialogKind kind = s.code == kCodeDI   ? BitDialogKind::DI
                               : s.code == kCodeDO ? BitDialogKind::DO
                                                   : BitDialogKind::Bits;
    s.bits = TracedBits(kind, static_cast<int>(stored.to_ulong()));
    // Names and colours chosen for this slot's bits, where they are for the bits in force.
    const BitTraceSelection* chosen = nullptr;
    if (k >= 2) {
        const BitTraceSelection& sel = g_SlotTraceSel[static_cast<size_t>(k - 2)];
        if (sel.code == s.code && sel.mask == stored)
            chosen = &sel;
    }
    const int word = FindBitWord(m_BitWordList, s.text);
    for (int b = 0, n = 0; b < 16; ++b) {
        if (!s.bits.test(static_cast<size_t>(b)))
            continue;
        const auto i = static_cast<size_t>(n++);
        s.bitNames.push_back(chosen && i < chosen->names.size() ? chosen->names[i]
                             : word >= 0
                                 ? m_BitWordList[static_cast<size_t>(word)].m_BitNames[static_cast<size_t>(b)]
                                 : std::to_string(b));
        s.bitColors.push_back(chosen && i < chosen->colors.size() ? chosen->colors[i] : s.color);
    }
    return s;
}

SlotShows CNewScopeView::slotShows() const {
    SlotShows shows;
    for (int k = 0; k < 6; ++k)
        shows[static_cast<size_t>(k)] = slotShow(k);
    return shows;
}

void CNewScopeView::serveEvents() {
    // A worker may be waiting in a blocking send while the page waits for it.
    QCoreApplication::processEvents();
}

void CNewScopeView::setCaptureLock(bool locked) {
    static constexpr int kLocked[] = {kLayoutListId,    1181,           1182, 1183, kPeriodEditId,
                                      kCmdScopeTrigger, kCmdScopeStream};
    for (int id : kLocked)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!locked);
    for (const SlotIds& ids : Slots())
        if (QWidget* w = GetDlgItem(ids.source))
            w->setEnabled(!locked);
}

void CNewScopeView::OnSingleShot() {
    if (m_singleShot->running()) {
        m_singleShot->stop([this] { serveEvents(); });
        SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
        setCaptureLock(false);
        m_Progress->hide();
        return;
    }
    ShowSampleRate();
    CaptureSetup setup = captureSetup();
    setup.trigger = g_wTriggerWords;
    const PreparedCapture prepared =
        PrepareSingleShot(m_sys, setup, m_ChannelCatalogue, m_BitWordList,
                          m_layoutItem == kLayoutCount - 1 ? kSixChannelSettings.defaultCount2
                                                           : kSixChannelSettings.defaultCount);
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setText(QString::number(prepared.period));
        m_periodEdit->setFocus();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    m_periodEdit->setText(QString::number(prepared.period));
    m_captureSlots = slotShows();
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_captureSlots[k].text;
    m_fileRecord = false;
    m_capturePoints = prepared.points;
    m_captureKind = LayoutKindOfItem(m_layoutItem);
    m_Plot->m_Traces.resetAll(); // a capture starts on empty traces
    m_Plot->m_bCompare = 0;
    m_Plot->m_bReadout = 0;
    m_Plot->m_dSamplePeriod = prepared.period * m_dTickMs;
    // The range follows this capture's block count.
    m_Progress->setRange(0, 2 * prepared.points / kSampleBlockBytes);
    m_Progress->setValue(0);
    m_Progress->show();
    m_wConfigBlock = prepared.block;
    m_tCapture = std::time(nullptr);
    setCaptureLock(true);
    if (!m_singleShot->start(prepared, [this] { serveEvents(); })) {
        setCaptureLock(false);
        m_Progress->hide();
        return;
    }
    closeCaptureDialogs(true);
    showPlainCaption();
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_44"));
}

CaptureSetup CNewScopeView::captureSetup() const {
    CaptureSetup setup;
    setup.period = m_periodEdit->text().toLongLong();
    setup.layoutItem = m_layoutItem;
    for (int k = 0; k < 6; ++k)
        setup.sources[static_cast<size_t>(k)] =
            m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    setup.points = ReadScopePoints(CSysParam::GetAppDir(), kSixChannelSettings, m_layoutItem);
    return setup;
}

void CNewScopeView::enableControls(const std::vector<int>& ids, bool on) {
    for (int id : ids)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(on);
}

std::vector<int> CNewScopeView::enabledOf(std::initializer_list<int> ids) const {
    std::vector<int> enabled;
    for (int id : ids)
        if (QWidget* w = GetDlgItem(id); w && w->isEnabled())
            enabled.push_back(id);
    return enabled;
}

// ---- stream ----

void CNewScopeView::OnContinuousSampling() {
    if (m_stream->streaming())
        stopStream();
    else
        startStream();
}

void CNewScopeView::startStream() {
    ShowSampleRate();
    const CaptureSetup setup = captureSetup();
    const PreparedCapture prepared = PrepareStream(m_sys, setup, m_ChannelCatalogue, m_BitWordList);
    if (prepared.check == StartCheck::FixPeriod) {
        m_periodEdit->setText(QString::number(prepared.period));
        m_periodEdit->setFocus();
        m_periodEdit->selectAll();
    }
    if (prepared.check != StartCheck::Ready)
        return;
    // The stream's files record the parameters as they are now.
    TakeWaveParamSnapshot(m_sys, m_waveParams.snapshotParams);
    // The traces the frames go to, before the first frame can come.
    const int kind = LayoutKindOfItem(m_layoutItem);
    m_streamSlots = slotShows();
    const auto texts = ApplyNullRule(setup.sources, kind, true);
    for (size_t k = 0; k < texts.size(); ++k)
        if (texts[k] != m_streamSlots[k].text) {
            m_streamSlots[k].text = texts[k];
            m_streamSlots[k].code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, texts[k]);
        }
    for (size_t k = 0; k < m_recordSources.size(); ++k)
        m_recordSources[k] = m_streamSlots[k].text;
    m_fileRecord = false;
    m_intake = std::make_unique<StreamIntake>(kind);
    m_streamPeriod = prepared.period;
    if (!m_stream->start(prepared, [this] { serveEvents(); })) {
        m_intake.reset();
        return;
    }
    m_periodEdit->setText(QString::number(prepared.period));
    m_wConfigBlock = {};
    std::copy_n(prepared.block.begin(), 4, m_wConfigBlock.begin());
    OnZoomOut();
    closeCaptureDialogs(false);
    showPlainCaption();
    m_Plot->m_bReadout = 0;
    m_Plot->m_bCompare = 0;
    m_Plot->m_Traces.resetAll();
    m_Plot->m_dSamplePeriod = m_streamPeriod * m_dTickMs;
    m_tCapture = std::time(nullptr);

    const QSignalBlocker block(m_timeDiv);
    m_timeDiv->clear();
    for (const std::string& entry : StreamTimeDivEntries(m_Plot->m_dSamplePeriod))
        m_timeDiv->addItem(QString::fromStdString(entry));
    const auto& counts = StreamSamplesPerDivision();
    const auto at = std::find(counts.begin(), counts.end(), m_nSamplesPerDiv);
    m_timeDiv->setCurrentIndex(at == counts.end() ? -1 : static_cast<int>(at - counts.begin()));
    m_streamTimeList = true;

    m_StreamLockList = enabledOf({kLayoutListId, 1181, 1182, 1183, 1192, 1203, 1208, 1215, 1219, 1226, 1910,
                                  1917, 1924, 1925, kPeriodEditId, kCmdScopeTrigger, kCmdScopeSingleShot});
    enableControls(m_StreamLockList, false);
    SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_63"));
    // While streaming the grid stands still and carries no time labels.
    m_Plot->m_bFixedGrid = 1;
    m_Plot->update();
}

void CNewScopeView::stopStream() {
    // The worker's last frames are taken while it ends, so the file holds them.
    m_stream->stop([this] { serveEvents(); });
    SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_58"));
    enableControls(m_StreamLockList, true);
    saveStreamWindow();
    m_stream->sendStop();
    m_intake.reset();
    m_Plot->m_bFixedGrid = 0;
    m_Plot->update();
}

bool CNewScopeView::saveStreamWindow() {
    // Files of one second get a suffix rather than replace each other.
    const std::string path = UniqueFileName(StreamFileName(m_strStreamFolder, std::time(nullptr)));
    return WriteWaveFile(path, currentDocument());
}

void CNewScopeView::OnStreamFrame(int good, int lost) {
    if (!m_intake)
        return;
    const int c = m_Plot->GetMaxSampleCount();
    m_intake->onFrame(m_Plot->m_Traces, g_ScopeSamples, m_streamSlots, good, lost,
                      [this] { return saveStreamWindow(); });
    m_Plot->m_dSamplePeriod = m_streamPeriod * m_dTickMs;
    m_Plot->SetViewWindow(c - 10 * m_nSamplesPerDiv, c);
    m_bWaveShown = 1;
    setScrollRange();
}

void CNewScopeView::OnSingleShotDone() {
    OnZoomOut();
    OnSingleShotData(m_Plot->m_Traces, g_ScopeSamples, m_captureSlots, m_capturePoints, m_captureKind);
    m_bWaveShown = 1;
    FillTimeDivCombo();
    for (int k = 0; k < 6; ++k)
        SelectScaleEntry(k, 1);
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    WaveDocument doc = currentDocument();
    AutoSaveWave(m_sys, m_waveParams, doc, m_Browse, std::time(nullptr));
    // The worker still waits in this event: it is joined once the event returned.
    PostMessage(kMsgCaptureEnded);
}

void CNewScopeView::OnBlockProgress(int blocks) {
    m_Progress->setFormat(QString::fromStdString(LoadLangString("IDS_NewScopeView_66")) + " %p%");
    m_Progress->setValue(blocks);
}

void CNewScopeView::OnCaptureFailed() {
    if (m_stream && m_stream->streaming() && m_failureKey != kStreamOverflowKey) {
        // The worker still waits in this event: the stream is stopped once it returned.
        PostMessage(kMsgStreamLost);
        return;
    }
    if (m_stream && m_stream->streaming()) {
        // The stream's worker has ended; the page streams on until the user stops it.
        platform::messageBox(LoadLangString(m_failureKey), {}, platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, this);
        return;
    }
    platform::messageBox(FormatText(LoadLangString(m_failureKey), static_cast<int>(m_failureCode)), {},
                         platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    setCaptureLock(false);
    m_Progress->hide();
    PostMessage(kMsgCaptureEnded);
}

void CNewScopeView::setScrollRange() {
    const int span = m_Plot->m_nEnd - m_Plot->m_nStart;
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, std::max(0, m_Plot->GetMaxSampleCount() - span));
    m_scroll->setValue(std::max(0, m_Plot->m_nStart));
}

void CNewScopeView::OnZoomIn() {
    m_Plot->SetZoomMode(1);
    m_ScaleLockList.clear();
    std::vector<int> scale = {kTimeDivListId};
    for (const SlotIds& ids : Slots())
        scale.insert(scale.end(), {ids.autoScale, ids.value, ids.down, ids.up});
    for (int id : scale)
        if (QWidget* w = GetDlgItem(id); w && w->isEnabled()) {
            m_ScaleLockList.push_back(id);
            w->setEnabled(false);
        }
    m_scroll->setEnabled(false);
    m_Plot->update();
}

void CNewScopeView::OnZoomOut() {
    m_Plot->SetZoomMode(0);
    for (int id : m_ScaleLockList)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(true);
    m_ScaleLockList.clear();
    m_scroll->setEnabled(true);
    m_Plot->update();
}

void CNewScopeView::ShowSampleRate() {
    if (m_sys.m_bOnline.load() != 1)
        return;
    unsigned long rate = 0;
    if (!m_sys.readRegister(static_cast<unsigned>(m_sys.m_nRegSampleRate.load()), rate))
        return;
    SetDlgItemText(kTickLabelId, TickLabelFor(rate, m_dTickMs));
}

void CNewScopeView::OnLayoutChanged() {
    const int item = m_layoutList->currentIndex();
    if (item < 0 || item >= kLayoutCount)
        return;
    // Another layout samples other objects: the trigger set for the last one no longer holds.
    // The kind of the last item is 10, so choosing that item again clears them too.
    if (item != m_layoutKind)
        g_wTriggerWords = {};
    m_layoutItem = item;
    m_layoutKind = LayoutKindOfItem(item);
    for (int k = 0; k < 6; ++k)
        EnableChannelGroup(k, SlotInLayout(item, k));
}

void CNewScopeView::EnableChannelGroup(int slot, bool on) {
    const SlotIds& ids = Slots()[static_cast<size_t>(slot)];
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
    for (int id : {ids.colour, ids.autoScale, ids.value, ids.down, ids.up})
        enable(id, analogue);
}

void CNewScopeView::FillScaleCombos() {
    static constexpr double kSteps[3] = {1, 2, 5};
    QStringList texts;
    for (double decade = 0.01; texts.size() < 32; decade *= 10)
        for (double step : kSteps)
            if (texts.size() < 32)
                texts << QString::asprintf("%.3f", step * decade);
    for (int k = 0; k < 6; ++k) {
        auto* list = Control<QComboBox>(Slots()[static_cast<size_t>(k)].value);
        list->clear();
        list->addItems(texts);
        list->setCurrentIndex(16);
        m_Plot->m_Channels[static_cast<size_t>(k)].AssignRange(-10000, 10000);
    }
}

void CNewScopeView::SelectScaleEntry(int slot, int from) {
    auto* list = Control<QComboBox>(Slots()[static_cast<size_t>(slot)].value);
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

void CNewScopeView::FillTimeDivCombo() {
    const QSignalBlocker block(m_timeDiv);
    m_timeDiv->clear();
    for (const std::string& entry : TimeDivEntries(m_Plot->GetMaxSampleCount(), m_Plot->m_dSamplePeriod,
                                                   LoadLangString("IDS_NewScopeView_98")))
        m_timeDiv->addItem(QString::fromStdString(entry));
    m_timeDiv->setCurrentIndex(0);
    m_streamTimeList = false;
    m_Plot->SetViewWindow(0, m_Plot->GetMaxSampleCount());
    setScrollRange();
}

void CNewScopeView::OnTimeDivChanged() {
    const std::string text = m_timeDiv->currentText().toStdString();
    const int item = m_timeDiv->currentIndex();
    if (m_streamTimeList && item >= 0 && item < static_cast<int>(StreamSamplesPerDivision().size())) {
        // The stream's entries are sample counts, whatever their texts round to.
        m_nSamplesPerDiv = StreamSamplesPerDivision()[static_cast<size_t>(item)];
        m_Plot->SetSamplesPerDivision(m_nSamplesPerDiv, 1);
    } else if (item <= 0 || m_Plot->m_dSamplePeriod <= 0) {
        m_Plot->SetViewWindow(0, m_Plot->GetMaxSampleCount());
    } else {
        // The plot keeps a division at one sample or more.
        const int s = static_cast<int>(std::atof(text.c_str()) / m_Plot->m_dSamplePeriod);
        m_Plot->SetSamplesPerDivision(s, 1);
        m_nSamplesPerDiv = std::max(1, s);
    }
    setScrollRange();
    refreshCursorDialog();
}

void CNewScopeView::OnCommand(int id) {
    for (int k = 0; k < 6; ++k) {
        const SlotIds& ids = Slots()[static_cast<size_t>(k)];
        CChannel& c = m_Plot->m_Channels[static_cast<size_t>(k)];
        if (id == ids.up)
            m_Plot->ShiftChannelUp(k);
        else if (id == ids.down)
            m_Plot->ShiftChannelDown(k);
        else if (id == ids.autoScale && c.m_nCount > 0) {
            c.AutoScale();
            m_Plot->update();
            SelectScaleEntry(k, 0);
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
}

LRESULT CNewScopeView::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case platform::ui::WM_COMMAND:
        if (IsCommandEnabled(static_cast<int>(wParam)))
            OnCommand(static_cast<int>(wParam));
        return 0;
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
        OnCaptureFailed();
        return 0;
    case kMsgCaptureEnded:
        m_singleShot->wait([this] { serveEvents(); });
        return 0;
    case kMsgStreamLost:
        if (m_stream->streaming())
            stopStream();
        platform::messageBox(FormatText(LoadLangString(m_failureKey), static_cast<int>(m_failureCode)), {},
                             platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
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

void CNewScopeView::ClosePage() {
    if (!m_singleShot)
        return;
    // A capture still running ends here: its worker is stopped and joined before the view goes.
    // A stream ends as its stop button ends it, so its window is saved too.
    if (m_stream->streaming())
        stopStream();
    m_stream.reset();
    if (m_singleShot->running())
        m_singleShot->stop([this] { serveEvents(); });
    else
        m_singleShot->wait();
    saveSettings();
    ::SaveBitSelection(CSysParam::GetAppDir() + kBitSelectionFile, g_ScopeBitSelection, m_bitSelectionRead);
    g_bStreamRun = 0;
    g_bSingleShotRun = 0;
    m_sys.m_bPollSuspended = 0;
    m_sys.m_nStreamState = 0;
    m_sys.m_bScopeSampling = 0;
    m_singleShot.reset();
}

// ---- wave files ----

namespace {

constexpr char kOpenFilter[] =
    "Veltrane Scope Files(*.csv)|*.csv|Text Files(*.txt)|*.txt|All Files(*.*)|*.*||";
constexpr char kCompareFilter[] = "Veltrane Scope Files(*.csv)|*.csv|All Files(*.*)|*.*||";
constexpr char kExportFilter[] =
    "Veltrane Scope Files(*.csv)|*.csv|Bitmap Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
constexpr std::uint32_t kCompareGrey = 0x808080;

// The extension from the last '.', lower case; empty when there is none.
std::string lowerExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

void box(const std::string& textKey, const std::string& captionKey,
         platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::messageBox(LoadLangString(textKey), LoadLangString(captionKey), platform::MsgButtons::Ok, icon);
}

} // namespace

WaveDocument CNewScopeView::currentDocument() const {
    WaveDocument doc = WaveDocumentOf(m_Plot->m_Traces, 6);
    std::copy_n(m_wConfigBlock.begin(), doc.words.size(), doc.words.begin());
    doc.samplePeriodMs = m_Plot->m_dSamplePeriod;
    doc.tickMs = m_dTickMs;
    doc.captureTime = m_tCapture;
    // Every file records the parameter values of the last snapshot; a record read from a file
    // keeps the values that file recorded.
    doc.params = m_fileRecord ? m_fileRecordParams : WaveParamRowsOf(m_waveParams.snapshotParams);
    // A channel's name is what it shows; a slot that fed the DI or DO trace records its bit word
    // there instead (its channel has no samples), so that opening the file finds the word again.
    const ScopeTraces& traces = m_Plot->m_Traces;
    for (size_t k = 0; k < doc.names.size(); ++k) {
        const std::string& source = m_recordSources[k];
        const TraceTarget target =
            RouteSlot(static_cast<int>(k), GetObjectCode(m_ChannelCatalogue, m_BitWordList, source));
        const bool fedBits = !source.empty() && ((target == TraceTarget::DI && traces.di.GetCount() > 0) ||
                                                 (target == TraceTarget::DO && traces.dout.GetCount() > 0));
        if (traces.live[k].m_nCount == 0)
            doc.names[k] = fedBits ? source : std::string();
    }
    return doc;
}

void CNewScopeView::setCaption(const std::string& text) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<QMdiSubWindow*>(w)) {
            page->setWindowTitle(QString::fromStdString(text));
            return;
        }
}

void CNewScopeView::showPlainCaption() {
    // A new capture is no longer the file last opened: the page's own title again.
    setCaption(LoadLangString("IDS_MainFrm_10"));
}

void CNewScopeView::leaveZoom() {
    OnZoomOut();
}

int CNewScopeView::sourceEntry(int slot, const std::string& name) const {
    const CTipComboBox* list = m_sources[static_cast<size_t>(slot)];
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return FindSourceEntry(entries, name);
}

void CNewScopeView::showChannel(int slot, const std::vector<double>& samples, int code) {
    CChannel& c = m_Plot->m_Channels[static_cast<size_t>(slot)];
    c.AppendSamples(samples);
    c.SetName(m_sources[static_cast<size_t>(slot)]->currentText().toStdString());
    c.SetColor(m_crChannel[static_cast<size_t>(slot)]);
    c.SetVisible(1);
    c.AutoScale();
    if (code >= kFirstAnalogueCode)
        c.m_nKind = GetCatalogueKind(m_ChannelCatalogue, c.m_strName);
    // The channel's own per-division choices, at its range.
    std::vector<std::string> choices;
    c.GetDivisionChoices(choices);
    auto* list = Control<QComboBox>(Slots()[static_cast<size_t>(slot)].value);
    list->clear();
    for (const std::string& choice : choices) {
        list->addItem(QString::fromStdString(choice));
        if (std::fabs(std::atof(choice.c_str()) - (c.m_dMax - c.m_dMin) / 10) < 1e-6)
            list->setCurrentIndex(list->count() - 1);
    }
}

bool CNewScopeView::ParseWaveFile(const std::string& path) {
    WaveDocument doc;
    const WaveReadResult result = ReadWaveFile(path, 6, WaveFileUse::Open, doc);
    if (!result.ok()) {
        ShowWaveReadResult(result);
        return false;
    }
    // The layout as the file recorded it.
    const int kind = doc.words[0];
    m_layoutItem = kind == 10 ? kLayoutCount - 1 : kind % 5;
    m_layoutList->setCurrentIndex(m_layoutItem);
    // The sources: slots 1-4 by the codes of the header, slots 5 and 6 by the names their
    // channels were recorded under (the header has no codes for them). A slot without a source
    // takes the first entry, NULL.
    const std::array<int, 4> codes = {doc.words[2] >> 8, doc.words[2] & 0xFF, doc.words[3] >> 8,
                                      doc.words[3] & 0xFF};
    for (int k = 0; k < 6; ++k) {
        std::string name;
        if (k < 4)
            name = codes[static_cast<size_t>(k)] == 0
                       ? std::string()
                       : GetObjectName(m_ChannelCatalogue, m_BitWordList, codes[static_cast<size_t>(k)]);
        else if (static_cast<size_t>(k) < doc.names.size())
            name = doc.names[static_cast<size_t>(k)];
        m_sources[static_cast<size_t>(k)]->setCurrentIndex(std::max(sourceEntry(k, name), 0));
    }
    // Every trace as the file has it: an analogue slot's channel from its column, a slot of a bit
    // word the DI (slots 3, 5) or DO (slots 4, 6) trace with the bits chosen for that word.
    m_Plot->m_Traces.resetAll();
    m_Plot->m_bCompare = 0;
    for (int k = 0; k < 6; ++k) {
        const std::string text = m_sources[static_cast<size_t>(k)]->currentText().toStdString();
        const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, text);
        const TraceTarget target = RouteSlot(k, code);
        m_recordSources[static_cast<size_t>(k)] = target == TraceTarget::None ? std::string() : text;
        if (target == TraceTarget::Live && static_cast<size_t>(k) < doc.channels.size()) {
            showChannel(k, doc.channels[static_cast<size_t>(k)], code);
        } else if (target == TraceTarget::DI || target == TraceTarget::DO) {
            CDIDOChannel& trace = target == TraceTarget::DI ? m_Plot->m_DI : m_Plot->m_DO;
            const std::vector<std::uint32_t>& words = target == TraceTarget::DI ? doc.di : doc.dout;
            if (trace.GetCount() > 0)
                continue; // slot 3 or 4 fed it already
            trace.AppendVector(words, static_cast<int>(words.size()));
            const SlotShow show = slotShow(k);
            trace.SetBits(show.bits, show.bitNames, show.bitColors);
        }
    }
    std::copy(doc.words.begin(), doc.words.end(), m_wConfigBlock.begin());
    m_tCapture = doc.captureTime;
    // The timing of the file: its sample period, its tick with the tick label, and the period.
    m_Plot->m_dSamplePeriod = doc.samplePeriodMs;
    m_dTickMs = doc.tickMs;
    const FileTiming timing = TimingOfFile(doc.samplePeriodMs, doc.tickMs);
    m_periodEdit->setText(QString::number(timing.period));
    double tickMs = m_dTickMs;
    SetDlgItemText(kTickLabelId, TickLabelFor(timing.rate, tickMs));
    // The parameter values the file records, for the wave parameter dialog.
    ApplyFileParamValues(m_sys, m_waveParams.fileParams, doc.params);
    m_waveParams.fromFile = true;
    m_fileRecord = true;
    m_fileRecordParams = doc.params;
    if (m_pParDlg)
        m_pParDlg->SetFileValues(m_waveParams.fileParams, true);
    m_bWaveShown = 1;
    FillTimeDivCombo();
    setCaptureLock(false);
    return true;
}

bool CNewScopeView::LoadCompareFile(const std::string& path) {
    WaveDocument doc;
    const WaveReadResult result = ReadWaveFile(path, 6, WaveFileUse::Compare, doc);
    if (!result.ok()) {
        ShowWaveReadResult(result);
        return false;
    }
    std::array<std::uint16_t, 10> words{};
    std::copy_n(m_wConfigBlock.begin(), words.size(), words.begin());
    const std::string refusal = CompareRefusal(doc, words, m_Plot->m_dSamplePeriod, m_dTickMs);
    if (!refusal.empty()) {
        box(refusal, "IDS_NewScopeView_108");
        return false;
    }
    const std::array<int, 4> codes = {doc.words[2] >> 8, doc.words[2] & 0xFF, doc.words[3] >> 8,
                                      doc.words[3] & 0xFF};
    static constexpr const char* kSuffix[4] = {"IDS_NewScopeView_104", "IDS_NewScopeView_105",
                                               "IDS_NewScopeView_106", "IDS_NewScopeView_107"};
    for (CChannel& c : m_Plot->m_CmpChannels)
        c.ResetSamples();
    for (int k = 0; k < 4 && k < static_cast<int>(doc.channels.size()); ++k) {
        const int code = codes[static_cast<size_t>(k)];
        if (code == 0 || (k >= 2 && code < kFirstAnalogueCode))
            continue;
        CChannel& c = m_Plot->m_CmpChannels[static_cast<size_t>(k)];
        c.AppendSamples(doc.channels[static_cast<size_t>(k)]);
        c.SetName(GetCatalogueName(m_ChannelCatalogue, code) + LoadLangString(kSuffix[k]));
        c.SetColor(kCompareGrey);
        c.AutoScale();
    }
    m_bWaveShown = 1;
    m_Plot->m_bCompare = 1;
    m_Plot->update();
    return true;
}

void CNewScopeView::OnOpenWave() {
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_34");
    request.filter = kOpenFilter;
    const std::string path = platform::userInterface().openFile(request);
    leaveZoom();
    m_Plot->m_bCompare = 0;
    if (path.empty())
        return;
    // Only .csv files are wave files, whatever the case of the extension.
    if (lowerExtension(path) != ".csv" || !ParseWaveFile(path)) {
        box("IDS_NewScopeView_35", "IDS_NewScopeView_36");
        return;
    }
    setCaption(path);
}

void CNewScopeView::OnExportWave() {
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_37");
    request.filter = kExportFilter;
    request.defaultExt = "csv";
    std::string path;
    for (;;) {
        path = platform::userInterface().saveFile(request);
        if (path.empty())
            return;
        if (!std::filesystem::exists(path))
            break;
        if (platform::messageBox(LoadLangString("IDS_NewScopeView_38"), LoadLangString("IDS_NewScopeView_39"),
                                 platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes)
            break;
    }
    const std::string ext = lowerExtension(path);
    if (ext == ".bmp") {
        m_Plot->SaveBitmap(path);
    } else if (ext == ".csv") {
        WaveDocument doc = currentDocument();
        const int count = m_Plot->GetMaxSampleCount();
        doc.snapshot = count == 1000 || count == 2000 || count == 4000 ? 1 : 0;
        if (doc.snapshot && TakeWaveParamSnapshot(m_sys, m_waveParams.snapshotParams))
            doc.params = WaveParamRowsOf(m_waveParams.snapshotParams);
        else
            doc.snapshot = 0;
        WriteWaveFile(path, doc);
    } else {
        // Another extension: say so instead of writing nothing in silence.
        box("IDS_NewScopeView_138", "IDS_NewScopeView_39", platform::MsgIcon::Warning);
    }
}

void CNewScopeView::OnCompareWave() {
    if (m_Plot->GetMaxSampleCount() == 0) {
        box("IDS_NewScopeView_40", "IDS_NewScopeView_41");
        return;
    }
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_42");
    request.filter = kCompareFilter;
    const std::string path = platform::userInterface().openFile(request);
    if (!path.empty() && lowerExtension(path) == ".csv")
        LoadCompareFile(path);
}

void CNewScopeView::OnCancelCompare() {
    m_Plot->m_bCompare = 0;
    m_Plot->update();
}

void CNewScopeView::browseTo(const std::string& name, bool next) {
    const std::string folder = CSysParam::GetAppDir() + "ScopeData";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    if (!ParseWaveFile(path)) {
        box("IDS_NewScopeView_35", "IDS_NewScopeView_36");
        return;
    }
    setCaption(path);
    if (next)
        --m_Browse.pos;
}

void CNewScopeView::OnNextWaveFile() {
    leaveZoom();
    const int n = static_cast<int>(m_Browse.names.size());
    if (n < 2 || m_Browse.pos == 1) {
        platform::messageBox(LoadLangString("IDS_NewScopeView_304"));
        return;
    }
    browseTo(m_Browse.names[static_cast<size_t>(n + 1 - m_Browse.pos)], true);
}

void CNewScopeView::OnPreviousWaveFile() {
    leaveZoom();
    const int n = static_cast<int>(m_Browse.names.size());
    if (n < 2 || m_Browse.pos == n) {
        platform::messageBox(LoadLangString("IDS_NewScopeView_304"));
        return;
    }
    ++m_Browse.pos;
    browseTo(m_Browse.names[static_cast<size_t>(n - m_Browse.pos)], false);
}

// ---- tool dialogs ----

void CNewScopeView::setToolChecked(int id, bool on) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CNewScopeFrame*>(w)) {
            if (QAction* action = frame->ToolAction(id))
                action->setChecked(on);
            return;
        }
}

void CNewScopeView::refreshCursorDialog() {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->SendMessage(WM_SCOPECURSOR_REFRESH);
}

// A starting capture empties the traces the cursors measure, so the cursor dialog closes; a
// single shot closes the object-channel dialog as well.
void CNewScopeView::closeCaptureDialogs(bool objectDialog) {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->OnCancel();
    if (objectDialog && m_pObjDlg && m_pObjDlg->HasWindow())
        m_pObjDlg->OnCancel();
}

void CNewScopeView::OnCursorDialog() {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow()) {
        m_pCursorDlg->OnCancel();
        return;
    }
    if (!m_pCursorDlg)
        m_pCursorDlg = std::make_unique<CNewScopeCursorDlg>(*m_Plot, this);
    m_pCursorDlg->Create();
    setToolChecked(kCmdScopeCursor, true);
}

void CNewScopeView::OnWaveParameters() {
    if (m_pParDlg && m_pParDlg->HasWindow())
        return;
    if (!m_pParDlg)
        m_pParDlg = std::make_unique<CNewScopeParDlg>(m_sys, m_waveParams.fileParams, this);
    // The values of the file shown now, not of the one shown when the dialog was first made.
    m_pParDlg->SetFileValues(m_waveParams.fileParams, m_waveParams.fromFile);
    m_pParDlg->Create();
}

void CNewScopeView::OnObjectDialog() {
    if (m_pObjDlg && m_pObjDlg->HasWindow())
        return;
    if (!m_pObjDlg)
        m_pObjDlg = std::make_unique<OBJSET>(m_sys, this);
    m_pObjDlg->Create();
}

void CNewScopeView::OnStreamFolder() {
    CNewScopeContiPathDlg dlg(kSixChannelSettings, this);
    dlg.DoModal();
    // "设 定" stores the folder and leaves the dialog open: take it from the settings now.
    ReloadStreamFolder();
}

void CNewScopeView::OnTriggerSettings() {
    std::vector<TrigerObj> objects;
    for (int k = 0; k < 6; ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        if (!list->isEnabled())
            continue;
        const std::string text = list->currentText().toStdString();
        // Slots 1 and 2 take catalogue objects only; a bit word of slots 3-6 is passed over.
        const int entry = FindCatalogueEntry(m_ChannelCatalogue, text);
        const int code = k < 2 ? (entry >= 0 ? m_ChannelCatalogue[static_cast<size_t>(entry)].m_nCode : 0)
                               : GetObjectCode(m_ChannelCatalogue, m_BitWordList, text);
        if (code < kFirstAnalogueCode || entry < 0)
            continue;
        const CChannelInfo& info = m_ChannelCatalogue[static_cast<size_t>(entry)];
        objects.push_back({info.m_strName, info.m_nRangeLow, info.m_nRangeHigh, k + 1, info.m_fScale});
    }
    const int points = ReadScopePoints(CSysParam::GetAppDir(), kSixChannelSettings, m_layoutItem);
    unsigned depth = static_cast<unsigned>(points / 6 / 1000 * 1000);
    const int kind = LayoutKindOfItem(m_layoutItem);
    if (kind == 3)
        depth *= 4;
    else if (kind == 4)
        depth *= 2;
    else if (kind == 10)
        depth /= 2;
    const bool noTrigger = std::all_of(g_wTriggerWords.begin(), g_wTriggerWords.begin() + 6,
                                       [](std::uint16_t w) { return w == 0; });
    CNewTrigerDlg dlg(m_sys, std::move(objects), depth, noTrigger ? 1 : 0, this);
    if (dlg.DoModal() == QDialog::Accepted)
        g_wTriggerWords = dlg.m_wTriggerWords;
}

void CNewScopeView::OnBitTraceButton(int slot) {
    CTipComboBox* list = m_sources[static_cast<size_t>(slot)];
    const std::string text = list->currentText().toStdString();
    const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, text);
    const bool diSlot = slot % 2 == 0; // slots 3 and 5 feed the DI trace, 4 and 6 the DO trace
    const int mask = static_cast<int>(GetBitSelection(g_ScopeBitSelection, code).to_ulong());
    std::unique_ptr<BitSelectDialog> dlg;
    if (diSlot && code == kCodeDI) {
        dlg = std::make_unique<CDISelecDlg>(&mask);
    } else if (!diSlot && code == kCodeDO) {
        dlg = std::make_unique<CDOSelecDlg>(&mask);
    } else if (code > kCodeDO && code < kFirstAnalogueCode) {
        const int word = FindBitWord(m_BitWordList, text);
        if (word < 0)
            return;
        const auto& names = m_BitWordList[static_cast<size_t>(word)].m_BitNames;
        dlg = std::make_unique<CChBitDlg>(&mask, std::vector<std::string>(names.begin(), names.end()));
    } else {
        return;
    }
    if (dlg->DoModal() != QDialog::Accepted)
        return;
    // The stored selection keeps every bit; the trace gets only the bits the dialog covers.
    SetSlotBitSelection(slot + 1, std::bitset<16>(static_cast<unsigned long>(dlg->m_nBitMask) & 0xFFFF),
                        dlg->m_SelNames, dlg->m_SelColors);
}
