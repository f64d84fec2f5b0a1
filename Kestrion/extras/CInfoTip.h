#pragma once

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Window.h"

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

// The speech-balloon outline of a tip whose text measures textSize, with an icon of iconSize (an
// empty size for none): a rounded rectangle around text and icon with a tail below it whose tip
// lies 12 pixels left of the right edge. size receives the whole window's size.
platform::ui::Region infoTipBalloon(const QSize& textSize, const QSize& iconSize, QSize& size);

// Where the text goes in the tip's client rectangle: 10 pixels below the top, 12 pixels from the
// left, or 5 pixels right of an icon of iconWidth (the icon sits at 12, 10).
QRect infoTipTextRect(const QRect& client, int iconWidth, bool hasIcon);

// A tooltip of its own making: a borderless balloon whose tail points at the mouse, with an
// optional icon and a text of one or more lines. Windows are registered with a text and an icon;
// the owner relays its mouse messages, and the tip shows after a delay while the mouse rests on a
// registered window and hides when the mouse leaves it or a button is pressed.
class CInfoTip : public platform::ui::Window<QWidget> {
public:
    struct TipToolInfo {
        QString szText;
        platform::ui::Icon hIcon;
    };
    static constexpr int kShowTimerId = 100;
    static constexpr int kHideTimerId = 101;

    CInfoTip();
    ~CInfoTip() override;

    // Makes the tip a popup owned by the parent; it stays hidden until the show timer fires.
    bool Create(QWidget* parent);
    void AddTool(QWidget* window, const QString& text, const platform::ui::Icon& icon = {});
    void RemoveTool(QWidget* window);
    // The icon is shown at twice its hot spot's distance from its corner.
    void SetIcon(const platform::ui::Icon& icon);
    // Shows the text after the delay, at the pointer as it is now.
    void Show(const QString& text);
    // The owner's mouse messages: moves arm or hide the tip, button presses hide it.
    void RelayEvent(QEvent::Type type);

    // The balloon for the current text and icon, and the window's size.
    platform::ui::Region MakeRegion(QSize& size) const;
    // Draws the tip as its paint does.
    void Paint(platform::ui::DeviceContext& dc);

    QWidget* CurrentTool() const { return m_pCurrentWnd; }
    QSize IconSize() const { return QSize(m_nIconWidth, m_nIconHeight); }
    QPoint Anchor() const { return m_ptOrigin; }
    QString Text() const { return m_szText; }

    // Where the pointer is on the screen and which window is under it (QCursor::pos and
    // QApplication::widgetAt unless replaced).
    void SetPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }
    void SetWindowFinder(std::function<QWidget*(const QPoint&)> finder) { m_windowAt = std::move(finder); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnTimer(int id) override;

private:
    void hideTip();

    int m_nDelay = 300; // ms from arming to showing
    QPoint m_ptOrigin;
    QString m_szText;
    platform::ui::Icon m_hIcon;
    int m_nIconWidth = 0;
    int m_nIconHeight = 0;
    platform::ui::Font m_font;
    QPointer<QWidget> m_pCurrentWnd;
    std::map<const QWidget*, TipToolInfo> m_ToolMap;
    std::function<QPoint()> m_pointer;
    std::function<QWidget*(const QPoint&)> m_windowAt;
};
