// The four-channel plot window under the mouse, its cursor dialog, and pictures of both in the
// three languages.

#include "CNewScopeCursorDlg4.h"
#include "CVScope4.h"

#include "CVeltraneApp.h"
#include "LangText.h"
#include "ReportList.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"
#include "TextFit.h"
#include "WindowMessages.h"

#include "platform/ui/PlotPaint.h"
#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <cmath>
#include <filesystem>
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
    // Keeps the messages in order of arrival. Tests compare the whole list, so they clear it
    // wherever earlier steps may have added to it.
    LRESULT OnMessage(unsigned msg, WPARAM, LPARAM) override {
        messages.push_back(msg);
        return 0;
    }
};

// The value of each sample is its own index, so a value read at a cursor tells at once which
// sample was hit.
void fill(CChannel& c, int count, std::uint32_t color, const std::string& name) {
    c.ResetSamples();
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i);
    c.AppendSamples(v);
    c.SetRange(-1000, 1000);
    c.SetColor(color);
    c.SetName(name);
    c.SetVisible(1);
}

class PlotWindow4 : public ::testing::Test {
protected:
    // The plot is 480 pixels wide, from 160 to 640, and shows 480 samples. The expected positions
    // in the tests rest on these sizes.
    PlotWindow4() {
        host.resize(800, 600);
        plot->setGeometry(0, 0, 800, 600);
        host.show();
        fill(plot->m_Channel[0], 1000, 0x0000FF, "Speed");
        plot->SetViewRange(0, 480); // one sample per pixel: sample = x - 160
        plot->UpdateLayout();
    }
    // Qt reports the buttons as they are after the event, so a release carries none. The event is
    // sent and not posted: the plot has handled it when this returns, and its fields can be
    // checked at once.
    void mouse(QEvent::Type type, Qt::MouseButton button, int x, int y) {
        const QPointF at(x, y);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, plot->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(plot, &event);
    }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, b, x, y); }
    void move(int x, int y, Qt::MouseButton held = Qt::NoButton) { mouse(QEvent::MouseMove, held, x, y); }
    void release(int x, int y) { mouse(QEvent::MouseButtonRelease, Qt::LeftButton, x, y); }

    // The host must stay declared before the plot, whose initialiser takes its address. As the Qt
    // parent it also deletes the plot, so nothing else may.
    Host host;
    CVScope4* plot = new CVScope4(&host);
};

TEST_F(PlotWindow4, PressGrabsACursorWithinTenPixels) {
    struct Case {
        int type, a, b, press, grab;
    } cases[] = {
        {1, 300, 500, 309, 1}, {1, 300, 500, 310, 0},
        {1, 300, 500, 491, 2}, {1, 300, 305, 303, 1}, // both near: A wins
        {2, 100, 300, 295, 4}, {2, 100, 105, 102, 3}, // horizontal: B (upper) tested first
        {0, 300, 500, 300, 0},
    };
    // The distance must be under ten: 309 is 9 from the cursor at 300 and grabs it, 310 is not
    // near enough. Modes 1 and 2 are the vertical cursors A and B, 3 and 4 the horizontal B and A.
    for (const Case& c : cases) {
        // The type is set before the positions, so nothing it may do to the cursors can disturb
        // the case.
        plot->SetCursorType(c.type);
        if (c.type == 1) {
            plot->m_nCursorXA = c.a;
            plot->m_nCursorXB = c.b;
        } else {
            plot->m_nCursorYB = c.a;
            plot->m_nCursorYA = c.b;
        }
        // The same number is used for x and y, so one table serves both kinds of cursor. The press
        // at 102 is left of the plot, which begins at 160, and still grabs the horizontal cursor.
        press(c.press, c.press);
        EXPECT_EQ(plot->m_nDragMode, c.grab) << c.type << " at " << c.press;
        release(c.press, c.press);
        EXPECT_EQ(plot->m_nDragMode, 0);
    }
}

