#pragma once

#include "platform/ui/Window.h"

// Private messages between the program's windows and their workers.
using platform::ui::WM_USER;

constexpr unsigned WM_SCOPEFRAME_CLOSED = WM_USER + 200;        // a scope page closes
constexpr unsigned WM_WAVEFRAME_CLOSED = WM_USER + 201;         // the wave viewer closes
constexpr unsigned WM_PARAFRAME_CLOSED = WM_USER + 202;         // the parameter page closes
constexpr unsigned WM_OBJFRAME_CLOSED = WM_USER + 209;          // the object dictionary page closes
constexpr unsigned WM_CUSTOMGROUP_CLOSED = WM_USER + 2012;      // the custom groups dialog is gone
constexpr unsigned WM_PORTSEARCH_PROGRESS = WM_USER + 5100;     // port search worker to its dialog
constexpr unsigned WM_SCOPEPLOT_CURSORCHANGED = WM_USER + 4000; // a plot's cursor moved
constexpr unsigned WM_SCOPE_SINGLESHOT_DONE = WM_USER + 5050; // a single shot's data is in
constexpr unsigned WM_SCOPE_BLOCK_PROGRESS = WM_USER + 5051;  // blocks of a single shot uploaded
constexpr unsigned WM_SCOPE_STREAM_FRAME = WM_USER + 5052;    // a stream frame arrived
constexpr unsigned WM_SCOPEPLOT_RBUTTONDOWN = WM_USER + 4001;   // right click on a plot
// The scope pages' tool dialogs.
constexpr unsigned WM_SCOPEPARDLG_CLOSED = WM_USER + 5020;  // the wave parameter dialog closes
constexpr unsigned WM_SCOPECURSOR_REFRESH = WM_USER + 5120; // the cursors moved: fill the table again
constexpr unsigned WM_SCOPECURSOR_CLOSED = WM_USER + 5121;  // the cursor dialog closes
// The small controls' reports to the window they sit in.
constexpr unsigned WM_SPIN_KILLFOCUS = WM_USER + 102;     // a spin control lost the focus
constexpr unsigned WM_DELAYBUTTON_READY = WM_USER + 3621; // a delay button takes clicks again (0x1225)
// The wave viewer page, its plot and its cursor dialog. The plot's two are the scope plot's own.
constexpr unsigned WM_WAVE_CURSOR_MOVED = WM_SCOPEPLOT_CURSORCHANGED; // a plot cursor was dragged
constexpr unsigned WM_WAVE_PLOT_RCLICK = WM_SCOPEPLOT_RBUTTONDOWN;    // right click on the plot
constexpr unsigned WM_WAVE_CURSOR_REFRESH = WM_USER + 5001;           // fill the cursor table again
constexpr unsigned WM_WAVE_CAPTURE_PROGRESS = WM_USER + 5002;         // blocks of a recording fetched
constexpr unsigned WM_WAVE_CAPTURE_END = WM_USER + 5003;              // a recording's fetch ended, its code
constexpr unsigned WM_WAVE_PARAM_DLG_CLOSED = WM_USER + 1000;         // the parameter dialog closes
constexpr unsigned WM_WAVE_CURSOR_DLG_CLOSED = WM_USER + 5004;        // the cursor dialog is gone
// The curve window.
constexpr unsigned WM_CURVEWND_RBUTTONDOWN = WM_USER + 103; // right click on the curve window
