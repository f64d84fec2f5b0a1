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
#include "OBJSET.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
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

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

constexpr int kBoxHeight = 132;
constexpr int kLayoutBoxWidth = 120;
constexpr int kSlotBoxWidth = 124;
constexpr int kTimeBoxWidth = 180;
constexpr int kRunBoxWidth = 104;
// A worker's failure, handed to the page like its other events.
constexpr unsigned kMsgCaptureFailed = WM_SCOPE_SINGLESHOT_DONE + 100;
// The step after a capture's last event: the worker is let go, then waited for.
constexpr unsigned kMsgCaptureEnded = WM_SCOPE_SINGLESHOT_DONE + 101;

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
    buildForm();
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
    button(layoutBox, 1181, "位置采集", 6, 44, kLayoutBoxWidth - 12);
    button(layoutBox, 1182, "速度采集", 6, 72, kLayoutBoxWidth - 12);
    button(layoutBox, 1183, "转矩采集", 6, 100, kLayoutBoxWidth - 12);

    for (int k = 0; k < 6; ++k) {
        const SlotIds& ids = Slots()[static_cast<size_t>(k)];
        QGroupBox* slot = box(ids.box, ids.title, kSlotBoxWidth);
        m_sources[static_cast<size_t>(k)] = AddControl(ids.source, new CTipComboBox(slot));
        m_sources[static_cast<size_t>(k)]->setGeometry(6, 16, kSlotBoxWidth - 12, 24);
        auto* value = AddControl(ids.value, new CTipComboBox(slot));
        value->setGeometry(6, 44, 64, 24);
        QObject::connect(value, &QComboBox::activated, this,
                         [this, k, value] { m_Plot->SetChannelPerDiv(k, value->currentText().toDouble()); });
        button(slot, ids.autoScale, "Auto", 74, 44, kSlotBoxWidth - 80);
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
    label(timeBox, 1230, "每格", 6, 18, 60);
    m_timeDiv = AddControl(kTimeDivListId, new CTipComboBox(timeBox));
    QObject::connect(m_timeDiv, &QComboBox::activated, this, [this] { OnTimeDivChanged(); });
    m_timeDiv->setGeometry(68, 18, 80, 24);
    label(timeBox, 1232, "ms", 152, 18, 24);
    label(timeBox, 1233, "背景色", 6, 48, 60);
    m_backColour = AddControl(kBackColourId, new CColourPicker(timeBox));
    m_backColour->setGeometry(68, 48, 80, 24);
    m_periodEdit = AddControl(kPeriodEditId, new QLineEdit(timeBox));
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
    loadSettings();
    BuildWaveParamLists(m_sys, m_waveParams);
    ShowSampleRate();
    FillScaleCombos();
    InitChannelControls();
    for (const SamplingLayout& layout : SamplingLayouts())
        m_layoutList->addItem(QString::fromUtf8(layout.text));
    m_layoutList->setCurrentIndex(m_layoutItem);
    QObject::connect(m_layoutList, &QComboBox::currentIndexChanged, this, [this] { OnLayoutChanged(); });
    for (int k = 2; k < 6; ++k)
        QObject::connect(m_sources[static_cast<size_t>(k)], &QComboBox::currentIndexChanged, this,
                         [this, k] { EnableChannelGroup(k, SlotInLayout(m_layoutItem, k)); });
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
    LoadScopeCatalogues(CSysParam::GetAppDir(), m_sys.m_bMultiAxis != 0, false, m_ChannelCatalogue,
                        m_BitWordList);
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

SlotShows CNewScopeView::slotShows() const {
    SlotShows shows;
    for (int k = 0; k < 6; ++k) {
        SlotShow& s = shows[static_cast<size_t>(k)];
        s.text = m_sources[static_cast<size_t>(k)]->currentText().toStdString();
        s.code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, s.text);
        s.color = m_crChannel[static_cast<size_t>(k)];
        s.bits = GetBitSelection(g_ScopeBitSelection, s.code);
        const int word = FindBitWord(m_BitWordList, s.text);
        for (int b = 0; b < 16; ++b) {
            if (!s.bits.test(static_cast<size_t>(b)))
                continue;
            s.bitNames.push_back(
                word >= 0 ? m_BitWordList[static_cast<size_t>(word)].m_BitNames[static_cast<size_t>(b)]
                          : std::to_string(b));
            s.bitColors.push_back(m_crChannel[static_cast<size_t>(k)]);
        }
    }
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
    CaptureSetup setup;
    setup.period = m_periodEdit->text().toLongLong();
    setup.layoutItem = m_layoutItem;
    for (int k = 0; k < 6; ++k)
        setup.sources[static_cast<size_t>(k)] =
            m_sources[static_cast<size_t>(k)]->currentText().toStdString();
    setup.points = ReadScopePoints(CSysParam::GetAppDir(), kSixChannelSettings, m_layoutItem);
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
    SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_44"));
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
    if (item != m_layoutItem || item == kLayoutCount - 1)
        g_wTriggerWords = {};
    m_layoutItem = item;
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
        const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, list->currentText().toStdString());
        const bool bits = code >= 1 && code < kFirstAnalogueCode;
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
    m_Plot->SetViewWindow(0, m_Plot->GetMaxSampleCount());
    setScrollRange();
}

