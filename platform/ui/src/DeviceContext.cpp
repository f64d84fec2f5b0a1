/*
 * Provides a drawing interface in the style of Windows GDI on top of QPainter and QImage. A
 * DeviceContext draws through a borrowed painter or onto a Bitmap, and keeps the selected pen,
 * brush, font and colours itself, handing them to the painter just before each drawing step.
 * Shapes and text go through the painter, while pixel access, flood fill and most block copies
 * work on the target image's memory. Pixel blocks run bottom row first. A bitmap that is not 32
 * bits deep gets no painter, so it can be read through a context but not drawn on. The painter or
 * bitmap must outlive the context.
 */
#include "platform/ui/DeviceContext.h"

#include "platform/ui/PlotPaint.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

constexpr std::uint32_t kTopByte = 0xFF000000u;
constexpr int kDefaultCellHeight = 16;

// Pixel values of a Qt image as the drawing interface sees them. Our 32-bit bitmaps keep the top
// byte inverted in the alpha channel, so that Qt's opaque painting leaves it 0; other images are
// opaque pictures whose alpha reads the same way and is written opaque.
std::uint32_t readPixel(const QImage& image, int x, int y) {
    // For the 32-bit formats an opaque white, stored as 0xFFFFFFFF, reads as 0x00FFFFFF. For
    // indexed and mono images the result is the colour found in the colour table, not the index.
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x] ^ kTopByte;
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
        return image.pixel(x, y) & ~kTopByte;
    default:
        return image.pixel(x, y) & ~kTopByte;
    }
}

// The row is addressed as 32-bit words, so callers must first make sure the image is one of the
// formats writable() accepts. In ARGB32 the value's top byte survives: 0x80112233 is stored as
// 0x7F112233 and reads back unchanged. In the other formats it is replaced by full opacity.
void writePixel(QImage& image, int x, int y, std::uint32_t value) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    if (image.format() == QImage::Format_ARGB32)
        line[x] = value ^ kTopByte;
    else
        line[x] = value | kTopByte;
}

// These formats hold one 32-bit word per pixel, which is what lets writePixel and the block copies
// work on rows directly.
bool writable(const QImage& image) {
    const auto f = image.format();
    return f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

bool readable(const QImage& image) {
    return writable(image) || image.format() == QImage::Format_Indexed8 ||
           image.format() == QImage::Format_Mono;
}

// Dash patterns of the styled one-pixel pens, in pixels: on, off, ...
QList<qreal> dashPattern(int style) {
    // Qt counts dash lengths in pen widths, so the figures are pixels only because applyPen uses
    // them with a pen of width 1.
    switch (style) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// Extra pixels of the space numbered `index` (counted from the first after justification was
// set) when `extra` pixels are spread over `count` spaces.
int spaceExtra(int extra, int count, int index) {
    // The remainder goes to the first spaces, one pixel each, so the shares add up to exactly
    // `extra`. With 7 pixels over 3 spaces, index 0 gets 2 + 1 = 3 and indices 1 and 2 get 2.
    // Spaces past the count get nothing.
    if (count <= 0 || index < 0 || index >= count)
        return 0;
    return extra / count + (index < extra % count ? 1 : 0);
}

// Code points of a text with their UTF-16 lengths.
template <typename F> void forEachCodePoint(const QString& text, F f) {
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // A valid surrogate pair is passed on as one code point and skipped as two units. A lone
        // surrogate falls to the other branch and is passed on by itself, so the loop moves
        // forward on malformed text too.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), text.mid(i, 2));
            i += 2;
        } else {
            f(static_cast<char32_t>(c.unicode()), QString(c));
            ++i;
        }
    }
}

} // namespace

// ---- Font -------------------------------------------------------------------------------------

Font::Font() : Font(LogFont{}) {}

// QFontMetrics has no default constructor, so m_fm starts with a placeholder that measure()
// replaces once m_font is complete. A negative height is an em size in pixels, a positive one a
// whole cell height, and 0 takes the default cell.
Font::Font(const LogFont& lf) : m_fm(QFont()) {
    m_font = QFont(lf.face.isEmpty() ? QStringLiteral("Sans Serif") : lf.face);
    if (lf.face.isEmpty())
        m_font.setStyleHint(QFont::SansSerif);
    // Without kerning a character's advance does not depend on its neighbours. measureWidth and
    // drawRun rely on this when they add up advances one character at a time.
    m_font.setKerning(false);
    // A weight of 0 or less means normal; other weights are held to 100 to 900.
    m_font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight <= 0 ? FW_NORMAL : lf.weight, 100, 900)));
    m_font.setItalic(lf.italic);
    m_font.setUnderline(lf.underline);
    m_font.setStrikeOut(lf.strikeOut);
    m_font.setStyleStrategy(QFont::NoAntialias);
    // Heights come from markup and settings: beyond the largest bitmap they are held to it.
    if (lf.height < 0) {
        // The height is widened before it is negated, because the smallest int has no positive
        // counterpart. A height of -12 gives an em size of 12 pixels.
        m_font.setPixelSize(std::clamp(-static_cast<long long>(lf.height), 1LL, static_cast<long long>(kMaxBitmapSide)));
        measure(0);
    } else {
        measure(lf.height == 0 ? kDefaultCellHeight : std::min(lf.height, kMaxBitmapSide));
    }
}

