/*
 * Lays out the wave viewer page and turns what the user does there into calls on the plot, the
 * recording data and the dialogs. The constructor makes the controls; OnInitialUpdate must follow
 * it, since the stored colours, the period and the source lists come in there. Button clicks go to
 * OnCommand directly, while WM_COMMAND messages reach it after a test by IsCommandEnabled. m_Data
 * is the shared store: the file readers fill it and ShowTraces puts it on the plot. ClosePage
 * hands the settings to the next page and runs once, at the latest from the destructor.
 */
#include "CWaveView.h"

// The tip combo box's header needs the item view complete.
#include <QAbstractItemView>

#include "CColourPicker.h"
#include "MdiChildFrame.h"
#include "ScopePageLogic.h"
#include "CScopeCursorDlg.h"
#include "CScopeParDlg.h"
#include "CScopeTrigerDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
#include "TranslateWindow.h"
#include "WaveChannelTable.h"
#include "WaveRecordingFile.h"
#include "WaveTraces.h"
#include "WindowMessages.h"
#include "platform/AppLocale.h"
#include "platform/Numeric.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

namespace {

// The drive's sampling frequency in Hz.
constexpr unsigned kRegSampleFrequency = 0x010B;

// Room for three rows of 24 pixels at y 16, 44 and 72: the last one ends at 96. A further row in a
// box needs this raised.
constexpr int kBoxHeight = 102;
// Widths in the order of wave::kGroupBoxes; the channel boxes are equally wide.
constexpr std::array<int, 6> kBoxWidths = {104, 156, 156, 156, 206, 176};
// Below this the page scrolls instead of piling its boxes on each other.
constexpr int kMinimumPlotHeight = 240;

// The file choosers' filters (language keys): the scope pages' for the same kinds of file.
constexpr const char* kOpenCsvFirst = "IDS_NewScopeView_305";
// First choice when g_WaveLastFileType is 1, that is when the last recording opened was a .txt.
constexpr const char* kOpenTxtFirst = "IDS_WaveView_125";
constexpr const char* kCompareFilter = "IDS_NewScopeView_306";
constexpr const char* kSaveFilter = "IDS_NewScopeView_307";

} // namespace

CWaveView::CWaveView(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    buildForm();
    // The minimum width is the six boxes with 5 pixels after each, plus 20: 954 + 30 + 20 = 1004.
    // The widths come from kBoxWidths, so a wider box raises the minimum by itself.
    int boxes = 20;
    for (int w : kBoxWidths)
        boxes += w + 5;
    setMinimumSize(boxes, kMinimumPlotHeight + 130);
}

CWaveView::~CWaveView() {
    // Does nothing if the page was closed before. The controls it reads still exist here, because
    // Qt deletes child widgets in the QWidget destructor, which runs after this body.
    ClosePage();
    m_pCursorDlg.reset(); // before the plot it points at
}

