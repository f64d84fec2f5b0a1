// The drawer's tables: the parts of a table found in its text, the cell grid with spans, column
// widths and row heights, spacing, inset, borders, fills and nested tables.

#include "CHtmlDrawer.h"
#include "HtmlText.h"

#include <algorithm>
#include <tuple>

using namespace platform::ui;
using namespace htmltext;

namespace {

// More columns than this are not laid out; their cells are left out.
constexpr int kMaxColumns = 256;

// The same table for a drawing pass that finds no record of the measuring pass.
CHtmlDrawer::TableLayout& emptyLayout() {
    // One shared object, emptied on each call. It has no rows or columns, so layoutTable places no
    // cells from it and no nested table can ask for it again while it is in use.
    static CHtmlDrawer::TableLayout layout;
    layout = {};
    return layout;
}

// Stepping over a tag this way cannot pass the end of the text, so the result is always a valid
// start for a search or substr.
std::size_t after(const std::string& text, std::size_t pos, std::size_t n) {
    return std::min(text.size(), pos + n);
}

} // namespace

// ---- Finding the parts ------------------------------------------------------------------------

// A table without its closing tag runs to the end of the text it stands in. Each search goes on
// from its last find only, so that the scan costs the table's length however deep it nests.
std::size_t CHtmlDrawer::SkipTable(const std::string& text, std::size_t pos) {
    // Depth counts the table at pos itself, so the search starts behind its opening tag. The
    // result is the place where the matching closing tag begins, not the place after it; SkipCell
    // and SkipRow step over that tag themselves.
    int depth = 1;
    std::size_t open = after(text, pos, 7), close = open;
    bool opened = FindTag(text, open, "table");
    bool closed = FindTag(text, close, "/table");
    for (;;) {
        if (!opened && !closed)
            return text.size();
        // Whichever tag comes first is used up. With one table nested in another, the depth goes
        // 1, 2 at the inner opening, 1 at the inner closing and 0 at the outer closing, whose
        // position is returned.
        if (opened && open < close) {
            ++depth;
            open = after(text, open, 7);
            opened = FindTag(text, open, "table");
        } else {
            if (--depth == 0)
                return close;
            close = after(text, close, 8);
            closed = FindTag(text, close, "/table");
        }
    }
}

namespace {

// Searches for a tag only before limit, so that scanning a row or cell costs its own length.
bool findBefore(std::string_view text, std::size_t& pos, std::string_view name, std::size_t limit) {
    // The searched part reaches a little past limit, so that a tag beginning just before it is
    // still seen whole: for "td" and limit 10 it is 13 characters. A tag found at or after limit
    // is then turned down by the next test.
    const bool found = CHtmlDrawer::FindTag(text.substr(0, std::min(limit + name.size() + 1, text.size())), pos, name);
    if (found && pos < limit)
        return true;
    // A miss puts pos at the end of the text, which lets SkipRow compare positions with std::min
    // without asking first whether a tag was found.
    pos = text.size();
    return false;
}

} // namespace

// Finds the closing tag that belongs to this cell. A nested table has closing cell tags of its
// own, so when one begins before the candidate end, it is skipped whole and the search starts
// again behind it. Without a closing tag the cell runs to the end of the text.
std::size_t CHtmlDrawer::SkipCell(const std::string& text, std::size_t pos) {
    std::size_t from = after(text, pos, 4);
    for (;;) {
        std::size_t end = from, table = from;
        FindTag(text, end, "/td");
        if (!findBefore(text, table, "table", end))
            return end;
        from = after(text, SkipTable(text, table), 6);
    }
}

