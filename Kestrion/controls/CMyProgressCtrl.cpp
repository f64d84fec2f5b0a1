#include "CMyProgressCtrl.h"

#include "ControlPaint.h"
#include "ProgressText.h"

#include "platform/ui/WindowThread.h"

#include <QPainter>
#include <QThread>
#include <algorithm>

using namespace platform::ui;

namespace {
constexpr COLORREF kBarColour = 0xFF8080; // red 128, green 128, blue 255
constexpr int kTextPointSize = 12;
} // namespace

CMyProgressCtrl::CMyProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    setValue(0);
}

CMyProgressCtrl::~CMyProgressCtrl() = default;

QFont CMyProgressCtrl::textFont() {
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(kTextPointSize);
    return font;
}

void CMyProgressCtrl::SetRange(int lower, int upper) {
    const int position = GetPos();
    setRange(lower, upper);
    applyPos(position);
}

void CMyProgressCtrl::SetPos(int position) {
    if (QThread::currentThread() == thread())
        applyPos(position);
    else
        postToThreadOf(this, [this, position] { applyPos(position); });
}

void CMyProgressCtrl::applyPos(int position) {
    // A progress bar ignores a position outside its range; this one keeps it to the nearest end.
    const int lower = std::min(minimum(), maximum());
    const int upper = std::max(minimum(), maximum());
    setValue(std::clamp(position, lower, upper));
    update();
}

// The lower bound is not taken from the position: every range starts at 0.
double CMyProgressCtrl::fraction() const {
    return double(GetPos()) / (maximum() - minimum());
}

QString CMyProgressCtrl::DisplayText() const {
    return maximum() > minimum() ? progressPercentText(fraction()) : QString();
}

void CMyProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect client = rect();
    fillSolid(p, client, GetSysColor(COLOR_BTNFACE));
    if (maximum() <= minimum())
        return; // an empty range has no fraction: the bar shows empty, without text
    fillSolid(
        p,
        QRect(client.left(), client.top(), progressFilledWidth(fraction(), client.width()), client.height()),
        kBarColour);
    p.setFont(textFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(client, Qt::TextSingleLine | Qt::AlignCenter, DisplayText());
}