// Creates the controls at fixed places inside their boxes; the boxes themselves, the plot and the
// scroll bar get their places later from LayoutControls. The ids given to AddControl are the ones
// that OnCommand, GetDlgItem and the enabling lists use, so a control added without one is out of
// their reach.
void CWaveView::buildForm() {
    m_Plot = AddControl(CVirtualScope::kControlId, new CVirtualScope(this));
    m_ScrollBar = AddControl(wave::kScrollBar, new QScrollBar(Qt::Horizontal, this));
    // The bar moves as the page's rules say, not by Qt's own steps.
    QObject::connect(m_ScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered after it has moved sliderPosition but before it changes value.
        // A drag therefore has to pass sliderPosition, while OnHScroll can still read the old
        // position from value.
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            OnHScroll(WaveScrollCode::LineLeft);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            OnHScroll(WaveScrollCode::LineRight);
            break;
        case QAbstractSlider::SliderPageStepSub:
            OnHScroll(WaveScrollCode::PageLeft);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            OnHScroll(WaveScrollCode::PageRight);
            break;
        case QAbstractSlider::SliderMove:
            OnHScroll(WaveScrollCode::ThumbTrack, m_ScrollBar->sliderPosition());
            break;
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            OnHScroll(WaveScrollCode::ThumbPosition, m_ScrollBar->sliderPosition());
            break;
        default:
            OnHScroll(WaveScrollCode::EndScroll);
            break;
        }
    });

    auto box = [this](int id, const char* title, int width) {
        auto* g = AddControl(id, new QGroupBox(QString::fromUtf8(title), this));
        g->resize(width, kBoxHeight);
        return g;
    };
    // The id is captured by value, so one lambda serves the whole form and a new button needs no
    // connection of its own, just a case in OnCommand.
    auto button = [this](QWidget* parent, int id, const char* text, int x, int y, int w, int h = 24) {
        auto* b = AddControl(id, new QPushButton(QString::fromUtf8(text), parent));
        b->setGeometry(x, y, w, h);
        QObject::connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return b;
    };
    auto label = [this](QWidget* parent, int id, const char* text, int x, int y, int w) {
        auto* l = AddControl(id, new QLabel(QString::fromUtf8(text), parent));
        l->setGeometry(x, y, w, 24);
        return l;
    };

    QGroupBox* presets = box(wave::kPresetBox, "", kBoxWidths[0]);
    button(presets, wave::kPresetPosition, "位置", 6, 16, kBoxWidths[0] - 12);
    button(presets, wave::kPresetSpeed, "速度", 6, 44, kBoxWidths[0] - 12);
    button(presets, wave::kPresetTorque, "转矩", 6, 72, kBoxWidths[0] - 12);

    const char* titles[3] = {"通道1", "通道2", "通道3"};
    for (int k = 0; k < 3; ++k) {
        const wave::ChannelIds ids = wave::Channel(k);
        // Entry 0 of kBoxWidths belongs to the preset box, so channel k takes entry k + 1.
        const int w = kBoxWidths[static_cast<std::size_t>(k + 1)];
        QGroupBox* g = box(ids.box, titles[k], w);
        auto* source = AddControl(ids.source, new CTipComboBox(g));
        source->setGeometry(6, 16, w - 12, 24);
        source->SetItemHeight(kListItemHeight);
        QObject::connect(source, &QComboBox::activated, this, [this, k] { OnSourceChanged(k); });
        m_sources[static_cast<std::size_t>(k)] = source;
        auto* perDiv = AddControl(ids.perDiv, new CTipComboBox(g));
        perDiv->setGeometry(6, 44, 86, 24);
        // An entry that does not read as a number leaves the channel's scale as it is. The plot is
        // captured through this, perDiv by pointer value, since the local is gone when the signal
        // comes.
        QObject::connect(perDiv, &QComboBox::activated, this, [this, k, perDiv] {
            if (double value = 0; ListEntryNumber(perDiv->currentText().toStdString(), value))
                m_Plot->SetChannelPerDiv(k, value);
        });
        m_perDiv[static_cast<std::size_t>(k)] = perDiv;
        // The width follows the box and keeps the 6 pixel margin: in a box of 156 the button runs
        // from 96 to 150.
        button(g, ids.autoScale, "Auto", 96, 44, w - 102);
        button(g, ids.up, "▲", 6, 72, 26);
        button(g, ids.down, "▼", 34, 72, 26);
        auto* colour = AddControl(ids.colour, new CColourPicker(g));
        colour->setGeometry(62, 72, 40, 24);
        m_chPickers[static_cast<std::size_t>(k)] = colour;
        button(g, ids.hide, "隐藏", 104, 72, w - 110);
    }

    QGroupBox* time = box(wave::kTimeBox, "时间轴", kBoxWidths[4]);
    label(time, 1026, "每格", 6, 18, 76);
    m_TimeDivCombo = AddControl(wave::kTimeDiv, new CTipComboBox(time));
    m_TimeDivCombo->setGeometry(84, 18, 90, 24);
    QObject::connect(m_TimeDivCombo, &QComboBox::activated, this, [this] { OnTimePerDiv(); });
    label(time, 1027, "ms", 178, 18, 24);
    label(time, 1028, "背景色", 6, 58, 76);
    m_BackPicker = AddControl(wave::kBackColour, new CColourPicker(time));
    m_BackPicker->setGeometry(84, 58, 90, 24);

    QGroupBox* run = box(wave::kRunBox, "设置和运行", kBoxWidths[5]);
    m_periodEdit = AddControl(wave::kPeriodEdit, new QLineEdit(run));
    // The validator keeps out signs and letters but lets an empty edit through. Nine digits stay
    // below the limit of a 32-bit int, so the later conversions cannot overflow; the range of the
    // period is not tested here.
    m_periodEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), m_periodEdit));
    m_periodEdit->setGeometry(6, 16, 48, 24);
    label(run, wave::kUnitLabel, "×125us", 58, 16, kBoxWidths[5] - 64);
    button(run, wave::kCmdTrigger, "触发条件", 6, 44, kBoxWidths[5] - 12);
    button(run, wave::kCmdRun, "运行", 6, 72, kBoxWidths[5] - 12);

    // A child of the plot, not of the page, so it lies over the traces and its geometry in
    // LayoutControls is in the plot's coordinates.
    m_Progress = AddControl(wave::kProgress, new QProgressBar(m_Plot));
    m_Progress->setRange(0, wave::kProgressBlocks);
    m_Progress->setTextVisible(true);
    m_Progress->hide();
}

