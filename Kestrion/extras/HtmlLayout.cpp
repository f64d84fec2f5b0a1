// The drawer's two passes: the document cut into runs and tables, runs laid out line by line with
// breaking, alignment, justification and vertical placement, and the objects of a run (rules,
// breaks, tabs, images, strips and strings). The measuring pass records the lines, links,
// animations and tables; the drawing pass reads them back in the same order.

#include "CHtmlDrawer.h"
#include "HtmlText.h"

#include <QString>
#include <algorithm>

using namespace platform::ui;
using namespace htmltext;

namespace {

constexpr int kMaxCount = 1000;    // line breaks or tab stops of one tag
constexpr int kMaxFontSize = 1000; // pixels
constexpr int kMaxPenWidth = 1000; // pixels
// A line may be broken after any of these. All are single-byte ASCII, so a byte search for them
// cannot hit the inside of a longer UTF-8 character.
constexpr const char* kBreakChars = " -.,!:;)}]?";

std::string rtrimSpaces(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// 1 gives upper case, 2 lower case, and 3 lower case with the letters a to z raised at the start
// and after a space: "hello WORLD" becomes "Hello World". It works on one stretch of text between
// tags, so with 3 a letter right after a tag is raised even inside a word.
std::string transformText(const std::string& text, int transform) {
    if (transform < 1 || transform > 3)
        return text;
    QString s = QString::fromUtf8(text);
    s = transform == 1 ? s.toUpper() : s.toLower();
    if (transform == 3) {
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s[i] >= 'a' && s[i] <= 'z' && (i == 0 || s[i - 1] == ' '))
                s[i] = s[i].toUpper();
    }
    return s.toStdString();
}

// The area is computed in 64 bits, since the product of two permitted sides need not fit an int.
bool imageSizeAllowed(int width, int height) {
    return width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           static_cast<long long>(width) * height <= kMaxBitmapPixels;
}

} // namespace

// ---- Entry points -----------------------------------------------------------------------------

void CHtmlDrawer::runPass(HtmlCanvas& canvas, bool measuring, const Box& box, QSize& size) {
    // The canvas is borrowed for this one pass; the pointer is cleared afterwards, so the layout
    // methods can only be used from within a pass.
    m_canvas = &canvas;
    m_measuring = measuring;
    m_justify = {};
    size = layoutDocument(box);
    m_canvas = nullptr;
}

// Leaves the expanded markup, the lines and the tables behind for DrawPrepared, which depends on
// them. Empty markup gives the size 0 by 0.
void CHtmlDrawer::MeasureMarkup(HtmlCanvas& canvas, const std::string& markup, QSize& size) {
    m_prepared = ExpandEntities(markup);
    size = QSize(0, 0);
    if (m_prepared.empty())
        return;
    m_tables.clear();
    // Counting the "<table" texts gives room for that many table records and one more, so adding
    // them needs no new storage during the pass.
    std::size_t tables = 0;
    for (std::size_t at = m_prepared.find("<table"); at != std::string::npos; at = m_prepared.find("<table", at + 1))
        ++tables;
    m_tables.reserve(tables + 1);
    QSize content;
    runPass(canvas, true, Box{0, 0, m_maxWidth, 0}, content);
    // Markup that takes no room is dropped, and drawing then does nothing. The size still comes
    // out as 1 by 1 because of the added pixel, which is why DrawMarkupAt tests the prepared text
    // as well as the size.
    if (content.width() == 0 && content.height() == 0)
        m_prepared.clear();
    int width = content.width();
    // The limit applies before the extra pixel: content 250 wide under a maximum of 200 reports
    // 201.
    if (m_maxWidth != 0 && width > m_maxWidth)
        width = m_maxWidth;
    size = QSize(width + 1, content.height() + 1);
}

void CHtmlDrawer::DrawMarkupAt(HtmlCanvas& canvas, const std::string& markup, QPoint point) {
    QSize size;
    MeasureMarkup(canvas, markup, size);
    if (size.width() == 0 || size.height() == 0 || m_prepared.empty())
        return;
    QSize drawn;
    runPass(canvas, false, Box{point.x(), point.y(), point.x() + size.width(), point.y() + size.height()}, drawn);
}

void CHtmlDrawer::DrawPrepared(HtmlCanvas& canvas, const QRect& rect) {
    if (m_prepared.empty())
        return;
    QSize drawn;
    // The box has its right and bottom edges outside, while QRect::right() is the last pixel
    // inside, so the edges are computed from the width and height.
    runPass(canvas, false, Box{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()},
            drawn);
}

void CHtmlDrawer::MeasureMarkup(DeviceContext& dc, const std::string& markup, QSize& size) {
    HtmlDeviceCanvas canvas(dc, m_drawManager);
    MeasureMarkup(canvas, markup, size);
}