Font::Font(const QFont& font) : m_font(font), m_fm(font) {
    // A font set in points reports a pixel size of -1, so its size is converted at 96 dots per
    // inch: 9 points become 9 * 96 / 72 = 12 pixels. The lower bound keeps the size at 1 or more,
    // as setPixelSize requires.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_font.pointSizeF() * 96.0 / 72.0))));
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::NoAntialias);
    measure(0);
}

// cellHeight > 0: the largest em size whose ascent + descent fits the cell; the cell is then
// reported as asked, the spare pixels above the ascent.
void Font::measure(int cellHeight) {
    if (cellHeight > 0) {
        // Each probe changes the pixel size of m_font itself, not of a copy.
        auto cellOf = [&](int size) {
            m_font.setPixelSize(size);
            const QFontMetrics fm(m_font);
            return fm.ascent() + fm.descent();
        };
        // Start from the face's proportion, then step to the largest size that fits.
        const int reference = cellOf(100);
        // If the face measures 116 pixels at size 100, a cell of 16 starts at 1600 / 116 + 1 = 14.
        // The two loops then correct for rounding in either direction, so a rough start costs only
        // extra steps. The result stays between 1 and the cell height.
        int size = std::clamp(reference > 0 ? cellHeight * 100 / reference + 1 : cellHeight, 1, cellHeight);
        while (size > 1 && cellOf(size) > cellHeight)
            --size;
        while (size < cellHeight && cellOf(size + 1) <= cellHeight)
            ++size;
        // The last probe may have left a size that is too large in m_font, so the chosen one has
        // to be set again before the metrics are taken.
        m_font.setPixelSize(size);
    }
    m_fm = QFontMetrics(m_font);
    const int descent = m_fm.descent();
    const int natural = m_fm.ascent() + descent;
    m_metrics.height = cellHeight > 0 ? cellHeight : natural;
    m_metrics.descent = descent;
    // The ascent is what the descent leaves of the height. A cell of 16 with a descent of 3
    // reports an ascent of 13 even if the face's own is 12, so text sits at the bottom of its
    // cell. drawRun places the baseline by this value.
    m_metrics.ascent = m_metrics.height - descent;
    m_metrics.internalLeading = std::max(0, m_metrics.height - m_font.pixelSize());
    m_metrics.externalLeading = m_fm.leading() > 0 ? m_fm.leading() : 0;
    m_metrics.aveCharWidth = m_fm.averageCharWidth();
    m_metrics.maxCharWidth = m_fm.maxWidth();
    m_metrics.weight = m_font.weight();
}

int Font::advance(char32_t ch) const {
    return m_fm.horizontalAdvance(QString::fromUcs4(&ch, 1));
}

// ---- Bitmap -----------------------------------------------------------------------------------

Bitmap Bitmap::createDibSection(int width, int height, int bitCount) {
    // A null bitmap comes back for a side out of range, too many pixels, an unsupported depth or a
    // failed allocation, so callers must test isNull(). The pixel count is formed in 64 bits
    // because the product of two sides may not fit an int.
    Bitmap b;
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        static_cast<long long>(width) * height > kMaxBitmapPixels)
        return b;
    switch (bitCount) {
    case 32:
        b.m_image = QImage(width, height, QImage::Format_ARGB32);
        if (!b.m_image.isNull())
            b.m_image.fill(kTopByte); // all bits zero
        break;
    case 8:
        b.m_image = QImage(width, height, QImage::Format_Indexed8);
        if (!b.m_image.isNull()) {
            // The table gets its full 256 entries at once, since setPalette replaces existing
            // entries and does not add any.
            b.m_image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
            b.m_image.fill(0);
        }
        break;
    case 1:
        b.m_image = QImage(width, height, QImage::Format_Mono);
        if (!b.m_image.isNull()) {
            b.m_image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            b.m_image.fill(0);
        }
        break;
    default:
        return b;
    }
    // A failed allocation reports depth 0, so checks on the depth, such as the one in setBits,
    // reject the bitmap as well.
    b.m_bitCount = b.m_image.isNull() ? 0 : bitCount;
    return b;
}

Bitmap Bitmap::fromImage(const QImage& image) {
    Bitmap b = createDibSection(image.width(), image.height(), 32);
    if (b.isNull())
        return b;
    // Conversion to unpremultiplied ARGB32 gives plain colour channels. The loop below then drops
    // the source's alpha without blending: a half-transparent red, 0x80FF0000, reads as 0x00FF0000
    // from the bitmap. An empty or oversized image has already returned a null bitmap.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(b.m_image.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            out[x] = in[x] | kTopByte; // top byte 0
    }
    return b;
}

std::vector<std::uint32_t> Bitmap::bits() const {
    std::vector<std::uint32_t> out;
    if (isNull())
        return out;
    // One value per pixel, the bottom row first and each row from left to right. In a bitmap 2
    // wide and 3 high, element 0 is the pixel at (0, 2) and element 4 the one at (0, 0).
    out.resize(static_cast<std::size_t>(width()) * height());
    std::size_t i = 0;
    for (int y = height() - 1; y >= 0; --y)
        for (int x = 0; x < width(); ++x)
            out[i++] = readPixel(m_image, x, y);
    return out;
}

