/*
 * Collects the texts of a window as plain strings so that a test can search them. Widgets are
 * found at any depth and whether visible or not, and the result is grouped by widget class, not by
 * position on the screen. Repeated texts stay in, and '&' marks and markup in labels are returned
 * as they were set.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <string>
#include <vector>

// Every text a window shows: its caption and the texts of its labels, buttons, group boxes,
// edits and combo-box entries.
inline std::vector<std::string> windowTexts(const QWidget* window) {
    // The caption goes in even when it is empty, so the first entry is the caption in every case.
    std::vector<std::string> texts{window->windowTitle().toStdString()};
    auto add = [&](const QString& text) {
        if (!text.isEmpty())
            texts.push_back(text.toStdString());
    };
    for (const QLabel* w : window->findChildren<QLabel*>())
        add(w->text());
    for (const QAbstractButton* w : window->findChildren<QAbstractButton*>())
        add(w->text());
    for (const QGroupBox* w : window->findChildren<QGroupBox*>())
        add(w->title());
    for (const QLineEdit* w : window->findChildren<QLineEdit*>())
        add(w->text());
    for (const QTextEdit* w : window->findChildren<QTextEdit*>())
        add(w->toPlainText());
    for (const QPlainTextEdit* w : window->findChildren<QPlainTextEdit*>())
        add(w->toPlainText());
    // All entries are listed, not just the current one, so a text can be found without opening the
    // list.
    for (const QComboBox* w : window->findChildren<QComboBox*>())
        for (int i = 0; i < w->count(); ++i)
            add(w->itemText(i));
    return texts;
}