// Loads what the last page stored and brings the controls in line with it. The order matters: the
// pickers need their colours before applyColours, and the sampling frequency must be known before
// FillChannelCombos writes the unit label.
void CWaveView::OnInitialUpdate() {
    const WaveColours colours = LoadWaveColours(CSysParam::GetAppDir());
    m_crCh1 = colours.channel[0];
    m_crCh2 = colours.channel[1];
    m_crCh3 = colours.channel[2];
    m_crBack = colours.back;
    m_chPickers[0]->SetColour(m_crCh1);
    m_chPickers[1]->SetColour(m_crCh2);
    m_chPickers[2]->SetColour(m_crCh3);
    m_BackPicker->SetColour(m_crBack);
    // Reads the colours back from the pickers, so calling it before the four SetColour calls would
    // replace the loaded colours with the pickers' initial ones.
    applyColours();
    // A stored period of 0 or less becomes 1, which also keeps the conversion to unsigned from
    // turning a negative number into a huge one.
    m_nPeriod = static_cast<unsigned>(std::max(1, g_WavePeriod));
    m_periodEdit->setText(QString::number(m_nPeriod));
    LayoutControls();
    // The label keeps its form text when the link is down.
    TranslateView(this, wave::kTemplateId);
    readSampleFrequency();
    FillChannelCombos();
    BuildParameterLists(m_sys, m_Data);
    {
        const QSignalBlocker block(m_ScrollBar);
        m_ScrollBar->setRange(0, 0);
        m_ScrollBar->setPageStep(10);
        m_ScrollBar->setValue(0);
    }
    // No recording is loaded yet: this also clears m_bHasData, on which the toolbar's commands
    // depend.
    EnableDisplayControls(false);
}

// Offline it returns at once: m_frequency stays -1, which makes showUnitLabel leave the label
// alone, and the default base unit stays in force.
void CWaveView::readSampleFrequency() {
    if (m_sys.m_bOnline.load() != 1)
        return;
    // One attempt; a drive that does not answer is taken to sample at 8000 Hz.
    unsigned long frequency = 8000;
    // Set again on failure, so the fallback does not depend on what a failed read left in the
    // variable.
    if (!m_sys.readRegister(kRegSampleFrequency, frequency, 1))
        frequency = 8000;
    m_frequency = static_cast<long>(frequency);
    // Called for its second argument: it puts the base unit into m_dBaseUnit, which is part of
    // m_Data. The text is dropped, as showUnitLabel writes it below.
    WaveUnitLabel(frequency, m_dBaseUnit);
    // Second copies, because OnOpenWave overwrites m_frequency and the readers may replace the
    // base unit with the file's.
    m_driveFrequency = m_frequency;
    m_driveBaseUnit = m_dBaseUnit;
    showUnitLabel();
}

void CWaveView::showUnitLabel() {
    double unit = m_dBaseUnit; // the label only: the base unit is the drive's or the file's
    if (m_frequency >= 0)
        SetDlgItemText(wave::kUnitLabel, WaveUnitLabel(static_cast<unsigned long>(m_frequency), unit));
}

void CWaveView::FillChannelCombos() {
    // After a change of language the form's texts are new: the unit label shows the drive's
    // frequency again in the new language, the hide and run buttons what their traces and the
    // recording do.
    showUnitLabel();
    // The first key is the caption for a visible trace, the second for a hidden one. OnHide tells
    // the state from this caption, so it has to be rewritten whenever the language changes.
    for (int k = 0; k < 3; ++k)
        SetDlgItemText(wave::Channel(k).hide,
                       LoadLangString(WaveHideKeys(k)[m_Plot->Trace(k).m_bVisible != 0 ? 0 : 1]));
    SetDlgItemText(wave::kCmdRun,
                   LoadLangString(m_captureState == WaveCaptureState::Running ? "IDS_WaveView_29" : "IDS_WaveView_18"));
    // Lists filled before keep the object they show, under its name in the table now loaded;
    // the first filling takes the stored positions.
    std::array<std::optional<int>, 3> shownCodes;
    // The codes must be collected before LoadChannelTable below: m_ChannelTable is a reference to
    // m_Data.table, so the old rows are gone after that call.
    for (std::size_t k = 0; k < shownCodes.size(); ++k) {
        const int at = m_sources[k]->currentIndex();
        if (m_sources[k]->count() > 0 && at >= 0 && at < static_cast<int>(m_ChannelTable.size()))
            shownCodes[k] = m_ChannelTable[static_cast<std::size_t>(at)].m_nCode;
    }
    // Taken now because clear() resets the current index of the lists.
    const std::array<int, 3> shownPositions = sourcePositions();
    // One list answers for the three, as they are filled together from the same table.
    const bool filled = m_sources[0]->count() > 0;
    ReportChannelTable(LoadChannelTable(CSysParam::GetAppDir(), m_Data.table), this);
    for (int k = 0; k < 3; ++k) {
        CTipComboBox* list = m_sources[static_cast<std::size_t>(k)];
        const QSignalBlocker block(list);
        list->clear();
        for (const CChannelInfo& row : m_ChannelTable)
            list->addItem(QString::fromStdString(row.m_strName));
        int position = filled ? shownPositions[static_cast<std::size_t>(k)] : g_WaveChannelSel[static_cast<std::size_t>(k)];
        // The code wins over the position. A quantity shown at row 4 whose code sits at row 6 of
        // the new table is selected at 6; if the new table lacks the code, position 4 is kept and
        // fitted to the list below.
        if (const std::optional<int> code = shownCodes[static_cast<std::size_t>(k)]) {
            const auto row = std::find_if(m_ChannelTable.begin(), m_ChannelTable.end(),
                                          [&](const CChannelInfo& r) { return r.m_nCode == *code; });
            if (row != m_ChannelTable.end())
                position = static_cast<int>(row - m_ChannelTable.begin());
        }
        list->setCurrentIndex(WaveSourcePosition(position, list->count()));
    }
}

