#pragma once

#include "platform/ui/ColorRef.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QFontMetrics>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// A drawing surface with the conventions of the classic desktop drawing interface, on a QPainter:
// integer pixels without antialiasing, rectangles and fills that leave out their right and bottom
// edge, lines that leave out their end pixel, a selected pen, brush and font, text and background
// colours, a background mode, and bitmaps whose pixels can be read and written as blocks. Code
// that computes pixels the way that interface does draws through this class and gets the same
// pixels.
namespace platform::ui {

// ---- Pens, brushes, fonts ---------------------------------------------------------------------

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// A pen: style PS_..., width in pixels (0 and 1 both draw one pixel wide). A styled pen wider than
// one pixel draws solid.
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool operator==(const Pen&) const = default;
};

// A solid brush of a colour, or the null brush that fills nothing.
struct Brush {
    bool null = false;
    COLORREF color = 0xFFFFFF;
    static Brush solid(COLORREF c) { return Brush{false, c}; }
    static Brush hollow() { return Brush{true, 0}; }
    bool operator==(const Brush&) const = default;
};

constexpr int FW_THIN = 100;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

// How a font is asked for. height > 0: the cell height (ascent + descent) in pixels; height < 0:
// minus the em height; 0: a cell height of 16. weight 100..900 (0: normal).
struct LogFont {
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face; // empty: the default sans-serif face
};
inline LogFont logFont(int height, int weight = FW_NORMAL, const QString& face = {}) {
    LogFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.face = face;
    return lf;
}

struct TextMetric {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
};

// A font made for drawing: the Qt font (pixel sized, kerning off) and its cell metrics.
class Font {
public:
    Font();                           // the default sans-serif face, cell height 16
    explicit Font(const LogFont& lf); // the closest face and size to the request
    explicit Font(const QFont& font); // a Qt font as it is; point sizes taken at 96 dpi
    const QFont& qfont() const { return m_font; }
    const TextMetric& metrics() const { return m_metrics; }
    // Advance of one character (a code point), in whole pixels.
    int advance(char32_t ch) const;

private:
    void measure(int cellHeight);
    QFont m_font;
    QFontMetrics m_fm;
    TextMetric m_metrics;
};

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Raster operations of BitBlt and StretchBlt.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;

// DrawText formats.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

// ---- Bitmaps ----------------------------------------------------------------------------------

// Bitmaps larger than this cannot be made (side in pixels, and pixels in all).
constexpr int kMaxBitmapSide = 16384;
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

// A device-independent bitmap: 32 bits per pixel (0xAARRGGBB, the top byte kept as written and
// zero after drawing), 8 bits with a 256-colour palette, or 1 bit (0 black, 1 white). Pixel blocks
// are in memory order: the bottom row first. Copies share nothing visible: writing one leaves the
// others as they were.
class Bitmap {
public:
    Bitmap() = default;
    // A section of width by height pixels, all bits zero (8 bit: an all-black palette; 1 bit:
    // black and white). Null when a side is below 1, beyond kMaxBitmapSide, the area beyond
    // kMaxBitmapPixels, or the depth is not 32, 8 or 1.
    static Bitmap createDibSection(int width, int height, int bitCount = 32);
    // A 32-bit copy of a Qt image, transparent pixels keeping their colour (top byte 0).
    static Bitmap fromImage(const QImage& image);

    bool isNull() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    int bitCount() const { return m_bitCount; }

    // All pixels as 32-bit values, bottom row first (8 and 1 bit through the palette, top byte
    // 0); empty for a null bitmap.
    std::vector<std::uint32_t> bits() const;
    // Writes all pixels of a 32-bit bitmap; false when the size does not match or the bitmap is
    // not 32-bit.
    bool setBits(const std::vector<std::uint32_t>& pixels);
    // Reads and writes one pixel (x from the left, y from the top) as a 32-bit value.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t value);

    // Copies rows as a file or a memory block keeps them: bottom-up, each row padded to 4 bytes,
    // of this bitmap's own depth; the palette (0x00RRGGBB entries) for 8 and 1 bit. False when
    // sizes do not match.
    bool setDibBits(const std::uint8_t* rows, std::size_t length,
                    const std::vector<std::uint32_t>& palette = {});
    // Palette of an 8- or 1-bit bitmap as 0x00RRGGBB entries.
    std::vector<std::uint32_t> palette() const;
    void setPalette(const std::vector<std::uint32_t>& entries);

    // The Qt image behind the bitmap, for painting and conversions. 32-bit bitmaps hold their
    // top byte inverted in the alpha channel (so that opaque painting leaves it zero).
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    // The picture as people see it: 32-bit and fully opaque.
    QImage toOpaqueImage() const;

private:
    QImage m_image;
    int m_bitCount = 0;
};

// ---- Icons ------------------------------------------------------------------------------------

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);

