/*
 * Carries out the drawer's measuring and drawing requests on a device context, and supplies a
 * general prefix search for a surface that can only measure widths. A style change arrives through
 * setFont, which takes a font from a small cache and selects it; later widths, metrics and text
 * depend on that font, so it has to come first. Text comes in as UTF-8 and is converted at each
 * call, while fills, frames, lines and images are passed on to the drawing manager.
 */
#include "HtmlCanvas.h"

#include "CDrawManager.h"
#include "HtmlText.h"

#include <QFont>
#include <QFontMetrics>
#include <map>

using namespace platform::ui;
using namespace htmltext;

// Grows the prefix by doubling, then halves the last step: about as many measures as the log of
// what fits, each of at most twice what fits.
std::size_t HtmlCanvas::fitPrefix(std::string_view text, int limit, int& width) {
    width = 0;
    if (text.empty() || limit < 0)
        return 0;
    std::size_t good = 0, chars = 1;
    std::size_t bad = text.size() + 1;
    // Turns a number of characters into a number of bytes, stopping at the end of the text, so a
    // doubled count may overshoot without harm.
    auto prefixOf = [&](std::size_t count) {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < count && pos < text.size(); ++i)
            pos = nextChar(text, pos);
        return pos;
    };
    // With ten characters of 10 pixels and a limit of 55, the prefixes tried are 1, 2, 4 and 8
    // characters; 8 is too wide, so the search goes on between 4 and 8, tries 6 and 5, and gives 5
    // characters and a width of 50.
    for (;;) {
        const std::size_t end = prefixOf(chars);
        const int w = textWidth(text.substr(0, end));
        if (w > limit) {
            bad = end;
            break;
        }
        good = end;
        width = w;
        if (end >= text.size())
            return end;
        chars *= 2;
    }
    // good fits, bad does not: narrow down between them, character by character boundaries.
    std::size_t lo = charCount(text.substr(0, good)), hi = charCount(text.substr(0, bad));
    // A prefix of lo characters fits and one of hi does not, and both stay true on each turn. If
    // even the first character was too wide, lo is 0 and hi is 1, so the loop is skipped and the
    // result is 0 bytes.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t end = prefixOf(mid);
        const int w = textWidth(text.substr(0, end));
        if (w <= limit) {
            lo = mid;
            good = end;
            width = w;
        } else {
            hi = mid;
        }
    }
    return good;
}

namespace {

// Fonts are made at every style change; making one measures the face, so the recent ones are
// kept. User-interface thread only.
const Font& cachedFont(const HtmlFont& request) {
    static std::map<HtmlFont, Font> cache;
    if (auto it = cache.find(request); it != cache.end())
        return it->second;
    // Emptying the cache at 64 entries bounds its size. A map does not move its entries when
    // others are added, so a reference given out here lasts until that emptying.
    if (cache.size() >= 64)
        cache.clear();
    LogFont lf;
    lf.height = request.height;
    lf.weight = request.weight;
    lf.italic = request.italic;
    lf.underline = request.underline;
    lf.strikeOut = request.strikeout;
    lf.face = QString::fromStdString(request.face);
    return cache.emplace(request, Font(lf)).first->second;
}

} // namespace

