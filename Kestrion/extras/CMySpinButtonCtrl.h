#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

// An up-down control: two arrows, the upper one stepping the position towards the upper end of
// the range, the lower one towards the lower end. When it loses the keyboard focus it posts
// WM_SPIN_KILLFOCUS to the window it sits in.
class CMySpinButtonCtrl : public platform::ui::Window<QWidget> {
public:
    explicit CMySpinButtonCtrl(QWidget* parent = nullptr);
    ~CMySpinButtonCtrl() override;

    // The range, either end first; the position is held inside it.
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Sets the position held to the range; gives the previous one.
    int SetPos(int pos);
    int GetPos() const { return m_nPos; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect upArrow() const;
    QRect downArrow() const;

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