void CHtmlDrawer::DrawMarkupAt(DeviceContext& dc, const std::string& markup, QPoint point) {
    HtmlDeviceCanvas canvas(dc, m_drawManager);
    DrawMarkupAt(canvas, markup, point);
}

void CHtmlDrawer::DrawPrepared(DeviceContext& dc, const QRect& rect) {
    HtmlDeviceCanvas canvas(dc, m_drawManager);
    DrawPrepared(canvas, rect);
}

// ---- Document ---------------------------------------------------------------------------------

QSize CHtmlDrawer::layoutDocument(const Box& box) {
    // The link areas are those of the last pass.
    m_links.clear();
    // Lines and animations recorded by the measuring pass have to survive into the drawing pass,
    // so only measuring clears them.
    if (m_measuring) {
        m_lines.clear();
        m_animations.clear();
    }
    // The counters restart in both passes, so that the same line, link or animated strip gets the
    // same number each time. The link and animation counters begin at -1 because they are raised
    // before use, which makes the first one 0.
    m_lineIndex = 0;
    m_tableIndex = -1;
    m_tableDepth = 0;
    m_linkCounter = -1;
    m_animationIndex = -1;
    m_stack.clear();
    m_style.cellWidth = m_style.cellHeight = 0;
    // The order matters: defaults first, then the "body" rule over them, then the font, whose
    // metrics the first line needs.
    ResetStyle();
    ApplyRule("body", m_style);
    rebuildFont();

    long long width = 0, height = 0;
    Box rest = box;
    const std::string& text = m_prepared;
    std::size_t pos = 0;
    // Text and tables alternate down the page: what lies before the next table is laid out as a
    // run, then the table itself. The document is as wide as its widest piece and as high as all
    // of them together.
    while (pos < text.size()) {
        const std::size_t start = pos;
        const bool table = FindTag(text, pos, "table");
        QSize piece(0, 0);
        if (pos > start)
            piece = layoutRun(text.substr(start, pos - start), rest);
        width = std::max<long long>(width, piece.width());
        height = clampCoord(height + piece.height());
        // Only drawing needs the real position of the next piece; measuring adds up heights and
        // leaves the top where it was.
        if (!m_measuring)
            rest.top = clampCoord(static_cast<long long>(rest.top) + piece.height());
        if (!table)
            break;
        const std::size_t end = SkipTable(text, pos);
        piece = layoutTable(text.substr(pos, end - pos), rest);
        width = std::max<long long>(width, piece.width());
        height = clampCoord(height + piece.height());
        if (!m_measuring)
            rest.top = clampCoord(static_cast<long long>(rest.top) + piece.height());
        pos = end; // always past the table's start
    }
    m_stack.clear();
    return QSize(clampCoord(width), clampCoord(height));
}

// ---- Runs -------------------------------------------------------------------------------------

QSize CHtmlDrawer::layoutRun(const std::string& run, const Box& box) {
    // Images take this colour for their effect: the shadow colour, or the disabled colour when the
    // drawer is disabled.
    m_effectColor = m_enabled ? m_shadowColor : m_disabledColor;
    const std::string text = "<body>" + run + "</body>";
    m_box = box;
    m_runWidth = 0;
    m_wrapped = 0;
    m_lineTop = box.top;
    const int firstLine = m_lineIndex;
    m_x = beginLine(box.left);

    std::size_t pos = 0;
    std::string textPart, tag;
    // Each token may carry text, a tag or both. The text is placed first, while the style before
    // the tag is still in force.
    while (NextToken(text, pos, textPart, tag)) {
        if (!textPart.empty())
            placeText(transformText(textPart, m_style.textTransform));
        if (!tag.empty())
            processTag(tag);
    }
    // Closes a last line that has something on it. A run ending in a line break has already begun
    // a new, empty line, and that one adds no height. Clearing the wrapped mark keeps the last
    // line from being stretched.
    if (m_x != m_lineStart) {
        m_wrapped = 0;
        newLine(1);
    }
    setJustification(0, 0);
    long long width = m_runWidth;
    // A percentage rule was measured as one pixel, so its share is added now that the widest line
    // is known. With a widest line of 200, a line holding just a 100% rule asks for 1 + 200 = 201.
    for (int i = firstLine; i < m_lineIndex && i < static_cast<int>(m_lines.size()); ++i) {
        const LineRecord& line = m_lines[static_cast<std::size_t>(i)];
        if (line.percent != 0)
            width = std::max(width, line.width + mulDiv(line.percent, width, 100));
    }
    return QSize(clampCoord(width), clampCoord(static_cast<long long>(m_lineTop) - box.top));
}

