#pragma once

#include "ScopePlot.h"

#include <QWidget>
#include <string>

class QRubberBand;

// The six-channel scope's plot window: a thin face over ScopePlot that feeds it the size and the
// mouse, paints it, tracks the zoom's rubber band and tells its parent window about cursor
// moves (WM_SCOPEPLOT_CURSORCHANGED) and right clicks (WM_SCOPEPLOT_RBUTTONDOWN).
class CVScope : public QWidget, public ScopePlot {
public:
    static constexpr int kControlId = 48059;
    static constexpr int kMinBand = 20; // pixels of the smallest rubber band

    explicit CVScope(QWidget* parent = nullptr);
    // A plot window over other cells (the four-channel scope's); cells must outlive it.
    CVScope(const ScopePlotCells& cells, QWidget* parent);

    // The plot as it is painted now, at the window's size.
    QImage Render();
    // Writes the plot to a .bmp file; a failure has shown its message.
    bool SaveBitmap(const std::string& path);
    // Rubber-band zoom from (x, y) to (toX, toY) as the mouse would draw it.
    void TrackZoom(int x, int y, int toX, int toY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void notify(unsigned message);
    // The plot's layout for the window's present size.
    void syncLayout();
    QRubberBand* m_band = nullptr;
    QPoint m_bandOrigin;
};