// Places the page's parts for the current size. The guard covers a call that comes before
// buildForm has made the plot; the scroll bar and the progress bar are used without a test of
// their own.
void CWaveView::LayoutControls() {
    if (!m_Plot)
        return;
    const int scrollHeight = m_ScrollBar->sizeHint().height();
    const WavePageGeometry g = LayoutWavePage(width(), height(), scrollHeight, kBoxWidths);
    m_Plot->setGeometry(g.plotLeft, g.plotTop, g.plotRight - g.plotLeft, g.plotBottom - g.plotTop);
    // The drawing area is given in the plot's own coordinates, hence the origin 0, 0 where the
    // line above uses the page's.
    m_Plot->SetPlotRect(0, 0, g.plotRight - g.plotLeft, g.plotBottom - g.plotTop);
    m_ScrollBar->setGeometry(g.plotLeft, g.scrollTop, g.plotRight - g.plotLeft, scrollHeight);
    // The boxes are moved without being resized: their sizes were fixed in buildForm from the same
    // kBoxWidths that LayoutWavePage gets.
    for (std::size_t k = 0; k < wave::kGroupBoxes.size(); ++k)
        if (QWidget* b = GetDlgItem(wave::kGroupBoxes[k]))
            b->move(g.boxLeft[k], g.boxTop);
    // Centred across the plot and a little above its middle: in a plot of 1000 by 300 the bar runs
    // from 300 to 700 and from 110 to 180.
    m_Progress->setGeometry(m_Plot->width() / 2 - 200, m_Plot->height() / 2 - 40, 400, 70);
}

void CWaveView::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    LayoutControls();
}

// Ends the recording, closes the dialogs and stores the settings in the globals and the colour
// file. The flag is set before the work starts, so a further call, such as the destructor's after
// an earlier close, neither repeats the steps nor stores twice.
void CWaveView::ClosePage() {
    if (m_closed)
        return;
    m_closed = true;
    endCaptureOnClose();
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->OnCancel();
    if (m_pParDlg && m_pParDlg->HasWindow())
        m_pParDlg->OnCancel();
    for (int k = 0; k < 3; ++k)
        g_WaveChannelSel[static_cast<std::size_t>(k)] = m_sources[static_cast<std::size_t>(k)]->currentIndex();
    // An empty edit does not convert, and then the last m_nPeriod is stored. A 0 is stored as
    // typed, and OnInitialUpdate raises it to 1 on the next page.
    bool number = false;
    const unsigned period = m_periodEdit->text().toUInt(&number);
    if (number)
        m_nPeriod = period;
    g_WavePeriod = static_cast<int>(m_nPeriod);
    WaveColours colours;
    for (int k = 0; k < 3; ++k)
        colours.channel[static_cast<std::size_t>(k)] = m_chPickers[static_cast<std::size_t>(k)]->GetColour();
    colours.back = m_BackPicker->GetColour();
    SaveWaveColours(CSysParam::GetAppDir(), colours);
}

void CWaveView::enable(const std::vector<int>& ids, bool on) {
    for (int id : ids)
        EnableDlgItem(id, on);
}

// Besides the form's controls this sets m_bHasData, which IsCommandEnabled passes to the toolbar's
// rule. Enabling the controls by another way would leave the toolbar believing there is no
// recording.
void CWaveView::EnableDisplayControls(bool on) {
    enable(WaveDisplayControls(), on);
    m_bHasData = on ? 1 : 0;
}

void CWaveView::EnableAllControls(bool on) {
    EnableDisplayControls(on);
    enable(WaveSetupControls(), on);
    m_bHasData = on ? 1 : 0;
}

// Leaves m_bHasData alone, unlike the two above: during a zoom the recording is still there, and
// just the scale controls are locked.
void CWaveView::EnableScaleControls(bool on) {
    enable(WaveScaleControls(), on);
}

// m_pressed is the record that IsToolPressed reads; the callback merely shows it. The state is
// therefore kept even when no frame has set setToolChecked.
void CWaveView::setChecked(int id, bool on) {
    m_pressed[id] = on;
    if (setToolChecked)
        setToolChecked(id, on);
}

// Uses find, so an id that was not set yet counts as not pressed and no entry is added by asking.
bool CWaveView::IsToolPressed(int id) const {
    const auto it = m_pressed.find(id);
    return it != m_pressed.end() && it->second;
}


void CWaveView::refreshCursorDialog() {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->SendMessage(WM_WAVE_CURSOR_REFRESH);
}

// The pickers are the source of the colours. The whole set is copied to the page's fields and to
// the plot, so the WM_COLOURPICKED handler need not know which picker changed.
void CWaveView::applyColours() {
    m_crCh1 = m_chPickers[0]->GetColour();
    m_crCh2 = m_chPickers[1]->GetColour();
    m_crCh3 = m_chPickers[2]->GetColour();
    m_crBack = m_BackPicker->GetColour();
    m_Plot->Trace(0).SetColor(m_crCh1);
    m_Plot->Trace(1).SetColor(m_crCh2);
    m_Plot->Trace(2).SetColor(m_crCh3);
    m_Plot->m_crBack = m_crBack;
    m_Plot->update();
}