// An icon: a 32-bit colour bitmap and a 1-bit AND mask of the same size (1 where the background
// shows), with the hot spot at the centre.
class Icon {
public:
    Icon() = default;
    // Built from two bitmaps of the same size; null when the colour bitmap is missing or the
    // sizes differ. A null mask gives an all-opaque icon.
    static Icon fromBitmaps(const Bitmap& color, const Bitmap& mask);
    // From a .ico file at the requested size (0: its own); null when it cannot be read.
    static Icon fromFile(const QString& path, QSize size = QSize());
    // One of the program's numbered icons (the icon set shared with the state buttons) at the
    // requested size (0: its own); null when there is no such icon.
    static Icon fromNumbered(int id, QSize size = QSize());

    bool isNull() const { return m_color.isNull(); }
    const Bitmap& color() const { return m_color; }
    const Bitmap& mask() const { return m_mask; }
    QPoint hotSpot() const { return m_hotSpot; }
    QSize size() const { return m_color.size(); }

private:
    Bitmap m_color;
    Bitmap m_mask;
    QPoint m_hotSpot;
};

// The resource path of the program's numbered icon id (the low 16 bits count).
QString numberedIconPath(int id);
// The numbered icon's own size: none when there is no such icon, empty when it has no size.
std::optional<QSize> numberedIconSize(int id);
// The numbered icon rendered as a transparent picture, at its own size when size is empty; null
// when there is no such icon or it has no size.
QImage renderNumberedIcon(int id, QSize size = QSize());

// ---- The surface ------------------------------------------------------------------------------

// The desktop's two-pixel edges: raised, sunken, and etched (a sunken groove with a raised line
// inside).
enum class Edge { Raised, Sunken, Etched };

class DeviceContext {
public:
    // Draws through a painter that stays the caller's; the painter's state comes back as it was
    // when this ends. Where the painter's device is a Qt image (a memory picture, a test image),
    // areas can also be read and written as pixels.
    explicit DeviceContext(QPainter& painter);
    // A memory surface on a bitmap: draws into the bitmap (32-bit) or only reads it and copies
    // blocks into it (8- and 1-bit). A null bitmap gives a surface that draws nothing.
    explicit DeviceContext(Bitmap& bitmap);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // False when there is nothing to draw on.
    bool isValid() const;
    // True when areas can be read back as pixels.
    bool canReadPixels() const;
    QPainter* painter() { return m_painter; }
    // The bitmap of a memory surface, null otherwise.
    Bitmap* bitmap() { return m_bitmap; }

    // Selected objects; each Select gives back the one it replaced.
    Pen SelectObject(const Pen& pen);
    Brush SelectObject(const Brush& brush);
    Font SelectObject(const Font& font);
    const Pen& currentPen() const { return m_pen; }
    const Brush& currentBrush() const { return m_brush; }
    const Font& currentFont() const { return m_font; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }

    // Origins: a logical point p lands on the painter's point p - window origin + viewport origin.
    QPoint SetWindowOrg(int x, int y);
    QPoint SetViewportOrg(int x, int y);
    QPoint GetWindowOrg() const { return m_windowOrg; }
    QPoint GetViewportOrg() const { return m_viewportOrg; }
    // The clip rectangle (or the whole device) in logical coordinates.
    QRect GetClipBox() const;

    // Lines with the current pen; the end pixel is not drawn.
    QPoint MoveTo(int x, int y);
    bool LineTo(int x, int y);
    QPoint GetCurrentPosition() const { return m_position; }
    // Shapes: the pen frames, the brush fills, right and bottom (exclusive) edges left out.
    bool Rectangle(int left, int top, int right, int bottom);
    bool RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    bool Ellipse(int left, int top, int right, int bottom);
    // Fills with a brush (not the selected one), right and bottom edge left out.
    void FillRect(const QRect& r, const Brush& brush);
    void FillSolidRect(const QRect& r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    // One-pixel frame: top and left in one colour, right and bottom in the other.
    void Draw3dRect(const QRect& r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // The desktop's two-pixel edge around the rectangle.
    void DrawEdge(const QRect& r, Edge edge);
    // Fills with the current brush from (x, y) outward up to pixels of the border colour. False
    // where pixels cannot be read, the start is outside or already the border colour.
    bool FloodFill(int x, int y, COLORREF border);
    COLORREF GetPixel(int x, int y) const; // 0xFFFFFFFF where it cannot be read
    COLORREF SetPixel(int x, int y, COLORREF c);

    // Text with the selected font and text colour; (x, y) is the cell's top-left. Opaque mode
    // fills the cell with the background colour first.
    bool TextOut(int x, int y, const QString& text);
    // Width and cell height of the text, with the justification in force (measuring does not use
    // it up; drawing does).
    QSize GetTextExtent(const QString& text) const;
    TextMetric GetTextMetrics() const { return m_font.metrics(); }
    // Spreads extra pixels over the next breakCount spaces of the measure and draw calls that
    // follow, the remainder one each to the first ones; 0, 0 resets.
    bool SetTextJustification(int extra, int breakCount);
    // Draws text in the rectangle: left, centred or right; single-line at the top, centre or
    // bottom; several lines split at "\r\n" (or "\n"). DT_CALCRECT only measures, widening or
    // narrowing the rectangle's right and setting its bottom. Gives the text's height.
    int DrawText(const QString& text, QRect* rect, unsigned format);

    // Pixels of an area (logical coordinates) as 32-bit values, bottom row first: one block per
    // call. Only where canReadPixels(); parts outside the device read as 0 and are not written.
    bool readPixels(const QRect& area, std::vector<std::uint32_t>& pixels) const;
    bool writePixels(const QRect& area, const std::vector<std::uint32_t>& pixels);

    // Block copies from a readable surface, combined by hand for SRCCOPY, SRCAND and SRCPAINT
    // (all 32 bits). Onto a surface that cannot be read only SRCCOPY, SRCAND and SRCPAINT of
    // opaque colours are drawn.
    bool BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX, int srcY,
                std::uint32_t rop = SRCCOPY);
    // Nearest-neighbour stretch of the source area onto the destination area.
    bool StretchBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX,
                    int srcY, int srcWidth, int srcHeight, std::uint32_t rop = SRCCOPY);

