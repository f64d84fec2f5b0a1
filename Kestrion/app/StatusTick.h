#pragma once

#include <array>
#include <optional>
#include <string>

class CSysParam;

// What the one-second status tick needs of the main frame.
class StatusTickHost {
public:
    virtual ~StatusTickHost() = default;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // What a pane shows now, so that an unchanged text is not set again; none when unknown.
    virtual std::optional<std::string> ShownPaneText(int /*pane*/) const { return std::nullopt; }
    // The drive answered the poll: the open parameter page re-reads the values it shows.
    virtual void RefreshParaPage() = 0;
    // The parameter page's transfer buttons follow the link state.
    virtual void ShowLinkState(bool online) = 0;
    // A new fault: the fault dialog comes up with the text (multiAxis: with its list of axes).
    virtual void ShowFault(const std::string& text, bool multiAxis) = 0;
};

// The status bar's contents, the one-second tick and the fault watch of the main frame, kept
// apart from the widgets so that tests and the benchmark drive them against a drive. Runs on
// the user-interface thread; every drive read goes through the link routine.
class StatusTick {
public:
    enum Pane {
        kPaneMessage, // menu prompts
        kPaneStation,
        kPaneLink,
        kPaneVersion,
        kPaneFpga,
        kPaneNonStd,
        kPaneModel,
        kPaneFault, // fault list or run state
        kPaneAxis,
        kPaneCount
    };
    // Fixed widths in pixels; the message pane takes the rest.
    static constexpr std::array<int, kPaneCount> kPaneWidths = {0, 70, 110, 120, 120, 110, 120, 180, 210};

    StatusTick(CSysParam& sys, StatusTickHost& host) : m_sys(sys), m_host(host) {}

    // The texts the panes show when the frame is created.
    void WriteFirstTexts();
    // One tick: poll the drive (unless a scope owns the link or the port is closed), refresh the
    // panes and the parameter page, watch the faults.
    void Tick();
    // Shows the link state and the values the drive gave, without reading it: the panes and
    // the parameter page's transfer buttons.
    void ShowLink();
    // Reads the fault registers while online; a new fault opens the fault dialog.
    void CheckFaults();
    void UpdateModelPane();

    // "硬件型号:KX520B" for a drive type code, "硬件型号:未知" for an unknown one, in the language in use.
    static std::string ModelText(int driveType);
    // "NoRdy", "Rdy", "Run", "Error" or "Others".
    static const char* RunStateName(int state);

private:
    // Sets a pane's text unless it shows that text already.
    void setPane(int pane, const std::string& text);
    // A scope's stream owns the open link: no poll, but the drive is connected.
    bool streaming() const;
    void formatValuePanes();
    void checkSingleAxisFaults();
    void checkMultiAxisFaults();

    CSysParam& m_sys;
    StatusTickHost& m_host;
    int m_lastFaultCode = 0;
    std::string m_lastMultiFaultText;
};
