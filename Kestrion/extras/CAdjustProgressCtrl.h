#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QProgressBar>
#include <vector>

namespace platform::ui {
class DeviceContext;
}

// One cell of the segmented bar: its rectangle by edges (right and bottom outside it), its
// colour and whether it is lit.
struct ProgressCell {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    platform::ui::COLORREF colour = 0;
    bool lit = false;
};

// The cells of a bar over area (the client rectangle less 20 pixels left and right and 5 top and
// bottom): one per value from minimum to maximum, of equal fractional width with a gap of about
// two pixels, coloured from start to end, lit up to the position. None when maximum is below
// minimum or the range is too large to draw.
std::vector<ProgressCell> progressCells(const QRect& client, int minimum, int maximum, int position,
                                        platform::ui::COLORREF start, platform::ui::COLORREF end);

// A progress bar drawn as a row of cells turning from green to red, lit up to the position.
// Unlit cells show the drawing context's current brush (white), framed in black.
class CAdjustProgressCtrl : public platform::ui::Window<QProgressBar> {
public:
    explicit CAdjustProgressCtrl(QWidget* parent = nullptr);
    ~CAdjustProgressCtrl() override;

    void SetPos(int pos);
    void SetStep(int step);
    // Both forms store the range and move the position to the minimum, without a repaint.
    void SetRange(short minimum, short maximum);
    void SetRange32(int minimum, int maximum);

    int GetPos() const { return m_nPos; }
    int GetStep() const { return m_nStep; }

    void DrawSegments(platform::ui::DeviceContext& dc);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nMin = 0;
    int m_nMax = 30;
    int m_nPos = 0;
    int m_nStep = 1;
    QRect m_rcSegments;
    platform::ui::COLORREF m_clrStart = 0x00FF00; // green
    platform::ui::COLORREF m_clrEnd = 0x0000FF;   // red
    platform::ui::COLORREF m_clrBk = 0x463814;    // kept, never drawn
};