// While measuring, this starts an empty record and keeps x. While drawing, it fetches the record
// made for the same line number and derives the starting x and the justification from it, so both
// passes must break lines in the same places.
int CHtmlDrawer::beginLine(int x) {
    if (m_measuring) {
        m_line = LineRecord{};
        m_line.align = m_style.hAlign;
        m_line.wrapped = m_wrapped;
        m_lineStart = x;
        return x;
    }
    const auto index = static_cast<std::size_t>(m_lineIndex);
    if (index < m_lines.size()) {
        m_line = m_lines[index];
    } else {
        // More lines than measured (a narrower rectangle): go on with a plain line.
        m_line = LineRecord{};
        m_line.height = m_metrics.height;
    }
    const int w = m_box.width();
    if (m_line.percent != 0)
        m_line.width = clampCoord(m_line.width + mulDiv(w, m_line.percent, 100));
    // Only a line that ended by wrapping is stretched; the last line of a run, or one ended by a
    // break, keeps its natural spacing.
    if (m_line.align == 3 && m_line.wrapped)
        setJustification(w - m_line.width, m_line.spaces);
    else
        setJustification(0, 0);
    // These two hold the spaces and the natural width not yet drawn on this line; placeText takes
    // each piece off them.
    m_justifyLeft = m_line.spaces;
    m_widthLeft = m_line.width;
    // A line wider than the rectangle starts at its left edge.
    if (m_line.align == 1)
        x = m_box.left + std::max(0, (w - m_line.width) / 2);
    else if (m_line.align == 2)
        x = m_box.left + std::max(0, w - m_line.width);
    m_lineStart = x;
    return x;
}

void CHtmlDrawer::newLine(int count) {
    if (m_measuring) {
        // A line with nothing on it still takes the height of the current font.
        if (m_line.height == 0)
            m_line.height = m_metrics.height;
        const int width = clampCoord(static_cast<long long>(m_x) - m_box.left);
        m_runWidth = std::max(m_runWidth, width);
        m_line.width = width;
        // Up to here the height covers only the part above the baseline and the tallest object.
        // Text with an ascent of 13 and a height of 16 gives 13 + 3 = 16; beside an image of 24
        // the line becomes 24 + 3 = 27.
        m_line.height = clampCoord(static_cast<long long>(m_line.height) + m_line.descent);
        m_line.wrapped = m_wrapped;
        const auto index = static_cast<std::size_t>(m_lineIndex);
        if (index < m_lines.size())
            m_lines[index] = m_line;
        else
            m_lines.push_back(m_line);
    }
    ++m_lineIndex;
    // Repeated breaks make one record but move down by several heights: three breaks on a line of
    // 16 move 48 pixels.
    m_lineTop = clampCoord(m_lineTop + static_cast<long long>(std::max(count, 1)) * m_line.height);
    m_x = beginLine(m_box.left);
}

// Measuring splits the font's height into ascent and descent, so that fonts of different sizes on
// one line can share a baseline. The real position is known only when drawing, once the whole line
// has been measured.
int CHtmlDrawer::placeTextTop(int y, int h) {
    if (m_measuring) {
        m_line.descent = std::max(m_line.descent, h - m_metrics.ascent);
        m_line.height = std::max(m_line.height, m_metrics.ascent);
        return y;
    }
    const long long H = m_line.height, D = m_line.descent;
    switch (m_style.vAlign) {
    case 1:
        return clampCoord(y + (H - m_metrics.height) / 2);
    case 2:
        return clampCoord(y + H - m_metrics.ascent);
    case 3:
        // The baseline lies D above the line's bottom. With a height of 27, a descent of 3 and an
        // ascent of 13, the text starts at 11 and its baseline is at 24.
        return clampCoord(y + H - m_metrics.ascent - D);
    default:
        return y;
    }
}

int CHtmlDrawer::placeObjectTop(int y, int h) {
    if (m_measuring) {
        // An object has no descent and counts with its full height, as if it stood on the
        // baseline.
        m_line.height = std::max(m_line.height, h);
        return y;
    }
    const long long H = m_line.height, D = m_line.descent;
    switch (m_style.vAlign) {
    case 1:
        return clampCoord(y + (H - h) / 2);
    case 2:
        return clampCoord(y + H - h);
    case 3:
        // The object's lower edge rests on the same baseline as text: in a line of 27 with a
        // descent of 3, an image of 24 starts at 0.
        return clampCoord(y + H - D - h);
    default:
        return y;
    }
}

// ---- Text -------------------------------------------------------------------------------------

int CHtmlDrawer::textWidth(std::string_view text) const {
    return m_canvas->textWidth(text);
}

void CHtmlDrawer::setJustification(int extra, int count) {
    // Without spaces, or without room to spare, there is nothing to share out; a line that is too
    // wide is never squeezed.
    if (count <= 0 || extra <= 0)
        m_justify = {};
    else
        m_justify = {extra, count, 0};
}

// The width with the justification in force: each of the next spaces gets its share, the
// remainder one each to the first ones.
int CHtmlDrawer::justifiedWidth(std::string_view text) const {
    long long width = textWidth(text);
    if (m_justify.count > 0) {
        const int spaces = static_cast<int>(countSpaces(text));
        // With 10 pixels over 4 spaces the shares are 3, 3, 2 and 2. The count of used spaces is
        // only read here, so measuring can be repeated without changing the result.
        for (int i = m_justify.used; i < m_justify.used + spaces && i < m_justify.count; ++i)
            width += m_justify.extra / m_justify.count + (i < m_justify.extra % m_justify.count ? 1 : 0);
    }
    return clampCoord(width);
}

