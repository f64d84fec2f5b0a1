/*
 * Reads and sets the text of a widget whatever its class, and saves pictures of widgets as PNG
 * files, with or without a drawn title bar. The two text functions try the widget classes in the
 * same order and fall back to the window title. The title bar functions share one bold font and
 * one allowance for icon and buttons, so a window widened by fitTitle has room for its whole title
 * in the drawn bar.
 */
#include "platform/ui/WindowText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::ui {

std::string windowText(const QWidget* w) {
    if (!w)
        return {};
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(w))
        text = group->title();
    else if (auto* edit = qobject_cast<const QLineEdit*>(w))
        text = edit->text();
    else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<const QTextEdit*>(w))
        text = rich->toPlainText();
    else if (auto* combo = qobject_cast<const QComboBox*>(w))
        text = combo->currentText();
    else
        text = w->windowTitle();
    return text.toStdString();
}

void setWindowText(QWidget* w, const std::string& utf8) {
    if (!w)
        return;
    const QString text = QString::fromStdString(utf8);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Only an editable box takes free text. In a fixed list the matching entry is chosen; a
        // text that is not in the list makes findText return -1, which clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else
        w->setWindowTitle(text);
}

namespace {

// The window as it would appear on screen, laid out at its own size.
QPixmap grabLaidOut(QWidget* w) {
    // A widget that was never shown may have neither its style nor its layout applied, so both are
    // forced before the size hint is read.
    w->ensurePolished();
    if (w->layout())
        w->layout()->activate();
    // A size that was set explicitly is kept.
    if (!w->testAttribute(Qt::WA_Resized))
        w->resize(w->sizeHint().expandedTo(w->minimumSizeHint()));
    return w->grab();
}

} // namespace

bool renderToPng(QWidget* w, const std::string& path) {
    return w && grabLaidOut(w).save(QString::fromStdString(path), "PNG");
}

namespace {

// Room a title bar takes besides the title: its icon, three buttons and padding.
constexpr int kTitleBarIcon = 40;
constexpr int kTitleBarButtons = 90;
// 150 pixels in all: a title 200 wide needs a window 350 wide.
constexpr int kTitleBarFurniture = kTitleBarIcon + kTitleBarButtons + 20;
constexpr int kTitleBarHeight = 28;

QFont titleFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

} // namespace

int titleWidthNeeded(const QWidget* window) {
    if (!window)
        return 0;
    return QFontMetrics(titleFont()).horizontalAdvance(window->windowTitle()) + kTitleBarFurniture;
}

void fitTitle(QWidget* window) {
    if (!window)
        return;
    // A message box sizes itself from its layout and ignores a minimum width: a spacer across
    // its grid holds it open instead.
    if (auto* grid = qobject_cast<QGridLayout*>(window->layout()); grid && qobject_cast<QMessageBox*>(window)) {
        // Under the text's column, so that the icon's column keeps its width.
        int column = 0;
        // If the text label is not in the grid, the spacer starts at column 0 and spans every
        // column.
        if (auto* label = window->findChild<QLabel*>("qt_msgbox_label"); label && grid->indexOf(label) >= 0) {
            int row, rows, columns;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        }
        const QMargins margins = grid->contentsMargins();
        // The margins already count towards the window's width: for 350 with margins of 10 on both
        // sides the spacer is 330 wide.
        const int width = titleWidthNeeded(window) - margins.left() - margins.right();
        // The spacer goes into a new row below the last one, with no height, so that nothing else
        // moves. The grid takes ownership of it.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      column, 1, grid->columnCount() - column);
        return;
    }
    // The minimum is only ever raised, so a larger one set earlier stays.
    window->setMinimumWidth(std::max(window->minimumWidth(), titleWidthNeeded(window)));
}

bool renderWithTitleBarToPng(QWidget* w, const std::string& path) {
    if (!w)
        return false;
    const QPixmap body = grabLaidOut(w);
    QPixmap picture(body.width(), body.height() + kTitleBarHeight);
    picture.fill(QColor(0x3C, 0x3F, 0x45));
    QPainter painter(&picture);
    painter.drawPixmap(0, kTitleBarHeight, body);
    painter.setPen(Qt::white);
    painter.setFont(titleFont());
    // Clamped at 0 because a body narrower than 150 would give a negative width.
    const int room = std::max(0, body.width() - kTitleBarFurniture);
    const QString title = QFontMetrics(titleFont()).elidedText(w->windowTitle(), Qt::ElideMiddle, room);
    painter.drawRect(12, 7, 14, 14); // the window's icon
    painter.drawText(QRect(kTitleBarIcon + 10, 0, room, kTitleBarHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    // In a body 400 wide the squares start at 320, 346 and 372.
    for (int i = 0; i < 3; ++i) // the buttons: minimise, maximise, close
        painter.drawRect(body.width() - kTitleBarButtons + 10 + 26 * i, 7, 14, 14);
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    return picture.save(QString::fromStdString(path), "PNG");
}

} // namespace platform::ui