TEST_F(PlotWindow4, DragTellsThePageAndAFixedPairStopsAtTheEdge) {
    plot->SetCursorType(1);
    const int right = plot->m_rcPlot.right;
    plot->m_nCursorXA = 300;
    plot->m_nCursorXB = 400;
    plot->m_bFixedDistance = 1;
    press(300, 200);
    move(right - 50, 200, Qt::LeftButton);
    release(right - 50, 200);
    // Following the mouse to 590 would put the second cursor at 690. The pair stops with B on the
    // edge at 640 and A at 540, and keeps its distance of 100.
    EXPECT_EQ(plot->m_nCursorXA, right - 100);
    EXPECT_EQ(plot->m_nCursorXB, right);
    // Press, move and release together tell the page once.
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_SCOPEPLOT_CURSORCHANGED});
    // With one sample per pixel from 160 on, 540 and 640 are samples 380 and 480.
    EXPECT_EQ(plot->GetCursorIndices(), std::make_pair(380, 480));

    // Free, a cursor keeps inside the plot.
    plot->m_bFixedDistance = 0;
    press(right, 200);
    move(right + 100, 200, Qt::LeftButton);
    EXPECT_EQ(plot->m_nCursorXB, right);
    release(right, 200);

    // The list is emptied so that only the right button's messages are compared, and their order
    // counts: the button first, then the cursors.
    host.messages.clear();
    press(400, 300, Qt::RightButton);
    EXPECT_EQ(host.messages, (std::vector<unsigned>{WM_SCOPEPLOT_RBUTTONDOWN, WM_SCOPEPLOT_CURSORCHANGED}));
}

TEST_F(PlotWindow4, RubberBandZoomsAndATooNarrowOneIsRefused) {
    ScopedScriptedUi ui;
    plot->SetZoomMode(1);
    press(260, 100);
    move(360, 300, Qt::LeftButton);
    release(360, 300);
    // The band from 260 to 360 covers samples 100 to 200.
    EXPECT_DOUBLE_EQ(plot->m_dZoomStart, 100);
    EXPECT_DOUBLE_EQ(plot->m_dZoomEnd, 200);
    EXPECT_TRUE(ui->boxTexts().empty());

    plot->m_dZoomStart = 10;
    plot->m_dZoomEnd = 10.0002; // 480 pixels over 0.0002 samples: a 40-pixel band spans under 2e-5
    // Kept to show that a refused band leaves the value axis alone as well as the time axis.
    const auto zoomRange = plot->m_Channel[0].GetZoomRange();
    press(200, 100);
    move(240, 140, Qt::LeftButton);
    release(240, 140);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"Further zooming not possible."});
    EXPECT_EQ(plot->m_dZoomEnd, 10.0002);
    EXPECT_EQ(plot->m_Channel[0].GetZoomRange(), zoomRange);

    // Entering twice changes nothing; leaving empties every zoom range.
    plot->SetZoomMode(1);
    // Had the mode been entered anew, the start would have gone back to that of the window.
    EXPECT_EQ(plot->m_dZoomStart, 10);
    plot->SetZoomMode(0);
    EXPECT_EQ(plot->m_Channel[0].GetZoomRange(), std::make_pair(0.0, 0.0));
}

// A press in zoom mode tells the page of the cursors whatever band it drew: one under the 20-pixel
// least size zooms nothing but still refreshes the cursor dialog.
TEST_F(PlotWindow4, AZoomPressWithASmallBandStillTellsThePage) {
    plot->SetCursorType(1);
    plot->SetZoomMode(1);
    host.messages.clear();
    press(260, 100);
    // The band is 200 pixels high but only 10 wide; being too small in one direction is enough to
    // leave the zoom as it was.
    move(270, 300, Qt::LeftButton);
    release(270, 300);
    // Entering zoom mode took over the window, so its end is still the zoom's end.
    EXPECT_DOUBLE_EQ(plot->m_dZoomEnd, plot->m_nViewEnd);
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_SCOPEPLOT_CURSORCHANGED});
}

