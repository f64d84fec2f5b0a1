/*
 * Builds icons and draws them. Pictures rendered from numbered SVGs or read from image files are
 * reduced to a 32-bit colour bitmap and a 1-bit mask of the same size, then joined by the same
 * factory that accepts ready-made bitmaps. Drawing combines that pair with the pixels already on
 * the device when these can be read, and otherwise paints a picture with alpha. Failures come back
 * as an empty result or false.
 */
#include "platform/ui/DeviceContext.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace platform::ui {

namespace {

constexpr int kIconSize = 32;

// Colour and AND mask of a transparent picture: pixels at least half opaque are drawn, the rest
// show the background (colour black, mask 1).
Icon iconFromPicture(const QImage& picture) {
    if (picture.isNull())
        return {};
    // This format is not premultiplied, so the colour bits can be stored unchanged once alpha is
    // dropped.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    Bitmap color = Bitmap::createDibSection(argb.width(), argb.height(), 32);
    Bitmap mask = Bitmap::createDibSection(argb.width(), argb.height(), 1);
    if (color.isNull() || mask.isNull())
        return {};
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Alpha becomes one bit: 0x80FF0000 gives colour 0xFF0000 and mask 0, while 0x7FFF0000
            // gives colour 0 and mask 1.
            const bool shown = qAlpha(line[x]) >= 128;
            color.setPixel(x, y, shown ? (line[x] & 0xFFFFFFu) : 0u);
            mask.setPixel(x, y, shown ? 0u : 1u);
        }
    }
    return Icon::fromBitmaps(color, mask);
}

} // namespace

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    default:
        return 0;
    }
}

QString numberedIconPath(int id) {
    // Only the low 16 bits count: id 65541 (0x10005) gives icon5.svg.
    return QStringLiteral(":/controls/icon%1.svg").arg(id & 0xFFFF);
}

std::optional<QSize> numberedIconSize(int id) {
    const QString path = numberedIconPath(id);
    if (!QFile::exists(path))
        return std::nullopt;
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return std::nullopt;
    return svg.defaultSize();
}

QImage renderNumberedIcon(int id, QSize size) {
    const QString path = numberedIconPath(id);
    if (!QFile::exists(path))
        return {};
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    const QSize own = svg.defaultSize();
    // An empty size selects the SVG's own default size; if that is empty too, nothing is rendered.
    const QSize target = size.isEmpty() ? own : size;
    if (target.isEmpty())
        return {};
    QImage picture(target, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing need not cover them all.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    svg.render(&p);
    p.end();
    return picture;
}

Icon Icon::fromBitmaps(const Bitmap& color, const Bitmap& mask) {
    Icon icon;
    // A null mask is accepted, but one of another size is not, since colour and mask are read with
    // the same coordinates.
    if (color.isNull() || (!mask.isNull() && mask.size() != color.size()))
        return icon;
    icon.m_color = color.bitCount() == 32 ? color : Bitmap::fromImage(color.toOpaqueImage());
    if (mask.isNull()) {
        icon.m_mask = Bitmap::createDibSection(color.width(), color.height(), 1);
    } else if (mask.bitCount() == 1) {
        icon.m_mask = mask;
    } else {
        // Any other depth: white is the background.
        icon.m_mask = Bitmap::createDibSection(color.width(), color.height(), 1);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                icon.m_mask.setPixel(x, y, (mask.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 1u : 0u);
    }
    icon.m_hotSpot = QPoint(color.width() / 2, color.height() / 2);
    return icon;
}

Icon Icon::fromFile(const QString& path, QSize size) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage best;
    // An .ico holds several sizes: take the requested one, else the first, scaled.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        // The first readable image is the fallback, and an exact match replaces it. With sizes 16
        // and 32 in the file, a request for 32 ends on the second image; a request for 48 keeps
        // the 16 one, which is scaled up below.
        if (best.isNull() || (!size.isEmpty() && image.size() == size))
            best = image;
        if (!size.isEmpty() && image.size() == size)
            break;
    }
    if (best.isNull())
        return {};
    if (!size.isEmpty() && best.size() != size)
        best = best.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return iconFromPicture(best);
}

Icon Icon::fromNumbered(int id, QSize size) {
    return iconFromPicture(renderNumberedIcon(id, size));
}

bool DeviceContext::DrawIcon(int x, int y, const Icon& icon) {
    return DrawIconEx(x, y, icon, icon.size().width(), icon.size().height());
}

bool DeviceContext::DrawIconEx(int x, int y, const Icon& icon, int width, int height) {
    if (icon.isNull() || width <= 0 || height <= 0)
        return false;
    Bitmap color = icon.color();
    Bitmap mask = icon.mask();
    DeviceContext colorDc(color);
    DeviceContext maskDc(mask);
    const QSize own = icon.size();
    // The mask keeps the background where it is 1 (all bits) and clears it where it is 0; the
    // colour is then put over the cleared pixels.
    if (canReadPixels()) {
        Bitmap wideMask = Bitmap::createDibSection(own.width(), own.height(), 32);
        std::vector<std::uint32_t> bits = mask.bits();
        for (auto& b : bits)
            b = (b & 0xFFFFFFu) ? 0xFFFFFFFFu : 0u;
        wideMask.setBits(bits);
        DeviceContext wideDc(wideMask);
        // The order matters: AND first blackens the pixels to be drawn, then OR puts the colour
        // into them. Where the mask is 1, the background survives unchanged only if the colour
        // there is black; any other colour is OR-ed into it.
        return StretchBlt(x, y, width, height, wideDc, 0, 0, own.width(), own.height(), SRCAND) &&
               StretchBlt(x, y, width, height, colorDc, 0, 0, own.width(), own.height(), SRCPAINT);
    }
    if (!m_painter)
        return false;
    // Without readable pixels the mask becomes alpha instead: 0 for background, 0xFF for drawn
    // pixels, so the colour under the background is ignored.
    QImage picture(own, QImage::Format_ARGB32);
    for (int py = 0; py < own.height(); ++py)
        for (int px = 0; px < own.width(); ++px) {
            const bool background = (mask.pixel(px, py) & 0xFFFFFFu) != 0;
            picture.setPixel(px, py, background ? 0u : (color.pixel(px, py) | 0xFF000000u));
        }
    m_painter->drawImage(QRect(x, y, width, height), picture);
    return true;
}

} // namespace platform::ui
