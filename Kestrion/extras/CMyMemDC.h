#pragma once

#include "CMemDC.h"

// The off-screen context the drawn controls paint through. The memory flag is kept as callers
// give it, but the picture is built off-screen either way: nothing here prints, and a widget's
// painter is double-buffered already, so both settings give the same pixels.
class CMyMemDC : public CMemDC {
public:
    explicit CMyMemDC(QPainter* target, const QRect* rect = nullptr, bool memory = true)
        : CMemDC(target, rect), m_bMemDC(memory) {}

    bool IsMemoryMode() const { return m_bMemDC; }

private:
    bool m_bMemDC;
};