TEST_F(PlotWindow4, PointerReadoutLinesBoxAndEdges) {
    plot->m_bPointerReadout = 1;
    struct Case {
        int channels;
        int showRef;
        std::size_t lines;
        int height;
    } cases[] = {{4, 1, 9, 117}, {1, 0, 2, 33}};
    // One line for the position, then one for each channel and each reference shown: 1 + 4 + 4 = 9
    // and 1 + 1 = 2. The box is 12 pixels a line and 9 more, so 117 and 33. In the second case the
    // reference has samples but is switched off.
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            plot->m_Channel[k].ResetSamples();
            plot->m_RefChannel[k].ResetSamples();
        }
        for (int k = 0; k < c.channels; ++k) {
            fill(plot->m_Channel[k], 1000, 0x0000FF, "Channel " + std::to_string(k + 1));
            fill(plot->m_RefChannel[k], 1000, 0x808080, "Ref " + std::to_string(k + 1));
        }
        plot->m_bShowRef = c.showRef;
        move(400, 300);
        EXPECT_EQ(plot->m_nPointerX, 400);
        const PlotReadout r = plot->ComputeReadout(plot->m_nPointerX, plot->m_nPointerY);
        ASSERT_TRUE(r.shown);
        // The pointer at 400 is on sample 400 - 160 = 240.
        EXPECT_EQ(r.index, 240);
        EXPECT_EQ(r.labels.size(), c.lines);
        const PlotRect box = plot->ReadoutBoxRect(400, 300, r);
        EXPECT_EQ(box.bottom - box.top, c.height);
        EXPECT_EQ(box.left, 405);
        // Near the window's right edge the box ends at it.
        const PlotRect atEdge = plot->ReadoutBoxRect(790, 300, r);
        // Five pixels right of 790 the box would start at 795 and run out of the window; it is
        // moved to the left and keeps its width.
        EXPECT_EQ(atEdge.right, 800);
        EXPECT_EQ(atEdge.right - atEdge.left, box.right - box.left);
    }
    move(100, 300); // the side margin
    // Leaving the plot sets both coordinates to -1, and for those the readout is not shown.
    EXPECT_EQ(plot->m_nPointerX, -1);
    EXPECT_EQ(plot->m_nPointerY, -1);
    EXPECT_FALSE(plot->ComputeReadout(plot->m_nPointerX, plot->m_nPointerY).shown);
}

// Takes the column count from the list, since the table has seven columns with vertical cursors
// and four with horizontal ones.
std::vector<std::vector<std::string>> listRows(const ReportList& list) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < list.GetColumnCount(); ++c)
            rows.back().push_back(list.GetItemText(r, c));
    }
    return rows;
}

std::string f3(double v) {
    return QString::asprintf("%.3f", v).toStdString();
}

TEST_F(PlotWindow4, CursorDialogRowsForAAtOneHundredAndBAtForty) {
    // Channel 1 a ramp; channel 2 without samples (no row); channel 3 hidden (a row all the same).
    plot->m_Channel[2].AppendSamples(std::vector<double>(1000, 2.5));
    plot->m_Channel[2].SetName("Hidden");
    plot->m_Channel[2].SetVisible(0);
    // With this period sample 100 reads 12.500 and sample 40 reads 5.000 in the first row.
    plot->m_dSamplePeriod = 0.125;
    CNewScopeCursorDlg4 dlg(*plot, &host);
    dlg.Create();
    EXPECT_EQ(plot->m_nCursorType, 1);
    EXPECT_EQ(dlg.m_List->GetColumnWidth(0), 150); // as wide as the six-channel dialog's
    // Placed after Create, which switches the vertical cursors on. Pixels 260 and 200 are samples
    // 100 and 40, so A lies to the right of B and the difference B - A is negative.
    plot->m_nCursorXA = 260;
    plot->m_nCursorXB = 200;
    ASSERT_EQ(plot->GetCursorIndices(), std::make_pair(100, 40));
    // Writing the fields tells nobody, so the dialog is asked to fill its table again.
    dlg.SendMessage(WM_SCOPECURSOR_REFRESH);
    double squares = 0;
    // The mean square takes samples 40 to 99: the left end counts and the right end does not,
    // which makes 60 samples and a root of about 71.625. The last column still reads 100.000, so
    // sample 100 does count for the largest value.
    for (int i = 40; i < 100; ++i)
        squares += double(i) * i;
    const std::vector<std::vector<std::string>> want = {
        {LoadLangString("IDS_NewScopeCursorDlg_1"), "12.500", "5.000", "-7.500", "--", "--", "--"},
        {"Speed", "100.000", "40.000", "-60.000", f3(std::sqrt(squares / 60)), "40.000", "100.000"},
        {"Hidden", "2.500", "2.500", "0.000", "2.500", "2.500", "2.500"},
    };
    EXPECT_EQ(listRows(*dlg.m_List), want);

    dlg.ShowHorizontalCursors();
    EXPECT_EQ(plot->m_nCursorType, 2);
    const auto [a, b] = plot->GetCursorValues(0);
    // With horizontal cursors the row of times is gone, and the first row is already that of
    // channel 1.
    EXPECT_EQ(listRows(*dlg.m_List)[0], (std::vector<std::string>{"Speed", f3(a), f3(b), f3(b - a)}));
    dlg.m_FixDistance->click();
    EXPECT_EQ(plot->m_bFixedDistance, 1);

    // Enter leaves it open; Esc takes the cursors away and tells the page.
    host.messages.clear();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    EXPECT_TRUE(dlg.HasWindow());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &esc);
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(plot->m_nCursorType, 0);
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_SCOPECURSOR_CLOSED});

    // Cursor A left of sample 0: no table.
    dlg.Create();
    // Now 480 samples from -100 on fill the plot, so the pixel 200 is sample -60, before the data
    // begins.
    plot->SetViewRange(-100, 380);
    plot->m_nCursorXA = 200;
    dlg.SendMessage(WM_SCOPECURSOR_REFRESH);
    EXPECT_EQ(dlg.m_List->GetItemCount(), 0);
    dlg.OnCancel();
}