// Finds the closing tag of the row at pos, passing over whole tables in between and counting rows
// opened directly inside this one.
std::size_t CHtmlDrawer::SkipRow(const std::string& text, std::size_t pos) {
    int depth = 1;
    std::size_t from = after(text, pos, 4);
    for (;;) {
        std::size_t open = from, close = from, table = from;
        const bool c = FindTag(text, close, "/tr");
        const bool o = findBefore(text, open, "tr", close);
        // A table matters only if it comes before the next row tag of either kind. It has to be
        // handled first, since the row tags inside it would otherwise upset the depth.
        const bool t = findBefore(text, table, "table", std::min(open, close));
        if (!o && !c && !t)
            return text.size();
        if (t) {
            from = after(text, SkipTable(text, table), 6);
        } else if (o) {
            ++depth;
            from = after(text, open, 4);
        } else {
            if (--depth == 0)
                return close;
            from = after(text, close, 5);
        }
    }
}

// Returns columns first, then rows. A row's width is the sum of its cells' column spans and the
// widest row sets the grid: two cells, one of them spanning 3, make 4 columns. Row spans reaching
// down from above add nothing to a row's sum.
std::pair<int, int> CHtmlDrawer::CountTableGrid(const std::string& table) {
    int rows = 0, columns = 0;
    std::size_t pos = 0;
    while (FindTag(table, pos, "tr")) {
        ++rows;
        long long sum = 0;
        std::size_t from = after(table, pos, 3);
        for (;;) {
            std::size_t rowEnd = from, cell = from;
            // The row's end is looked for anew behind each skipped cell, so that the closing row
            // tag of a nested table is not taken for this row's.
            FindTag(table, rowEnd, "/tr");
            if (!findBefore(table, cell, "td", rowEnd)) {
                pos = rowEnd;
                break;
            }
            std::size_t tagPos = cell;
            std::string textPart, tag, name, attributes;
            NextToken(table, tagPos, textPart, tag);
            SplitTag(tag, name, attributes);
            // The span is read by the same parser the layout uses, so both agree on it; the style
            // values that come along are thrown away.
            StyleRecord scratch;
            sum += std::clamp(ParseTableAttributes(attributes, scratch, false).first, 1, kMaxColumns);
            from = SkipCell(table, cell);
        }
        columns = static_cast<int>(std::min<long long>(std::max<long long>(columns, sum), kMaxColumns));
    }
    return {columns, rows};
}

