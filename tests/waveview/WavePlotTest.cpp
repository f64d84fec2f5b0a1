// The wave viewer's plot over the shared scope plot: its geometry, window, cursors, readout and
// zoom as tables, and the window under the mouse.

#include "CScopeCursorDlg.h"
#include "CVirtualScope.h"

#include "LangText.h"
#include "ReportList.h"
#include "ScopeCursorTable.h"
#include "ScriptedUserInterface.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

// The page: records what the plot and the dialog tell it.
class Host : public platform::ui::Window<QWidget> {
public:
    std::vector<unsigned> messages;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM, LPARAM) override {
        messages.push_back(msg);
        return 0;
    }
};

void fill(CChannel& c, int count, const std::string& name, double lo = -1000, double hi = 1000) {
    c.ResetSamples();
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i);
    c.AppendSamples(v);
    c.SetRange(lo, hi);
    c.SetName(name);
    c.SetVisible(1);
}

// A plot 780 x 270: the plot area is 500 x 200 from (140, 30); the window 0 .. 500 puts sample i
// at x = 140 + i.
class WavePlot : public ::testing::Test {
protected:
    WavePlot() {
        host.resize(780, 270);
        plot->setGeometry(0, 0, 780, 270);
        plot->SetPlotRect(0, 0, 780, 270);
        host.show();
        fill(plot->Trace(0), 1000, "Speed");
        plot->SetSampleWindow(0, 500);
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, int x, int y) {
        const QPointF at(x, y);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, plot->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(plot, &event);
    }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, b, x, y); }
    void move(int x, int y, Qt::MouseButton held = Qt::NoButton) { mouse(QEvent::MouseMove, held, x, y); }
    void release(int x, int y) { mouse(QEvent::MouseButtonRelease, Qt::LeftButton, x, y); }

    ScopedScriptedUi ui;
    Host host;
    CVirtualScope* plot = new CVirtualScope(&host);
};

TEST_F(WavePlot, ThePlotAreaLiesInsideTheWaveMarginsAndCursorsStartOneDivisionIn) {
    plot->CalcLayout();
    EXPECT_EQ(plot->m_rcPlot, (PlotRect{140, 30, 640, 230}));
    plot->SetCursorMode(1);
    EXPECT_EQ(plot->m_nCursorAX, 190);
    EXPECT_EQ(plot->m_nCursorBX, 590);
    EXPECT_EQ(plot->m_nCursorBY, 50);
    EXPECT_EQ(plot->m_nCursorAY, 210);
}

TEST_F(WavePlot, TheSampleWindowAndItsDecimationFollowTheSamples) {
    // A window past the samples keeps whole tens of its length and ends at them.
    fill(plot->Trace(0), 40, "Speed");
    plot->SetSampleWindow(5, 60);
    EXPECT_EQ(plot->m_nStart, -10);
    EXPECT_EQ(plot->m_nEnd, 40);
    struct Case {
        int span, step;
    } cases[] = {{3999, 1}, {4000, 2}, {10000, 5}};
    for (const Case& c : cases) {
        plot->m_nStart = 0;
        plot->m_nEnd = c.span;
        EXPECT_EQ(plot->TraceStep(), c.step) << c.span;
    }
    // Anchored at the start, a division past the samples starts the window below 0.
    plot->m_nStart = 0;
    plot->SetSamplesPerDiv(10, 1);
    EXPECT_EQ(plot->m_nStart, -60);
    EXPECT_EQ(plot->m_nEnd, 40);
}

TEST_F(WavePlot, TimeLabelsCarryThreeDecimalsOnEverySecondDivisionAndScalesOfEveryChannelWithARange) {
    plot->m_dSampleTime = 0.125;
    fill(plot->Trace(1), 1000, "Torque", 0, 10);
    plot->Trace(1).SetVisible(0); // a hidden channel keeps its scale
    plot->CalcLayout();
    const PlotGrid grid = plot->ComputeGrid();
    EXPECT_EQ(grid.columns.size(), 11u);
    std::vector<std::string> times;
    std::vector<std::string> torque;
    for (const PlotLabel& l : grid.labels) {
        if (l.rect.top == 236)
            times.push_back(l.text);
        else if (l.rect.left == 645)
            torque.push_back(l.text);
    }
    EXPECT_EQ(times, (std::vector<std::string>{"0.000", "12.500", "25.000", "37.500", "50.000", "62.500"}));
    ASSERT_EQ(torque.size(), 11u);
    EXPECT_EQ(torque.front(), "10.000");
    EXPECT_EQ(torque.back(), "0.000");
}

