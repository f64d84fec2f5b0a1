/*
 * Runs one input through a fresh drawer, so that no drawer state carries over to the next input.
 * Measuring has to come first: DrawPrepared takes no markup, and its rectangles are built from the
 * measured size.
 */
#include "FuzzHtmlMarkup.h"

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"

#include <string>

int fuzzHtmlMarkup(const uint8_t* data, size_t size) {
    if (size < 2 || size > 64 * 1024)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t zero = rest.find('\0');
    // Without a zero byte find() gives npos, and substr then takes the whole rest as markup.
    const std::string markup = rest.substr(0, zero);
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(data[0] * 4);
    drawer.SetEnabled((data[1] & 1) == 0);
    drawer.SetNewlineMarkup((data[1] & 2) == 0);
    if (zero != std::string::npos) {
        const std::string sheet = rest.substr(zero + 1);
        drawer.LoadStyleSheet(&sheet);
    }
    HtmlRecordingCanvas canvas;
    canvas.record = false;
    QSize size2;
    drawer.MeasureMarkup(canvas, markup, size2);
    drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size2));
    drawer.DrawPrepared(canvas, QRect(3, 5, size2.width() / 2, size2.height()));
    for (const QPoint p : {QPoint(1, 1), QPoint(size2.width() / 2, size2.height() / 2)}) {
        drawer.TrackHover(p);
        drawer.DrawPrepared(canvas, QRect(QPoint(0, 0), size2));
    }
    drawer.StepAnimations();
    return 0;
}
