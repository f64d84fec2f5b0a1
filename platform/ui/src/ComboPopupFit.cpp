#include "platform/ui/ComboPopupFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace platform::ui {

int comboPopupWidth(const QComboBox* combo) {
    const QAbstractItemView* view = combo->view();
    int width = view->sizeHintForColumn(combo->modelColumn()) + 2 * view->frameWidth() +
                2 * combo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (combo->count() > combo->maxVisibleItems())
        width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(width, combo->width());
}

bool ComboPopupFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->count() > 0)
            combo->view()->setMinimumWidth(comboPopupWidth(combo));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::ui