// The plot with traces and the cursor dialog in each language: the dialog's texts fit their
// widgets, the plot's labels and names their cells and the window; the pictures go to the build
// folder for review.
TEST(Scope4Pictures, PlotAndCursorDialogInTheThreeLanguages) {
    TempProgramDir program;
    // The language files must be in place before the application looks for its folder and a
    // language is selected.
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
    CVeltraneApp app;
    app.InitAppDir();
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    const std::string dir = KESTRION_SCREENSHOT_DIR "/";
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        Host host;
        host.resize(1000, 600);
        auto* plot = new CVScope4(&host);
        plot->setGeometry(0, 0, 1000, 600);
        const char* names[4] = {"SpeedCommand(rpm)", "SpeedFeedback(rpm)", "TorqueCommand(%)",
                                "PositionError(p)"};
        const std::uint32_t colors[4] = {0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF};
        for (int c = 0; c < 4; ++c) {
            CChannel& ch = plot->m_Channel[c];
            fill(ch, 2000, colors[c], names[c]);
            // The amplitude 8000 stays inside the range of 10000, and period and phase differ by
            // channel, so the four traces can be told apart in the picture.
            for (int i = 0; i < 2000; ++i)
                ch.m_Data[static_cast<std::size_t>(i)] = 8000 * std::sin(i / (90.0 + 20 * c) + c);
            ch.SetRange(-10000, 10000);
        }
        fill(plot->m_RefChannel[0], 2000, 0x808080, "Reference");
        plot->m_bShowRef = 1;
        plot->m_DI.AppendSamples(std::vector<int>(2000, 0));
        // Counts 0 to 3 in steps of 150 samples, so the first bit changes every 150 samples and
        // the second every 300.
        for (int i = 0; i < 2000; ++i)
            plot->m_DI.m_Data[static_cast<std::size_t>(i)] = (i / 150) & 3;
        plot->m_DI.SetBits(std::bitset<16>(3), {"DI1", "DI2"}, {0xFF00FF, 0xFF8000});
        plot->SetViewRange(0, 2000);
        plot->m_bPointerReadout = 1;
        // The pointer is put in place through its fields, so the readout is in the picture without
        // a mouse event.
        plot->m_nPointerX = 560;
        plot->m_nPointerY = 150;
        host.show();

        CNewScopeCursorDlg4 dlg(*plot, &host);
        dlg.Create();
        const std::string tag = std::string("_") + language;
        dlg.adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(&dlg, dir + "scope4_cursor" + tag + ".png")) << language;
        expectTextsFit(&dlg, language);
        EXPECT_TRUE(plot->Render().save(QString::fromStdString(dir + "scope4_plot" + tag + ".png")));

        // Every value label inside the window and within its own column; names inside the window.
        const QFontMetrics metrics(platform::ui::plotFont());
        for (const PlotGrid& grid : {plot->ComputeGrid(), plot->ComputeFixedGrid()})
            for (const PlotLabel& l : grid.labels) {
                const int width = metrics.horizontalAdvance(QString::fromStdString(l.text));
                // Time labels are white and are left out of the width check; they must still lie
                // inside the window.
                if (l.color != 0xFFFFFF) {
                    EXPECT_LE(width, l.rect.right - l.rect.left) << l.text;
                }
                EXPECT_GE(l.rect.left, 0) << l.text;
                EXPECT_LE(l.rect.right, plot->width()) << l.text;
            }
        // Names under the plot keep clear of the time labels at its corners.
        const PlotRect& r = plot->m_rcPlot;
        // The third name starts 5 pixels from the window's edge, the fourth ends 155 pixels right
        // of the plot, and the second is centred on the plot's right edge. The first two must stay
        // 30 pixels clear of the plot's sides.
        EXPECT_LT(5 + metrics.horizontalAdvance(names[2]), r.left - 30);
        EXPECT_GT(r.right + 155 - metrics.horizontalAdvance(names[3]), r.right + 30);
        EXPECT_LE(r.right + metrics.horizontalAdvance(names[1]) / 2, plot->width());
        // The dialog works on the plot, so it is closed while the plot and its host still exist.
        dlg.OnCancel();
    }
}

} // namespace
