#pragma once

#include "CIconMenu.h"

#include "platform/ui/ColorRef.h"

#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QString>

// What an owner-drawn button looks like in a given state, decided without pixels.
struct StateButtonState {
    bool hover = false;    // the pointer is over the button
    bool selected = false; // the button is held down
    bool focus = false;    // it has the keyboard focus
    bool disabled = false;
    bool checkStyle = false; // it keeps a check flag of its own
    bool checked = false;    // that flag is on
};

enum class ButtonBorder { None, Raised, Sunken };

struct StateButtonLook {
    bool pressed = false; // drawn pressed: held down, or a check-style button that is checked
    int faceColour = 2;   // index into the colour table
    int textColour = 3;   // index into the colour table; -1: embossed in the desktop's colours
    ButtonBorder border = ButtonBorder::None;
    bool shift = false; // icon and caption move one pixel right and down
};
StateButtonLook stateButtonLook(const StateButtonState& s);

// What a dialog template's button style makes of an owner-drawn button.
struct ButtonTypeTraits {
    bool checkStyle = false; // the check-box bit 0x2 is set
    bool isDefault = false;  // the type is the default push button
};
ButtonTypeTraits buttonTypeTraits(unsigned style);

// Where the icon and the caption of a button go.
struct ButtonIconLayout {
    QRect icon;    // top-left is where the icon is drawn
    QRect caption; // the caption is centred in it
};
ButtonIconLayout layoutButtonIcon(const QRect& item, const QSize& icon, bool hasCaption, bool shift);

// Whether the pointer counts as over the button after a mouse move: a press begun elsewhere and
// dragged onto the button does not highlight it.
bool hoverAfterMouseMove(bool hovered, bool leftButtonDown, bool overButton);

// The push button, or two-state check button, that dialogs use wherever a button shows state
// colours or an icon. It paints itself: a flat face in a state colour, a one-pixel 3D frame while
// the pointer is over it or it is pressed, an optional icon at its left and its caption centred
// in the rest. Hosts connect to clicked() as to any button; a check-style button has toggled its
// check flag before they hear of the click.
class CStateButton : public QPushButton {
public:
    // Colour table indices.
    static constexpr int kFaceOver = 0;    // face while the pointer is over it
    static constexpr int kTextOver = 1;    // text while over it, pressed or checked
    static constexpr int kFaceOut = 2;     // face at rest
    static constexpr int kTextOut = 3;     // text at rest and with the focus
    static constexpr int kFaceFocus = 4;   // face with the focus
    static constexpr int kTextFocus = 5;   // kept, never drawn
    static constexpr int kFacePressed = 6; // face while pressed or checked
    static constexpr int kColourCount = 7;

    // Owner-draw state flags of a drawing request.
    static constexpr unsigned ODS_SELECTED = 0x0001;
    static constexpr unsigned ODS_DISABLED = 0x0004;
    static constexpr unsigned ODS_FOCUS = 0x0010;

    explicit CStateButton(QWidget* parent = nullptr);
    ~CStateButton() override;

    // Called when a dialog attaches the button to its template's button: the check-box bit of the
    // style makes it check-style, the default push button type makes it the dialog's default.
    virtual void PreSubclassWindow(unsigned style);

    // Stores a colour of the table; 3 (and nothing changes) for an index of 7 or more, else 0.
    int SetColor(unsigned char index, platform::ui::COLORREF colour, bool repaint = true);
    // Shows the icon of the program's icon set with that id (res/controls/icon<id>.svg, built in)
    // at the button's left, or centred without a caption; its size is the picture's own. 0, also when there is no such icon (the button is left without one);
    // 1 when the icon has no size.
    int SetIcon(int iconId, int secondIconId = 0);
    // Sets the check flag of a check-style button; other buttons ignore it. Returns 0.
    int SetCheck(int check, bool repaint = true);
    int GetCheck() const { return m_nCheck; }

    // Paints the whole button for a drawing request with the ODS_ state flags.
    virtual void DrawItem(QPainter& painter, const QRect& item, unsigned itemState);
    // Face and frame; subclasses may paint them differently.
    virtual int PaintBackground(QPainter* painter, QRect* rect);
    virtual int PaintBorder(QPainter* painter, QRect* rect);

protected:
    // A subclass that does its own mouse handling and wants none of this class's hover, click
    // and focus handling.
    CStateButton(QWidget* parent, bool handlesMessages);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Ends the highlight, if the pointer was counted as over the button.
    void CancelHover();

    bool m_bOver = false;     // the pointer is over the button
    bool m_bSelected = false; // set by every drawing: drawn pressed
    bool m_bFocus = false;    // set by every drawing: has the focus
    bool m_bDisabled = false; // set by every drawing: disabled
    bool m_bIsDefault = false;
    bool m_bCheckStyle = false;
    platform::ui::COLORREF m_crColors[kColourCount];
    CIconMenu m_menuPopup;
    int m_nCheck = 0;
    QPixmap m_icon;
    int m_cxIcon = 0;
    int m_cyIcon = 0;

private:
    void OnClicked();
    void setHover(bool over);
    void moveFocusOn();

    bool m_handlesMessages = true;
};
