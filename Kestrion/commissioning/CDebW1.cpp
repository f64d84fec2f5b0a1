/*
 * Builds a page with two picture buttons side by side, one for a pulse drive and one for a bus
 * drive, and records the pressed one in the shared CSysParam. The pictures are painted in code,
 * and both columns of the page come from one table in the constructor. A click stores 1 or 2 and
 * then raises a flag; the page neither clears that flag nor changes the step itself.
 */
#include "CDebW1.h"

#include "CSysParam.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int kPictureW = 240, kPictureH = 150;

// The pictures of the two drive types (resources 387 and 388): a drive with a pulse input, or
// one on a bus line with its neighbours.
QPixmap drivePicture(bool bus) {
    QPixmap picture(kPictureW, kPictureH);
    // A new QPixmap has undefined pixels, so the background is filled before anything is drawn on
    // it.
    picture.fill(QColor(245, 250, 250));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(70, 110, 150), panel(200, 225, 240), line(40, 60, 90);
    auto drive = [&](int x, int y) {
        p.setPen(QPen(line, 2));
        p.setBrush(body);
        p.drawRoundedRect(x, y, 46, 80, 5, 5);
        p.setBrush(panel);
        p.drawRect(x + 8, y + 10, 30, 18);
        p.setBrush(QColor(120, 220, 120));
        p.drawEllipse(QPoint(x + 23, y + 48), 5, 5);
    };
    if (bus) {
        p.setPen(QPen(QColor(220, 120, 40), 4));
        p.drawLine(20, 40, 220, 40);
        // Three drives 70 pixels apart: the drops are at x = 50, 120 and 190, and each body starts
        // 23 pixels further left, half its width of 46, so the drop meets it in the middle.
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(QColor(220, 120, 40), 3));
            p.drawLine(50 + i * 70, 40, 50 + i * 70, 55);
            drive(27 + i * 70, 55);
        }
    } else {
        drive(150, 35);
        p.setPen(QPen(line, 2));
        int x = 20;
        // y grows downwards, so the high level has the smaller number.
        const int high = 50, low = 80;
        for (int i = 0; i < 5; ++i) {
            p.drawLine(x, low, x, high);
            p.drawLine(x, high, x + 12, high);
            p.drawLine(x + 12, high, x + 12, low);
            p.drawLine(x + 12, low, x + 24, low);
            x += 24;
        }
        // Five periods of 24 pixels bring x from 20 to 140; this last piece joins the pulse train
        // to the drive's left edge at 150.
        p.drawLine(x, low, 150, low);
    }
    return picture;
}
} // namespace

CDebW1::CDebW1(CSysParam& sys, QWidget* host) : ToolPage(IDD, host), m_sys(sys) {
    auto* prompt = AddControl(1932, new QLabel(QString::fromUtf8("请选择驱动类型:"), this));
    prompt->setGeometry(24, 12, 300, 24);
    struct Choice {
        int id, labelId, seriesId;
        const char *label, *series;
        bool bus;
        int x;
    };
    const Choice choices[] = {{IDC_PULSE, 1933, 1935, "脉冲类型", "KX590A系列", false, 90},
                              {IDC_BUS, 1934, 1936, "总线类型", "KX590B系列", true, 460}};
    for (const Choice& c : choices) {
        auto* button = AddControl(c.id, new QPushButton(this));
        button->setGeometry(c.x, 44, kPictureW + 12, kPictureH + 12);
        button->setIcon(drivePicture(c.bus));
        button->setIconSize(QSize(kPictureW, kPictureH));
        auto* label = AddControl(c.labelId, new QLabel(QString::fromUtf8(c.label), this));
        label->setGeometry(c.x, 214, kPictureW + 12, 24);
        label->setAlignment(Qt::AlignCenter);
        auto* series = AddControl(c.seriesId, new QLabel(QString::fromUtf8(c.series), this));
        series->setGeometry(c.x, 240, kPictureW + 12, 24);
        series->setAlignment(Qt::AlignCenter);
        // bus is captured by value because the choices table is gone once the constructor returns,
        // while the click comes later.
        connect(button, &QPushButton::clicked, this,
                [this, bus = c.bus] { bus ? OnBusType() : OnPulseType(); });
    }
    FinishCreate();
}

void CDebW1::OnPulseType() {
    // The number is stored before the flag is raised, so code acting on the flag finds the new
    // choice in place.
    m_sys.m_nDebW1Choice = 1;
    m_sys.m_bChoiceChanged = 1;
}

void CDebW1::OnBusType() {
    m_sys.m_nDebW1Choice = 2;
    m_sys.m_bChoiceChanged = 1;
}