bool Bitmap::setBits(const std::vector<std::uint32_t>& pixels) {
    // Accepts the layout that bits() returns, for 32-bit bitmaps only, and the count must match
    // exactly. The inversion below undoes the one in readPixel, so all four bytes come back as
    // given.
    if (m_bitCount != 32 || pixels.size() != static_cast<std::size_t>(width()) * height())
        return false;
    std::size_t i = 0;
    for (int y = height() - 1; y >= 0; --y) {
        auto* line = reinterpret_cast<std::uint32_t*>(m_image.scanLine(y));
        for (int x = 0; x < width(); ++x)
            line[x] = pixels[i++] ^ kTopByte;
    }
    return true;
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    // Coordinates outside the bitmap read as 0, the same value as a black pixel.
    if (isNull() || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    return readPixel(m_image, x, y);
}

void Bitmap::setPixel(int x, int y, std::uint32_t value) {
    if (isNull() || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    // At 8 and 1 bits the value is an index into the colour table, whereas pixel() returns the
    // colour behind the index.
    if (m_bitCount == 32)
        writePixel(m_image, x, y, value);
    else
        m_image.setPixel(x, y, value & 0xFF);
}

bool Bitmap::setDibBits(const std::uint8_t* rows, std::size_t length,
                        const std::vector<std::uint32_t>& palette) {
    if (isNull() || !rows)
        return false;
    // Input rows are padded to whole groups of 4 bytes. A row of 10 pixels at 8 bits has 80 bits,
    // and (80 + 31) / 32 * 4 gives 12 bytes.
    const std::size_t lineWidth = ((static_cast<std::size_t>(width()) * m_bitCount + 31) / 32) * 4;
    if (length < lineWidth * height())
        return false;
    // The palette is replaced only after the length check, so a rejected call leaves the bitmap as
    // it was. For 32-bit bitmaps the palette argument is ignored.
    if (m_bitCount != 32 && !palette.empty())
        setPalette(palette);
    // The bytes that hold pixels, without the padding: 10 of the 12 in the example above.
    const std::size_t used = (static_cast<std::size_t>(width()) * m_bitCount + 7) / 8;
    for (int r = 0; r < height(); ++r) {
        const std::uint8_t* in = rows + lineWidth * r;
        // The first input row is the bottom one, while the image counts its rows from the top.
        uchar* out = m_image.scanLine(height() - 1 - r);
        if (m_bitCount == 32) {
            auto* px = reinterpret_cast<std::uint32_t*>(out);
            for (int x = 0; x < width(); ++x) {
                // The value is put together byte by byte, lowest first, so the input needs no
                // alignment. The bytes 11 22 33 00 (hex) give 0x00332211.
                const std::uint32_t v = static_cast<std::uint32_t>(in[4 * x]) |
                                        static_cast<std::uint32_t>(in[4 * x + 1]) << 8 |
                                        static_cast<std::uint32_t>(in[4 * x + 2]) << 16 |
                                        static_cast<std::uint32_t>(in[4 * x + 3]) << 24;
                px[x] = v ^ kTopByte;
            }
        } else {
            std::copy(in, in + used, out);
        }
    }
    return true;
}

std::vector<std::uint32_t> Bitmap::palette() const {
    std::vector<std::uint32_t> out;
    for (QRgb c : m_image.colorTable())
        out.push_back(c & ~kTopByte);
    return out;
}

// Surplus entries are ignored, and entries not supplied keep their colours. The pixels hold
// indices and are not touched, so those already drawn take on the new colours.
void Bitmap::setPalette(const std::vector<std::uint32_t>& entries) {
    if (m_bitCount != 8 && m_bitCount != 1)
        return;
    QList<QRgb> table = m_image.colorTable();
    for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(table.size()); ++i)
        table[static_cast<qsizetype>(i)] = entries[i] | kTopByte;
    m_image.setColorTable(table);
}

QImage Bitmap::toOpaqueImage() const {
    if (isNull())
        return {};
    if (m_bitCount != 32)
        return m_image.convertToFormat(QImage::Format_RGB32);
    // Colours are copied as they are, whatever the top byte holds; nothing is blended.
    QImage out(m_image.size(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width(); ++x)
            o[x] = in[x] | kTopByte;
    }
    return out;
}

// ---- DeviceContext ----------------------------------------------------------------------------

DeviceContext::DeviceContext(QPainter& painter) : m_painter(&painter), m_font(painter.font()) {
    // Matched by the restore() in the destructor, which gives the caller's painter back with its
    // earlier state, including the transform, pen and hints changed in between.
    m_painter->save();
    // applyTransform combines the origins with this transform instead of replacing it, so a shift
    // or scale the caller had set stays in force.
    m_base = m_painter->worldTransform();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

DeviceContext::DeviceContext(Bitmap& bitmap) : m_bitmap(&bitmap) {
    // Other depths leave the context without a painter. Drawing methods then return false or do
    // nothing, while GetPixel and readPixels still work through targetImage().
    if (bitmap.bitCount() == 32) {
        m_ownPainter = new QPainter(&bitmap.image());
        m_painter = m_ownPainter;
        m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    }
}

DeviceContext::~DeviceContext() {
    // The restore has to come before the delete, since an owned painter is the same object as
    // m_painter. A borrowed painter is restored but not deleted.
    if (m_painter)
        m_painter->restore();
    delete m_ownPainter;
}

bool DeviceContext::isValid() const {
    return m_painter != nullptr || (m_bitmap && !m_bitmap->isNull());
}

// Returns the image whose memory can be read directly, or null when drawing goes to a widget,
// another kind of device or an image format readPixel does not cover. The methods that touch
// pixels start here. A Bitmap needs no format check, because createDibSection makes only readable
// formats.
QImage* DeviceContext::targetImage() const {
    if (m_bitmap)
        return m_bitmap->isNull() ? nullptr : &m_bitmap->image();
    if (!m_painter || !m_painter->device() || m_painter->device()->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(m_painter->device());
    return readable(*image) ? image : nullptr;
}

bool DeviceContext::canReadPixels() const {
    return targetImage() != nullptr;
}

// The selecting and setting methods only store the new value and return the previous one, so a
// caller can put it back later. The painter learns of it at the next drawing call.
Pen DeviceContext::SelectObject(const Pen& pen) {
    return std::exchange(m_pen, pen);
}

Brush DeviceContext::SelectObject(const Brush& brush) {
    return std::exchange(m_brush, brush);
}

Font DeviceContext::SelectObject(const Font& font) {
    return std::exchange(m_font, font);
}

COLORREF DeviceContext::SetTextColor(COLORREF c) {
    return std::exchange(m_textColor, c);
}

COLORREF DeviceContext::SetBkColor(COLORREF c) {
    return std::exchange(m_bkColor, c);
}

int DeviceContext::SetBkMode(int mode) {
    // An unknown mode is refused with 0 and the current mode stays.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_bkMode, mode);
}

void DeviceContext::applyTransform() {
    if (!m_painter)
        return;
    const QPoint shift = m_viewportOrg - m_windowOrg;
    // In a Qt product the left transform acts first, so the origin shift applies to logical
    // coordinates and the base transform to the result. With window origin x = 10 and viewport
    // origin x = 50, logical x = 15 moves to 55 before the base transform.
    m_painter->setWorldTransform(QTransform::fromTranslate(shift.x(), shift.y()) * m_base);
}

QPoint DeviceContext::SetWindowOrg(int x, int y) {
    const QPoint old = std::exchange(m_windowOrg, QPoint(x, y));
    applyTransform();
    return old;
}

QPoint DeviceContext::SetViewportOrg(int x, int y) {
    const QPoint old = std::exchange(m_viewportOrg, QPoint(x, y));
    applyTransform();
    return old;
}

QRect DeviceContext::GetClipBox() const {
    QRect device;
    if (const QImage* image = targetImage())
        device = image->rect();
    else if (m_painter && m_painter->device())
        device = QRect(0, 0, m_painter->device()->width(), m_painter->device()->height());
    // Without a painter the origins are not part of any transform, so they are undone here by
    // hand. With a window origin of (10, 0), the box of the bitmap starts at x = 10.
    if (!m_painter) {
        const QPoint shift = m_viewportOrg - m_windowOrg;
        return device.translated(-shift);
    }
    const QTransform toDevice = m_painter->combinedTransform();
    // The device area is mapped back to logical coordinates, because the painter reports its clip
    // in those too and the two are intersected.
    QRect box = toDevice.inverted().mapRect(device);
    if (m_painter->hasClipping())
        box &= m_painter->clipBoundingRect().toAlignedRect();
    return box;
}

// The callers check that there is a painter before they come here.
void DeviceContext::applyPen() {
    if (m_pen.style == PS_NULL) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(toQColor(m_pen.color));
    // A width of 0 counts as 1. A cosmetic pen stays one pixel wide under a scaling transform, and
    // its flat cap does not cover the line's end point. Wider pens ignore the dash styles and draw
    // solid with round ends and joins.
    if (m_pen.width <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        if (m_pen.style != PS_SOLID)
            pen.setDashPattern(dashPattern(m_pen.style));
    } else {
        pen.setWidth(m_pen.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    m_painter->setPen(pen);
}

void DeviceContext::applyBrush() {
    if (m_brush.null)
        m_painter->setBrush(Qt::NoBrush);
    else
        m_painter->setBrush(toQColor(m_brush.color));
}

QPoint DeviceContext::MoveTo(int x, int y) {
    return std::exchange(m_position, QPoint(x, y));
}

bool DeviceContext::LineTo(int x, int y) {
    // The position moves even when nothing can be drawn, so the next LineTo still starts from the
    // right point.
    const QPoint from = std::exchange(m_position, QPoint(x, y));
    if (!m_painter)
        return false;
    if (m_pen.style == PS_NULL || from == m_position)
        return true;
    const QPoint points[] = {from, m_position};
    strokeStyled(points, 2);
    return true;
}

// The background line must come first, since it is solid and would cover the dashes. Painter and
// pen are checked by the callers.
void DeviceContext::strokeStyled(const QPoint* points, int count) {
    // The gaps of a styled line show the background colour in opaque mode.
    if (m_pen.width <= 1 && m_pen.style != PS_SOLID && m_bkMode == OPAQUE) {
        QPen gap(toQColor(m_bkColor));
        gap.setWidth(1);
        gap.setCosmetic(true);
        gap.setCapStyle(Qt::FlatCap);
        m_painter->setPen(gap);
        m_painter->drawPolyline(points, count);
    }
    applyPen();
    m_painter->drawPolyline(points, count);
}

bool DeviceContext::Rectangle(int left, int top, int right, int bottom) {
    if (!m_painter)
        return false;
    if (right <= left || bottom <= top)
        return true;
    if (m_pen.width <= 1 && m_pen.style != PS_SOLID && m_pen.style != PS_NULL) {
        // Qt starts the dashes of a closed figure off its corner: draw the frame as two open
        // lines from the top-left corner round and back to it.
        if (!m_brush.null && right - left > 2 && bottom - top > 2)
            m_painter->fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2),
                                toQColor(m_brush.color));
        // The right and bottom arguments lie just outside the figure, so the last column and row
        // are one less. The first three points run along the top and down the right side; the last
        // three start at the bottom-right corner, which both lines share, and run along the bottom
        // and up the left side.
        const QPoint corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1},
                                  {left, bottom - 1}, {left, top}};
        strokeStyled(corners, 3);
        strokeStyled(corners + 2, 3);
        return true;
    }
    applyPen();
    applyBrush();
    // Qt's outline reaches one pixel beyond the rectangle it is given, hence the further -1. For
    // (0, 0, 10, 5) the rectangle is 9 by 4 and a one-pixel pen covers columns 0 to 9 and rows 0
    // to 4. Without a pen only the 9 by 4 area is filled.
    m_painter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    return true;
}

bool DeviceContext::RoundRect(int left, int top, int right, int bottom, int ellipseWidth,
                              int ellipseHeight) {
    // The arguments are the full width and height of the corner ellipse, and a radius is half of
    // that.
    return drawShape(QRect(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
}

bool DeviceContext::Ellipse(int left, int top, int right, int bottom) {
    return drawShape(QRect(left, top, right - left, bottom - top), -1, -1);
}

// A rounded rectangle (an ellipse for negative radii) within the box: the brush covers the pixels
// whose centres lie inside the shape, the pen the outline through the centres of the edge pixels.
bool DeviceContext::drawShape(const QRect& box, qreal rx, qreal ry) {
    if (!m_painter)
        return false;
    if (box.isEmpty())
        return true;
    auto shape = [&](const QRectF& r) {
        QPainterPath path;
        if (rx < 0)
            path.addEllipse(r);
        else
            path.addRoundedRect(r, rx, ry);
        return path;
    };
    // The fill uses the whole box and is independent of the pen, so it is the same with and
    // without an outline.
    if (!m_brush.null)
        m_painter->fillPath(shape(QRectF(box)), toQColor(m_brush.color));
    if (m_pen.style != PS_NULL) {
        applyPen();
        // drawPath would otherwise fill the inset shape as well, with whatever brush the painter
        // still holds.
        m_painter->setBrush(Qt::NoBrush);
        // In a box 10 pixels wide the outline runs from 0.5 to 9.5, the centres of columns 0 and
        // 9, so a one-pixel pen stays inside the box.
        m_painter->drawPath(shape(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    return true;
}

void DeviceContext::FillRect(const QRect& r, const Brush& brush) {
    // Uses the brush passed in, not the selected one, and draws no outline.
    if (!m_painter || brush.null || r.isEmpty())
        return;
    m_painter->fillRect(r, toQColor(brush.color));
}

void DeviceContext::FillSolidRect(const QRect& r, COLORREF c) {
    FillRect(r, Brush::solid(c));
}

void DeviceContext::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    FillRect(QRect(x, y, cx, cy), Brush::solid(c));
}

void DeviceContext::Draw3dRect(const QRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (m_painter)
        draw3dRect(*m_painter, r, topLeft, bottomRight);
}

void DeviceContext::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(QRect(x, y, cx, cy), topLeft, bottomRight);
}

void DeviceContext::DrawEdge(const QRect& r, Edge edge) {
    if (m_painter)
        drawEdge(*m_painter, r, edge);
}

bool DeviceContext::toDevice(const QRect& logical, QRect& device) const {
    if (m_painter) {
        const QTransform t = m_painter->combinedTransform();
        // Logical pixels match image pixels one to one only under a pure shift. Under scaling or
        // rotation this fails, and the methods that access pixels directly fail with it.
        if (t.type() > QTransform::TxTranslate)
            return false;
        device = logical.translated(static_cast<int>(std::lround(t.dx())), static_cast<int>(std::lround(t.dy())));
    } else {
        device = logical.translated(m_viewportOrg - m_windowOrg);
    }
    return true;
}

COLORREF DeviceContext::GetPixel(int x, int y) const {
    const QImage* image = targetImage();
    QRect d;
    // 0xFFFFFFFF reports failure. It cannot be mistaken for a colour, as a colour value leaves its
    // top byte 0; white is 0x00FFFFFF.
    if (!image || !toDevice(QRect(x, y, 1, 1), d) || !image->rect().contains(d.topLeft()))
        return 0xFFFFFFFFu;
    const std::uint32_t p = readPixel(*image, d.x(), d.y());
    return makeColorRef(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                        static_cast<int>(p & 0xFF));
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF c) {
    QImage* image = targetImage();
    QRect d;
    if (image && writable(*image) && toDevice(QRect(x, y, 1, 1), d) && image->rect().contains(d.topLeft())) {
        writePixel(*image, d.x(), d.y(),
                   static_cast<std::uint32_t>(redOf(c)) << 16 | static_cast<std::uint32_t>(greenOf(c)) << 8 |
                       static_cast<std::uint32_t>(blueOf(c)));
        return c;
    }
    return 0xFFFFFFFFu;
}

// Fills outward from the start with the selected brush's colour until it meets the border colour,
// whatever other colours lie between. It works on horizontal runs: a run is widened to both sides,
// painted, and the pixels above and below it are queued. It fails without a writable image or a
// brush, or if the start lies outside the bounds or on the border.
bool DeviceContext::FloodFill(int x, int y, COLORREF border) {
    QImage* image = targetImage();
    QRect start;
    if (!image || !writable(*image) || m_brush.null || !toDevice(QRect(x, y, 1, 1), start))
        return false;
    // The pixels are written past the painter, so its clip has to be applied here.
    QRect bounds = image->rect();
    if (m_painter && m_painter->hasClipping()) {
        QRect clip;
        if (toDevice(m_painter->clipBoundingRect().toAlignedRect(), clip))
            bounds &= clip;
    }
    const std::uint32_t borderPixel = static_cast<std::uint32_t>(redOf(border)) << 16 |
                                      static_cast<std::uint32_t>(greenOf(border)) << 8 |
                                      static_cast<std::uint32_t>(blueOf(border));
    const std::uint32_t fill = static_cast<std::uint32_t>(redOf(m_brush.color)) << 16 |
                               static_cast<std::uint32_t>(greenOf(m_brush.color)) << 8 |
                               static_cast<std::uint32_t>(blueOf(m_brush.color));
    // The top byte is masked off, so only the colour decides what counts as border.
    auto isBorder = [&](int px, int py) { return (readPixel(*image, px, py) & 0xFFFFFF) == borderPixel; };
    if (!bounds.contains(start.topLeft()) || isBorder(start.x(), start.y()))
        return false;
    const int w = bounds.width();
    // Filled pixels do not count as border unless both colours are equal, so without this map
    // neighbouring rows would keep queuing each other and the loop would not end.
    std::vector<bool> seen(static_cast<std::size_t>(w) * bounds.height(), false);
    auto seenAt = [&](int px, int py) {
        return seen[static_cast<std::size_t>(py - bounds.top()) * w + (px - bounds.left())];
    };
    // Pending pixels are kept in a vector instead of in recursive calls, so a large area does not
    // deepen the call stack.
    std::vector<QPoint> stack{start.topLeft()};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // A pixel can be queued several times before its run is painted, so it is checked again
        // when taken out.
        if (seenAt(p.x(), p.y()) || isBorder(p.x(), p.y()))
            continue;
        int l = p.x();
        while (l > bounds.left() && !seenAt(l - 1, p.y()) && !isBorder(l - 1, p.y()))
            --l;
        int r = p.x();
        while (r < bounds.right() && !seenAt(r + 1, p.y()) && !isBorder(r + 1, p.y()))
            ++r;
        for (int i = l; i <= r; ++i) {
            seen[static_cast<std::size_t>(p.y() - bounds.top()) * w + (i - bounds.left())] = true;
            writePixel(*image, i, p.y(), fill);
            // Only the pixels directly above and below are queued, not the diagonal ones, so a
            // border line that steps diagonally still holds the fill.
            for (int ny : {p.y() - 1, p.y() + 1})
                if (ny >= bounds.top() && ny <= bounds.bottom() && !seenAt(i, ny) && !isBorder(i, ny))
                    stack.emplace_back(i, ny);
        }
    }
    return true;
}

// ---- Text -------------------------------------------------------------------------------------

int DeviceContext::measureWidth(const QString& text, int firstSpace) const {
    // A negative firstSpace leaves justification out, as DrawText wants. Otherwise it is the
    // number of the text's first space among the justified ones. The count runs in a local
    // variable, so measuring does not use up any spaces.
    int width = 0;
    int space = firstSpace;
    forEachCodePoint(text, [&](char32_t ch, const QString&) {
        width += m_font.advance(ch);
        if (ch == U' ' && firstSpace >= 0)
            width += spaceExtra(m_justify.extra, m_justify.count, space++);
    });
    return width;
}

// Each character is drawn at a position computed from the advances, so the drawn width equals the
// one measureWidth reports for the same text and the same justification. Needs a painter, which
// the callers check.
int DeviceContext::drawRun(int x, int y, const QString& text) {
    m_painter->setFont(m_font.qfont());
    m_painter->setPen(toQColor(m_textColor));
    const int baseline = y + m_font.metrics().ascent;
    int pos = x;
    forEachCodePoint(text, [&](char32_t ch, const QString& piece) {
        if (ch != U' ')
            m_painter->drawText(QPoint(pos, baseline), piece);
        pos += m_font.advance(ch);
        // The count of used spaces carries over to the next run. With 7 extra pixels over 3
        // spaces, a run holding two spaces takes 3 + 2 and a following run with one space takes
        // the last 2.
        if (ch == U' ')
            pos += spaceExtra(m_justify.extra, m_justify.count, m_justify.used++);
    });
    return pos - x;
}

bool DeviceContext::TextOut(int x, int y, const QString& text) {
    if (!m_painter)
        return false;
    // Must be measured before drawRun, which advances m_justify.used; afterwards the spaces would
    // get other shares and the background another width.
    const int width = measureWidth(text, m_justify.used);
    if (m_bkMode == OPAQUE && width > 0)
        m_painter->fillRect(QRect(x, y, width, m_font.metrics().height), toQColor(m_bkColor));
    drawRun(x, y, text);
    return true;
}

QSize DeviceContext::GetTextExtent(const QString& text) const {
    return QSize(measureWidth(text, m_justify.used), m_font.metrics().height);
}

bool DeviceContext::SetTextJustification(int extra, int breakCount) {
    // The reset also starts the space count afresh, so each justified line needs its own call. If
    // either argument is 0 or less, justification is off.
    m_justify = Justify{};
    if (breakCount > 0 && extra > 0) {
        m_justify.extra = extra;
        m_justify.count = breakCount;
    }
    return true;
}

int DeviceContext::DrawText(const QString& text, QRect* rect, unsigned format) {
    if (!rect)
        return 0;
    QStringList lines;
    if (format & DT_SINGLELINE) {
        // Carriage returns are dropped and line feeds become spaces, so the text stays on one
        // line.
        QString one = text;
        one.remove(QLatin1Char('\r'));
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << one;
    } else {
        QString all = text;
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Empty text still yields one empty line, so the height is then one line and not 0.
        lines = all.split(QLatin1Char('\n'));
    }
    const int lineHeight = m_font.metrics().height;
    const int height = lineHeight * static_cast<int>(lines.size());
    // Only measures: the rectangle keeps its top-left corner and takes the size of the text. This
    // comes before the painter check, so it works without a painter as well.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, measureWidth(line, -1));
        rect->setWidth(widest);
        rect->setHeight(height);
        return height;
    }
    if (!m_painter)
        return 0;
    // Justification belongs to TextOut runs; DrawText lays out its own lines.
    const Justify saved = std::exchange(m_justify, Justify{});
    // Keeps the clip set below from outlasting this call. The clip is intersected with the current
    // one, so text cannot appear outside an area the caller has already set.
    m_painter->save();
    if (!(format & DT_NOCLIP))
        m_painter->setClipRect(*rect, Qt::IntersectClip);
    int y = rect->top();
    // Vertical alignment applies to single-line text only, and bottom wins over centre when both
    // are given. A line of 16 centred in a height of 20 starts 2 pixels down.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = rect->top() + rect->height() - lineHeight;
        else if (format & DT_VCENTER)
            y = rect->top() + (rect->height() - lineHeight) / 2;
    }
    for (const QString& line : lines) {
        const int w = measureWidth(line, -1);
        int x = rect->left();
        if (format & DT_CENTER)
            x = rect->left() + (rect->width() - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->left() + rect->width() - w;
        if (m_bkMode == OPAQUE && w > 0)
            m_painter->fillRect(QRect(x, y, w, lineHeight), toQColor(m_bkColor));
        drawRun(x, y, line);
        y += lineHeight;
    }
    m_painter->restore();
    // Brings back the count of used spaces too, so a series of TextOut runs goes on where it
    // stopped.
    m_justify = saved;
    return height;
}

// ---- Pixel blocks -----------------------------------------------------------------------------

bool DeviceContext::readPixels(const QRect& area, std::vector<std::uint32_t>& pixels) const {
    // Fills `pixels` with the area, bottom row first. The parts that lie outside the image stay 0
    // and do not make the call fail; a scaled or rotated painter does.
    const QImage* image = targetImage();
    QRect d;
    if (!image || area.width() < 0 || area.height() < 0 || !toDevice(area, d))
        return false;
    pixels.assign(static_cast<std::size_t>(area.width()) * area.height(), 0);
    const QRect inside = d & image->rect();
    const bool direct = writable(*image);
    for (int y = inside.top(); y <= inside.bottom() && !inside.isEmpty(); ++y) {
        // The row offset counts up from the area's bottom. For an area 4 wide and 3 high at the
        // image's corner, the top row y = 0 starts at (2 - 0) * 4 = 8. The second term skips
        // columns cut off at the left edge.
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(d.bottom() - y) * area.width() +
                             (inside.left() - d.left());
        const int n = inside.width();
        if (direct) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(image->constScanLine(y)) + inside.left();
            for (int i = 0; i < n; ++i)
                out[i] = in[i] ^ kTopByte;
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = readPixel(*image, inside.left() + i, y);
        }
    }
    return true;
}

bool DeviceContext::writePixels(const QRect& area, const std::vector<std::uint32_t>& pixels) {
    QImage* image = targetImage();
    QRect d;
    // The block must hold exactly one value per pixel of the area, in the layout readPixels
    // produces. Parts outside the image or the clip are skipped.
    if (!image || !writable(*image) || area.width() < 0 || area.height() < 0 ||
        pixels.size() != static_cast<std::size_t>(area.width()) * area.height() || !toDevice(area, d))
        return false;
    QRect inside = d & image->rect();
    if (m_painter && m_painter->hasClipping()) {
        QRect clip;
        if (toDevice(m_painter->clipBoundingRect().toAlignedRect(), clip))
            inside &= clip;
    }
    // As in writePixel, only ARGB32 keeps the incoming top byte; the other formats are written
    // opaque.
    const bool keepTop = image->format() == QImage::Format_ARGB32;
    for (int y = inside.top(); y <= inside.bottom() && !inside.isEmpty(); ++y) {
        const std::uint32_t* in = pixels.data() + static_cast<std::size_t>(d.bottom() - y) * area.width() +
                                  (inside.left() - d.left());
        auto* out = reinterpret_cast<std::uint32_t*>(image->scanLine(y)) + inside.left();
        const int n = inside.width();
        if (keepTop)
            for (int i = 0; i < n; ++i)
                out[i] = in[i] ^ kTopByte;
        else
            for (int i = 0; i < n; ++i)
                out[i] = in[i] | kTopByte;
    }
    return true;
}

bool DeviceContext::blit(const QRect& dst, const DeviceContext& src, const QRect& srcArea,
                         std::uint32_t rop) {
    // Copy, AND and OR are the supported operations; others are refused before anything is drawn.
    if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT)
        return false;
    if (dst.isEmpty() || srcArea.isEmpty())
        return true;
    // The source is read in full before the target is written, so both may be overlapping areas of
    // one image.
    std::vector<std::uint32_t> in;
    if (!src.readPixels(srcArea, in))
        return false;
    // Nearest source pixel of each destination pixel, rows bottom first in both blocks.
    std::vector<std::uint32_t> mapped(static_cast<std::size_t>(dst.width()) * dst.height());
    const bool same = dst.size() == srcArea.size();
    for (int row = 0; row < dst.height(); ++row) {
        const int top = dst.height() - 1 - row; // rows from the top
        // Stretching 5 source rows to 10 maps row 3 from the top to 3 * 5 / 10 = 1. The product is
        // formed in 64 bits so that large sizes do not overflow, and the result stays below the
        // source height.
        const int srcTop = same ? top : static_cast<int>(static_cast<long long>(top) * srcArea.height() / dst.height());
        const std::size_t srcRow = static_cast<std::size_t>(srcArea.height() - 1 - srcTop) * srcArea.width();
        for (int col = 0; col < dst.width(); ++col) {
            const int srcCol = same ? col : static_cast<int>(static_cast<long long>(col) * srcArea.width() / dst.width());
            mapped[static_cast<std::size_t>(row) * dst.width() + col] = in[srcRow + srcCol];
        }
    }
    // If the target's pixels can be read, the result is worked out in memory, top byte included.
    // Otherwise, as for a widget, the painter combines the picture with what is there.
    if (canReadPixels()) {
        std::vector<std::uint32_t> out;
        // Target pixels outside the image come back as 0, which does no harm, because writePixels
        // skips the same pixels.
        if (rop != SRCCOPY && !readPixels(dst, out))
            return false;
        if (rop == SRCCOPY)
            out = std::move(mapped);
        else if (rop == SRCAND)
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] &= mapped[i];
        else
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] |= mapped[i];
        return writePixels(dst, out);
    }
    if (!m_painter)
        return false;
    // On this path the top byte is dropped and the picture is opaque. Its rows are turned round,
    // as a QImage starts at the top.
    QImage picture(dst.size(), QImage::Format_RGB32);
    for (int y = 0; y < dst.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < dst.width(); ++x)
            line[x] = mapped[static_cast<std::size_t>(dst.height() - 1 - y) * dst.width() + x] | kTopByte;
    }
    // The composition mode would otherwise stay on the painter and affect later drawing.
    m_painter->save();
    m_painter->setCompositionMode(rop == SRCCOPY  ? QPainter::CompositionMode_Source
                                  : rop == SRCAND ? QPainter::RasterOp_SourceAndDestination
                                                  : QPainter::RasterOp_SourceOrDestination);
    m_painter->drawImage(dst.topLeft(), picture);
    m_painter->restore();
    return true;
}