// Reads the tag attributes for tables, rows and cells into style and returns the column span and
// row span. The spans are not checked here, so callers clamp them to their grid. Padding, spacing
// and background image are taken for a table only.
std::pair<int, int> CHtmlDrawer::ParseTableAttributes(const std::string& attributes, StyleRecord& style, bool table) {
    int columnSpan = 1, rowSpan = 1;
    std::size_t pos = 0;
    std::string name, value;
    while (ReadAttribute(attributes, pos, name, value)) {
        if (table && name == "cellpadding") {
            style.cellInset = ParseLength(value, style.cellInset, false);
        } else if (table && name == "cellspacing") {
            style.cellSpacing = ParseLength(value, style.cellSpacing, false);
        } else if (table && name == "background") {
            style.backgroundImage = value;
        } else if (name == "rowspan") {
            rowSpan = ParseLength(value, 1, false);
        } else if (name == "colspan") {
            columnSpan = ParseLength(value, 1, false);
        } else if (name == "border") {
            // Border width and style are kept in step, so that either attribute alone is enough: a
            // border of 3 with no style yet gets style 1, a border of 0 removes the style, and
            // below a style without a width gets width 1.
            style.borderWidth = ParseLength(value, style.borderWidth, false);
            if (style.borderWidth == 0)
                style.borderStyle = 0;
            else if (style.borderStyle == 0)
                style.borderStyle = 1;
        } else if (name == "borderstyle") {
            style.borderStyle = ParseBorderStyle(value, style.borderStyle);
            if (style.borderStyle != 0 && style.borderWidth == 0)
                style.borderWidth = 1;
        } else if (name == "bordercolor") {
            // A disabled drawer uses its one disabled colour for borders, whatever the tag says,
            // and ignores the fill attributes further down.
            style.borderLight = style.borderDark = m_enabled ? ParseColor(value, style.borderLight) : m_disabledColor;
        } else if (name == "bordercolorlight") {
            style.borderLight = m_enabled ? ParseColor(value, style.borderLight) : m_disabledColor;
        } else if (name == "bordercolordark") {
            style.borderDark = m_enabled ? ParseColor(value, style.borderDark) : m_disabledColor;
        } else if (name == "bgcolor") {
            if (m_enabled) {
                style.bkColor = ParseColor(value, style.bkColor);
                // A negative fill style means no fill, so a background colour by itself has to
                // switch filling on.
                if (style.fillStyle < 0)
                    style.fillStyle = 0;
            }
        } else if (name == "bgmidcolor") {
            if (m_enabled)
                style.middleColor = ParseColor(value, style.middleColor);
        } else if (name == "bgendcolor") {
            if (m_enabled)
                style.endColor = ParseColor(value, style.endColor);
        } else if (name == "bgeffect") {
            if (m_enabled)
                style.fillStyle = ParseFillStyle(value, style.fillStyle);
        } else if (name == "align") {
            style.hAlign = ParseHAlign(value, style.hAlign);
        } else if (name == "valign") {
            style.vAlign = ParseVAlign(value, style.vAlign);
        } else if (name == "width") {
            style.cellWidth = ParseLength(value, style.cellWidth, false);
        } else if (name == "height") {
            style.cellHeight = ParseLength(value, style.cellHeight, false);
        }
    }
    // Rules and attributes may have left only one of the two set. After this, style and width are
    // both zero or both nonzero, so that a test of either one is enough when drawing.
    if (style.borderStyle == 0 || style.borderWidth == 0)
        style.borderStyle = style.borderWidth = 0;
    // Line styles other than solid keep width 1, and so does any border of a row or cell. Only a
    // solid table border can be thicker.
    if (style.borderStyle != 0 && style.borderStyle != CDrawManager::LineSolid)
        style.borderWidth = 1;
    if (!table && style.borderWidth != 0)
        style.borderWidth = 1;
    return {columnSpan, rowSpan};
}

// ---- Layout -----------------------------------------------------------------------------------

// A table, row or cell opens a style level named by its group, applies its rule and then its
// tag's attributes; a cell starts without a requested width or height of its own.
CHtmlDrawer::Level CHtmlDrawer::openLevel(const char* group, const std::string& text) {
    // Must be paired with closeLevel for the same group. The depth is noted after the push, as
    // closeLevel compares the stack with it, and the attributes are read after the rule so that
    // the tag overrides the style sheet.
    m_style.group = group;
    PushPopStyle(false);
    Level level;
    level.depth = m_stack.size();
    ApplyRule(group, m_style);
    std::string name, attributes;
    SplitTag(ReadTagText(text, level.contentStart), name, attributes);
    const bool table = std::string_view(group) == "table";
    // Placed after the rule and before the attributes, so only the cell's own tag can ask for a
    // size.
    if (std::string_view(group) == "td")
        m_style.cellWidth = m_style.cellHeight = 0;
    level.spans = ParseTableAttributes(attributes, m_style, table);
    rebuildFont();
    return level;
}

// The level closes only when nothing opened inside it is still open.
void CHtmlDrawer::closeLevel(const char* group, const Level& level) {
    // Levels closed inside this one have cleared the group name, so it is set again before the
    // pop.
    m_style.group = group;
    if (m_stack.size() == level.depth)
        PushPopStyle(true);
    m_style.group.clear();
    rebuildFont();
}

