#pragma once

#include "CStateButton.h"
#include "ParaPageLogic.h"

#include <QFontMetrics>
#include <QPainter>
#include <qdrawutil.h>
#include <string>

// The sans-serif family with Chinese glyphs that the program installs, for the pages' root
// items and buttons.
inline constexpr const char* kCjkFontFamily = "WenQuanYi Micro Hei";
inline constexpr double kButtonFontPoints = 11.5;
inline constexpr double kSmallestButtonFontPoints = 7.5;

// How a caption is drawn in a button's face: on one line where it fits; else broken into lines
// (a tiled page leaves the buttons narrow), in a smaller font while even that does not fit.
struct ButtonCaption {
    QFont font;
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
};

inline QRect captionRoom(const QRect& face) {
    return face.adjusted(3, 2, -3, -2);
}

inline ButtonCaption fitButtonCaption(const QString& text, const QRect& face) {
    ButtonCaption caption{QFont(kCjkFontFamily), Qt::AlignCenter | Qt::TextSingleLine};
    caption.font.setPointSizeF(kButtonFontPoints);
    const QRect room = captionRoom(face);
    if (QFontMetrics(caption.font).horizontalAdvance(text) <= room.width())
        return caption;
    caption.flags = Qt::AlignCenter | Qt::TextWordWrap;
    for (double points = kButtonFontPoints; points >= kSmallestButtonFontPoints; points -= 0.5) {
        caption.font.setPointSizeF(points);
        const QRect needed = QFontMetrics(caption.font).boundingRect(room, caption.flags, text);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
    }
    return caption;
}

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
        const ButtonCaption caption = fitButtonCaption(text(), rect);
        painter.setFont(caption.font);
        painter.setPen(isEnabled() ? Qt::black : palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(captionRoom(rect), caption.flags, text());
    }

private:
    const std::string* m_style;
};
