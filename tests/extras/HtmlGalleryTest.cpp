// The HTML text drawer on pixels, in each language: a tip with headings, colours, preformatted
// text, an icon, a strip cell, a bordered table and links, before and after hovering a link. The
// sheet is saved for review; the checks are its extents, colours at known places and the hovered
// link's underline.

#include "CHtmlDrawer.h"

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

struct Sample {
    const char* language;
    const char* markup;
};

// The three texts share one structure because the checks depend on it: they count the first
// column's #e8f0ff and the border's #c0c0c0, and they hover the first link. The heading and
// preformatted colours they look for are not in the markup, so they come from the drawer itself. A
// change to tags or colours here needs the matching change in the test.
const Sample kSamples[] = {
    {"ChineseS",
     "<h2>伺服驱动器 KX620B</h2><br>"
     "参数<font color=#0060c0>已保存</font>，<b>请重新上电</b>，<i>再读取</i>。<br>"
     "<pre>F0102 = 3000 rpm</pre><br>"
     "<icon idres=191 width=50% height=50%> <ilst idres=5 index=1 mask=#ff00ff> 状态正常<br>"
     "<table border=2 cellpadding=3 bordercolorlight=#c0c0c0 bordercolordark=#404040>"
     "<tr><td bgcolor=#e8f0ff>型号</td><td>KX620B</td></tr>"
     "<tr><td bgcolor=#e8f0ff>轴数</td><td align=right>6</td></tr></table>"
     "<a href=\"https://example.com/manual\">用户手册</a> | <a msg=\"help\">帮助</a>"},
    {"ChineseT",
     "<h2>伺服驅動器 KX620B</h2><br>"
     "參數<font color=#0060c0>已儲存</font>，<b>請重新上電</b>，<i>再讀取</i>。<br>"
     "<pre>F0102 = 3000 rpm</pre><br>"
     "<icon idres=191 width=50% height=50%> <ilst idres=5 index=1 mask=#ff00ff> 狀態正常<br>"
     "<table border=2 cellpadding=3 bordercolorlight=#c0c0c0 bordercolordark=#404040>"
     "<tr><td bgcolor=#e8f0ff>型號</td><td>KX620B</td></tr>"
     "<tr><td bgcolor=#e8f0ff>軸數</td><td align=right>6</td></tr></table>"
     "<a href=\"https://example.com/manual\">使用手冊</a> | <a msg=\"help\">說明</a>"},
    {"EnglishUS",
     "<h2>Servo drive KX620B</h2><br>"
     "Parameters <font color=#0060c0>saved</font>: <b>power the drive off and on</b>, <i>then read them</i>.<br>"
     "<pre>F0102 = 3000 rpm</pre><br>"
     "<icon idres=191 width=50% height=50%> <ilst idres=5 index=1 mask=#ff00ff> Status normal<br>"
     "<table border=2 cellpadding=3 bordercolorlight=#c0c0c0 bordercolordark=#404040>"
     "<tr><td bgcolor=#e8f0ff>Model</td><td>KX620B</td></tr>"
     "<tr><td bgcolor=#e8f0ff>Axes</td><td align=right>6</td></tr></table>"
     "<a href=\"https://example.com/manual\">User manual</a> | <a msg=\"help\">Help</a>"},
};

void PrintTo(const Sample& s, std::ostream* os) {
    *os << s.language;
}

class HtmlGallery : public ::testing::TestWithParam<Sample> {};

constexpr int kMargin = 10;

