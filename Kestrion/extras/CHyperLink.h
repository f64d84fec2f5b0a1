#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// Styles of a static control as a dialog template gives them: the text's alignment (a value in
// the low bits) and flags.
constexpr unsigned SS_LEFT = 0x0000;
constexpr unsigned SS_CENTER = 0x0001;
constexpr unsigned SS_RIGHT = 0x0002;
constexpr unsigned SS_TYPEMASK = 0x001F;
constexpr unsigned SS_NOTIFY = 0x0100;      // clicks are reported
constexpr unsigned SS_CENTERIMAGE = 0x0200; // the text is centred vertically

// The text colour of a link: hover while the mouse is over it, else visited after a successful
// open, else normal.
platform::ui::COLORREF hyperLinkTextColor(bool over, bool visited, platform::ui::COLORREF normal,
                                          platform::ui::COLORREF visitedColour, platform::ui::COLORREF hover);

// The window rectangle (parent coordinates) that fits a text of textSize: the window keeps its
// frame (window size less client size) around the text and is cut to size at the bottom, equally
// at top and bottom with SS_CENTERIMAGE, and at the right, equally at both sides with SS_CENTER
// or at the left with SS_RIGHT.
QRect fitToTextRect(const QRect& window, const QSize& client, const QSize& textSize, unsigned style);

// The message for a failed open with that launch result: the common head, then the result's
// reason.
std::string hyperLinkErrorText(int result);

// A static text that acts as a link: coloured (and while the mouse is over it, by default,
// underlined), a hand cursor and the target as its tooltip; a click opens the target with the
// desktop's application, else with the registered web browser. A dialog creates it in place of
// the static of its template and calls PreSubclassWindow with the template's style.
class CHyperLink : public platform::ui::Window<QLabel> {
public:
    // A hover colour of this value stands for the system highlight colour.
    static constexpr platform::ui::COLORREF kHighlightColour = 0xFFFFFFFF;
    static constexpr int kHoverTimerId = 100;

    explicit CHyperLink(QWidget* parent = nullptr);
    ~CHyperLink() override;

    virtual void PreSubclassWindow(unsigned style);
    bool DestroyWindow();

    void SetLink(const QString& target);
    QString GetLink() const { return m_strURL; }
    void SetLinkColors(platform::ui::COLORREF normal, platform::ui::COLORREF visited,
                       platform::ui::COLORREF hover = kHighlightColour);
    platform::ui::COLORREF GetNormalColor() const { return m_crLinkColour; }
    platform::ui::COLORREF GetVisitedColor() const { return m_crVisitedColour; }
    platform::ui::COLORREF GetHoverColor() const { return m_crHoverColour; }
    void SetVisitedState(bool visited);
    bool GetVisitedState() const { return m_bVisited != 0; }
    // No cursor stands for the hand cursor.
    void SetCursorHandle(std::optional<QCursor> cursor);
    std::optional<QCursor> GetCursorHandle() const { return m_hLinkCursor; }
    // 1 always underlined, 0 never, -1 underlined while the mouse is over the link.
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderline; }
    void SetFitToText(bool fit);
    bool GetFitToText() const { return m_bAdjustToFit != 0; }
    bool IsOver() const { return m_bOverControl != 0; }
    // The colour the text is drawn in now.
    platform::ui::COLORREF TextColor() const;

    // Opens the target as a click does and gives the launch result (above 32: success).
    static int OpenLink(const QString& target);
    // The box of a failed open, without the beep.
    static void ShowOpenError(int result);
    // The default value of rootKey\subKey: 0 and the value, or an error code (2: no such key or
    // value; 234: longer than 259 bytes).
    static long ReadRegDefault(const std::string& rootKey, const std::string& subKey, std::string& value);

    // Where the pointer is on the screen (QCursor::pos unless replaced).
    void SetPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void OnTimer(int id) override;
    virtual void OnClicked();

private:
    void FitToText();
    void LoadHandCursor();

    platform::ui::COLORREF m_crLinkColour = 0xEE0000;    // blue
    platform::ui::COLORREF m_crVisitedColour = 0x8B1A55; // purple
    platform::ui::COLORREF m_crHoverColour = 0x0000FF;   // red
    int m_bOverControl = 0;
    int m_bVisited = 0;
    int m_nUnderline = -1;
    int m_bAdjustToFit = 1;
    QString m_strURL;
    QFont m_UnderlineFont;
    QFont m_StdFont;
    std::optional<QCursor> m_hLinkCursor;
    int m_nTimerID = kHoverTimerId;
    unsigned m_style = 0;
    bool m_subclassed = false; // the window of the original control exists
    std::function<QPoint()> m_pointer;
};
