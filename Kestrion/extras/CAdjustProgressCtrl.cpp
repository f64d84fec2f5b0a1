/*
 * Draws a progress bar as a row of separate cells, one for each integer value in the range. The
 * setters only store numbers; paintEvent hands a DeviceContext to DrawSegments, which has
 * progressCells work out the position, colour and lit state of the cells from the client
 * rectangle, range and position. progressCells touches no member, so the geometry can be checked
 * without a window. Set the range before the position, because SetRange32 moves the position back
 * to the minimum.
 */
#include "CAdjustProgressCtrl.h"

#include "CMyMemDC.h"

#include "platform/Numeric.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/PlotPaint.h"

#include <QPaintEvent>
#include <QPainter>

using namespace platform::ui;

std::vector<ProgressCell> progressCells(const QRect& client, int minimum, int maximum, int position,
                                        COLORREF start, COLORREF end) {
    std::vector<ProgressCell> cells;
    // Both ends count, so 0 to 30 gives 31 cells. The sum is done in long long because the span of
    // two ints can exceed an int.
    const long long count = static_cast<long long>(maximum) - minimum + 1;
    // Past this many cells a bar shows nothing but gaps; drawing them all would only stall.
    constexpr long long kMostCells = 1 << 16;
    if (count <= 0 || count > kMostCells)
        return cells;
    const int areaLeft = client.left() + 20, areaTop = client.top() + 5;
    const int areaRight = client.left() + client.width() - 20, areaBottom = client.top() + client.height() - 5;
    // With a client 350 pixels wide and 31 values, the area runs from 20 to 330 and a cell is 310
    // / 31 = 10 wide; cell 3 then spans 50 to 58.
    const double cellWidth = static_cast<double>(areaRight - areaLeft) / static_cast<double>(count);
    // Dividing by count gives cell 0 exactly the start colour and leaves the last cell one step
    // short of the end colour.
    const double stepRed = static_cast<double>(redOf(end) - redOf(start)) / static_cast<double>(count);
    const double stepGreen = static_cast<double>(greenOf(end) - greenOf(start)) / static_cast<double>(count);
    const double stepBlue = static_cast<double>(blueOf(end) - blueOf(start)) / static_cast<double>(count);
    cells.reserve(static_cast<std::size_t>(count));
    for (long long k = 0; k < count; ++k) {
        const double i = static_cast<double>(k);
        ProgressCell cell;
        cell.left = platform::saturatingPixel(i * cellWidth + areaLeft);
        // Measured from the already converted left edge, so a fractional cell width does not make
        // the cells differ in width.
        cell.right = platform::saturatingPixel(cell.left + cellWidth - 2);
        cell.top = areaTop;
        cell.bottom = areaBottom;
        cell.colour = makeColorRef(platform::saturatingInt(redOf(start) + i * stepRed),
                                   platform::saturatingInt(greenOf(start) + i * stepGreen),
                                   platform::saturatingInt(blueOf(start) + i * stepBlue));
        // A position equal to the minimum already lights the first cell; one below it lights none.
        cell.lit = minimum + k <= position;
        cells.push_back(cell);
    }
    return cells;
}

CAdjustProgressCtrl::CAdjustProgressCtrl(QWidget* parent) : Window(parent) {
    setTextVisible(false);
}

CAdjustProgressCtrl::~CAdjustProgressCtrl() = default;

void CAdjustProgressCtrl::SetPos(int pos) {
    m_nPos = pos;
    setValue(pos);
    // The cells are drawn from m_nPos, not from Qt's value. setValue ignores a value outside Qt's
    // own range, so the repaint is requested here as well.
    update();
}

void CAdjustProgressCtrl::SetStep(int step) {
    m_nStep = step;
}

void CAdjustProgressCtrl::SetRange(short minimum, short maximum) {
    SetRange32(minimum, maximum);
}

void CAdjustProgressCtrl::SetRange32(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
    m_nPos = minimum;
}

void CAdjustProgressCtrl::DrawSegments(DeviceContext& dc) {
    const QRect client = rect();
    m_rcSegments = rectFromEdges(client.left() + 20, client.top() + 5, client.left() + client.width() - 20,
                                 client.top() + client.height() - 5);
    dc.SetBkMode(TRANSPARENT);
    SelectPen pen(dc, Pen{PS_SOLID, 1, 0});
    for (const ProgressCell& cell : progressCells(client, m_nMin, m_nMax, m_nPos, m_clrStart, m_clrEnd)) {
        // The frame comes first: the fill of a lit cell covers the same rectangle and hides it, so
        // only unlit cells keep a visible frame.
        dc.Rectangle(cell.left, cell.top, cell.right, cell.bottom);
        if (cell.lit)
            dc.FillSolidRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, cell.colour);
    }
}

void CAdjustProgressCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // Locals are destroyed in reverse order, so memDC ends while the painter it was given is still
    // alive. Keep this order.
    CMyMemDC memDC(&painter, &area);
    DeviceContext dc(memDC);
    DrawSegments(dc);
}
