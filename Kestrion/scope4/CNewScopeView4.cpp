#include "CNewScopeView4.h"

#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg4.h"
#include "CNewTrigerDlg4.h"
#include "CSysParam.h"
#include "CTipComboBox.h"
#include "DriveFamily.h"
#include "SampleDecoding4.h"
#include "StreamAcquisition4.h"
#include "ScopeCatalogue4.h"
#include "ScopePageState4.h"
#include "TriggerSetup4.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>

ScopePageForm CNewScopeView4::Form() {
    return {kTemplateId,
            Slots(),
            kFourChannelSettings,
            true,
            &scope4::g_ScopeBitSelection4,
            scope4::g_TraceSelection4,
            scope4::g_TriggerWords4};
}

CNewScopeView4::CNewScopeView4(CSysParam& sys, QWidget* parent)
    : ScopePageView(sys, Form(), [](QWidget* p) { return new CVScope4(p); }, parent) {
    m_stream = std::make_unique<scope4::ContinuousSamplingThread4>(m_sys, pageEvents());
}

CNewScopeView4::~CNewScopeView4() {
    ClosePage();
}

void CNewScopeView4::StoreSelections() {
    for (int k = 0; k < 4; ++k)
        scope4::g_nChannelSel[static_cast<size_t>(k)] = m_sources[static_cast<size_t>(k)]->currentIndex();
    scope4::g_nCycleCount = m_periodEdit->text().toInt();
}

void CNewScopeView4::storeSelections(ScopeSettings&) {
    StoreSelections();
}

void CNewScopeView4::settingsLoaded(const ScopeSettings& settings) {
    scope4::g_nCycleCount = settings.cycleCount;
    std::copy_n(settings.channelSel.begin(), 4, scope4::g_nChannelSel.begin());
}

void CNewScopeView4::layoutApplied() {
    scope4::g_nLayoutKind = m_layoutKind;
    scope4::g_nSingleShotPoints = ReadScopePoints(CSysParam::GetAppDir(), m_form.settings, m_layoutItem);
}

int CNewScopeView4::singleShotPoints() const {
    return scope4::g_nSingleShotPoints;
}

bool CNewScopeView4::streamRunning() const {
    return scope4::g_bStreamRun.load() == 1;
}

void CNewScopeView4::afterClose() {
    // What this page ran has ended and its engine cleared the shared flags it set; another
    // scope's capture or stream, and the drive's sampling for it, are left alone.
    m_stream.reset();
    scope4::g_bStreamRun = 0;
    scope4::g_bSingleShotRun = 0;
}

void CNewScopeView4::OnStreamFolder() {
    // The dialog stores the folder in the six-channel scope's settings; this page keeps its own
    // settings' folder and takes the one set here for as long as it is open.
    CNewScopeContiPathDlg dlg(kSixChannelSettings, this);
    dlg.DoModal();
    if (dlg.m_bStored)
        m_strStreamFolder = dlg.m_strPath;
}

void CNewScopeView4::runTriggerDialog(std::vector<TrigerObj> objects, unsigned depth, int reset) {
    CNewTrigerDlg4 dlg(m_sys, std::move(objects), depth, reset, this);
    if (dlg.DoModal() == QDialog::Accepted)
        scope4::g_TriggerWords4 = dlg.Words();
}

std::unique_ptr<CNewScopeCursorDlg> CNewScopeView4::makeCursorDialog() {
    return std::make_unique<CNewScopeCursorDlg4>(Plot4(), this);
}
