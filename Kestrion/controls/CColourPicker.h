#pragma once

#include "CColourPopup.h"
#include "ControlPaint.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QPushButton>

// A button that shows a colour swatch with a drop-down arrow. A click opens a CColourPopup under
// it; when a colour was picked there the button takes it, repaints and tells the window it sits
// in: WM_COLOURCHANGED (the colour, its control id) when the colour changed, then
// WM_COLOURPICKED (0, 0), both sent at once. A cancelled pick tells the window nothing.
class CColourPicker : public QPushButton, public platform::ui::WindowBase {
public:
    // Selection modes: a pick changes the text colour, or (any other mode) the swatch.
    static constexpr int kTextMode = 1;
    static constexpr int kBackgroundMode = 2;

    explicit CColourPicker(QWidget* parent = nullptr);
    ~CColourPicker() override;

    // The picked colour: the text colour in text mode, the swatch colour otherwise.
    platform::ui::COLORREF GetColour() const;
    void SetColour(platform::ui::COLORREF colour);
    platform::ui::COLORREF GetBkColour() const { return m_crColourBk; }
    void SetBkColour(platform::ui::COLORREF colour);
    platform::ui::COLORREF GetTextColour() const { return m_crColourText; }
    void SetTextColour(platform::ui::COLORREF colour);
    int GetSelectionMode() const { return m_nSelectionMode; }
    void SetSelectionMode(int mode) { m_nSelectionMode = mode; }

    // Whether its popup is open (the button is drawn pressed meanwhile).
    bool IsPopupOpen() const { return m_bActive; }
    // The drop-down arrow's place, in the button's coordinates.
    QRect ArrowRect() const { return m_ArrowRect; }

    platform::ui::LRESULT SendMessage(unsigned msg, platform::ui::WPARAM wParam = 0,
                                      platform::ui::LPARAM lParam = 0) override;
    void PostMessage(unsigned msg, platform::ui::WPARAM wParam = 0, platform::ui::LPARAM lParam = 0) override;

protected:
    // The popup's reports.
    virtual platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                            platform::ui::LPARAM lParam);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnClicked();
    void OnSelEndOK(platform::ui::COLORREF colour);
    void OnSelEndCancel(platform::ui::COLORREF colour);

    bool m_bActive = false;
    platform::ui::COLORREF m_crColourBk;
    platform::ui::COLORREF m_crColourText;
    int m_nSelectionMode = kBackgroundMode;
    QRect m_ArrowRect;
    ControlMetrics m_metrics; // the desktop's sizes when the picker was built
    int m_nArrowSize = 0;
};

// Moves a colour between a dialog's picker control and a variable: saveAndValidate reads the
// picker's colour into the variable, else the picker takes the variable's colour and repaints at
// once. An id that is no colour picker changes nothing.
void DDX_PickedColour(platform::ui::ControlHost& host, bool saveAndValidate, int id,
                      platform::ui::COLORREF& colour);
