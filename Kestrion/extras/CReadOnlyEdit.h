#pragma once

#include "platform/ui/Window.h"

#include <QLineEdit>

// An edit that shows its text and takes nothing from the user: mouse presses give it no focus,
// caret, selection or context menu, and key presses are swallowed before anything else sees
// them (shortcuts and the tab key included). The tab key can still move the focus onto it.
class CReadOnlyEdit : public platform::ui::Window<QLineEdit> {
public:
    explicit CReadOnlyEdit(QWidget* parent = nullptr);
    ~CReadOnlyEdit() override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
