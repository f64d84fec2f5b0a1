// The scope page's file commands (open, export, reference, browsing the automatic files) and
// its tool windows.

#include "ScopePageView.h"

#include "CChBitDlg.h"
#include "CDISelecDlg.h"
#include "CDOSelecDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeParDlg.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "LangText.h"
#include "OBJSET.h"
#include "ScopeFrame.h"
#include "WindowMessages.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// The file choosers' filters (language keys).
constexpr char kOpenFilter[] = "IDS_NewScopeView_305";
constexpr char kCompareFilter[] = "IDS_NewScopeView_306";
constexpr char kExportFilter[] = "IDS_NewScopeView_307";
constexpr std::uint32_t kCompareGrey = 0x808080;

void box(const std::string& textKey, const std::string& captionKey,
         platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::messageBox(LoadLangString(textKey), LoadLangString(captionKey), platform::MsgButtons::Ok, icon);
}

// The name the page's lists give the object a file recorded under that name in any of our
// languages (for the page's drive kind); the recorded name itself when no language has it.
std::string sourceNameOf(const ChannelCatalogue& catalogue, const BitWordList& bitWords, bool multiAxis,
                         bool linearMotor, const std::string& recorded) {
    bool found = false;
    GetObjectCode(catalogue, bitWords, recorded, &found);
    if (found || recorded.empty())
        return recorded;
    const int code =
        FindObjectCodeInAnyLanguage(CSysParam::GetAppDir(), multiAxis, linearMotor, recorded, &found);
    return found ? GetObjectName(catalogue, bitWords, code) : recorded;
}

} // namespace