TEST_F(WavePlot, ACursorIsGrabbedNineButNotTenPixelsAwayAndDraggedWithinThePlot) {
    plot->SetCursorMode(1);
    host.messages.clear();
    press(190 + 10, 100);
    EXPECT_EQ(plot->m_nDragCursor, 0);
    move(300, 100);
    EXPECT_TRUE(host.messages.empty()) << "nothing grabbed, nothing told";
    release(300, 100);
    press(190 + 9, 100);
    EXPECT_EQ(plot->m_nDragCursor, 1);
    move(900, 100);
    EXPECT_EQ(plot->m_nCursorAX, 640);
    EXPECT_EQ(host.messages, (std::vector<unsigned>{WM_WAVE_CURSOR_MOVED}));
    release(900, 100);
    // With a fixed distance, A keeps B's 50 pixels to its right inside the plot.
    plot->m_nCursorAX = 300;
    plot->m_nCursorBX = 350;
    plot->m_bFixDistance = 1;
    press(300, 100);
    move(900, 100);
    EXPECT_EQ(plot->m_nCursorAX, 590);
    EXPECT_EQ(plot->m_nCursorBX, 640);
}

TEST_F(WavePlot, CursorSampleIndicesStayWithinTheSamples) {
    plot->SetCursorMode(1);
    struct Case {
        int start, end, ax, bx, a, b;
    } cases[] = {
        {0, 500, 190, 590, 50, 450},
        {-400, 100, 150, 600, 0, 60},  // the window starts before sample 0
        {800, 1300, 300, 600, 960, 999}, // past the last sample
    };
    for (const Case& c : cases) {
        plot->m_nStart = c.start;
        plot->m_nEnd = c.end;
        plot->m_nCursorAX = c.ax;
        plot->m_nCursorBX = c.bx;
        int a = -1, b = -1;
        plot->GetCursorSampleIndices(a, b);
        EXPECT_EQ(a, c.a) << c.start;
        EXPECT_EQ(b, c.b) << c.start;
    }
}

TEST_F(WavePlot, CursorRowsWithBLeftOfAShowNoRmsAndTheSampleAtAForMinAndMax) {
    plot->m_dSampleTime = 0.5;
    const auto rows = TimeCursorRowsAt(*plot, "t", 300, 100, CursorSpan::FromA);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CursorTableRow{"t", "150.000", "50.000", "-100.000", "--", "--", "--"}));
    EXPECT_EQ(rows[1], (CursorTableRow{"Speed", "300.000", "100.000", "-200.000", "0.000", "300.000", "300.000"}));
    // With no samples at all there is only the time row.
    plot->Trace(0).ResetSamples();
    EXPECT_EQ(TimeCursorRowsAt(*plot, "t", 3, 5, CursorSpan::FromA).size(), 1u);
}

TEST_F(WavePlot, TheReadoutOfThreeChannelsAndTheirCompareTracesHasSevenLinesInA93PixelBox) {
    fill(plot->Trace(1), 1000, "Torque");
    fill(plot->Trace(2), 1000, "Current");
    for (int k = 4; k < 7; ++k)
        fill(plot->Trace(k), 1000, "cmp");
    plot->m_bCompare = 1;
    plot->CalcLayout();
    PlotReadout r = plot->ComputeReadout(140 + 20, 100);
    ASSERT_TRUE(r.shown);
    EXPECT_EQ(r.index, 20);
    EXPECT_EQ(r.labels.size(), 7u);
    EXPECT_EQ(r.labels[0], FormatLangString("IDS_VirtualScope_1"));
    EXPECT_EQ(plot->ReadoutBoxRect(160, 100, r).bottom - plot->ReadoutBoxRect(160, 100, r).top, 93);
    // Near the right edge the box moves left to stay in the window; outside the plot's height
    // there is no readout.
    const PlotRect edge = plot->ReadoutBoxRect(635, 100, r);
    EXPECT_EQ(edge.right, 780);
    EXPECT_FALSE(plot->ComputeReadout(160, 20).shown);
    EXPECT_FALSE(plot->ComputeReadout(140 + 500, 100).shown);
    plot->m_bCompare = 0;
    r = plot->ComputeReadout(160, 100);
    EXPECT_EQ(r.labels.size(), 4u);
}