void HtmlDeviceCanvas::installFaceSubstitutes() {
    // The static's initialiser runs once per process, so further canvases add no more substitutes.
    static const bool installed = [] {
        const QStringList sans{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")};
        const QStringList mono{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("WenQuanYi Micro Hei Mono")};
        QFont::insertSubstitutions(QStringLiteral("Verdana"), sans);
        QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
        QFont::insertSubstitutions(QStringLiteral("Courier"), mono);
        QFont::insertSubstitutions(QStringLiteral("Courier New"), mono);
        return true;
    }();
    (void)installed;
}

// The device context's state is saved in the initialiser list, before the body changes anything.
// Its own justification is switched off because the drawer shares out the extra space itself, word
// by word.
HtmlDeviceCanvas::HtmlDeviceCanvas(DeviceContext& dc, CDrawManager& drawManager)
    : m_dc(dc), m_dm(drawManager), m_saved(dc) {
    installFaceSubstitutes();
    m_dc.SetTextJustification(0, 0);
}

HtmlDeviceCanvas::~HtmlDeviceCanvas() = default;

void HtmlDeviceCanvas::setFont(const HtmlFont& font) {
    // The pointer is kept beside the selection because fitPrefix needs the font itself to ask for
    // single advances.
    m_font = &cachedFont(font);
    m_dc.SelectObject(*m_font);
}

TextMetric HtmlDeviceCanvas::metrics() const {
    return m_dc.GetTextMetrics();
}

int HtmlDeviceCanvas::textWidth(std::string_view text) {
    return m_dc.GetTextExtent(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).width();
}

// Sums the characters' advances until the limit is passed (kerning is off in the drawer's fonts),
// decoding only as far as that.
std::size_t HtmlDeviceCanvas::fitPrefix(std::string_view text, int limit, int& width) {
    width = 0;
    // Before the first setFont there is no font to take advances from, so the general search
    // measures through the device context instead.
    if (!m_font)
        return HtmlCanvas::fitPrefix(text, limit, width);
    const QFontMetrics fm(m_font->qfont());
    std::size_t pos = 0;
    long long sum = 0;
    while (pos < text.size()) {
        const std::size_t next = nextChar(text, pos);
        const QString ch = QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(next - pos));
        // A character beyond the basic plane takes two UTF-16 units and has to be measured as a
        // string. The sum is kept in 64 bits and stored only once the character is known to fit,
        // so width always matches the bytes returned.
        const long long advance = sum + (ch.size() == 1 ? fm.horizontalAdvance(ch[0]) : fm.horizontalAdvance(ch));
        if (advance > limit)
            break;
        sum = advance;
        pos = next;
    }
    width = static_cast<int>(sum);
    return pos;
}

void HtmlDeviceCanvas::setTextColor(COLORREF colour) {
    m_dc.SetTextColor(colour);
}

void HtmlDeviceCanvas::setBkColor(COLORREF colour) {
    m_dc.SetBkColor(colour);
}

void HtmlDeviceCanvas::setBkMode(int mode) {
    m_dc.SetBkMode(mode);
}

void HtmlDeviceCanvas::textOut(int x, int y, std::string_view text) {
    m_dc.TextOut(x, y, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void HtmlDeviceCanvas::fillBackground(int style, const QRect& rect, COLORREF colour, COLORREF middle, COLORREF end,
                                      int granularity, int coloring) {
    m_dm.FillBackground(m_dc, style, rect, colour, middle, end, granularity, coloring);
}

void HtmlDeviceCanvas::drawFrame(const QRect& rect, COLORREF topLeft, COLORREF bottomRight, int style, int penWidth) {
    m_dm.DrawFrame(m_dc, rect, topLeft, bottomRight, style, penWidth);
}

void HtmlDeviceCanvas::drawLine(int x1, int y1, int x2, int y2, COLORREF colour, int style, int penWidth) {
    m_dm.DrawLine(m_dc, x1, y1, x2, y2, colour, style, penWidth);
}

void HtmlDeviceCanvas::drawBitmap(int x, int y, int width, int height, const Bitmap& bitmap, bool useTransparent,
                                  COLORREF transparent, const HtmlImageEffect& e) {
    m_dm.DrawBitmap(m_dc, x, y, width, height, &bitmap, useTransparent, transparent, e.effects, e.offset, e.dx, e.dy,
                    e.bx, e.by, e.colour);
}

void HtmlDeviceCanvas::drawIcon(int x, int y, int width, int height, const Icon& icon, const HtmlImageEffect& e) {
    m_dm.DrawIcon(m_dc, x, y, width, height, &icon, e.effects, e.offset, e.dx, e.dy, e.bx, e.by, e.colour);
}

void HtmlDeviceCanvas::drawStripCell(int x, int y, int width, int height, const Bitmap& strip, int index,
                                     int cellWidth, int cellHeight, bool useTransparent, COLORREF transparent,
                                     const HtmlImageEffect& e) {
    m_dm.DrawImageListCell(m_dc, x, y, width, height, &strip, index, cellWidth, cellHeight, useTransparent,
                           transparent, e.effects, e.offset, e.dx, e.dy, e.bx, e.by, e.colour);
}

void HtmlDeviceCanvas::tileBitmap(const QRect& rect, const Bitmap& bitmap) {
    // The bitmap comes in const, so the source device context is made on a local copy, which is
    // declared first and so outlives it.
    Bitmap copy = bitmap;
    DeviceContext source(copy);
    m_dm.TileBlt(m_dc, rect.left(), rect.top(), rect.width(), rect.height(), source, 0, 0, bitmap.width(),
                 bitmap.height());
}
