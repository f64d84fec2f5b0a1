#pragma once

#include "platform/ui/ColorRef.h"

#include <QPoint>
#include <QString>
#include <vector>

// One point of a graph curve: its value, whether a marker is drawn on it, and where it was
// drawn last (-1 before the first paint).
struct KVGPoint {
    float x = 0;
    float y = 0;
    int mark = 0; // only the low byte counts
    int screenX = -1;
    int screenY = -1;
};

// A named curve of a graph: its labels, colour and linear scales, and its points in the order
// appended. The graph that owns it guards the points with its mutex; these methods do not lock.
class CKVGCurve {
public:
    CKVGCurve() = default;

    void AddPoint(float x, float y, int mark) { m_points.push_back(KVGPoint{x, y, mark, -1, -1}); }
    std::vector<KVGPoint>& Points() { return m_points; }
    const std::vector<KVGPoint>& Points() const { return m_points; }

    // The point whose last drawn x is nearest the cursor's, found from the first point right of
    // it: at either end only within 5 pixels; between two points always one of them, within a
    // tolerance of 5 or, for points closer than 5 pixels, half their distance (at least 1).
    bool FindNearestPointX(const QPoint& cursor, KVGPoint& out) const;
    // The same search by the distance of the drawn positions, within 5 pixels in every case.
    bool FindNearestPoint(const QPoint& cursor, KVGPoint& out) const;

    int m_bReadout = 0;
    int m_bVisible = 1;
    int m_bShowXAxis = 1;
    int m_bShowYAxis = 1;
    QString m_strName;
    QString m_strXLabel;
    QString m_strYLabel;
    platform::ui::COLORREF m_colour = 0;
    int m_nKept = 0; // given when the curve is added; nothing reads it
    int m_nMarkerSize = 0;
    float m_fXOrigin = 0;
    float m_fXStep = 1;
    float m_fYOrigin = 0;
    float m_fYStep = 1;

private:
    std::vector<KVGPoint> m_points;
};