void CNewScopeView::OnTimeDivChanged() {
    const std::string text = m_timeDiv->currentText().toStdString();
    if (m_timeDiv->currentIndex() <= 0 || m_Plot->m_dSamplePeriod <= 0) {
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
            c.SetVisible(!c.m_bVisible);
            m_Plot->update();
        } else if (id == ids.bits && k >= 2) {
            OnBitTraceButton(k);
        }
    }
    switch (id) {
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

LRESULT CNewScopeView::OnMessage(unsigned msg, WPARAM wParam, LPARAM) {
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
    case kMsgCaptureFailed:
        OnCaptureFailed();
        return 0;
    case kMsgCaptureEnded:
        m_singleShot->wait([this] { serveEvents(); });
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
    if (m_singleShot->running())
        m_singleShot->stop([this] { serveEvents(); });
    else
        m_singleShot->wait();
    saveSettings();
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
    return doc;
}

void CNewScopeView::setCaption(const std::string& text) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<QMdiSubWindow*>(w)) {
            page->setWindowTitle(QString::fromStdString(text));
            return;
        }
}

void CNewScopeView::leaveZoom() {
    OnZoomOut();
}

bool CNewScopeView::ParseWaveFile(const std::string& path) {
    WaveDocument doc;
    const WaveReadResult result = ReadWaveFile(path, 6, WaveFileUse::Open, doc);
    if (!result.ok()) {
        ShowWaveReadResult(result);
        return false;
    }
    // The layout and the objects of slots 1-4 as the file recorded them.
    const int kind = doc.words[0];
    m_layoutItem = kind == 10 ? kLayoutCount - 1 : kind % 5;
    m_layoutList->setCurrentIndex(m_layoutItem);
    const std::array<int, 4> codes = {doc.words[2] >> 8, doc.words[2] & 0xFF, doc.words[3] >> 8,
                                      doc.words[3] & 0xFF};
    for (int k = 0; k < 4; ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        const std::string name = GetCatalogueName(m_ChannelCatalogue, codes[static_cast<size_t>(k)]);
        int item = 0;
        if (codes[static_cast<size_t>(k)] != 0)
            for (int i = 0; i < list->count(); ++i)
                if (list->itemText(i).startsWith(QString::fromStdString(name), Qt::CaseInsensitive)) {
                    item = i;
                    break;
                }
        list->setCurrentIndex(item);
    }
    m_Plot->m_Traces.resetAll();
    m_Plot->m_bCompare = 0;
    for (int k = 0; k < 4 && k < static_cast<int>(doc.channels.size()); ++k) {
        const int code = codes[static_cast<size_t>(k)];
        if (code == 0 || (k >= 2 && code < kFirstAnalogueCode))
            continue;
        CChannel& c = m_Plot->m_Channels[static_cast<size_t>(k)];
        c.AppendSamples(doc.channels[static_cast<size_t>(k)]);
        c.SetName(GetCatalogueName(m_ChannelCatalogue, code));
        c.SetColor(m_crChannel[static_cast<size_t>(k)]);
        c.SetVisible(1);
        c.AutoScale();
        if (code >= kFirstAnalogueCode)
            c.m_nKind = GetCatalogueKind(m_ChannelCatalogue, c.m_strName);
        // The channel's own per-division choices, at its range.
        std::vector<std::string> choices;
        c.GetDivisionChoices(choices);
        auto* list = Control<QComboBox>(Slots()[static_cast<size_t>(k)].value);
        list->clear();
        for (const std::string& choice : choices) {
            list->addItem(QString::fromStdString(choice));
            if (std::fabs(std::atof(choice.c_str()) - (c.m_dMax - c.m_dMin) / 10) < 1e-6)
                list->setCurrentIndex(list->count() - 1);
        }
    }
    std::copy(doc.words.begin(), doc.words.end(), m_wConfigBlock.begin());
    m_tCapture = doc.captureTime;
    m_Plot->m_dSamplePeriod = doc.samplePeriodMs;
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
        platform::messageBox("当前没有更多的波形文件!");
        return;
    }
    browseTo(m_Browse.names[static_cast<size_t>(n + 1 - m_Browse.pos)], true);
}

void CNewScopeView::OnPreviousWaveFile() {
    leaveZoom();
    const int n = static_cast<int>(m_Browse.names.size());
    if (n < 2 || m_Browse.pos == n) {
        platform::messageBox("当前没有更多的波形文件!");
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

void CNewScopeView::ReloadStreamFolder() {
    m_strStreamFolder = LoadScopeSettings(CSysParam::GetAppDir(), kSixChannelSettings).streamFolder;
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
    BitDialogKind kind = BitDialogKind::Bits;
    if (diSlot && code == kCodeDI) {
        dlg = std::make_unique<CDISelecDlg>(&mask);
        kind = BitDialogKind::DI;
    } else if (!diSlot && code == kCodeDO) {
        dlg = std::make_unique<CDOSelecDlg>(&mask);
        kind = BitDialogKind::DO;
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
    // The stored selection keeps every bit; the trace gets only the bits the dialog named.
    SetBitSelection(g_ScopeBitSelection, code, std::bitset<16>(static_cast<unsigned long>(dlg->m_nBitMask) & 0xFFFF));
    CDIDOChannel& trace = diSlot ? m_Plot->m_DI : m_Plot->m_DO;
    if (trace.GetCount() > 0) {
        trace.SetBits(TracedBits(kind, dlg->m_nBitMask), dlg->m_SelNames, dlg->m_SelColors);
        m_Plot->update();
    }
}