WaveDocument ScopePageView::currentDocument() const {
    WaveDocument doc = WaveDocumentOf(m_Plot->m_Traces, SlotCount());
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

std::string ScopePageView::FrameTitle() const {
    return m_captionFile.empty() ? LoadLangString(m_form.titleKey) : m_captionFile;
}

void ScopePageView::showFileCaption(const std::string& path) {
    m_captionFile = path;
    if (auto* page = EnclosingFrame<QMdiSubWindow>(this))
        page->setWindowTitle(QString::fromStdString(FrameTitle()));
}

void ScopePageView::showPlainCaption() {
    // A new capture is no longer the file last opened: the page's own title again.
    showFileCaption({});
}

int ScopePageView::sourceEntry(int slot, const std::string& name) const {
    const CTipComboBox* list = m_sources[static_cast<size_t>(slot)];
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return FindSourceEntry(entries, name);
}

void ScopePageView::showChannel(int slot, const std::vector<double>& samples, int code) {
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
    auto* list = Control<QComboBox>(m_form.slotIds[static_cast<size_t>(slot)].value);
    list->clear();
    for (const std::string& choice : choices) {
        list->addItem(QString::fromStdString(choice));
        double perDiv = 0;
        if (ListEntryNumber(choice, perDiv) && std::fabs(perDiv - (c.m_dMax - c.m_dMin) / 10) < 1e-6)
            list->setCurrentIndex(list->count() - 1);
    }
}

bool ScopePageView::ParseWaveFile(const std::string& path) {
    WaveDocument doc;
    const WaveReadResult result = ReadWaveFile(path, SlotCount(), WaveFileUse::Open, doc);
    if (!result.ok()) {
        // One box: the reason the reader names, else that there is nothing to show.
        if (result.status == WaveReadResult::Quiet)
            box("IDS_NewScopeView_35", "IDS_NewScopeView_36");
        else
            ShowWaveReadResult(result);
        return false;
    }
    // The layout as the file recorded it.
    const int kind = doc.words[0];
    m_layoutItem = kind == 10 ? kLayoutCount - 1 : kind % 5;
    m_layoutList->setCurrentIndex(m_layoutItem);
    // The sources: slots 1-4 by the codes of the header, slots 5 and 6 by the names their
    // channels were recorded under (the header has no codes for them), in the language the file
    // was saved in. A slot without a source takes the first entry, NULL.
    const std::array<int, 4> codes = {doc.words[2] >> 8, doc.words[2] & 0xFF, doc.words[3] >> 8,
                                      doc.words[3] & 0xFF};
    for (int k = 0; k < SlotCount(); ++k) {
        std::string name;
        if (k < 4)
            name = codes[static_cast<size_t>(k)] == 0
                       ? std::string()
                       : GetObjectName(m_ChannelCatalogue, m_BitWordList, codes[static_cast<size_t>(k)]);
        else if (static_cast<size_t>(k) < doc.names.size())
            name = sourceNameOf(m_ChannelCatalogue, m_BitWordList, m_sys.m_bMultiAxis != 0,
                                m_form.linearCatalogue && m_sys.m_bLinearMotor.load() == 1,
                                doc.names[static_cast<size_t>(k)]);
        m_sources[static_cast<size_t>(k)]->setCurrentIndex(std::max(sourceEntry(k, name), 0));
    }
    // Every trace as the file has it: an analogue slot's channel from its column, a slot of a bit
    // word the DI (slots 3, 5) or DO (slots 4, 6) trace with the bits chosen for that word.
    m_Plot->m_Traces.resetAll();
    m_Plot->m_bCompare = 0;
    for (int k = 0; k < SlotCount(); ++k) {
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

bool ScopePageView::LoadCompareFile(const std::string& path) {
    WaveDocument doc;
    const WaveReadResult result = ReadWaveFile(path, SlotCount(), WaveFileUse::Compare, doc);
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
    for (CChannel& c : m_Plot->m_CmpChannels)
        c.ResetSamples();
    for (int k = 0; k < kCompareSlots && k < static_cast<int>(doc.channels.size()); ++k) {
        const int code = codes[static_cast<size_t>(k)];
        if (code == 0 || (k >= 2 && code < kFirstAnalogueCode))
            continue;
        CChannel& c = m_Plot->m_CmpChannels[static_cast<size_t>(k)];
        c.AppendSamples(doc.channels[static_cast<size_t>(k)]);
        c.SetName(GetCatalogueName(m_ChannelCatalogue, code) + LoadLangString(CompareSuffixKey(k)));
        c.SetColor(kCompareGrey);
        c.AutoScale();
    }
    m_bWaveShown = 1;
    m_Plot->m_bCompare = 1;
    m_Plot->update();
    return true;
}

void ScopePageView::OnOpenWave() {
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_34");
    request.filter = LoadLangString(kOpenFilter);
    const std::string path = platform::userInterface().openFile(request);
    OnZoomOut();
    m_Plot->m_bCompare = 0;
    if (path.empty())
        return;
    // Only .csv files are wave files, whatever the case of the extension.
    if (platform::lowerExtension(path) != ".csv") {
        box("IDS_NewScopeView_35", "IDS_NewScopeView_36");
        return;
    }
    if (!ParseWaveFile(path))
        return; // its box said why
    showFileCaption(path);
}

void ScopePageView::OnExportWave() {
    // A page that shows nothing has no wave to save (a file of no rows would not open again).
    if (m_Plot->GetMaxSampleCount() == 0) {
        box("IDS_WaveFile_4", "IDS_NewScopeView_39");
        return;
    }
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_37");
    request.filter = LoadLangString(kExportFilter);
    request.defaultExt = "csv";
    const std::string path = platform::saveFileAskingOverwrite(request, LoadLangString("IDS_NewScopeView_38"),
                                                               LoadLangString("IDS_NewScopeView_39"));
    if (path.empty())
        return;
    const std::string ext = platform::lowerExtension(path);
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

void ScopePageView::OnCompareWave() {
    if (m_Plot->GetMaxSampleCount() == 0) {
        box("IDS_NewScopeView_40", "IDS_NewScopeView_41");
        return;
    }
    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_NewScopeView_42");
    request.filter = LoadLangString(kCompareFilter);
    const std::string path = platform::userInterface().openFile(request);
    if (!path.empty() && platform::lowerExtension(path) == ".csv")
        LoadCompareFile(path);
}

void ScopePageView::OnCancelCompare() {
    m_Plot->m_bCompare = 0;
    m_Plot->update();
}

void ScopePageView::browseTo(const std::string& name, bool next) {
    const std::string folder = CSysParam::GetAppDir() + "ScopeData";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    if (!ParseWaveFile(path))
        return; // its box said why
    showFileCaption(path);
    if (next)
        --m_Browse.pos;
}

void ScopePageView::OnNextWaveFile() {
    OnZoomOut();
    const int n = static_cast<int>(m_Browse.names.size());
    if (n < 2 || m_Browse.pos == 1) {
        platform::messageBox(LoadLangString("IDS_NewScopeView_304"));
        return;
    }
    browseTo(m_Browse.names[static_cast<size_t>(n + 1 - m_Browse.pos)], true);
}

void ScopePageView::OnPreviousWaveFile() {
    OnZoomOut();
    const int n = static_cast<int>(m_Browse.names.size());
    if (n < 2 || m_Browse.pos == n) {
        platform::messageBox(LoadLangString("IDS_NewScopeView_304"));
        return;
    }
    ++m_Browse.pos;
    browseTo(m_Browse.names[static_cast<size_t>(n - m_Browse.pos)], false);
}

// ---- tool dialogs ----

void ScopePageView::setToolChecked(int id, bool on) {
    if (auto* frame = EnclosingFrame<ScopeFrame>(this))
        if (QAction* action = frame->ToolAction(id))
            action->setChecked(on);
}

void ScopePageView::UpdateCommandState() {
    if (auto* frame = EnclosingFrame<ScopeFrame>(this))
        frame->UpdateToolBarStates();
}

void ScopePageView::refreshCursorDialog() {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->SendMessage(WM_SCOPECURSOR_REFRESH);
}

// A starting capture empties the traces the cursors measure, so the cursor dialog closes; a
// single shot closes the object-channel dialog as well.
void ScopePageView::closeCaptureDialogs(bool objectDialog) {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow())
        m_pCursorDlg->OnCancel();
    if (objectDialog && m_pObjDlg && m_pObjDlg->HasWindow())
        m_pObjDlg->OnCancel();
}

void ScopePageView::OnCursorDialog() {
    if (m_pCursorDlg && m_pCursorDlg->HasWindow()) {
        m_pCursorDlg->OnCancel();
        return;
    }
    if (!m_pCursorDlg)
        m_pCursorDlg = makeCursorDialog();
    m_pCursorDlg->Create();
    setToolChecked(kCmdScopeCursor, true);
}

void ScopePageView::OnWaveParameters() {
    if (m_pParDlg && m_pParDlg->HasWindow())
        return;
    if (!m_pParDlg)
        m_pParDlg = std::make_unique<CNewScopeParDlg>(m_sys, m_waveParams.fileParams, this);
    // The values of the file shown now, not of the one shown when the dialog was first made.
    m_pParDlg->SetFileValues(m_waveParams.fileParams, m_waveParams.fromFile);
    m_pParDlg->Create();
}

void ScopePageView::OnObjectDialog() {
    if (m_pObjDlg && m_pObjDlg->HasWindow())
        return;
    if (!m_pObjDlg)
        m_pObjDlg = std::make_unique<OBJSET>(m_sys, this);
    m_pObjDlg->Create();
}

void ScopePageView::OnTriggerSettings() {
    // The channels whose boxes are on offer their analogue objects.
    std::vector<std::string> names;
    for (int k = 0; k < SlotCount(); ++k) {
        CTipComboBox* list = m_sources[static_cast<size_t>(k)];
        names.push_back(list->isEnabled() ? list->currentText().toStdString() : std::string());
    }
    std::vector<TrigerObj> objects = TriggerCandidates(m_ChannelCatalogue, names);
    const unsigned depth = TriggerDepth(singleShotPoints(), SlotCount(), LayoutKindOfItem(m_layoutItem));
    // A trigger is set once any of the first six words holds something.
    const bool noTrigger = m_form.triggerWords.size() < 6 ||
                           std::all_of(m_form.triggerWords.begin(), m_form.triggerWords.begin() + 6,
                                       [](std::uint16_t w) { return w == 0; });
    runTriggerDialog(std::move(objects), depth, noTrigger ? 1 : 0);
}

void ScopePageView::OnBitTraceButton(int slot) {
    CTipComboBox* list = m_sources[static_cast<size_t>(slot)];
    const std::string text = list->currentText().toStdString();
    const int code = GetObjectCode(m_ChannelCatalogue, m_BitWordList, text);
    const bool diSlot = slot % 2 == 0; // slots 3 and 5 feed the DI trace, 4 and 6 the DO trace
    const int mask = static_cast<int>(GetBitSelection(*m_form.bitStore, code).to_ulong());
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