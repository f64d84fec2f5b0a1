#pragma once

#include "CurveMath.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Window.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

// A child window that plots a position curve (red, scale on the left) and a velocity curve
// (green, scale on the right, with a second unit in brackets) against one x axis, each on its
// own range of ten even steps, and on request shows the values under the mouse. A right click is
// reported to the parent as WM_CURVEWND_RBUTTONDOWN.
class CCurveWnd : public platform::ui::Window<QWidget> {
public:
    explicit CCurveWnd(QWidget* parent = nullptr);
    ~CCurveWnd() override;

    // Places the window in its parent and shows it.
    bool Create(const QRect& rect, QWidget* parent);

    // Replaces both curves and the velocity factor (second unit = velocity · factor) and
    // repaints; nothing changes when either list is empty.
    void SetData(const CurveSamples& position, const CurveSamples& velocity, double velocityFactor);
    const CurveSamples& PositionData() const { return m_PosData; }
    const CurveSamples& VelocityData() const { return m_VelData; }

    double PositionAt(double x) const;
    double VelocityAt(double x) const;
    static bool GetValueRange(const CurveSamples& samples, double& smallest, double& largest);
    static double NiceRange(double& low, double& high);
    // The maps between the plot rectangle and the ranges, the value axis pointing up.
    QPoint DataToScreen(double firstX, double lastX, double low, double high,
                        const std::pair<double, double>& sample) const;
    std::pair<double, double> ScreenToData(double firstX, double lastX, double low, double high,
                                           const QPoint& pixel) const;

    // The client rectangle less the margins.
    QRect PlotRect() const;
    // Draws the whole window as its paint does (the paint draws through an off-screen picture).
    void Paint(platform::ui::DeviceContext& dc);

    int m_nLeftMargin = 50;
    int m_nRightMargin = 50;
    int m_nTopMargin = 30;
    int m_nBottomMargin = 30;
    // Show the cursor line and value box; the owner sets it.
    int m_bShowReadout = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CurveMapping mapping(double firstX, double lastX, double low, double high) const;
    void DrawReadout(platform::ui::DeviceContext& dc, double firstX, double lastX);

    CurveSamples m_PosData;
    CurveSamples m_VelData;
    QPoint m_ptMouse{-1, -1};
    QString m_strVelUnit;
    double m_dVelFactor = 0;
};