void CHtmlDrawer::drawJustified(int x, int y, std::string_view text) {
    if (m_justify.count <= 0 || m_justify.used >= m_justify.count) {
        m_canvas->textOut(x, y, text);
        return;
    }
    long long cx = x;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        // A word keeps its trailing space, so the natural width of the space is already in cx and
        // only the extra share is added after it.
        const std::size_t end = space == std::string_view::npos ? text.size() : space + 1;
        const std::string_view word = text.substr(start, end - start);
        m_canvas->textOut(clampCoord(cx), y, word);
        cx += textWidth(word);
        if (space != std::string_view::npos) {
            // Raises the count of used spaces, so the width of a piece has to be taken with
            // justifiedWidth before the piece is drawn.
            const int i = m_justify.used++;
            if (i < m_justify.count)
                cx += m_justify.extra / m_justify.count + (i < m_justify.extra % m_justify.count ? 1 : 0);
        }
        start = end;
    }
}

// Each turn places what fits on the current line and moves to the next line if text is left. Both
// passes come through here: measuring counts spaces and widths, drawing uses those totals to
// spread the piece.
void CHtmlDrawer::placeText(const std::string& whole) {
    std::string_view text = whole; // what is left to place
    while (!text.empty()) {
        setJustification(0, 0);
        const int h = m_metrics.height;
        const int top = placeTextTop(m_lineTop, h);
        const int available = clampCoord(static_cast<long long>(m_box.right) - m_x);
        std::string piece;
        int w = 0;
        std::size_t fit = text.size();
        // A maximum width of 0 means that lines are not wrapped, so the whole text is measured and
        // placed in one go.
        if (m_maxWidth != 0 && m_box.width() != 0)
            fit = m_canvas->fitPrefix(text, available, w);
        else
            w = textWidth(text);
        if (fit >= text.size()) {
            piece = std::string(text);
            text = {};
        } else {
            // The width goes in by value as that of the fitting prefix and comes back through the
            // last argument as that of the piece cut off.
            piece = breakText(text, fit, w, m_x == m_lineStart, w);
        }
        if (m_measuring) {
            m_line.align = m_style.hAlign;
            m_line.spaces += static_cast<int>(countSpaces(piece));
        } else if (w > 0) {
            // The piece takes up all the width left, so it is the last one on the line. Its
            // trailing spaces are dropped and their width becomes room to share, so that the last
            // visible character can reach the right edge.
            if (w == m_widthLeft && !piece.empty() && piece.back() == ' ') {
                piece = rtrimSpaces(piece);
                m_justifyLeft = static_cast<int>(countSpaces(piece));
                const int trimmed = textWidth(piece);
                m_widthLeft -= w - trimmed;
                w = trimmed;
            }
            // The share is worked out again for each piece, from the room and the spaces still
            // left, because a line may consist of several pieces in different styles.
            if (m_line.align == 3 && m_line.wrapped)
                setJustification(available - m_widthLeft, m_justifyLeft);
            // The natural width comes off first; from the next line on, w is the stretched width,
            // which the link area, the overline and the next x need.
            m_widthLeft -= w;
            w = justifiedWidth(piece);
            addLinkArea(m_x, top, clampCoord(static_cast<long long>(m_x) + w), clampCoord(static_cast<long long>(top) + h));
            drawJustified(m_x, top, piece);
            m_justifyLeft -= static_cast<int>(countSpaces(piece));
            if (m_style.overline)
                m_canvas->drawLine(m_x, top, clampCoord(static_cast<long long>(m_x) + w), top, m_style.textColor,
                                   CDrawManager::LineSolid, m_style.weight >= 700 ? 2 : 1);
        }
        m_x = clampCoord(static_cast<long long>(m_x) + w);
        if (!text.empty()) {
            // Set before newLine, which stores it in the record of the line being closed.
            m_wrapped = 1;
            newLine(1);
        }
    }
}