// Sends a command id to its handler; an id that matches nothing is ignored. It makes no test of
// whether the command is enabled: OnMessage does that for WM_COMMAND, and a disabled button emits
// no click.
void CWaveView::OnCommand(int id) {
    // The channel ids come from wave::Channel at run time, so they are compared in a loop before
    // the switch.
    for (int k = 0; k < 3; ++k) {
        const wave::ChannelIds ids = wave::Channel(k);
        if (id == ids.autoScale)
            return OnAutoScale(k);
        if (id == ids.up)
            return OnTraceUp(k);
        if (id == ids.down)
            return OnTraceDown(k);
        if (id == ids.hide)
            return OnHide(k);
    }
    switch (id) {
    case wave::kCmdRun:
        return OnRun();
    case wave::kPresetPosition:
    case wave::kPresetSpeed:
    case wave::kPresetTorque:
        return OnPreset(id);
    case wave::kCmdTrigger:
        return OnTrigger();
    case wave::kCmdParameters:
        return OnParameters();
    case wave::kCmdCursor:
        return OnCursor();
    case wave::kCmdReadout:
        return OnReadout();
    case wave::kCmdZoomIn:
        return OnZoomIn();
    case wave::kCmdZoomOut:
        return OnZoomOut();
    case wave::kCmdCancelCompare:
        return OnCancelCompare();
    case wave::kCmdOpen:
        return OnOpenWave();
    case wave::kCmdSave:
        return OnSaveWave();
    case wave::kCmdCompare:
        return OnCompareWave();
    default:
        return;
    }
}

// Clears the flag that shows the comparison and leaves the traces themselves alone.
void CWaveView::OnCancelCompare() {
    m_Plot->m_bCompare = 0;
    m_Plot->update();
}

void CWaveView::OnReadout() {
    m_Plot->m_bShowReadout = m_Plot->m_bShowReadout ? 0 : 1;
    setChecked(wave::kCmdReadout, m_Plot->m_bShowReadout != 0);
    m_Plot->update();
}

// Works as a toggle on the recorded button state. During the zoom the scale controls, the scroll
// bar and the cursor command are locked; the cursor dialog is hidden instead of closed, so that
// OnZoomOut can bring it back.
void CWaveView::OnZoomIn() {
    if (IsToolPressed(wave::kCmdZoomIn)) {
        OnZoomOut();
        return;
    }
    m_Plot->SetZoomMode(1);
    EnableScaleControls(false);
    m_ScrollBar->setEnabled(false);
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->hide();
    m_Plot->update();
    setChecked(wave::kCmdZoomIn, true);
    m_bCursorAllowed = 0;
}

// Undoes what OnZoomIn locked. OnZoomIn also comes here when its button is already pressed, and
// OnOpenWave calls it before it shows another recording.
void CWaveView::OnZoomOut() {
    m_Plot->SetZoomMode(0);
    EnableScaleControls(true);
    m_ScrollBar->setEnabled(true);
    // A dialog hidden by the zoom comes back; its cursors are still the plot's.
    if (m_pCursorDlg && m_Plot->m_nCursorType != 0)
        m_pCursorDlg->show();
    m_Plot->update();
    setChecked(wave::kCmdZoomIn, false);
    m_bCursorAllowed = 1;
}

// A toggle, ignored during a zoom. The dialog object is kept after closing and its window created
// again on the next call. The button is released by the WM_WAVE_CURSOR_DLG_CLOSED message, not
// here, so other ways of closing the dialog release it too.
void CWaveView::OnCursor() {
    if (m_Plot->m_bZoom)
        return;
    if (m_pCursorDlg && m_pCursorDlg->HasWindow()) {
        m_pCursorDlg->OnCancel();
        return;
    }
    if (!m_pCursorDlg)
        m_pCursorDlg = std::make_unique<CScopeCursorDlg>(*m_Plot, this);
    m_pCursorDlg->Create();
    setChecked(wave::kCmdCursor, true);
}

// Goes from the preset's three codes to names in the loaded table and from there to list entries,
// one per channel. A list in which no entry starts with the name keeps its selection.
// setCurrentIndex does not emit activated, so OnSourceChanged and its check for duplicates do not
// run.
void CWaveView::OnPreset(int button) {
    const std::array<int, 3> codes = WavePresetCodes(button);
    for (int k = 0; k < 3; ++k) {
        const std::string name = GetCatalogueName(m_ChannelTable, codes[static_cast<std::size_t>(k)]);
        CTipComboBox* list = m_sources[static_cast<std::size_t>(k)];
        // As a list's own search does: the first entry that starts with the name.
        const int at = list->findText(QString::fromStdString(name), Qt::MatchStartsWith);
        if (at >= 0)
            list->setCurrentIndex(at);
    }
}

std::array<int, 3> CWaveView::sourcePositions() const {
    return {m_sources[0]->currentIndex(), m_sources[1]->currentIndex(), m_sources[2]->currentIndex()};
}

