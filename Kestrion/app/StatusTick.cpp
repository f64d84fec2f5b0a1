/*
 * Polls the drive on each tick and turns its state into status bar texts. Tick settles the online
 * flag first; ShowLink then fills the panes by it, and CheckFaults reads the fault registers only
 * while it is set. The last fault code and the last multi-axis text are kept between ticks, so
 * that a standing fault does not open its dialog again on every tick.
 */
#include "StatusTick.h"

#include "CSysParam.h"
#include "LangText.h"

namespace {

constexpr int kFaultAttempts = 10;
constexpr int kFaultSummaryAttempts = 20;

} // namespace

std::string StatusTick::ModelText(int driveType) {
    const char* model = driveModelName(driveType);
    return FormatLangString("IDS_MainFrm_301",
                            model ? std::string(model) : LoadLangString("IDS_MainFrm_302"));
}

const char* StatusTick::RunStateName(int state) {
    static const char* const names[] = {"NoRdy", "Rdy", "Run", "Error"};
    return state >= 0 && state < 4 ? names[state] : "Others";
}

void StatusTick::setPane(int pane, const std::string& text) {
    // An empty optional never equals a text, so a host that cannot tell what a pane shows gets
    // every text set.
    if (m_host.ShownPaneText(pane) != text)
        m_host.SetPaneText(pane, text);
}

void StatusTick::UpdateModelPane() {
    setPane(kPaneModel, ModelText(m_sys.m_nDriveType));
}

bool StatusTick::streaming() const {
    // Tick clears m_bOnline while polling is suspended, so this test is what tells a streaming
    // drive from a lost one.
    return m_sys.m_bPollSuspended && m_sys.m_Port.m_bOpened;
}

void StatusTick::formatValuePanes() {
    // The drive's versions are shown only while it answers, or streams to a scope: offline
    // they would be stale.
    const bool online = m_sys.m_bOnline != 0 || streaming();
    // A negative version counts as unknown; 0 is still shown.
    const bool fpgaKnown = online && m_sys.m_nFpgaVersion.load() >= 0;
    const bool nonStdKnown = online && !m_sys.m_strNonStdNo.get().empty();
    setPane(kPaneVersion, online ? FormatLangString("IDS_MainFrm_2", m_sys.m_nFuncCodeVersion.load()) : std::string());
    setPane(kPaneStation, FormatLangString("IDS_MainFrm_72", static_cast<int>(m_sys.m_nStation)));
    setPane(kPaneFpga, fpgaKnown ? FormatLangString("IDS_MainFrm_73", m_sys.m_nFpgaVersion.load()) : std::string());
    setPane(kPaneNonStd, nonStdKnown ? FormatLangString("IDS_MainFrm_74", m_sys.m_strNonStdNo.get()) : std::string());
    // The axis is counted from 0 and shown from 1.
    setPane(kPaneAxis, FormatLangString("IDS_MainFrm_80", m_sys.m_nCurAxis + 1));
}

void StatusTick::WriteFirstTexts() {
    setPane(kPaneFault, LoadLangString("IDS_MainFrm_1"));
    formatValuePanes();
    setPane(kPaneLink, LoadLangString(m_sys.m_bOnline ? "IDS_MainFrm_3" : "IDS_MainFrm_4"));
    UpdateModelPane();
}

void StatusTick::Tick() {
    if (m_sys.m_bPollSuspended || !m_sys.m_Port.m_bOpened) {
        m_sys.m_bOnline = 0;
    } else if (m_sys.PollDriveState(), m_sys.m_bOnline) {
        m_host.RefreshParaPage();
    }
    // While offline ShowLink fills the fault pane and CheckFaults returns at once; while online
    // CheckFaults fills it.
    ShowLink();
    CheckFaults();
}

void StatusTick::ShowLink() {
    if (m_sys.m_bOnline) {
        setPane(kPaneLink, LoadLangString("IDS_MainFrm_29"));
    } else {
        // A stream owns the link, so the commands count it as offline, but the drive is there.
        setPane(kPaneLink, LoadLangString(streaming() ? "IDS_MainFrm_30" : "IDS_MainFrm_31"));
        setPane(kPaneFault, LoadLangString("IDS_MainFrm_1")); // no run state read while offline
    }
    formatValuePanes();
    UpdateModelPane();
    m_host.ShowLinkState(m_sys.m_bOnline != 0);
}

void StatusTick::CheckFaults() {
    if (!m_sys.m_bOnline)
        return;
    if (m_sys.m_bMultiAxis)
        checkMultiAxisFaults();
    else
        checkSingleAxisFaults();
}

void StatusTick::checkSingleAxisFaults() {
    unsigned long value = 0;
    const int code = m_sys.readRegister(kRegFaultCode, value, kFaultAttempts) ? static_cast<int>(value) : 0;
    const std::string text = FormatText("Er.%d", code);
    // Codes 0, 13, 13, 0, 13 on successive ticks open the dialog at the second and the fifth,
    // because a cleared code is remembered too. A read that fails counts as code 0.
    if (code != 0 && code != m_lastFaultCode) {
        m_host.ShowFault(text, false);
        m_lastFaultCode = code;
        m_sys.ReadRunState();
        setPane(kPaneFault, text);
        return;
    }
    m_lastFaultCode = code;
    const int runState = m_sys.ReadRunState();
    setPane(kPaneFault, code != 0 ? text : RunStateName(runState));
}

void StatusTick::checkMultiAxisFaults() {
    unsigned long value = 0;
    int summary = 0;
    if (m_sys.readRegister(kRegFaultSummary, value, kFaultSummaryAttempts)) {
        summary = static_cast<int>(value);
        m_sys.m_nFaultSummary = summary;
    }
    std::string text;
    int lastAxisCode = 0;
    if (summary != 0) {
        // An axis has its code in the register that lies its own number after the summary: axis 2
        // is at kRegFaultSummary + 2. Code 5 on axis 1 and code 7 on axis 3 give " 1Er.5 3Er.7".
        for (int axis = 1; axis <= m_sys.m_nAxisCount; ++axis) {
            unsigned long code = 0;
            if (!m_sys.readRegister(kRegFaultSummary + axis, code, kFaultAttempts))
                code = 0;
            if (code != 0)
                text += FormatText(" %dEr.%d", axis, static_cast<int>(code));
            // Overwritten on each pass, so it ends as the code of the highest axis, 0 included.
            lastAxisCode = static_cast<int>(code);
        }
    }
    // The summary just read, not the one kept from an earlier read: a failed read is 0 and
    // must not bring up the dialog with an empty list.
    if (summary != 0 && text != m_lastMultiFaultText)
        m_host.ShowFault(text, true);
    // Kept also when empty, so that a fault that clears and comes back opens the dialog again.
    m_lastMultiFaultText = text;
    m_lastFaultCode = lastAxisCode;
    // With code 5 on axis 1, none on the highest axis and run state 2, the pane reads "Run 1Er.5";
    // a code on the highest axis shows the list without the run state.
    const int runState = m_sys.ReadRunState();
    if (lastAxisCode != 0)
        setPane(kPaneFault, text);
    else if (runState != 0)
        setPane(kPaneFault, RunStateName(runState) + text);
    else
        setPane(kPaneFault, RunStateName(runState));
}