// Runs once in the measuring pass, where it builds the grid and works out column widths and row
// heights, and again in the drawing pass, where it takes those sizes, spreads spare width and
// paints. The returned size is the whole table with its borders.
QSize CHtmlDrawer::layoutTable(const std::string& table, const Box& box) {
    // Every level of a table scans the whole text inside it and recurses through its rows and
    // cells: past the bound, a table is laid out as text (its tags are none of a run's).
    if (m_tableDepth >= kMaxTableDepth)
        return layoutRun(table, box);
    ++m_tableDepth;
    // Tables are numbered as they are opened, an outer one before those inside it. Both passes
    // must go through the text in the same order, or a table would be drawn with another one's
    // sizes.
    const int index = ++m_tableIndex;
    if (m_measuring) {
        const auto [columns, rows] = CountTableGrid(table);
        TableLayout layout;
        layout.cells.assign(static_cast<std::size_t>(rows), std::vector<CellLayout>(static_cast<std::size_t>(columns)));
        layout.columnWidths.assign(static_cast<std::size_t>(columns), 0);
        layout.columnFixed.assign(static_cast<std::size_t>(columns), 0);
        layout.rowHeights.assign(static_cast<std::size_t>(rows), 0);
        // Room for every table was reserved before the pass, so references into the list stay
        // valid while nested tables are added.
        if (m_tables.size() < m_tables.capacity())
            m_tables.push_back(std::move(layout));
    }
    // Once the reserved room is used up no record is added, since growing the list would move the
    // layouts that outer tables still refer to. Such a table falls back to the empty layout and
    // shows no cells.
    TableLayout& layout = static_cast<std::size_t>(index) < m_tables.size() ? m_tables[static_cast<std::size_t>(index)]
                                                                             : emptyLayout();

    const Level level = openLevel("table", table);

    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    const long long spacing = m_style.cellSpacing;
    const bool doubleBorder = m_style.borderStyle == CDrawManager::LineDouble;
    // A double border is one pixel of line, a gap and another line: 3 pixels each side in both
    // passes, whatever width a style sheet gave it.
    const long long border = doubleBorder ? 3 : m_style.borderWidth;
    auto totalOf = [&](const std::vector<int>& sizes) {
        // Spacing stands before, between and after the columns, with one extra pixel between
        // neighbours. Widths 50 and 30 with spacing 2 and border 1 give 50 + 30 + 3 * 2 + 1 + 2 =
        // 89. layoutRow steps by the same amounts, so the two must change together.
        long long total = spacing + (static_cast<long long>(sizes.size()) - 1) + 2 * border;
        for (int s : sizes)
            total += s + spacing;
        return clampCoord(total);
    };
    int width = totalOf(layout.columnWidths);
    const int height = totalOf(layout.rowHeights);

    Box inner;
    Box tableBox;
    if (!m_measuring) {
        const int available = box.width();
        int x = box.left;
        const int loose = static_cast<int>(std::count(layout.columnFixed.begin(), layout.columnFixed.end(), 0));
        // Spare width goes to the columns without a fixed width. Dividing by the columns still to
        // be served uses up the remainder: 10 pixels over 3 columns become 3, 3 and 4.
        if (width < available && loose > 0) {
            int surplus = available - width;
            int toServe = loose;
            for (int c = 0; c < columns; ++c) {
                if (layout.columnFixed[static_cast<std::size_t>(c)])
                    continue;
                const int share = surplus / toServe;
                layout.columnWidths[static_cast<std::size_t>(c)] += share;
                surplus -= share;
                --toServe;
            }
            width = totalOf(layout.columnWidths);
        } else if (width < available) {
            if (m_style.hAlign == 1)
                x = box.left + (available - width) / 2;
            else if (m_style.hAlign == 2)
                x = box.right - width;
        }
        tableBox = Box{x, box.top, clampCoord(static_cast<long long>(x) + width),
                       clampCoord(static_cast<long long>(box.top) + height)};
        const QRect rect(tableBox.left, tableBox.top, tableBox.width(), tableBox.height());
        // A fill takes precedence over the background image. Either is painted before the frame
        // and the cells, which would otherwise be covered.
        if (m_style.fillStyle >= 0)
            m_canvas->fillBackground(m_style.fillStyle, rect, m_style.bkColor, m_style.middleColor, m_style.endColor, 5, 0);
        else if (!m_style.backgroundImage.empty())
            drawBackgroundImage(tableBox, m_style.backgroundImage);
        if (m_style.borderWidth > 0) {
            const COLORREF light = m_enabled ? m_style.borderLight : m_disabledColor;
            const COLORREF dark = m_enabled ? m_style.borderDark : m_disabledColor;
            m_canvas->drawFrame(rect, light, dark, m_style.borderStyle, m_style.borderWidth);
        }
        // The inset is the same border value that totalOf counted, 3 for a double border, and not
        // the drawn line width; otherwise the cells would not fit the computed box.
        const int inset = static_cast<int>(border);
        inner = Box{tableBox.left + inset, tableBox.top + inset, tableBox.right - inset, tableBox.bottom - inset};
    }

    if (columns > 0 && rows > 0) {
        std::size_t pos = 0;
        for (int r = 0; r < rows; ++r) {
            // Rows found here fill the grid from the top; if there are fewer than were counted,
            // the remaining grid rows stay without cells.
            if (!FindTag(table, pos, "tr"))
                break;
            const std::size_t end = SkipRow(table, pos);
            layoutRow(table.substr(pos, end - pos), m_measuring ? Box{} : inner, layout, r);
            // The search moves on by at least one character, so the same row cannot be found
            // twice.
            pos = std::max(end, pos + 1);
        }
    }

    if (m_measuring) {
        // Widths and heights from the cells, single spans first, then wider ones.
        std::vector<std::tuple<int, int, int>> bySpan; // span, row, column
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (layout.cells[r][c].colSpan > 0)
                    bySpan.emplace_back(layout.cells[r][c].colSpan, r, c);
        // Sorting by span first means that a wide cell is compared with columns already sized by
        // their single cells, and adds only what is still lacking.
        std::sort(bySpan.begin(), bySpan.end());
        for (const auto& [span, r, c] : bySpan) {
            const CellLayout& cell = layout.cells[r][c];
            if (span == 1) {
                layout.columnWidths[c] = std::max(layout.columnWidths[c], cell.outerWidth);
                if (cell.fixed)
                    layout.columnFixed[c] = 1;
                continue;
            }
            long long sum = 0;
            for (int k = c; k < c + span; ++k) {
                sum += layout.columnWidths[k];
                // A wide cell with a requested width fixes the columns it covers, so none of them
                // takes part in the spare width when drawing.
                if (cell.fixed)
                    layout.columnFixed[k] = 1;
            }
            // The lack is shared evenly and the last column gets the remainder. Columns of 20 and
            // 25 under a cell of 60 lack 15: both grow by 7, the last by 1 more, giving 27 and 33.
            // Spacing inside the span is not counted, so the drawn cell may be wider than it
            // needs.
            if (sum < cell.outerWidth) {
                const int shortfall = static_cast<int>(cell.outerWidth - sum);
                for (int k = c; k < c + span; ++k)
                    layout.columnWidths[k] += shortfall / span;
                layout.columnWidths[c + span - 1] += shortfall % span;
            }
        }
        bySpan.clear();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (layout.cells[r][c].rowSpan > 0)
                    bySpan.emplace_back(layout.cells[r][c].rowSpan, r, c);
        std::sort(bySpan.begin(), bySpan.end());
        for (const auto& [span, r, c] : bySpan) {
            const CellLayout& cell = layout.cells[r][c];
            if (span == 1) {
                layout.rowHeights[r] = std::max(layout.rowHeights[r], cell.outerHeight);
                continue;
            }
            long long sum = 0;
            for (int k = r; k < r + span; ++k)
                sum += layout.rowHeights[k];
            // Rows are shared out in the same way, but the remainder goes to the first row: 10 and
            // 10 under a cell of 25 become 13 and 12.
            if (sum < cell.outerHeight) {
                const int shortfall = static_cast<int>(cell.outerHeight - sum);
                for (int k = r; k < r + span; ++k)
                    layout.rowHeights[k] += shortfall / span;
                layout.rowHeights[r] += shortfall % span;
            }
        }
    }
    // When measuring, the totals must be taken again, because the widths and heights were still
    // zero when they were first added up. When drawing, the box already includes any spare width.
    const QSize size = m_measuring ? QSize(totalOf(layout.columnWidths), totalOf(layout.rowHeights))
                                   : QSize(tableBox.width(), tableBox.height());

    closeLevel("table", level);
    --m_tableDepth;
    return size;
}