// Runs after the user has already picked the entry. A refused choice is explained and the list put
// back to position 0, which stands for no quantity; this does not emit activated, so the check is
// not entered again.
void CWaveView::OnSourceChanged(int channel) {
    const auto refusal = WaveDuplicateRefusal(channel, sourcePositions());
    if (!refusal)
        return;
    platform::messageBox(LoadLangString(refusal->text), LoadLangString(refusal->caption), platform::MsgButtons::Ok,
                         platform::MsgIcon::None, this);
    m_sources[static_cast<std::size_t>(channel)]->setCurrentIndex(0);
}

// Fits the channel's range to its samples, then looks for the matching entry in the per-division
// list. A channel without samples is left alone.
void CWaveView::OnAutoScale(int channel) {
    CChannel& c = m_Plot->Trace(channel);
    if (c.m_nCount <= 0)
        return;
    c.AutoScale();
    m_Plot->update();
    char text[64];
    // Read after AutoScale, which settles the range, and spread over ten divisions: a range from
    // -5 to 15 gives 2.000. The search takes an entry that starts with this text, so the three
    // decimals must agree with the way the list is written.
    std::snprintf(text, sizeof text, "%.3f", (c.m_dMax - c.m_dMin) / 10);
    CTipComboBox* list = m_perDiv[static_cast<std::size_t>(channel)];
    const int at = list->findText(QString::fromUtf8(text), Qt::MatchStartsWith);
    // The fitted scale need not be in the list; then the list keeps its old entry while the plot
    // uses the new range.
    if (at >= 0)
        list->setCurrentIndex(at);
}

// The button's caption is the state: if it equals the first key's text, the trace is visible and
// gets hidden. The comparison uses the language in force, which works because FillChannelCombos
// rewrites the captions after a change.
void CWaveView::OnHide(int channel) {
    const auto keys = WaveHideKeys(channel);
    const int id = wave::Channel(channel).hide;
    const bool hiding = GetDlgItemText(id) == LoadLangString(keys[0]);
    m_Plot->Trace(channel).SetVisible(hiding ? 0 : 1);
    SetDlgItemText(id, LoadLangString(keys[hiding ? 1 : 2]));
    m_Plot->update();
}

// The compare trace is drawn on its channel's range, so one shift moves both.
void CWaveView::OnTraceUp(int channel) {
    // Up calls Down here, and OnTraceDown calls Up. They are crossed as a pair: swapping one alone
    // would make both buttons move the trace the same way.
    m_Plot->ShiftChannelDown(channel);
}

void CWaveView::OnTraceDown(int channel) {
    m_Plot->ShiftChannelUp(channel);
}

// Collects the table rows of the chosen channels, in channel order, for the trigger dialog. A
// channel without a quantity, or whose name is not in the table, is passed over; if nothing is
// left, a message appears instead of the dialog.
void CWaveView::OnTrigger() {
    std::vector<CChannelInfo> rows;
    for (CTipComboBox* source : m_sources) {
        // Position 0 stands for no quantity; a list without a selection names none either.
        if (source->currentIndex() <= 0)
            continue;
        const int row = FindCatalogueEntry(m_ChannelTable, source->currentText().toStdString());
        if (row >= 0)
            rows.push_back(m_ChannelTable[static_cast<std::size_t>(row)]);
    }
    if (rows.empty()) {
        platform::messageBox(LoadLangString("IDS_WaveView_14"), LoadLangString("IDS_WaveView_15"),
                             platform::MsgButtons::Ok, platform::MsgIcon::None, this);
        return;
    }
    CScopeTrigerDlg::Run(rows, this);
}

// The records go into the dialog before its window is created and come back in OnMessage on
// WM_WAVE_PARAM_DLG_CLOSED. The dialog object lives on between openings.
void CWaveView::OnParameters() {
    if (m_pParDlg && m_pParDlg->HasWindow())
        return;
    if (!m_pParDlg)
        m_pParDlg = std::make_unique<CScopeParDlg>(m_sys, m_Data.parDlgParams, this);
    // The page's records as they are now: a recording opened since the last closing set them.
    m_pParDlg->m_OwnerParams = m_Data.parDlgParams;
    m_pParDlg->Create();
}

void CWaveView::OnTimePerDiv() {
    double ms = 0;
    if (!ListEntryNumber(m_TimeDivCombo->currentText().toStdString(), ms))
        return;
    // The same sample count goes to the plot and to the scroll bar, which keeps the bar's page
    // equal to the ten divisions shown.
    const int n = WaveSamplesPerDiv(ms, m_Plot->m_dSampleTime);
    m_Plot->SetSamplesPerDiv(n, 1);
    UpdateScrollPage(n);
}

