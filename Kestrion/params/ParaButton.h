#pragma once

#include "CStateButton.h"
#include "ParaPageLogic.h"

#include <QPainter>
#include <qdrawutil.h>
#include <string>

// The sans-serif family with Chinese glyphs that the program installs, for the pages' root
// items and buttons.
inline constexpr const char* kCjkFontFamily = "WenQuanYi Micro Hei";
inline constexpr double kButtonFontPoints = 11.5;

// The buttons under the list: a face in the style's colour with a raised edge and the caption
// centred; drawn one pixel right and down while pressed.
class ParaButton final : public CStateButton {
public:
    ParaButton(const std::string& text, const std::string* style, QWidget* parent)
        : CStateButton(parent), m_style(style) {
        setText(QString::fromStdString(text));
    }

    void DrawItem(QPainter& painter, const QRect& item, unsigned state) override {
        QRect rect = item;
        if (state & ODS_SELECTED)
            rect.translate(1, 1);
        const QColor face = platform::ui::toQColor(buttonFace(*m_style));
        painter.fillRect(rect, face);
        qDrawShadePanel(&painter, rect, palette(), false, 1);
        QFont font(kCjkFontFamily);
        font.setPointSizeF(kButtonFontPoints);
        painter.setFont(font);
        painter.setPen(isEnabled() ? Qt::black : palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    const std::string* m_style;
};