// Cuts the piece that fits the line from text (which keeps the rest), given the longest prefix
// that fits (fit bytes, fitWidth pixels): after the last break character within it, else, on a
// line with nothing on it yet, that prefix and at least one character, so that every call makes
// progress; otherwise nothing.
std::string CHtmlDrawer::breakText(std::string_view& text, std::size_t fit, int fitWidth, bool lineEmpty, int& width) {
    const std::string_view fitting = text.substr(0, fit + 1); // a break character may end the prefix
    std::size_t best = 0;
    // The search starts at 1, so a break character at the very start does not count and 0 can
    // stand for none found. For "one two three" with 9 bytes fitting, the last break is the space
    // at 7: the piece is "one two" and "three" remains.
    for (std::size_t at = fitting.find_first_of(kBreakChars, 1); at != std::string_view::npos && at <= fit;
         at = fitting.find_first_of(kBreakChars, at + 1))
        best = at;
    if (best != 0) {
        std::string piece = rtrimSpaces(std::string(text.substr(0, best + 1)));
        // Spaces after the break are skipped, so the next line does not start with a gap.
        const std::size_t restStart = text.find_first_not_of(' ', best + 1);
        text = restStart == std::string_view::npos ? std::string_view() : text.substr(restStart);
        width = textWidth(piece);
        return piece;
    }
    if (lineEmpty) {
        // If not even one character fits, one is taken all the same and may stick out; only then
        // does its width have to be measured anew.
        const std::size_t cut = std::max(fit, nextChar(text, 0));
        std::string piece(text.substr(0, cut));
        text.remove_prefix(cut);
        width = cut == fit ? fitWidth : textWidth(piece);
        return piece;
    }
    // The text stays whole. The caller starts a new line and tries again there, where the line is
    // empty and something is sure to be taken.
    width = 0;
    return {};
}

// ---- Tags -------------------------------------------------------------------------------------

void CHtmlDrawer::processTag(const std::string& tag) {
    m_style.group.clear();
    std::string name, attributes;
    SplitTag(tag, name, attributes);
    std::string group;
    bool closing = false;
    const int kind = LookupTag(name, group, closing);
    if (kind == TagNone)
        return;
    // A tag without a group is an object such as an image or a break: it is placed at once and
    // leaves the style stack alone.
    if (group.empty()) {
        placeObject(kind, attributes);
        return;
    }
    // The group is passed to PushPopStyle through the style, so it has to be set first.
    m_style.group = group;
    if (PushPopStyle(closing) == 0)
        return;
    if (!closing)
        applyOpeningTag(kind, name, attributes);
    // Needed after a closing tag too, since the style that comes back may ask for another font or
    // colour.
    rebuildFont();
}

void CHtmlDrawer::applyOpeningTag(int kind, const std::string& name, const std::string& attributes) {
    std::size_t pos = 0;
    std::string attr, value;
    switch (kind) {
    case TagBold:
        // Normal text of 400 becomes 800, while 700 is held at 900.
        m_style.weight = std::min(m_style.weight * 2, 900);
        break;
    case TagItalic:
        // Italic, underline and strikeout are switched over, so the tag inside text that already
        // has the property takes it away and stays visible as a contrast.
        m_style.italic = !m_style.italic;
        break;
    case TagUnderline:
        m_style.underline = !m_style.underline;
        break;
    case TagStrikeout:
        m_style.strikeout = !m_style.strikeout;
        break;
    case TagLeft:
    case TagCenter:
    case TagRight:
    case TagJustify:
        // Relies on the four kinds being consecutive in this order; the result 0 to 3 is what
        // beginLine tests for left, centre, right and justified.
        m_style.hAlign = kind - TagLeft;
        break;
    case TagBaseline:
        m_style.vAlign = 3;
        break;
    case TagTop:
        m_style.vAlign = 0;
        break;
    case TagVCenter:
        m_style.vAlign = 1;
        break;
    case TagBottom:
        m_style.vAlign = 2;
        break;
    case TagRule:
        ApplyRule(name, m_style);
        break;
    case TagSpan:
        // Several classes are applied in the order written, so a later one overrides what an
        // earlier one set.
        while (ReadAttribute(attributes, pos, attr, value))
            if (attr == "class")
                ApplyRule("." + value, m_style);
        break;
    case TagAnchor:
        // An anchor with neither attribute stays kind 2 with an empty target; if both are given,
        // the last one written decides.
        m_style.linkKind = 2;
        m_style.linkTarget.clear();
        while (ReadAttribute(attributes, pos, attr, value)) {
            if (attr == "href") {
                m_style.linkKind = 1;
                m_style.linkTarget = value;
            } else if (attr == "msg") {
                m_style.linkKind = 2;
                m_style.linkTarget = value;
            }
        }
        // Counted before the comparison, so the first anchor is number 0 and the hot link can be
        // recognised by its number in either pass.
        ++m_linkCounter;
        ApplyRule(m_linkCounter == m_hotLink ? "a:hover" : "a:link", m_style);
        break;
    case TagFont:
        while (ReadAttribute(attributes, pos, attr, value)) {
            if (attr == "face") {
                if (!value.empty())
                    m_style.face = value;
            } else if (attr == "size") {
                m_style.fontSize = ParseLength(value, m_style.fontSize, true);
            } else if (attr == "color") {
                m_style.textColor = m_enabled ? ParseColor(value, m_style.textColor) : m_disabledColor;
            } else if (attr == "style") {
                ApplyStyleLetters(value);
            } else if (attr == "weight") {
                m_style.weight = ParseFontWeight(value);
            } else if (attr == "bkgnd") {
                // When the drawer is disabled, the background is left transparent whatever colour
                // is asked for.
                if (value.empty() || value == "transparent" || !m_enabled) {
                    m_style.bkMode = TRANSPARENT;
                } else {
                    m_style.bkMode = OPAQUE;
                    m_style.bkColor = ParseColor(value, m_style.bkColor);
                }
            }
        }
        break;
    default:
        break;
    }
}

