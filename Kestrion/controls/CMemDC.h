#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

// Flicker-free painting: a paint handler builds a CMemDC on its painter, draws into it exactly as
// it would into the window, and when the CMemDC ends the finished picture is copied to the
// window at once. The picture starts filled with the target's background and keeps the target's
// transformation, so drawing code written for the window needs no change.
class CMemDC : public QPainter {
public:
    // rect: the area to paint in the target's coordinates; null for the target's clip box (the
    // whole device when the target does not clip).
    explicit CMemDC(QPainter* target, const QRect* rect = nullptr);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The area being painted, in the target's coordinates.
    const QRect& rect() const { return m_rect; }

private:
    QPainter* m_target;
    QRect m_rect;       // target coordinates
    QRect m_deviceRect; // the same area on the device
    QImage m_bitmap;
};
