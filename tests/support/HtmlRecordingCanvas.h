/*
 * Stands in for a real drawing surface so that tests can check what was drawn, where and in what
 * state. The setters only store the current font, colours and background mode and leave no entry
 * of their own. A drawing method builds a record of its position and size, adds the details of its
 * kind and passes it to one shared step that counts it and, while recording is on, keeps it. Text
 * copies the stored state at that moment, so setters must run before the text they apply to.
 */
#pragma once

// A surface for the HTML text drawer without fonts: every character advances 8 pixels, the cell
// is 13 high (ascent 10, descent 3) at any size, and every drawing call is recorded.

#include "HtmlCanvas.h"
#include "HtmlText.h"

#include <string>
#include <vector>

class HtmlRecordingCanvas : public HtmlCanvas {
public:
    static constexpr int kAdvance = 8;
    static constexpr int kAscent = 10;
    static constexpr int kDescent = 3;

    // Fields that a kind does not use keep their defaults. For a line, width and height are the
    // signed distance to its end point: from (10, 5) to (2, 5) the width is -8.
    struct Call {
        std::string what; // "text", "line", "frame", "fill", "bitmap", "icon", "cell", "tile"
        int x = 0, y = 0, width = 0, height = 0;
        std::string text;
        HtmlFont font;
        platform::ui::COLORREF colour = 0;  // text, line or fill colour; frame top-left
        platform::ui::COLORREF colour2 = 0; // frame bottom-right
        int style = 0;
        int penWidth = 0;
        int bkMode = 0;
        int index = 0;
        HtmlImageEffect effect;
    };

    // Set to false to count calls without keeping them.
    bool record = true;
    std::vector<Call> calls;
    // Goes on counting while record is false, so it can exceed calls.size().
    std::size_t callCount = 0;

    // The font is only noted for later text calls; it changes neither the metrics nor the widths.
    void setFont(const HtmlFont& font) override { m_font = font; }
    platform::ui::TextMetric metrics() const override {
        platform::ui::TextMetric tm;
        tm.ascent = kAscent;
        tm.descent = kDescent;
        tm.height = kAscent + kDescent;
        return tm;
    }
    // Measured from charCount, not from the byte length, so a count of three gives 24.
    int textWidth(std::string_view text) override { return kAdvance * static_cast<int>(htmltext::charCount(text)); }
    void setTextColor(platform::ui::COLORREF colour) override { m_text = colour; }
    void setBkColor(platform::ui::COLORREF colour) override { m_bk = colour; }
    void setBkMode(int mode) override { m_mode = mode; }
    void textOut(int x, int y, std::string_view text) override {
        Call c = call("text", x, y, textWidth(text), kAscent + kDescent);
        c.text = std::string(text);
        c.font = m_font;
        c.colour = m_text;
        // For text the second colour is the background, stored whatever the background mode is.
        c.colour2 = m_bk;
        c.bkMode = m_mode;
        add(std::move(c));
    }
    // Of the three colours only the first is kept, and the last two numbers are dropped.
    void fillBackground(int style, const QRect& r, platform::ui::COLORREF colour, platform::ui::COLORREF,
                        platform::ui::COLORREF, int, int) override {
        Call c = call("fill", r.x(), r.y(), r.width(), r.height());
        c.style = style;
        c.colour = colour;
        add(std::move(c));
    }
    void drawFrame(const QRect& r, platform::ui::COLORREF topLeft, platform::ui::COLORREF bottomRight, int style,
                   int penWidth) override {
        Call c = call("frame", r.x(), r.y(), r.width(), r.height());
        c.colour = topLeft;
        c.colour2 = bottomRight;
        c.style = style;
        c.penWidth = penWidth;
        add(std::move(c));
    }
    void drawLine(int x1, int y1, int x2, int y2, platform::ui::COLORREF colour, int style, int penWidth) override {
        Call c = call("line", x1, y1, x2 - x1, y2 - y1);
        c.colour = colour;
        c.style = style;
        c.penWidth = penWidth;
        add(std::move(c));
    }
    // The image, the flag and the colour are not kept, so a test can check only place, size and
    // effect.
    void drawBitmap(int x, int y, int width, int height, const platform::ui::Bitmap&, bool, platform::ui::COLORREF,
                    const HtmlImageEffect& e) override {
        Call c = call("bitmap", x, y, width, height);
        c.effect = e;
        add(std::move(c));
    }
    void drawIcon(int x, int y, int width, int height, const platform::ui::Icon&, const HtmlImageEffect& e) override {
        Call c = call("icon", x, y, width, height);
        c.effect = e;
        add(std::move(c));
    }
    void drawStripCell(int x, int y, int width, int height, const platform::ui::Bitmap&, int index, int, int, bool,
                       platform::ui::COLORREF, const HtmlImageEffect& e) override {
        Call c = call("cell", x, y, width, height);
        c.index = index;
        c.effect = e;
        add(std::move(c));
    }
    void tileBitmap(const QRect& r, const platform::ui::Bitmap&) override {
        add(call("tile", r.x(), r.y(), r.width(), r.height()));
    }

    // The calls of one kind, in order.
    std::vector<Call> of(const std::string& what) const {
        // Holds copies, so the result stays valid when further calls are recorded.
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }
    // The drawn texts joined by "|".
    std::string texts() const {
        // Texts ab and cd give ab|cd. The bar is added only once something is in the result, so an
        // empty first text leaves no trace.
        std::string out;
        for (const Call& c : calls)
            if (c.what == "text")
                out += (out.empty() ? "" : "|") + c.text;
        return out;
    }

private:
    static Call call(const char* what, int x, int y, int w, int h) {
        Call c;
        c.what = what;
        c.x = x;
        c.y = y;
        c.width = w;
        c.height = h;
        return c;
    }
    void add(Call c) {
        ++callCount;
        if (record)
            calls.push_back(std::move(c));
    }
    HtmlFont m_font;
    // Text drawn before any setter has run is recorded with these values, black on white.
    platform::ui::COLORREF m_text = 0, m_bk = 0xFFFFFF;
    int m_mode = 1;
};