// Fits the bar to the window shown: 1000 samples at 20 per division give a page of 200 and a range
// of 0 to 800. A recording shorter than a page gives the range 0 to 0. The lower limit of 1 keeps
// the page at 10 or more.
void CWaveView::UpdateScrollPage(int samplesPerDiv) {
    const int count = m_Plot->GetMaxSampleCount();
    const int page = 10 * std::max(1, samplesPerDiv);
    const QSignalBlocker block(m_ScrollBar);
    const int pos = m_ScrollBar->value();
    // Positions 0 .. M - 1 with a page of 10 n: the bar reaches M - 10 n.
    m_ScrollBar->setRange(0, std::max(0, count - page));
    m_ScrollBar->setPageStep(page);
    // Qt bounds the value to the new range: an old position of 900 becomes 800 in that example.
    // The signals are blocked, so the plot is not scrolled from here.
    m_ScrollBar->setValue(pos);
}

// Asks WaveScroll for the move and then applies it to the bar and the plot alike. A step is a
// tenth of the samples shown, which is one division.
void CWaveView::OnHScroll(WaveScrollCode code, int thumb) {
    const int step = (m_Plot->m_nEnd - m_Plot->m_nStart) / 10;
    const WaveScrollMove move = WaveScroll(code, m_ScrollBar->value(), m_ScrollBar->maximum(), step, thumb);
    {
        const QSignalBlocker block(m_ScrollBar);
        // Inside actionTriggered this replaces the position Qt has computed; Qt takes the slider
        // position as the new value once the handler returns, so without it Qt's own step would
        // win. The blocker also holds back the signals that moving the slider raises.
        m_ScrollBar->setSliderPosition(move.pos);
        m_ScrollBar->setValue(move.pos);
    }
    // A move is either absolute, to a position, or relative with a sign: a by of -20 becomes
    // ScrollLeft(20), and a by of 0 leaves the plot where it is.
    if (move.to)
        m_Plot->ScrollTo(move.pos);
    else if (move.by > 0)
        m_Plot->ScrollRight(move.by);
    else if (move.by < 0)
        m_Plot->ScrollLeft(-move.by);
    // The window has moved under the cursors, so an open cursor dialog has to read its values
    // again.
    refreshCursorDialog();
}

LRESULT CWaveView::OnMessage(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_WAVE_CAPTURE_PROGRESS:
        OnCaptureProgress(static_cast<int>(wParam));
        return 1;
    case WM_WAVE_CAPTURE_END:
        OnCaptureEnd(static_cast<unsigned long>(wParam));
        return 1;
    case platform::ui::WM_COMMAND:
        // The toolbar's rule is tested again on arrival, so a command sent while it is not allowed
        // has no effect.
        if (IsCommandEnabled(static_cast<int>(wParam)))
            OnCommand(static_cast<int>(wParam));
        return 0;
    case WM_WAVE_CURSOR_MOVED:
        refreshCursorDialog();
        return 1;
    case WM_WAVE_PLOT_RCLICK:
        // A right click starts the zoom afresh. OnZoomOut has to come first: it releases the
        // button, and with the button still pressed OnZoomIn would just leave the zoom.
        if (m_Plot->m_bZoom) {
            OnZoomOut();
            OnZoomIn();
        }
        return 0;
    case WM_WAVE_CURSOR_DLG_CLOSED:
        setChecked(wave::kCmdCursor, false);
        return 0;
    case WM_WAVE_PARAM_DLG_CLOSED:
        // Takes the edited records back into the page's data, from where OnParameters hands them
        // out at the next opening.
        if (m_pParDlg)
            m_Data.parDlgParams = m_pParDlg->m_OwnerParams;
        return 1;
    case platform::ui::WM_COLOURPICKED:
        applyColours();
        return 0;
    default:
        return 0;
    }
}

// Puts the recording in m_Data on the plot and rebuilds the scale lists to suit it. The colours
// are written into m_Data first because the free function of the same name gets them from there.
void CWaveView::ShowTraces() {
    m_Data.traceColours = {m_crCh1, m_crCh2, m_crCh3};
    m_Data.backColour = m_crBack;
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    const WaveTraceLists lists = ::ShowTraces(*m_Plot, m_Data);
    for (int k = 0; k < 3; ++k) {
        CTipComboBox* list = m_perDiv[static_cast<std::size_t>(k)];
        // Refilling changes the current index several times; with the signals blocked no listener
        // sees the states in between.
        const QSignalBlocker block(list);
        list->clear();
        for (const std::string& entry : lists.perDiv[static_cast<std::size_t>(k)])
            list->addItem(QString::fromStdString(entry));
        list->setCurrentIndex(lists.perDivIndex[static_cast<std::size_t>(k)]);
    }
    {
        const QSignalBlocker block(m_TimeDivCombo);
        m_TimeDivCombo->clear();
        for (const std::string& entry : lists.timeDiv)
            m_TimeDivCombo->addItem(QString::fromStdString(entry));
        m_TimeDivCombo->setCurrentIndex(lists.timeDivIndex);
    }
    // The period shown becomes the recording's own, replacing what was typed in the edit.
    m_nPeriod = static_cast<unsigned>(m_Data.period);
    m_periodEdit->setText(QString::number(m_nPeriod));
    // A tenth of the window is the samples per division: a window of 500 samples gives 50 and so a
    // page of 500. It has to follow the call that sets up the plot, whose window it reads.
    UpdateScrollPage((m_Plot->m_nEnd - m_Plot->m_nStart) / 10);
    m_Plot->update();
}