TEST_F(WavePlot, ZoomTakesTheBandsSamplesAndValuesAndRefusesABandNarrowerThanItsLimit) {
    plot->CalcLayout();
    plot->SetZoomMode(1);
    EXPECT_EQ(plot->m_dZoomStart, 0.0);
    EXPECT_EQ(plot->m_dZoomEnd, 500.0);
    // 100 .. 300 wide, 80 .. 180 high: samples 100 .. 300, values -500 .. 500 (the plot's 200
    // pixels span 2000).
    ASSERT_TRUE(plot->ZoomToRect({240, 80, 440, 180}));
    EXPECT_DOUBLE_EQ(plot->m_dZoomStart, 100.0);
    EXPECT_DOUBLE_EQ(plot->m_dZoomEnd, 300.0);
    EXPECT_DOUBLE_EQ(plot->Trace(0).m_dZoomMin, -500.0);
    EXPECT_DOUBLE_EQ(plot->Trace(0).m_dZoomMax, 500.0);
    // Every time line of the zoom is labelled: the unzoomed division is 50 samples.
    plot->m_dSampleTime = 1.0;
    const PlotGrid grid = plot->ComputeZoomGrid();
    std::vector<std::string> times;
    for (const PlotLabel& l : grid.labels)
        if (l.color == 0xFFFFFF)
            times.push_back(l.text);
    EXPECT_EQ(times, (std::vector<std::string>{"100.000", "150.000", "200.000", "250.000", "300.000"}));
    plot->m_dZoomStart = 0;
    plot->m_dZoomEnd = 0.00001 * 500;
    EXPECT_FALSE(plot->ZoomToRect({140, 80, 141, 180}));
    EXPECT_DOUBLE_EQ(plot->m_dZoomEnd, 0.005);
    // Entering twice keeps the first zoom; leaving clears it.
    plot->SetZoomMode(1);
    EXPECT_DOUBLE_EQ(plot->m_dZoomEnd, 0.005);
    plot->SetZoomMode(0);
    EXPECT_EQ(plot->m_dZoomEnd, 0.0);
    EXPECT_EQ(plot->Trace(0).m_dZoomMax, 0.0);
}

TEST_F(WavePlot, InZoomModeAPressNearACursorStartsARubberBandAndARightClickIsAlwaysTold) {
    plot->SetCursorMode(1);
    plot->SetZoomMode(1);
    press(190, 100);
    EXPECT_EQ(plot->m_nDragCursor, 0);
    move(290, 150, Qt::LeftButton);
    release(290, 150);
    EXPECT_NEAR(plot->m_dZoomStart, 50.0, 1e-9);
    EXPECT_NEAR(plot->m_dZoomEnd, 150.0, 1e-9);
    host.messages.clear();
    press(300, 100, Qt::RightButton);
    EXPECT_EQ(host.messages.front(), WM_WAVE_PLOT_RCLICK);
}

TEST_F(WavePlot, TheCursorDialogListsChannelsOneToThreeAndClosingTakesTheCursorsAway) {
    fill(plot->Trace(1), 1000, "Torque");
    plot->Trace(1).SetVisible(0); // hidden, still listed
    plot->m_bFixDistance = 1;
    CScopeCursorDlg dlg(*plot, &host);
    dlg.Create();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Cursor setting");
    EXPECT_EQ(dlg.pos(), QPoint(500, 100));
    EXPECT_FALSE(dlg.m_FixDistance->isChecked()) << "the box starts unchecked";
    EXPECT_EQ(plot->m_nCursorType, 1);
    ASSERT_EQ(dlg.m_List->GetItemCount(), 3);
    EXPECT_EQ(dlg.m_List->GetItemText(0, 0), LoadLangString("IDS_ScopeCursorDlg_1"));
    EXPECT_EQ(dlg.m_List->GetItemText(2, 0), "Torque");
    dlg.SetVerticalMode();
    EXPECT_EQ(dlg.m_List->GetColumnCount(), 7);
    dlg.SetHorizontalMode();
    EXPECT_EQ(dlg.m_List->GetColumnCount(), 4);
    EXPECT_EQ(plot->m_nCursorType, 2);
    host.messages.clear();
    dlg.OnCancel();
    EXPECT_EQ(plot->m_nCursorType, 0);
    EXPECT_EQ(host.messages, (std::vector<unsigned>{WM_WAVE_CURSOR_DLG_CLOSED}));
}

TEST_F(WavePlot, ANarrowWindowAndAnEmptyRangeDrawNothingWrong) {
    // Under ten samples the division is one sample and the grid still ends.
    plot->m_nStart = 0;
    plot->m_nEnd = 5;
    plot->CalcLayout();
    EXPECT_EQ(plot->ComputeGrid().columns.size(), 6u);
    plot->SetZoomMode(1);
    EXPECT_EQ(plot->ComputeZoomGrid().columns.size(), 6u);
    plot->SetZoomMode(0);
    // A channel whose range is empty is neither labelled nor drawn, and the paint ends.
    plot->Trace(0).SetRange(3, 3);
    for (const PlotLabel& l : plot->ComputeGrid().labels)
        EXPECT_NE(l.rect.right, 140 - 5) << l.text;
    EXPECT_FALSE(plot->Render().isNull());
}

} // namespace