// Carries the current style over to the canvas, and has to run after each style change, since the
// layout works from m_metrics. The metrics are read after setFont because they belong to the font
// just chosen. Size and weight are clamped because a style may ask for extreme values.
void CHtmlDrawer::rebuildFont() {
    HtmlFont font;
    font.height = std::clamp(m_style.fontSize, 1, kMaxFontSize);
    font.weight = std::clamp(m_style.weight, 0, 1000);
    font.italic = m_style.italic != 0;
    font.underline = m_style.underline != 0;
    font.strikeout = m_style.strikeout != 0;
    font.face = m_style.face;
    m_canvas->setFont(font);
    m_metrics = m_canvas->metrics();
    m_canvas->setBkMode(m_style.bkMode);
    m_canvas->setTextColor(m_style.textColor);
    m_canvas->setBkColor(m_style.bkColor);
}

void CHtmlDrawer::addLinkArea(int left, int top, int right, int bottom) {
    // A link broken over several lines gets one area for each piece, all with the same link number
    // and target.
    if (m_style.linkKind != 0)
        m_links.push_back(LinkArea{left, top, right, bottom, m_style.linkKind, m_linkCounter, m_style.linkTarget});
}

// ---- Objects ----------------------------------------------------------------------------------

// The count of "br" and "t", written after "=": 1 to kMaxCount.
int CHtmlDrawer::readCount(const std::string& attributes) {
    // The attributes begin with the equals sign, so "=3" gives 3; a bare tag or "=0" gives 1.
    const int n = attributes.size() > 1 ? ParseLength(attributes.substr(1), 1, false) : 1;
    return std::clamp(n, 1, kMaxCount);
}

void CHtmlDrawer::placeObject(int kind, const std::string& attributes) {
    switch (kind) {
    case TagBr:
        m_wrapped = 0;
        newLine(readCount(attributes));
        break;
    case TagTab:
        advanceTab(readCount(attributes));
        break;
    case TagHr:
        placeRule(attributes);
        break;
    case TagString:
        placeString(attributes);
        break;
    default:
        placeImage(kind, attributes);
        break;
    }
}

// With stops every 40 pixels and an offset of 50, the first tab goes to 80 and a second to 120. On
// a stop already, each tab moves a full width. Adding the tab width before the second remainder
// keeps c from being negative when x lies left of the box.
void CHtmlDrawer::advanceTab(int count) {
    const long long offset = static_cast<long long>(m_x) - m_box.left;
    const long long c = ((offset % m_tabWidth) + m_tabWidth) % m_tabWidth;
    long long x = m_x;
    if (c != 0) {
        x += m_tabWidth - c;
        --count;
    }
    m_x = clampCoord(x + static_cast<long long>(count) * m_tabWidth);
}

void CHtmlDrawer::placeRule(const std::string& attributes) {
    // The "hr" rule is applied to a copy, so its settings do not leak into the text that follows.
    StyleRecord copy = m_style;
    copy.borderWidth = 1;
    ApplyRule("hr", copy);
    int width = 100;
    bool percent = true;
    int thickness = copy.borderWidth;
    COLORREF colour = copy.textColor;
    std::size_t pos = 0;
    std::string name, value;
    while (ReadAttribute(attributes, pos, name, value)) {
        if (name == "width") {
            percent = EndsWithPercent(value);
            width = percent ? clampLength(atoiSaturated(value)) : ParseLength(value, width, false);
        } else if (name == "size") {
            thickness = ParseLength(value, copy.borderWidth, false);
        } else if (name == "color") {
            colour = m_enabled ? ParseColor(value, copy.textColor) : m_disabledColor;
        }
    }
    thickness = std::clamp(thickness, 0, kMaxPenWidth);
    int length = width;
    if (percent) {
        if (m_measuring) {
            length = 1;
            // The final box may be wider than what is known now, so one pixel stands in for the
            // rule and the percentage is noted on the line; the percentages of several rules on
            // one line add up.
            m_line.percent = clampLength(static_cast<long long>(m_line.percent) + width);
        } else {
            length = clampCoord(mulDiv(m_box.width(), width, 100));
        }
    }
    if (m_measuring) {
        // Leaves 8 pixels around the rule: one 2 thick needs a line at least 10 high and is drawn
        // at its middle.
        m_line.height = std::max(m_line.height, thickness + 8);
        m_line.align = m_style.hAlign;
    } else {
        const int middle = m_lineTop + m_line.height / 2;
        m_canvas->drawLine(m_x, middle, clampCoord(static_cast<long long>(m_x) + length), middle, colour,
                           CDrawManager::LineSolid, thickness);
    }
    m_x = clampCoord(static_cast<long long>(m_x) + length);
}