// Shows the sources that the loaded file has set in m_Data; WaveSourcePosition fits each position
// to the length of its list.
void CWaveView::selectSources() {
    for (int k = 0; k < 3; ++k) {
        CTipComboBox* list = m_sources[static_cast<std::size_t>(k)];
        const QSignalBlocker block(list);
        list->setCurrentIndex(WaveSourcePosition(m_Data.sourcePos[static_cast<std::size_t>(k)], list->count()));
    }
}

std::string CWaveView::FrameTitle() const {
    return m_captionFile.empty() ? LoadLangString("IDS_MainFrm_9") : m_captionFile;
}

// The path is stored before FrameTitle is called, since that reads it. A page outside an
// MdiChildFrame still remembers the path for a later FrameTitle.
void CWaveView::setFrameTitle(const std::string& path) {
    m_captionFile = path;
    if (auto* frame = EnclosingFrame<MdiChildFrame>(this))
        frame->setWindowTitle(QString::fromStdString(FrameTitle()));
}

// Opens a recording and makes the page show it. The data, the label, the lists and the title
// follow just when the reader succeeds; after a failure the message is shown and the page keeps
// its title and the type of the last file.
void CWaveView::OnOpenWave() {
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_WaveView_1");
    request.folder = WaveOpenFolder(CSysParam::GetAppDir());
    request.filter = LoadLangString(g_WaveLastFileType == 1 ? kOpenTxtFirst : kOpenCsvFirst);
    request.owner = this;
    const std::string path = platform::userInterface().openFile(request);
    // Done whatever the file chooser returned, so a cancelled choice also ends the zoom and the
    // comparison.
    if (m_Plot->m_bZoom)
        OnZoomOut();
    m_Plot->m_bCompare = 0;
    m_Plot->update();
    // Cancelled: the page shows what it showed, under its title.
    if (path.empty())
        return;
    // The extension comes back in lower case, so .CSV is read like .csv. A file of another kind is
    // left without a message.
    const std::string ext = platform::lowerExtension(path);
    const bool csv = ext == ".csv";
    if (!csv && ext != ".txt")
        return;
    const WaveFileResult result = csv ? LoadWaveCsv(path, m_Data, *m_Plot) : LoadWaveTxt(path, m_Data, *m_Plot);
    if (!result.ok) {
        ShowWaveFileResult(result);
        return;
    }
    // The unit label of the file's base unit (the readers refuse one too small for an integer).
    m_frequency = m_Data.baseUnit > 0 ? platform::saturatingInt(1000.0 / m_Data.baseUnit, 0) : 0;
    // A base unit of 0.125 ms gives 1000 / 0.125 = 8000 Hz, and one of 0 or less gives 0. As 0 is
    // not negative, the label is written even for a page that has been offline.
    showUnitLabel();
    selectSources();
    EnableDisplayControls(true);
    ShowTraces();
    g_WaveLastFileType = csv ? 0 : 1;
    setFrameTitle(path);
}

// The extension of the chosen path decides what is written: .bmp the plot's picture, .csv the
// recording. A cancelled dialog returns an empty path and writes nothing.
void CWaveView::OnSaveWave() {
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_WaveView_6");
    request.filter = LoadLangString(kSaveFilter);
    request.defaultExt = "csv";
    request.owner = this;
    const std::string path =
        platform::saveFileAskingOverwrite(request, LoadLangString("IDS_WaveView_7"), LoadLangString("IDS_WaveView_8"));
    if (path.empty())
        return;
    const std::string ext = platform::lowerExtension(path);
    if (ext == ".bmp") {
        m_Plot->SaveBitmap(path);
    } else if (ext == ".csv") {
        // The recording as recorded: the period edit is the next recording's.
        ShowWaveFileResult(SaveWaveFile(path, m_Data, *m_Plot));
    } else {
        // Another extension: say so instead of writing nothing in silence.
        platform::messageBox(LoadLangString("IDS_NewScopeView_138"), LoadLangString("IDS_WaveView_8"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Warning, this);
    }
}

// Lays a saved recording over the one shown, so there must be samples on the plot first. The
// comparison can come from a .csv alone; another extension ends the command quietly.
void CWaveView::OnCompareWave() {
    if (m_Plot->GetMaxSampleCount() == 0) {
        platform::messageBox(LoadLangString("IDS_WaveView_9"), LoadLangString("IDS_WaveView_10"),
                             platform::MsgButtons::Ok, platform::MsgIcon::None, this);
        return;
    }
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_WaveView_11");
    request.filter = LoadLangString(kCompareFilter);
    request.owner = this;
    const std::string path = platform::userInterface().openFile(request);
    if (path.empty() || platform::lowerExtension(path) != ".csv")
        return;
    const WaveFileResult result = LoadCompareCsv(path, m_Data, *m_Plot);
    // Called on success too, unlike in OnOpenWave, so it is handed the reader's result in both
    // cases; the plot is redrawn just after a success.
    ShowWaveFileResult(result);
    if (result.ok)
        m_Plot->update();
}