// Places one row's cells in the grid. The inner box is that of the whole table, so the offset of
// row r is worked out here from the heights above it.
void CHtmlDrawer::layoutRow(const std::string& row, const Box& inner, TableLayout& layout, int r) {
    const Level level = openLevel("tr", row);

    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    const long long spacing = m_style.cellSpacing;
    int n = 0;
    std::size_t pos = 0;
    while (FindTag(row, pos, "td")) {
        // A column span of -1 marks a place covered by a cell that began further left or in a row
        // above, so the next cell moves on to the first place not covered.
        while (n < columns && layout.cells[r][n].colSpan == -1)
            ++n;
        if (n >= columns)
            break; // cells beyond the counted columns are left out
        const std::size_t end = SkipCell(row, pos);
        const std::string cellText = row.substr(pos, end - pos);
        Box cellBox;
        if (!m_measuring) {
            const CellLayout& cell = layout.cells[r][n];
            // The spans are held to the grid so that the loops below stay within the width and
            // height lists.
            const int colSpan = std::clamp(cell.colSpan, 1, columns - n);
            const int rowSpan = std::clamp(cell.rowSpan, 1, rows - r);
            // With the inner left edge at 1, spacing 2 and widths 50 and 30, the second cell
            // starts at 1 + 2 + 50 + 3 = 56 and ends at 86.
            long long left = inner.left + spacing, top = inner.top + spacing;
            for (int c = 0; c < n; ++c)
                left += layout.columnWidths[c] + spacing + 1;
            for (int k = 0; k < r; ++k)
                top += layout.rowHeights[k] + spacing + 1;
            // A spanning cell also covers the gaps between its columns and rows, hence one spacing
            // and pixel for each further one.
            long long right = left + (colSpan - 1) * (spacing + 1), bottom = top + (rowSpan - 1) * (spacing + 1);
            for (int c = n; c < n + colSpan; ++c)
                right += layout.columnWidths[c];
            for (int k = r; k < r + rowSpan; ++k)
                bottom += layout.rowHeights[k];
            cellBox = Box{clampCoord(left), clampCoord(top), clampCoord(right), clampCoord(bottom)};
        }
        layoutCell(cellText, cellBox, layout, r, n);
        // Read only after layoutCell, which is what stores the spans during measuring.
        const CellLayout& cell = layout.cells[r][n];
        const int colSpan = std::max(1, cell.colSpan);
        if (m_measuring) {
            // The marks are set while measuring and stay in the record, so the drawing pass puts
            // its cells in the same places.
            for (int c = n + 1; c < n + cell.colSpan; ++c)
                layout.cells[r][c].colSpan = layout.cells[r][c].rowSpan = -1;
            for (int k = r + 1; k < r + cell.rowSpan; ++k)
                layout.cells[k][n].colSpan = layout.cells[k][n].rowSpan = -1;
        }
        n += colSpan;
        pos = std::max(end, pos + 1);
    }

    closeLevel("tr", level);
}

