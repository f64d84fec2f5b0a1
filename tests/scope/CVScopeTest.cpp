/*
 * Checks the plot window's bitmap export and its zoom band by calling the widget directly instead
 * of sending mouse events. The fixture puts a plot with one filled channel under a parent that
 * records notifications; the tests then compare the written file, the zoom limits and the recorded
 * messages.
 */
#include "CVScope.h"

#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"
#include "WindowMessages.h"

#include "platform/BitmapFile.h"

#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A parent window that records the plot's notifications.
class Host : public platform::ui::Window<QWidget> {
public:
    std::vector<unsigned> messages;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM, platform::ui::LPARAM) override {
        messages.push_back(msg);
        return 0;
    }
};

// host is declared before plot because members are built in that order and the plot takes the
// host's address.
struct PlotWindow : ::testing::Test {
    Host host;
    CVScope* plot = new CVScope(&host);
    PlotWindow() {
        plot->resize(800, 600);
        CChannel& c = plot->m_Channels[0];
        c.AppendSamples(std::vector<double>(1000, 1.0));
        // The writes rely on the thousand samples just appended; they form a sawtooth from 0.0 to
        // 4.9 that repeats every 50 samples.
        for (int i = 0; i < 1000; ++i)
            c.m_Data[i] = (i % 50) / 10.0;
        c.SetRange(-10, 10);
        c.SetColor(0x00FFFF);
        c.SetName("Speed");
        plot->SetViewWindow(0, 1000);
    }
};

TEST_F(PlotWindow, ExportedBitmapIsTheRenderedImage) {
    TempDir dir;
    const std::string path = dir.path() + "/plot.bmp";
    ASSERT_TRUE(plot->SaveBitmap(path));
    const QImage image = plot->Render();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), BitmapFileBytes(800, 600, pixels.data(), pixels.size()));
}

TEST_F(PlotWindow, RightClickAndRubberBandTellTheParent) {
    ScopedScriptedUi ui;
    plot->SetCursorMode(1);
    plot->SetZoomMode(1);
    // Narrower than 20 pixels: no zoom, but the cursor dialog is told as after any band.
    plot->TrackZoom(200, 100, 210, 300);
    EXPECT_EQ(plot->m_dZoomEnd, 1000.0);
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_SCOPEPLOT_CURSORCHANGED});
    host.messages.clear();
    // Dragged from right to left and 100 pixels wide: the band zooms whichever edge comes first.
    plot->TrackZoom(400, 100, 300, 300);
    EXPECT_LT(plot->m_dZoomEnd, 1000.0);
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_SCOPEPLOT_CURSORCHANGED});

    plot->m_dZoomStart = 10;
    plot->m_dZoomEnd = 10.0004;
    // Exactly 20 pixels is wide enough to ask for a zoom, so here the 0.0004 span is what stops
    // it.
    plot->TrackZoom(200, 100, 220, 300);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"Further zooming not possible."});
    EXPECT_EQ(plot->m_dZoomEnd, 10.0004);
}

} // namespace
