#pragma once

#include "platform/ui/ColorRef.h"

#include <QWidget>

// A progress bar with its own range and position that paints a two-colour bar with a text
// centred over it: the window text when there is one, else the percentage. Where the text crosses
// the end of the bar it changes colour, inside a character if need be. It paints off-screen and
// repaints only when the filled width in pixels changes, so frequent positions cost little.
// User-interface thread only.
class CTextProgressCtrl : public QWidget {
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);
    ~CTextProgressCtrl() override;

    // Stores the range; nothing is redrawn. The range must have lower < upper.
    void SetRange(int lower, int upper);
    // Stores the position and redraws at once when the filled width changed; returns the previous
    // position.
    int SetPos(int position);
    int GetPos() const { return m_nPos; }
    void SetShowText(bool show);
    // Colours of the filled part, of the rest, of the text over the filled part and of the text
    // over the rest; stored without repainting.
    void SetBarColor(platform::ui::COLORREF colour) { m_colBar = colour; }
    void SetBackColor(platform::ui::COLORREF colour) { m_colBk = colour; }
    void SetBarTextColor(platform::ui::COLORREF colour) { m_colTextFore = colour; }
    void SetBackTextColor(platform::ui::COLORREF colour) { m_colTextBk = colour; }
    // The window text; an empty one brings the percentage back.
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    QString GetWindowText() const { return m_strText; }
    // What the bar shows over itself: the window text, else the percentage; nothing when text is
    // off or the range is empty.
    QString DisplayText() const;
    // How the text is laid out: one line (the default), or broken into lines at the bar's width.
    void SetWordWrap(bool wrap);
    int TextFlags() const { return m_bWordWrap ? kWrappedText : kOneLineText; }
    static constexpr int kOneLineText = Qt::TextSingleLine | Qt::AlignCenter;
    static constexpr int kWrappedText = Qt::TextWordWrap | Qt::AlignCenter;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nPos = 0;
    int m_nMax = 100;
    int m_nMin = 0;
    QString m_strText;
    bool m_bShowText = true;
    bool m_bWordWrap = false;
    int m_nBarWidth = -1; // filled width at the last SetPos; -1 when none is stored
    platform::ui::COLORREF m_colBar;
    platform::ui::COLORREF m_colBk;
    platform::ui::COLORREF m_colTextBk;   // text over the unfilled part
    platform::ui::COLORREF m_colTextFore; // text over the bar
};
