/*
 * Measures the texts of a widget tree against the room their widgets leave and lists those that
 * are clipped. The walk over the tree picks one checking function by widget class; that function
 * works out the needed size and the room, and passes both to a shared Check object, which adds a
 * line only when the text does not fit. Sizes come from each widget's current geometry, font and
 * style, so the window must have been laid out before it is measured.
 */
#include "TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A text as drawn: '&' marks a mnemonic and "&&" is one '&'; a rich text is its plain text.
QString shownText(const QString& text, bool rich = false) {
    if (rich) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // Skipping the '&' and then copying the next character covers both cases: "&File" becomes
        // "File" and "A && B" becomes "A & B". A single '&' at the very end has nothing after it
        // and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The width and height the lines of a text take in a font.
QSize textSize(const QFontMetrics& fm, const QString& text) {
    // Empty lines are kept by the split and count towards the height: "a\n\nb" is three lines
    // high.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, static_cast<int>(lines.size()) * fm.height()};
}

// The widget's class, object name and text, and where it is in its window.
std::string describe(const QWidget* w, const QString& text) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        name += " " + w->objectName().toStdString();
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return name + " \"" + text.toStdString() + "\" at " + std::to_string(at.x()) + "," +
           std::to_string(at.y());
}

// Holds references only, so it must not outlive the language string and the result list it is
// built from. A text that is exactly as large as its room fits.
struct Check {
    const std::string& language;
    std::vector<std::string>& out;
    void operator()(const QWidget* w, const QString& text, QSize need, QSize room) const {
        if (need.width() <= room.width() && need.height() <= room.height())
            return;
        out.push_back(describe(w, text) + " in " + language + ": needs " + std::to_string(need.width()) +
                      " x " + std::to_string(need.height()) + ", has " + std::to_string(room.width()) +
                      " x " + std::to_string(room.height()));
    }
};

void checkLabel(const QLabel* label, const Check& check) {
    if (label->text().isEmpty())
        return;
    // AutoText leaves the choice to Qt, so the same guess that Qt offers decides here whether tags
    // are markup or part of the text.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QString text = shownText(label->text(), rich);
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
        // A wrapped label grows downwards: the lines it breaks into must fit its height.
        const QRect used = fm.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        // The width is capped at the room's, so for a wrapped label only the height can fail.
        check(label, text, {std::min(used.width(), room.width()), used.height()}, room.size());
        return;
    }
    check(label, text, textSize(fm, text), room.size());
}

void checkButton(const QAbstractButton* button, const Check& check) {
    if (button->text().isEmpty())
        return;
    const QString text = shownText(button->text());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int indicator = 0;
    // Check boxes and radio buttons have their own contents rectangle, which already leaves out
    // the mark beside the text. Measuring them as push buttons would count the mark's space as
    // room for text.
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    QRect room = button->style()->subElementRect(contents, &option, button);
    // A style may return an empty rectangle here; the whole button is then taken as the room
    // instead of reporting every text as clipped.
    if (room.isEmpty())
        room = button->rect();
    QSize need = textSize(QFontMetrics(button->font()), text);
    // An icon shares the contents rectangle of a push button with the text, so its width and 4
    // pixels more are added to the need.
    if (!button->icon().isNull() && contents == QStyle::SE_PushButtonContents)
        indicator = button->iconSize().width() + 4;
    need.rwidth() += indicator;
    check(button, text, need, room.size());
}

void checkGroupBox(const QGroupBox* box, const Check& check) {
    if (box->title().isEmpty())
        return;
    const QString text = shownText(box->title());
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // The check box moves the title along, so the style must know of it before it is asked where
    // the label goes.
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title starts where the style puts it and must end inside the box's frame.
    const QFontMetrics fm(box->font());
    // The label's left offset is added to the need and also taken off the room, which keeps the
    // same distance free at the right. In a box 200 wide with the label at 10, the room is 190 and
    // the text may take 180.
    const QSize need(label.left() + fm.horizontalAdvance(text), fm.height());
    check(box, text, need, {box->width() - std::max(label.left(), 0), std::max(label.height(), fm.height())});
}

void checkHeader(const QHeaderView* header, const Check& check) {
    const QAbstractItemModel* model = header->model();
    if (!model)
        return;
    const QFontMetrics fm(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        // A section without any width shows no text, so it cannot clip one.
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0)
            continue;
        const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The style's margin applies on both sides: with a margin of 4, a section of 80 has room
        // for 72 of text.
        const QSize need(textSize(fm, text).width() + 2 * margin, textSize(fm, text).height());
        // A section's size runs along the header, so it is the width in a horizontal header and
        // the height in a vertical one; the other measure comes from the header itself.
        const QSize room(
            header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width(),
            header->orientation() == Qt::Horizontal ? header->height() : header->sectionSize(section));
        check(header, text, need, room);
    }
}

// The entry a drop-down list shows is whole in its field: measured against the room the style
// leaves beside the arrow.
void checkComboBox(const QComboBox* combo, const Check& check) {
    if (combo->isEditable() || combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    const QRect room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    check(combo, combo->currentText(), textSize(QFontMetrics(combo->font()), combo->currentText()), room.size());
}

} // namespace

std::vector<std::string> clippedTexts(QWidget* root, const std::string& language, bool lists) {
    std::vector<std::string> out;
    const Check check{language, out};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so the root is added by hand.
    widgets.prepend(root);
    for (const QWidget* w : widgets) {
        // Visibility is asked relative to the root, so a window that has not been shown can be
        // measured too, while widgets hidden inside it are skipped.
        if (w != root && !w->isVisibleTo(root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            checkLabel(label, check);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            checkButton(button, check);
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            checkGroupBox(box, check);
        else if (const auto* header = qobject_cast<const QHeaderView*>(w))
            checkHeader(header, check);
        else if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && lists)
            checkComboBox(combo, check);
    }
    return out;
}

void expectTextsFit(QWidget* root, const std::string& language, bool lists) {
    // ADD_FAILURE does not end the test, so one run reports all the clipped texts.
    for (const std::string& line : clippedTexts(root, language, lists))
        ADD_FAILURE() << "clipped: " << line;
}