bool DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX,
                           int srcY, std::uint32_t rop) {
    if (width < 0 || height < 0)
        return false;
    return blit(QRect(x, y, width, height), src, QRect(srcX, srcY, width, height), rop);
}

bool DeviceContext::StretchBlt(int x, int y, int width, int height, const DeviceContext& src,
                               int srcX, int srcY, int srcWidth, int srcHeight, std::uint32_t rop) {
    // Negative sizes are refused, not treated as mirroring.
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0)
        return false;
    return blit(QRect(x, y, width, height), src, QRect(srcX, srcY, srcWidth, srcHeight), rop);
}

// Copies the selected objects, colours, background mode and both origins, and the destructor puts
// them back at the end of the scope. The current position, the justification and the painter's
// clip are not covered. The context must outlive this object.
SaveDC::SaveDC(DeviceContext& dc)
    : m_dc(dc), m_pen(dc.currentPen()), m_brush(dc.currentBrush()), m_font(dc.currentFont()),
      m_text(dc.GetTextColor()), m_bk(dc.GetBkColor()), m_mode(dc.GetBkMode()),
      m_windowOrg(dc.GetWindowOrg()), m_viewportOrg(dc.GetViewportOrg()) {}

SaveDC::~SaveDC() {
    m_dc.SelectObject(m_pen);
    m_dc.SelectObject(m_brush);
    m_dc.SelectObject(m_font);
    m_dc.SetTextColor(m_text);
    m_dc.SetBkColor(m_bk);
    m_dc.SetBkMode(m_mode);
    m_dc.SetWindowOrg(m_windowOrg.x(), m_windowOrg.y());
    m_dc.SetViewportOrg(m_viewportOrg.x(), m_viewportOrg.y());
}

