/*
 * Paints into an image in place of the target: the constructor picks the area and prepares the
 * image, the destructor copies it back. The target must therefore outlive this object.
 */
#include "CMemDC.h"

#include <QPaintDevice>

CMemDC::CMemDC(QPainter* target, const QRect* rect) : m_target(target) {
    const QTransform toDevice = target->combinedTransform();
    if (rect) {
        m_rect = *rect;
    } else if (target->hasClipping()) {
        m_rect = target->clipBoundingRect().toAlignedRect();
    } else {
        const QPaintDevice* device = target->device();
        m_rect = toDevice.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    }
    m_deviceRect = toDevice.mapRect(m_rect);

    // An empty area still gets one pixel, since painting cannot begin on a null image.
    m_bitmap = QImage(m_deviceRect.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    begin(&m_bitmap);
    // Logical coordinates land on the same device pixels as in the target.
    setTransform(toDevice * QTransform::fromTranslate(-m_deviceRect.left(), -m_deviceRect.top()));
    setFont(target->font());
    setBackground(target->background());
    fillRect(m_rect, target->background().color());
}

CMemDC::~CMemDC() {
    end();
    if (m_deviceRect.isEmpty())
        return;
    m_target->save();
    // m_deviceRect is already in device pixels, so the target's transformations must not apply
    // again.
    m_target->setViewTransformEnabled(false);
    m_target->setWorldTransform(QTransform());
    m_target->drawImage(m_deviceRect.topLeft(), m_bitmap, QRect(QPoint(0, 0), m_deviceRect.size()));
    m_target->restore();
}
