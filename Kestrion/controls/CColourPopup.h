#pragma once

#include "ColourPopupLogic.h"

#include "platform/ui/Window.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

// Messages of the colour popup to its picker, and of a picker to the window it sits in. All are
// sent synchronously.
// Popup to picker: the current cell changed (wParam the preview colour); the picker answers 1.
// Picker to its window: the picked colour changed (wParam the colour, lParam the control id).
constexpr unsigned WM_COLOURCHANGED = platform::ui::WM_USER + 1001;
// Popup to picker: a colour was picked (wParam the colour).
constexpr unsigned WM_COLOURSELECTED = platform::ui::WM_USER + 1004;
// Popup to picker: the pick was cancelled (wParam the initial colour).
constexpr unsigned WM_COLOURCANCELLED = platform::ui::WM_USER + 1005;

// The borderless palette window a colour picker opens: 40 colours with one tip each and a box
// that opens the desktop's colour dialog. It takes the mouse and the keyboard while it is open:
// a release inside picks, a click elsewhere or Escape cancels. It reports to the picker that
// opened it and deletes itself when it closes.
class CColourPopup : public QWidget {
public:
    // screenPoint: the popup's top-left corner; picker: the button that opened it (messages go
    // there); customText: the custom box's text, none when empty.
    CColourPopup(const QPoint& screenPoint, platform::ui::COLORREF initial, QWidget* picker, int id,
                 const QString& customText);
    ~CColourPopup() override;

    const ColourPopupLogic& logic() const { return m_logic; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void changeSelection(ColourCell cell);
    void endSelection();
    // Reports the initial colour as the end of the pick; the popup is closing.
    void cancelSelection();
    platform::ui::LRESULT sendToPicker(unsigned msg, platform::ui::COLORREF colour);
    void paintCell(QPainter& p, ColourCell cell);
    void paintCustomBox(QPainter& p);

    QPointer<QWidget> m_picker;
    QFont m_font;
    QString m_strCustomText;
    int m_nMargin;
    ColourPopupLogic m_logic;
    bool m_ended = false;
};