// ---- Edges ------------------------------------------------------------------------------------

void draw3dRect(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor tl = toQColor(topLeft);
    const QColor br = toQColor(bottomRight);
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners belong
    // to the second colour. In a box 10 by 5 the top line covers columns 0 to 8, while the right
    // line covers all of column 9.
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
}

void drawEdge(QPainter& p, const QRect& r, Edge edge) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // Each edge is two nested one-pixel frames, the second moved in by one pixel; the inside is
    // not painted. With light coming from the top left, a raised edge is dark at the bottom right
    // and a sunken one at the top left. The etched edge reverses the colours of its outer frame in
    // the inner one, which looks like a groove.
    switch (edge) {
    case Edge::Raised:
        draw3dRect(p, r, face, dark);
        draw3dRect(p, r.adjusted(1, 1, -1, -1), light, shadow);
        break;
    case Edge::Sunken:
        draw3dRect(p, r, shadow, light);
        draw3dRect(p, r.adjusted(1, 1, -1, -1), dark, face);
        break;
    case Edge::Etched:
        draw3dRect(p, r, shadow, light);
        draw3dRect(p, r.adjusted(1, 1, -1, -1), light, shadow);
        break;
    }
}

void fillSolid(QPainter& p, const QRect& r, COLORREF colour) {
    p.fillRect(r, toQColor(colour));
}

} // namespace platform::ui
