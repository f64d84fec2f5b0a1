#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/DeviceContext.h"

#include <QRect>
#include <cstddef>
#include <string>
#include <string_view>

// What the HTML text drawer asks of a surface: fonts and their metrics, text widths and text,
// fills, frames, lines and images. Texts are UTF-8. The drawer's layout depends on nothing else,
// so it runs on a fake surface with fixed advances as well as on a device context.

// A font as a style asks for it: cell height in pixels, weight 100 to 900, the face as written.
struct HtmlFont {
    int height = 16;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::string face;
    bool operator==(const HtmlFont&) const = default;
    auto operator<=>(const HtmlFont&) const = default;
};

// How an image is drawn: the effect flags of CDrawManager, and the shadow or shift.
struct HtmlImageEffect {
    unsigned effects = 0;
    bool offset = false;
    int dx = 0, dy = 0, bx = 0, by = 0;
    platform::ui::COLORREF colour = 0;
};

class HtmlCanvas {
public:
    virtual ~HtmlCanvas() = default;

    // Makes the font current; its metrics follow.
    virtual void setFont(const HtmlFont& font) = 0;
    virtual platform::ui::TextMetric metrics() const = 0;
    virtual int logPixelsY() const { return 96; }
    virtual int textWidth(std::string_view text) = 0;
    // The longest prefix, in bytes and on a character boundary, whose width is at most limit; its
    // width in width. Costs about as much as measuring what fits, not the whole text.
    virtual std::size_t fitPrefix(std::string_view text, int limit, int& width);

    virtual void setTextColor(platform::ui::COLORREF colour) = 0;
    virtual void setBkColor(platform::ui::COLORREF colour) = 0;
    virtual void setBkMode(int mode) = 0;
    // (x, y) is the top-left of the text's cell.
    virtual void textOut(int x, int y, std::string_view text) = 0;

    virtual void fillBackground(int style, const QRect& rect, platform::ui::COLORREF colour,
                                platform::ui::COLORREF middle, platform::ui::COLORREF end, int granularity,
                                int coloring) = 0;
    virtual void drawFrame(const QRect& rect, platform::ui::COLORREF topLeft, platform::ui::COLORREF bottomRight,
                           int style, int penWidth) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, platform::ui::COLORREF colour, int style,
                          int penWidth) = 0;
    virtual void drawBitmap(int x, int y, int width, int height, const platform::ui::Bitmap& bitmap,
                            bool useTransparent, platform::ui::COLORREF transparent, const HtmlImageEffect& e) = 0;
    virtual void drawIcon(int x, int y, int width, int height, const platform::ui::Icon& icon,
                          const HtmlImageEffect& e) = 0;
    virtual void drawStripCell(int x, int y, int width, int height, const platform::ui::Bitmap& strip, int index,
                               int cellWidth, int cellHeight, bool useTransparent,
                               platform::ui::COLORREF transparent, const HtmlImageEffect& e) = 0;
    // Covers the rectangle with copies of the bitmap from its top-left.
    virtual void tileBitmap(const QRect& rect, const platform::ui::Bitmap& bitmap) = 0;
};

class CDrawManager;

// The drawer's surface on a device context, drawing through a drawing manager. The device
// context's font, colours and background mode come back as they were when this ends.
class HtmlDeviceCanvas final : public HtmlCanvas {
public:
    HtmlDeviceCanvas(platform::ui::DeviceContext& dc, CDrawManager& drawManager);
    ~HtmlDeviceCanvas() override;

    void setFont(const HtmlFont& font) override;
    platform::ui::TextMetric metrics() const override;
    int textWidth(std::string_view text) override;
    std::size_t fitPrefix(std::string_view text, int limit, int& width) override;
    void setTextColor(platform::ui::COLORREF colour) override;
    void setBkColor(platform::ui::COLORREF colour) override;
    void setBkMode(int mode) override;
    void textOut(int x, int y, std::string_view text) override;
    void fillBackground(int style, const QRect& rect, platform::ui::COLORREF colour, platform::ui::COLORREF middle,
                        platform::ui::COLORREF end, int granularity, int coloring) override;
    void drawFrame(const QRect& rect, platform::ui::COLORREF topLeft, platform::ui::COLORREF bottomRight, int style,
                   int penWidth) override;
    void drawLine(int x1, int y1, int x2, int y2, platform::ui::COLORREF colour, int style, int penWidth) override;
    void drawBitmap(int x, int y, int width, int height, const platform::ui::Bitmap& bitmap, bool useTransparent,
                    platform::ui::COLORREF transparent, const HtmlImageEffect& e) override;
    void drawIcon(int x, int y, int width, int height, const platform::ui::Icon& icon,
                  const HtmlImageEffect& e) override;
    void drawStripCell(int x, int y, int width, int height, const platform::ui::Bitmap& strip, int index,
                       int cellWidth, int cellHeight, bool useTransparent, platform::ui::COLORREF transparent,
                       const HtmlImageEffect& e) override;
    void tileBitmap(const QRect& rect, const platform::ui::Bitmap& bitmap) override;

    // The faces the drawer's default style sheet names (Verdana, Arial, Courier) stand for fixed
    // faces of the machine, Latin first, then CJK; done once.
    static void installFaceSubstitutes();

private:
    platform::ui::DeviceContext& m_dc;
    CDrawManager& m_dm;
    platform::ui::SaveDC m_saved;
    const platform::ui::Font* m_font = nullptr;
};
