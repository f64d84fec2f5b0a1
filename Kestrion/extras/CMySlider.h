#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QWidget>

namespace platform::ui {
class DeviceContext;
}

// Where the slider's parts lie in a client rectangle: the scale from xl to xr at height y, and
// the pointer's tip at px.
struct SliderGeometry {
    int xl = 0;
    int xr = 0;
    int y = 0;
    int px = 0;
};

// The minimum lies at the right end and the maximum at the left; equal limits put the pointer in
// the middle.
SliderGeometry sliderGeometry(const QRect& client, int minimum, int maximum, int current);

// A drawn min/max indicator: a horizontal scale with the minimum at its right end, the maximum
// at its left, and a green triangle pointing at the current value; the limits are written
// under the ends. Every change of a value is traced in the system log.
class CMySlider : public platform::ui::Window<QWidget> {
public:
    explicit CMySlider(QWidget* parent = nullptr);
    ~CMySlider() override;

    bool Create(const QString& windowName, unsigned style, const QRect& rect, QWidget* parent, int id);

    // Sets the current value, widening the limits to hold it; repaints.
    void SetCurValue(int value);
    // Sets one limit, moving the other along when they would cross; no repaint.
    void SetMaxValue(int value);
    void SetMinValue(int value);
    // All three values 0; repaints.
    void Reset();
    void SetNoCentreMark(bool flag) { m_bNoCentreMark = flag; }

    int GetCurValue() const { return m_curValue; }
    int GetMaxValue() const { return m_maxValue; }
    int GetMinValue() const { return m_minValue; }

    void Draw(platform::ui::DeviceContext& dc);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxValue = 0;
    int m_minValue = 0;
    int m_curValue = 0;
    platform::ui::COLORREF m_bkColor;
    bool m_bNoCentreMark = true;
};
