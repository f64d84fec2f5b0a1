#pragma once

#include <QFont>
#include <QProgressBar>
#include <algorithm>

// A progress bar that keeps range and position like any progress bar but paints a light blue bar
// with the percentage centred over it in a 12-point font. The transfer workers move it from
// their threads: a position set off the user-interface thread is queued to that thread, so the
// worker neither touches the widget nor waits.
class CMyProgressCtrl : public QProgressBar {
public:
    explicit CMyProgressCtrl(QWidget* parent = nullptr);
    ~CMyProgressCtrl() override;

    // User-interface thread.
    void SetRange(int lower, int upper);
    // A progress bar whose range changed under its position reports one below the range.
    int GetPos() const { return std::max(value(), minimum()); }
    // Any thread. The position is kept within the range.
    void SetPos(int position);

    // The percentage the bar shows; nothing when the range is empty.
    QString DisplayText() const;

    // The face the percentage is drawn in: a serif Chinese family, else the installed sans one.
    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPos(int position);
    double fraction() const;
};