    // Draws an icon at its own size or stretched: the mask clears, the colour is drawn over.
    bool DrawIcon(int x, int y, const Icon& icon);
    bool DrawIconEx(int x, int y, const Icon& icon, int width, int height);

private:
    struct Justify {
        int extra = 0;
        int count = 0;
        int used = 0; // spaces drawn so far
    };
    void applyTransform();
    void applyPen();
    void applyBrush();
    void strokeStyled(const QPoint* points, int count);
    bool drawShape(const QRect& box, qreal rx, qreal ry);
    QImage* targetImage() const;
    bool toDevice(const QRect& logical, QRect& device) const;
    int measureWidth(const QString& text, int firstSpace) const;
    int drawRun(int x, int y, const QString& text);
    bool blit(const QRect& dst, const DeviceContext& src, const QRect& srcArea, std::uint32_t rop);

    QPainter* m_painter = nullptr;
    QPainter* m_ownPainter = nullptr;
    Bitmap* m_bitmap = nullptr;
    QTransform m_base; // the painter's own transformation when this began
    Pen m_pen;
    Brush m_brush = Brush::solid(0xFFFFFF);
    Font m_font;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    QPoint m_windowOrg;
    QPoint m_viewportOrg;
    QPoint m_position;
    Justify m_justify;
};

// Selects a pen, brush or font for as long as it lives, then the one it replaced again.
template <typename Object> class Selector {
public:
    Selector(DeviceContext& dc, const Object& object) : m_dc(dc), m_old(dc.SelectObject(object)) {}
    ~Selector() { m_dc.SelectObject(m_old); }
    Selector(const Selector&) = delete;
    Selector& operator=(const Selector&) = delete;

private:
    DeviceContext& m_dc;
    Object m_old;
};
using SelectPen = Selector<Pen>;
using SelectBrush = Selector<Brush>;
using SelectFont = Selector<Font>;

// Keeps the selected objects, colours, background mode, origins and justification, and puts them
// back when it ends.
class SaveDC {
public:
    explicit SaveDC(DeviceContext& dc);
    ~SaveDC();
    SaveDC(const SaveDC&) = delete;
    SaveDC& operator=(const SaveDC&) = delete;

private:
    DeviceContext& m_dc;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    COLORREF m_text;
    COLORREF m_bk;
    int m_mode;
    QPoint m_windowOrg;
    QPoint m_viewportOrg;
};

// The two-pixel edges and frames of the desktop's controls, for code that paints on a plain
// painter (right() and bottom() of the rectangle are inside it, as QRect has them).
void draw3dRect(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight);
void drawEdge(QPainter& p, const QRect& r, Edge edge);
void fillSolid(QPainter& p, const QRect& r, COLORREF colour);

// ---- Regions ----------------------------------------------------------------------------------

// An area of whole pixels, as windows are shaped and areas filled: rectangles leave out their
// right and bottom edge. Also shapes a window (QWidget::setMask(region.qregion())).
class Region {
public:
    Region() = default;
    explicit Region(const QRegion& region) : m_region(region) {}
    // The rectangle with these edges.
    static Region rect(int left, int top, int right, int bottom);
    // The rectangle with its corners rounded by quarters of an ellipse ellipseWidth by
    // ellipseHeight (each held to the rectangle's side).
    static Region roundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    // The inside of a polygon by the odd-even rule.
    static Region polygon(const std::vector<QPoint>& points);

    Region united(const Region& other) const { return Region(m_region.united(other.m_region)); }
    bool contains(const QPoint& p) const { return m_region.contains(p); }
    bool isEmpty() const { return m_region.isEmpty(); }
    QRect boundingRect() const { return m_region.boundingRect(); }
    const QRegion& qregion() const { return m_region; }

private:
    QRegion m_region;
};

// Fills the region (logical coordinates) with the brush.
bool FillRgn(DeviceContext& dc, const Region& region, const Brush& brush);
// Paints a band inside the region's boundary with the brush: width pixels wide at its left and
// right edges, height pixels high at its top and bottom edges.
bool FrameRgn(DeviceContext& dc, const Region& region, const Brush& brush, int width, int height);

} // namespace platform::ui