// Lays out one cell whose text begins with its own tag. Measuring stores the cell's spans, content
// size and outer size in the grid; drawing paints the background and frame into the given box and
// then the content at its vertical alignment.
void CHtmlDrawer::layoutCell(const std::string& cellText, const Box& box, TableLayout& layout, int r, int c) {
    CellLayout& cell = layout.cells[r][c];
    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    if (m_measuring)
        cell.contentWidth = cell.contentHeight = 0;
    const Level level = openLevel("td", cellText);
    const auto [colSpan, rowSpan] = level.spans;
    std::size_t pos = level.contentStart;

    // What one side of the cell takes up: padding plus border. It is added twice when measuring
    // and taken off each side when drawing.
    const long long frame = static_cast<long long>(m_style.cellInset) + m_style.borderWidth;
    Box content;
    if (m_measuring) {
        // Spans reach at most to the grid's last column and row.
        cell.colSpan = std::clamp(colSpan, 1, columns - c);
        cell.rowSpan = std::clamp(rowSpan, 1, rows - r);
        // A requested width is the least content width, and it marks the cell as fixed so that its
        // column is left out when spare width is shared.
        cell.contentWidth = std::max(0, m_style.cellWidth);
        cell.fixed = m_style.cellWidth > 0 ? 1 : 0;
        content = Box{box.left, box.top, box.left + std::max(0, m_style.cellWidth), box.top};
    } else {
        const QRect rect(box.left, box.top, box.width(), box.height());
        if (m_style.fillStyle >= 0)
            m_canvas->fillBackground(m_style.fillStyle, rect, m_style.bkColor, m_style.middleColor, m_style.endColor, 5, 0);
        if (m_style.borderStyle != 0) {
            const COLORREF light = m_enabled ? m_style.borderLight : m_disabledColor;
            const COLORREF dark = m_enabled ? m_style.borderDark : m_disabledColor;
            // The two colours are passed the other way round from the table's own frame, so a
            // cell's light and dark edges are opposite to the table's.
            m_canvas->drawFrame(rect, dark, light, m_style.borderStyle, 1);
        }
        content = Box{clampCoord(box.left + frame), clampCoord(box.top + frame), clampCoord(box.right - frame),
                      clampCoord(box.bottom - frame)};
        // Alignment uses the content height stored by the measuring pass. With content from 10 to
        // 50 and a height of 20, centring (1) moves the top to 20 and bottom alignment (2) moves
        // it to 30.
        if (m_style.vAlign == 1)
            content.top = clampCoord(content.top + (static_cast<long long>(content.bottom) - content.top - cell.contentHeight) / 2);
        else if (m_style.vAlign == 2)
            content.top = clampCoord(static_cast<long long>(content.bottom) - cell.contentHeight);
    }

    // The content after the "td" tag: runs and nested tables.
    long long contentWidth = cell.contentWidth, contentHeight = 0;
    // Text runs and nested tables are stacked from top to bottom: heights add up, the widest piece
    // sets the width, and content.top moves down past each piece. A table right at the start has
    // no run before it.
    while (pos < cellText.size()) {
        const std::size_t start = pos;
        const bool table = FindTag(cellText, pos, "table");
        QSize piece(0, 0);
        if (pos > start) {
            piece = layoutRun(cellText.substr(start, pos - start), content);
            content.top = clampCoord(static_cast<long long>(content.top) + piece.height());
            contentWidth = std::max<long long>(contentWidth, piece.width());
            contentHeight += piece.height();
        }
        if (!table)
            break;
        // The end is where the nested table's closing tag begins, so that tag becomes the start of
        // the next run.
        const std::size_t end = SkipTable(cellText, pos);
        piece = layoutTable(cellText.substr(pos, end - pos), content);
        content.top = clampCoord(static_cast<long long>(content.top) + piece.height());
        contentWidth = std::max<long long>(contentWidth, piece.width());
        contentHeight += piece.height();
        pos = end;
    }
    if (m_measuring) {
        CellLayout& stored = layout.cells[r][c]; // nested tables leave this table's grid in place
        stored.contentWidth = clampCoord(contentWidth);
        stored.contentHeight = clampCoord(contentHeight);
        // The larger of content and requested size counts, plus the frame on both sides: content
        // 40, requested 60, padding 3 and border 1 give 60 + 2 * 4 = 68.
        stored.outerWidth = clampCoord(std::max<long long>(contentWidth, m_style.cellWidth) + 2 * frame);
        stored.outerHeight = clampCoord(std::max<long long>(contentHeight, m_style.cellHeight) + 2 * frame);
    }

    closeLevel("td", level);
}