void CHtmlDrawer::placeString(const std::string& attributes) {
    int id = 0;
    std::size_t pos = 0;
    std::string name, value;
    while (ReadAttribute(attributes, pos, name, value))
        if (name == "idres" || name == "iddll")
            id = ParseLength(value, id, false);
    // The text is placed in one piece, without wrapping or tag handling; an id of 0 or an empty
    // text places nothing.
    const std::string text = id == 0 ? std::string() : LoadResourceString(id);
    if (text.empty())
        return;
    const int h = m_metrics.height;
    const int top = placeTextTop(m_lineTop, h);
    const int w = textWidth(text);
    if (!m_measuring) {
        addLinkArea(m_x, top, clampCoord(static_cast<long long>(m_x) + w), top + h);
        m_canvas->textOut(m_x, top, text);
    }
    m_x = clampCoord(static_cast<long long>(m_x) + w);
}

// The three kinds differ in how the picture and its size are found; after that they share the
// wrapping, the line height, the link area and the drawing. A picture that cannot be loaded or has
// no size takes up no room.
void CHtmlDrawer::placeImage(int kind, const std::string& attributes) {
    ImageAttributes image;
    ParseImageAttributes(attributes, image);
    const std::string* module = image.srcdll.empty() ? nullptr : &image.srcdll;
    Bitmap bitmap;
    Icon icon;
    const Bitmap* strip = nullptr;
    int drawWidth = 0, drawHeight = 0, cellWidth = 0, cellHeight = 0, index = image.index;
    const bool anySource = image.idres || !image.file.empty() || image.iddll || image.handle;
    // Takes the first source given, in the order resource, file, module, handle. Handles count
    // from 1. A loaded bitmap is held in the local variable, so the pointer is good until
    // placeImage returns.
    auto loadBitmap = [&]() -> const Bitmap* {
        if (image.idres)
            bitmap = LoadBitmapResource(image.idres);
        else if (!image.file.empty())
            bitmap = LoadBitmapFromFile(image.file);
        else if (image.iddll)
            bitmap = LoadBitmapFromModule(image.iddll, module);
        else if (image.handle > 0 && image.handle <= static_cast<int>(m_bitmapHandles.size()))
            return m_bitmapHandles[static_cast<std::size_t>(image.handle - 1)];
        return bitmap.isNull() ? nullptr : &bitmap;
    };
    // A percentage refers to the natural size: 50% of 32 gives 16.
    auto scaled = [](int value, bool percent, int of) { return percent ? clampLength(mulDiv(of, value, 100)) : value; };

    if (kind == TagBmp) {
        strip = loadBitmap();
        if (!strip)
            return;
        const QSize size = CDrawManager::GetBitmapSize(strip);
        drawWidth = scaled(image.width, image.widthPercent, size.width());
        drawHeight = scaled(image.height, image.heightPercent, size.height());
    } else if (kind == TagIcon) {
        const int w = scaled(image.width, image.widthPercent, GetSystemMetrics(SM_CXICON));
        const int h = scaled(image.height, image.heightPercent, GetSystemMetrics(SM_CYICON));
        // Checked before loading, because the loaders are asked for an icon of exactly this size.
        if (w <= 0 || h <= 0 || !imageSizeAllowed(w, h))
            return;
        const Icon* source = nullptr;
        if (image.idres)
            icon = LoadIconResource(image.idres, w, h);
        else if (!image.file.empty())
            icon = LoadIconFromFile(image.file, w, h);
        else if (image.iddll)
            icon = LoadIconFromModule(image.iddll, w, h, module);
        else if (image.handle > 0 && image.handle <= static_cast<int>(m_iconHandles.size()))
            source = m_iconHandles[static_cast<std::size_t>(image.handle - 1)];
        if (!source && !icon.isNull())
            source = &icon;
        if (!source)
            return;
        // Layout goes by the size the icon really has, which may differ from the one asked for.
        const QSize size = CDrawManager::GetIconSize(source);
        drawWidth = size.width();
        drawHeight = size.height();
        if (&icon != source)
            icon = *source;
    } else { // a strip cell
        int cells = 0;
        if (!anySource) {
            // Without a source of its own the cell comes from the drawer's image list, which also
            // supplies the cell size and the mask colour.
            if (!m_imageList || index < 0 || index >= ImageListCount())
                return;
            strip = &m_imageList->strip;
            cellWidth = m_imageList->cellWidth;
            cellHeight = m_imageList->cellHeight;
            image.useMask = true;
            image.mask = m_imageList->mask;
            cells = ImageListCount();
        } else {
            strip = loadBitmap();
            if (!strip)
                return;
            const QSize size = CDrawManager::GetBitmapSize(strip);
            // One given side makes a square cell, and none makes a square of the strip's shorter
            // side: a strip of 64 by 16 has four cells of 16 by 16.
            if (image.cx > 0 && image.cy > 0) {
                cellWidth = image.cx;
                cellHeight = image.cy;
            } else if (image.cx > 0 || image.cy > 0) {
                cellWidth = cellHeight = std::max(image.cx, image.cy);
            } else {
                cellWidth = cellHeight = std::min(size.width(), size.height());
            }
            const int columns = cellWidth > 0 ? size.width() / cellWidth : 0;
            const int rows = cellHeight > 0 ? size.height() / cellHeight : 0;
            cells = columns * rows;
            // Measuring records the animation and drawing takes its current frame back by
            // position. Both happen before the size checks below, so the two passes count the same
            // strips.
            if (image.speed != 0) {
                if (m_measuring) {
                    m_animations.push_back(AnimationState{index, cells, 0, image.speed});
                } else {
                    const auto at = static_cast<std::size_t>(++m_animationIndex);
                    if (at < m_animations.size())
                        index = m_animations[at].frame;
                }
            }
        }
        drawWidth = scaled(image.width, image.widthPercent, cellWidth);
        drawHeight = scaled(image.height, image.heightPercent, cellHeight);
        // A cell number outside the strip gives no size, and the check below then leaves the image
        // out.
        if (index < 0 || index >= cells)
            drawWidth = drawHeight = 0;
    }
    if (drawWidth <= 0 || drawHeight <= 0 || !imageSizeAllowed(drawWidth, drawHeight))
        return;

    const bool shadow = HasShadow(image);
    const int layoutWidth = drawWidth + (shadow ? m_shadowDx : 0);
    const int layoutHeight = drawHeight + (shadow ? m_shadowDy : 0);
    // An image at the start of a line is not moved on, even if it is too wide, since the next line
    // would have no more room for it.
    if (m_maxWidth != 0 && m_box.width() != 0 && m_x != m_lineStart &&
        static_cast<long long>(m_box.right) - m_x - layoutWidth < 0) {
        m_wrapped = 1;
        newLine(1);
    }
    // Set after the possible line change, so that it applies to the line the image ends up on.
    if (m_measuring)
        m_line.align = m_style.hAlign;
    const int top = placeObjectTop(m_lineTop, layoutHeight);
    if (!m_measuring) {
        addLinkArea(m_x, top, clampCoord(static_cast<long long>(m_x) + layoutWidth), top + layoutHeight);
        HtmlImageEffect e;
        // Inside the link under the mouse, the image uses its hot effects.
        e.effects = m_style.linkKind != 0 && m_linkCounter == m_hotLink ? image.hotEffects : image.effects;
        if (!m_enabled)
            e.effects = (e.effects & 0xFF00) | CDrawManager::EffectOneColor;
        e.offset = shadow;
        e.dx = m_shadowDx;
        e.dy = m_shadowDy;
        e.bx = m_shadowBx;
        e.by = m_shadowBy;
        e.colour = m_effectColor;
        if (kind == TagBmp)
            m_canvas->drawBitmap(m_x, top, drawWidth, drawHeight, *strip, image.useMask, image.mask, e);
        else if (kind == TagIcon)
            m_canvas->drawIcon(m_x, top, drawWidth, drawHeight, icon, e);
        else
            m_canvas->drawStripCell(m_x, top, drawWidth, drawHeight, *strip, index, cellWidth, cellHeight,
                                    image.useMask, image.mask, e);
    }
    // Both passes advance by the same width, shadow included, so that what follows lands where it
    // was measured.
    m_x = clampCoord(static_cast<long long>(m_x) + layoutWidth);
}

void CHtmlDrawer::drawBackgroundImage(const Box& box, const std::string& source) {
    // Nothing is tiled while disabled, nor for a source of five characters or fewer, which has no
    // room for a name such as "idres" and a value.
    if (!m_enabled || source.size() <= 5)
        return;
    std::size_t pos = 0;
    skipToWordStart(source, pos);
    // The name ends at the first space or colon, or at the end of the text: "idres:12" gives
    // "idres". A name not known below leaves the bitmap null, and nothing is drawn.
    const std::size_t nameEnd = std::min(source.find_first_of(" :", pos), source.size());
    const std::string name = source.substr(pos, nameEnd - pos);
    pos = nameEnd;
    const std::string value = readValue(source, pos);
    Bitmap bitmap;
    if (name == "idres")
        bitmap = LoadBitmapResource(ParseLength(value, 0, false));
    else if (name == "iddll")
        bitmap = LoadBitmapFromModule(ParseLength(value, 0, false), nullptr);
    else if (name == "file")
        bitmap = LoadBitmapFromFile(value);
    if (!bitmap.isNull())
        m_canvas->tileBitmap(QRect(box.left, box.top, box.width(), box.height()), bitmap);
}