// Counts exact matches only, so the softened edges of glyphs are left out. The area is first cut
// to the image, which keeps pixel() in range; an area wholly outside gives an empty rectangle and
// a count of 0.
int countColour(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// The smallest rectangle holding every pixel that is not the background.
QRect inkBounds(const QImage& image, QRgb background) {
    // Starts as a null rectangle, which a union ignores, so the first differing pixel sets the
    // bounds. A blank image returns it still null, and QRect::contains refuses a null rectangle,
    // so drawing nothing fails the containment check too.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_P(HtmlGallery, DrawsTheTipInsideItsMeasuredSizeAndUnderlinesTheHoveredLink) {
    const Sample& sample = GetParam();
    CHtmlDrawer drawer;
    // Measuring needs a device context but no room to draw, so one pixel is enough.
    QImage probe(1, 1, QImage::Format_RGB32);
    QSize size;
    {
        QPainter painter(&probe);
        DeviceContext dc(painter);
        drawer.MeasureMarkup(dc, sample.markup, size);
    }
    // These stop the test, because the images below are built from this size and later checks
    // would mean little if content had been lost.
    ASSERT_GT(size.width(), 150);
    ASSERT_GT(size.height(), 100);
    const QRgb background = qRgb(255, 255, 255);
    // Draws the text prepared by the single measure above, so two calls differ only by the hover
    // state the drawer holds at the time.
    auto render = [&] {
        // The margin on all four sides gives stray ink somewhere to land; without it, drawing
        // outside the measured size would be clipped and go unnoticed.
        QImage image(size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        DeviceContext dc(painter);
        drawer.DrawPrepared(dc, QRect(QPoint(kMargin, kMargin), size));
        return image;
    };
    const QImage before = render();
    const QRect content(QPoint(kMargin, kMargin), size);
    // Everything drawn lies inside the measured size.
    EXPECT_TRUE(content.contains(inkBounds(before, background))) << "ink " << inkBounds(before, background).x() << ","
                                                                   << inkBounds(before, background).y() << " size "
                                                                   << size.width() << "x" << size.height();
    // Text yields few pixels of the pure colour, hence the floor of 20, while filled areas must
    // give more than 100.
    EXPECT_GT(countColour(before, content, qRgb(0xff, 0x99, 0x00)), 20); // the heading
    EXPECT_GT(countColour(before, content, qRgb(0xfb, 0xed, 0xbb)), 100); // behind the preformatted text
    EXPECT_GT(countColour(before, content, qRgb(0xe8, 0xf0, 0xff)), 100); // the table's first column
    EXPECT_GT(countColour(before, content, qRgb(0xc0, 0xc0, 0xc0)), 20);  // its light border

    // Has to stop the test, since front() on an empty list is undefined.
    ASSERT_GE(drawer.LinkAreas().size(), 2u);
    const CHtmlDrawer::LinkArea link = drawer.LinkAreas().front();
    // The area's right and bottom lie one past the last pixel, while this QRect constructor takes
    // inclusive corners: left 8 and right 24 become columns 8 to 23, 16 wide.
    const QRect linkRect(QPoint(link.left, link.top), QPoint(link.right - 1, link.bottom - 1));
    EXPECT_TRUE(content.contains(linkRect));
    // Reaches the link's last row for odd and even heights: 20 rows from y 100 have their centre
    // at 109, and 11 rows from there end at 119.
    const QRect lowerHalf(linkRect.left(), linkRect.center().y(), linkRect.width(), linkRect.height() / 2 + 1);
    const QRgb blue = qRgb(0, 0, 255);
    // Blue already present is counted first, so only what hovering adds can pass the check. For a
    // link 60 pixels wide, more than 45 new blue pixels are needed.
    const int blueBefore = countColour(before, lowerHalf, blue);
    // Hovering only changes the drawer's state; the pixels follow with the next render.
    EXPECT_EQ(drawer.TrackHover(linkRect.center()), 1);
    const QImage after = render();
    // The underline: at least one more blue pixel in nearly every column of the link.
    EXPECT_GT(countColour(after, lowerHalf, blue), blueBefore + linkRect.width() * 3 / 4);

    // Both renders have the same size, so the sheet is two widths plus a gap of 10 pixels.
    QImage sheet(before.width() * 2 + 10, before.height(), QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    {
        QPainter p(&sheet);
        p.drawImage(0, 0, before);
        p.drawImage(before.width() + 10, 0, after);
    }
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // The language in the name keeps the instances from overwriting each other's sheet.
    EXPECT_TRUE(sheet.save(QString::fromStdString(dir + "/html-" + sample.language + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, HtmlGallery, ::testing::ValuesIn(kSamples));

} // namespace
