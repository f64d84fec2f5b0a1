/*
 * Widens a combo box's drop-down list so that its longest item fits. The event filter reacts to a
 * mouse or key press before the combo box handles it, measures the items with comboPopupWidth and
 * makes the result the list's minimum width. Measuring at each press takes in items added since
 * the last one.
 */
#include "platform/ui/ComboPopupFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace platform::ui {

int comboPopupWidth(const QComboBox* combo) {
    const QAbstractItemView* view = combo->view();
    const QFontMetrics metrics(view->font());
    const QStyle* style = combo->style();
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        int width = metrics.horizontalAdvance(combo->itemText(i));
        if (!combo->itemIcon(i).isNull())
            width += combo->iconSize().width() + 4;
        widest = std::max(widest, width);
    }
    // The item's text margins, the list's and the popup's frames, and a scroll bar when the list
    // scrolls.
    int width = widest + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4) + 2 * view->frameWidth() +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (combo->count() > combo->maxVisibleItems())
        width += style->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list is kept at least as wide as the combo box itself.
    return std::max(width, combo->width());
}

bool ComboPopupFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->count() > 0)
            combo->view()->setMinimumWidth(comboPopupWidth(combo));
    }
    // The press is passed on, not consumed, so the combo box still opens its list.
    return QObject::eventFilter(watched, event);
}

} // namespace platform::ui
