#pragma once

#include "platform/ui/Window.h"

#include <QBasicTimer>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

class QAbstractItemView;

// Whether a text needs a tip: it is wider than the room it has less slack pixels.
bool tipNeeded(const QFontMetrics& metrics, const QString& text, int room, int slack);

// The tip window of a tip list or combo: a borderless label that follows the text it shows.
class TrackingTip : public QLabel {
public:
    explicit TrackingTip(bool border);
    // Shows text with its top-left corner at the screen point, in the given colours, above the
    // window of owner.
    void showAt(const QWidget* owner, const QString& text, const QPoint& screenPos, const QColor& textColour,
                const QColor& back);
};

// The drop-down list of a tip combo: a tip shows the whole text of an item under the pointer
// that is too wide for the list. Hidden by timer 1001 once the pointer has left.
class CTipListBox : public QObject {
public:
    static constexpr int kTimerId = 1001;
    static constexpr int kTimerMs = 80;

    CTipListBox();
    ~CTipListBox() override;
    void Attach(QAbstractItemView* view);
    void Detach();
    QAbstractItemView* attached() const { return m_view; }
    const TrackingTip& tip() const { return m_tip; }

    // The pointer moved to pos (viewport coordinates).
    void OnMouseMove(const QPoint& pos);
    void OnTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<QAbstractItemView> m_view;
    TrackingTip m_tip{false}; // an item's tip has no border
    QBasicTimer m_timer;
};

// A drop-down combo whose selection, when too wide for the box, is shown whole in a tip while
// the pointer is over the text; its list does the same for its items. Hidden by timer 1000
// once the pointer has left.
class CTipComboBox : public platform::ui::Window<QComboBox> {
public:
    static constexpr int kTimerId = 1000;
    static constexpr int kTimerMs = 80;

    explicit CTipComboBox(QWidget* parent = nullptr);
    ~CTipComboBox() override;

    // The part of the box that shows the text: all but the drop button.
    QRect textArea() const;
    const TrackingTip& tip() const { return m_tip; }
    CTipListBox& listBox() { return m_ListBox; }

    // Every entry of the drop-down list gets this height in pixels.
    void SetItemHeight(int height);

    void showPopup() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void OnTimer(int id) override;

private:
    CTipListBox m_ListBox;
    TrackingTip m_tip{true};
};
