// The drawer's vocabulary: tags, entities, colour names, the style sheet, and the parsers of
// markup, attributes, declarations and values.

#include "CHtmlDrawer.h"
#include "HtmlText.h"

#include <QColor>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace platform::ui;
using namespace htmltext;

namespace {

// The default style sheet; its faces are written as the sheet has always named them (the host
// maps them to faces of the machine).
const char* const kDefaultSheet[][2] = {
    {"body", "font-size: 10pt; color:black; font-family:Verdana"},
    {"p", "font-size: 10pt; color:black; font-family:Verdana; font-weight:bold"},
    {"h1", "font-size: 14pt; color:black; font-family:Verdana; font-weight:bold"},
    {"h2", "font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold"},
    {"h3", "font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold"},
    {"h4", "font-size: 10pt; color:black; font-family:Verdana; font-weight:bold"},
    {"h5", "font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold"},
    {"h6", "font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal"},
    {"pre", "font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb"},
    {"code", "color:#990000; font-family:Arial"},
    {"a:link", "text-decoration:none; color:blue"},
    {"a:hover", "text-decoration:underline; color:blue"},
    {"sub", "font-size:65%; vertical-align:bottom"},
    {"sup", "font-size:65%; vertical-align:top"},
    {"big", "font-size:125%"},
    {"small", "font-size:75%"},
    {".cpp-comment", "color:green; font-style:italic"},
};

// The colour keywords; their values are the standard ones.
const char* const kColorNames[] = {
    "aqua", "black", "blue", "brown", "cyan", "gold", "gray", "green", "magenta", "maroon", "navy", "olive",
    "orange", "pink", "purple", "red", "silver", "snow", "violet", "white", "yellow", "aliceblue",
    "antiquewhite", "aquamarine", "azure", "beige", "bisque", "blanchedalmond", "blueviolet", "burlywood",
    "cadetblue", "chartreuse", "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "darkblue",
    "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkkhaki", "darkmagenta", "darkolivegreen",
    "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen", "darkslateblue", "darkslategray",
    "darkturquoise", "darkviolet", "deeppink", "deepskyblue", "dimgray", "dodgerblue", "firebrick",
    "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "goldenrod", "greenyellow", "honeydew",
    "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen",
    "lemonchiffon", "lightblue", "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgreen", "lightgrey",
    "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray", "lightsteelblue",
    "lightyellow", "lime", "limegreen", "linen", "mediumaquamarine", "mediumblue", "mediumorchid",
    "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
    "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite", "oldlace",
    "olivedrab", "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred",
    "papayawhip", "peachpuff", "peru", "plum", "powderblue", "rosybrown", "royalblue", "saddlebrown", "salmon",
    "sandybrown", "seagreen", "seashell", "sienna", "skyblue", "slateblue", "slategray", "springgreen",
    "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "wheat", "whitesmoke", "yellowgreen",
};

// System colour keywords with the index each one reads. Several are synonyms: threedface and
// buttonface share COLOR_BTNFACE, threedshadow and buttonshadow share COLOR_BTNSHADOW.
const struct {
    const char* name;
    int index;
} kSystemColors[] = {
    {"activeborder", COLOR_ACTIVEBORDER},
    {"activecaption", COLOR_ACTIVECAPTION},
    {"appworkspace", COLOR_APPWORKSPACE},
    {"background", COLOR_BACKGROUND},
    {"buttonface", COLOR_BTNFACE},
    {"buttonhighlight", COLOR_BTNHIGHLIGHT},
    {"buttonshadow", COLOR_BTNSHADOW},
    {"buttontext", COLOR_BTNTEXT},
    {"captiontext", COLOR_CAPTIONTEXT},
    {"graytext", COLOR_GRAYTEXT},
    {"highlight", COLOR_HIGHLIGHT},
    {"highlighttext", COLOR_HIGHLIGHTTEXT},
    {"inactiveborder", COLOR_INACTIVEBORDER},
    {"inactivecaption", COLOR_INACTIVECAPTION},
    {"inactivecaptiontext", COLOR_INACTIVECAPTIONTEXT},
    {"infobackground", COLOR_INFOBK},
    {"infotext", COLOR_INFOTEXT},
    {"menu", COLOR_MENU},
    {"menutext", COLOR_MENUTEXT},
    {"scrollbar", COLOR_SCROLLBAR},
    {"threeddarkshadow", COLOR_3DDKSHADOW},
    {"threedface", COLOR_BTNFACE},
    {"threedhighlight", COLOR_BTNHIGHLIGHT},
    {"threedlightshadow", COLOR_3DLIGHT},
    {"threedshadow", COLOR_BTNSHADOW},
    {"window", COLOR_WINDOW},
    {"windowframe", COLOR_WINDOWFRAME},
    {"windowtext", COLOR_WINDOWTEXT},
};

// The entities. The high characters are the code points they name, so that they draw as
// themselves in every language.
const char* const kEntities[][2] = {
    {"&amp;", "&"},         {"&bull;", "\u2022"}, {"&copy;", "\u00A9"},  {"&euro;", "\u20AC"}, {"&gt;", ">"},
    {"&iquest;", "\u00BF"}, {"&lt;", "<<"},       {"&nbsp;", " "},       {"&para;", "\u00B6"}, {"&pound;", "\u00A3"},
    {"&quot;", "\""},       {"&reg;", "\u00AE"},  {"&trade;", "\u2122"},
};

bool equalsWord(const std::string& a, const char* b) {
    return a == b;
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------

CHtmlDrawer::CHtmlDrawer() : m_disabledColor(GetSysColor(COLOR_BTNSHADOW)) {
    // Each row gives the tag's name, the kind that LookupTag returns and the group it hands out.
    // Tags that mean the same share a group, so i and em, or s and strike, can close one another
    // in PushPopStyle.
    const struct {
        const char* name;
        int kind;
        const char* group;
    } tags[] = {
        {"b", TagBold, "bold"},
        {"i", TagItalic, "italic"},
        {"em", TagItalic, "italic"},
        {"u", TagUnderline, "underline"},
        {"s", TagStrikeout, "strikeout"},
        {"strike", TagStrikeout, "strikeout"},
        {"font", TagFont, "font"},
        {"left", TagLeft, "left"},
        {"center", TagCenter, "center"},
        {"right", TagRight, "right"},
        {"justify", TagJustify, "justify"},
        {"baseline", TagBaseline, "baseline"},
        {"top", TagTop, "top"},
        {"vcenter", TagVCenter, "vcenter"},
        {"middle", TagVCenter, "vcenter"},
        {"bottom", TagBottom, "vcenter"},
        {"span", TagSpan, "span"},
        {"a", TagAnchor, "link"},
        {"hr", TagHr, ""},
        {"br", TagBr, ""},
        {"t", TagTab, ""},
        {"bmp", TagBmp, ""},
        {"icon", TagIcon, ""},
        {"ilst", TagIlst, ""},
        {"string", TagString, ""},
    };
    for (const auto& t : tags)
        AddTag(t.name, t.kind, t.group);
    // These tags have no kind of their own: they share TagRule, and the group carries the tag's
    // name, which is also the selector of its rule in the default sheet.
    for (const char* rule : {"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big", "small", "sub", "sup"})
        AddTag(rule, TagRule, rule);
    ResetEntities();
    for (const char* name : kColorNames)
        AddColorName(name, toColorRef(QColor::fromString(QLatin1String(name))));
    // Added after the fixed names, so a system colour would win if both tables held the same name.
    // The values are read once here; a later change of the system colours does not reach the table
    // by itself.
    for (const auto& s : kSystemColors)
        AddColorName(s.name, GetSysColor(s.index));
    SetHandCursor(nullptr);
    // Only stores the rules as text. Their values are parsed when a rule is applied, so the
    // default sheet needs no canvas at this point.
    LoadDefaultStyleSheet();
}

CHtmlDrawer::~CHtmlDrawer() = default;

// ---- Tables -----------------------------------------------------------------------------------

void CHtmlDrawer::AddEntity(const std::string& name, const std::string& text) {
    m_entities[name] = text;
}

// Puts the built-in texts back for the built-in names; entities added under other names stay in
// the table.
void CHtmlDrawer::ResetEntities() {
    for (const auto& e : kEntities)
        AddEntity(e[0], e[1]);
}

void CHtmlDrawer::AddTag(const std::string& name, int kind, const std::string& group) {
    m_tags[name] = TagEntry{kind, group};
}

// The tag comes in by value because the slash of a closing tag is cut off before the search. For
// "/em" closing becomes true and the lookup runs on "em", giving TagItalic and the group "italic".
// An unknown tag gives TagNone and leaves group as the caller had it, while closing is set in both
// cases.
int CHtmlDrawer::LookupTag(std::string tag, std::string& group, bool& closing) const {
    closing = tag.starts_with('/');
    if (closing)
        tag.erase(0, 1);
    const auto it = m_tags.find(tag);
    if (it == m_tags.end())
        return TagNone;
    group = it->second.group;
    return it->second.kind;
}

void CHtmlDrawer::AddColorName(const std::string& name, COLORREF colour) {
    m_colors[name] = colour;
}

COLORREF CHtmlDrawer::LookupColorName(const std::string& name, COLORREF def) const {
    // While the drawer is disabled a colour name yields the disabled colour, even one that is not
    // in the table, so def is not used then.
    if (!m_enabled)
        return m_disabledColor;
    const auto it = m_colors.find(name);
    return it == m_colors.end() ? def : it->second;
}

// ---- Style sheet ------------------------------------------------------------------------------

void CHtmlDrawer::LoadStyleSheet(const std::string* text) {
    // Null asks for the default sheet. LoadDefaultStyleSheet calls back with a real string, so
    // this goes one level deep and ends.
    if (!text) {
        LoadDefaultStyleSheet();
        return;
    }
    // A new sheet replaces the old rules instead of adding to them. Strings obtained from GetRule
    // earlier are gone after this.
    m_rules.clear();
    m_sheetText = *text;
    const std::string& s = m_sheetText;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (!skipToWordStart(s, pos))
            break;
        // The selector is the first word up to a space or brace. Anything between it and the
        // opening brace is skipped, so "h1 h2 {...}" sets a rule for h1 alone.
        const std::size_t selectorEnd = s.find_first_of(" {", pos);
        if (selectorEnd == std::string::npos)
            break;
        const std::string selector = s.substr(pos, selectorEnd - pos);
        const std::size_t open = s.find('{', selectorEnd);
        if (open == std::string::npos)
            break;
        // An unfinished block ends the scan; the rules read before it stay in force.
        const std::size_t close = s.find('}', open);
        if (close == std::string::npos)
            break;
        // An empty block stores nothing, so it neither creates a rule nor clears one set earlier
        // in the same sheet. A repeated selector with content replaces the earlier declarations as
        // a whole.
        if (close > open + 1)
            SetRule(selector, s.substr(open + 1, close - open - 1));
        // The scan resumes at the closing brace, and the next skipToWordStart has to step over it.
        pos = close;
    }
}

void CHtmlDrawer::LoadStyleSheetResource(int id, const std::string* module) {
    std::string text;
    // A module takes precedence, and then even id 0 is looked up. With neither module nor id the
    // text stays empty, and because LoadStyleSheet gets a pointer to it rather than null, the
    // result is a sheet without rules, not the default one.
    if (module)
        text = LoadModuleString(id, module);
    else if (id != 0)
        text = LoadResourceString(id);
    LoadStyleSheet(&text);
}

void CHtmlDrawer::LoadDefaultStyleSheet() {
    std::string text;
    // The table is turned into sheet text and sent through the normal parser, so m_sheetText holds
    // the default sheet just as it would hold a loaded one.
    for (const auto& rule : kDefaultSheet)
        text += std::string(rule[0]) + " {" + rule[1] + "}\r\n";
    LoadStyleSheet(&text);
}

void CHtmlDrawer::SetRule(const std::string& selector, const std::string& declarations) {
    // Selectors are stored in lower case, and GetRule and RemoveRule lower theirs the same way, so
    // H1 and h1 name one rule. An existing rule is overwritten, not merged.
    m_rules[asciiLower(selector)] = declarations;
}

void CHtmlDrawer::RemoveRule(const std::string& selector) {
    m_rules.erase(asciiLower(selector));
}

// The pointer refers into m_rules and is good until that rule is removed or the sheet reloaded.
// Null means there is no such rule.
const std::string* CHtmlDrawer::GetRule(const std::string& selector) const {
    const auto it = m_rules.find(asciiLower(selector));
    return it == m_rules.end() ? nullptr : &it->second;
}

void CHtmlDrawer::ApplyRule(const std::string& selector, StyleRecord& style) {
    if (const std::string* declarations = GetRule(selector)) {
        const std::string copy = *declarations; // a rule may not outlive a sheet change
        ApplyDeclarations(copy, style);
    }
}

void CHtmlDrawer::ApplyDeclarations(const std::string& declarations, StyleRecord& style) {
    // Lowering the whole text lets property names, keywords and units be compared exactly further
    // on. Font faces are lowered with it, so style.face receives "verdana" for Verdana.
    const std::string text = asciiLower(declarations);
    std::size_t pos = 0;
    // Declarations take effect from left to right on the same record, so a later one sees what an
    // earlier one set: two percentage font sizes in a row multiply. Unknown names have their value
    // read and are then ignored.
    while (pos < text.size()) {
        if (!skipToWordStart(text, pos))
            break;
        // A property name ends at a space or colon. A last word with neither is not a declaration
        // and ends the loop.
        const std::size_t nameEnd = text.find_first_of(" :", pos);
        if (nameEnd == std::string::npos)
            break;
        const std::string name = text.substr(pos, nameEnd - pos);
        pos = nameEnd;
        // readValue takes pos by reference and has to move it past the value, since the loop goes
        // on from there.
        const std::string value = readValue(text, pos);
        if (name == "font-size") {
            style.fontSize = ParseLength(value, style.fontSize, true);
        } else if (name == "font-family") {
            if (!value.empty())
                style.face = value;
        } else if (name == "font-style") {
            style.italic = ParseFontStyle(value, style.italic);
        } else if (name == "font-weight") {
            style.weight = ParseFontWeight(value);
        } else if (name == "text-align") {
            style.hAlign = ParseHAlign(value, style.hAlign);
        } else if (name == "text-transform") {
            style.textTransform = ParseTextTransform(value, style.textTransform);
        } else if (name == "color") {
            // The enabled check is needed here as well as in LookupColorName, because ParseColor
            // resolves hex and numeric colours without looking at m_enabled.
            style.textColor = m_enabled ? ParseColor(value, style.textColor) : m_disabledColor;
        } else if (name == "background-color") {
            // A disabled drawer paints no text background at all, whatever colour is given.
            // bkColor keeps its old value when the mode turns transparent.
            if (value.empty() || value == "transparent" || !m_enabled) {
                style.bkMode = TRANSPARENT;
            } else {
                style.bkMode = OPAQUE;
                style.bkColor = ParseColor(value, style.bkColor);
            }
        } else if (name == "text-decoration") {
            ParseTextDecoration(value.empty() ? std::string("none") : value, style);
        } else if (name == "vertical-align") {
            style.vAlign = ParseVAlign(value, style.vAlign);
        } else if (name == "border-color") {
            // One colour is given to both the light and the dark edge, which flattens a two-colour
            // border. A value that cannot be parsed falls back to the light edge's colour, and the
            // dark edge gets that too.
            style.borderLight = style.borderDark = m_enabled ? ParseColor(value, style.borderLight) : m_disabledColor;
        } else if (name == "border-width" || name == "size") {
            style.borderWidth = ParseBorderWidth(value, style.borderWidth);
            // Width and style are kept in step: width 0 switches the style off, and a width
            // without a style makes the line solid (1). The border-style branch does the reverse
            // by raising a zero width to 1.
            if (style.borderWidth == 0)
                style.borderStyle = 0;
            else if (style.borderStyle == 0)
                style.borderStyle = 1;
        } else if (name == "border-style") {
            style.borderStyle = ParseBorderStyle(value, style.borderStyle);
            if (style.borderStyle != 0 && style.borderWidth == 0)
                style.borderWidth = 1;
        } else if (name == "margin") {
            // As the sheets have always used them: margin is the cell inset, padding the spacing.
            style.cellInset = ParseLength(value, style.cellInset, false);
        } else if (name == "padding") {
            style.cellSpacing = ParseLength(value, style.cellSpacing, false);
        }
    }
}

// Letters switch attributes of the current style on, or off after a minus. A sign counts for the
// next known letter and then falls back to plus: "-bi" gives weight 400 and italic on, while
// "-b-i" turns both off. Unknown characters are passed over without using up a pending sign.
void CHtmlDrawer::ApplyStyleLetters(const std::string& letters) {
    bool positive = true;
    for (char c : letters) {
        int* field = nullptr;
        switch (c) {
        case '-':
            positive = false;
            continue;
        case '+':
            positive = true;
            continue;
        case 'b':
            m_style.weight = positive ? 700 : 400;
            positive = true;
            continue;
        case 'i':
            field = &m_style.italic;
            break;
        case 'u':
            field = &m_style.underline;
            break;
        case 's':
            field = &m_style.strikeout;
            break;
        case 'o':
            field = &m_style.overline;
            break;
        default:
            continue;
        }
        *field = positive ? 1 : 0;
        positive = true;
    }
}

// Returns to the defaults of StyleRecord but carries the cell width and height over, so a style
// reset does not lose them.
void CHtmlDrawer::ResetStyle() {
    StyleRecord base;
    base.cellWidth = m_style.cellWidth;
    base.cellHeight = m_style.cellHeight;
    m_style = base;
}

// Saves the whole style on an opening tag and restores it on the closing one. The saved copy
// carries the group m_style holds at that moment, and a close must find the same group in m_style,
// so the caller sets the group before calling.
int CHtmlDrawer::PushPopStyle(bool closing) {
    if (!closing) {
        m_stack.push_back(m_style);
        return 1;
    }
    int result = 0;
    // Only the top of the stack is compared, so tags have to close in reverse order. With bold and
    // then italic open, closing bold finds italic on top, changes no attribute and gives 0.
    if (!m_stack.empty() && m_stack.back().group == m_style.group) {
        m_style = m_stack.back();
        m_stack.pop_back();
        result = 1;
    }
    // Cleared after a matching and a failed close alike, so neither the restored nor the closed
    // group lingers in the current style.
    m_style.group.clear();
    return result;
}

// Prepares text for NextToken and has to run before it: the entity for a less-than sign becomes
// "<<", which NextToken turns back into one literal "<" instead of the start of a tag.
std::string CHtmlDrawer::ExpandEntities(const std::string& text) const {
    std::string s = text;
    for (const auto& [name, replacement] : m_entities)
        replaceAll(s, name, replacement);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Carriage returns are dropped so that a CR LF pair yields one break. Line feeds and tabs
        // become br and t tags when m_newlineMarkup is on and vanish otherwise; a removed line
        // feed leaves no space between the words around it.
        if (c == '\r')
            continue;
        if (c == '\n' || c == '\t') {
            if (m_newlineMarkup)
                out += c == '\n' ? "<br>" : "<t>";
            continue;
        }
        out += c;
    }
    return out;
}

// ---- Values -----------------------------------------------------------------------------------

int CHtmlDrawer::ParseLength(const std::string& text, int current, bool font) {
    if (text.empty())
        return current;
    if (text.back() == '%')
        return clampLength(mulDiv(current, atoiSaturated(text), 100));
    std::string t = text;
    if (t[0] == '+' || t[0] == '-')
        t.erase(0, 1);
    const long long n = atoiSaturated(t);
    const std::string unit = t.size() >= 2 ? t.substr(t.size() - 2) : std::string();
    // Both ex and em count full line heights of the canvas font. Before a canvas is set, the
    // stored metrics and 96 dots per inch stand in.
    const int cell = m_canvas ? m_canvas->metrics().height : m_metrics.height;
    if (unit == "px")
        return clampLength(n);
    if (unit == "ex" || unit == "em")
        return clampLength(n * cell);
    const long long dpi = m_canvas ? m_canvas->logPixelsY() : 96;
    // Number times resolution is formed in 64 bits before dividing, so small sizes keep their
    // precision: at 96 dpi 10pt is 960 / 72 = 13 pixels, 1in is 96 and 1cm is 37.
    const long long product = n * dpi;
    if (unit == "in")
        return clampLength(product);
    if (unit == "cm")
        return clampLength(static_cast<long long>(static_cast<double>(product) / 2.54));
    if (unit == "mm")
        return clampLength(static_cast<long long>(static_cast<double>(product) / 25.4));
    if (unit == "pt")
        return clampLength(product / 72);
    if (unit == "pc")
        return clampLength(product / 6);
    errno = 0;
    // Without a known unit the number is read with base 0, so "0x10" is 16 and "010" is 8. The
    // value is compared while still unsigned, since a huge one would turn negative in the cast.
    const unsigned long long v = std::strtoull(t.c_str(), nullptr, 0);
    const long long value = v > static_cast<unsigned long long>(kMaxLength) ? kMaxLength : static_cast<long long>(v);
    static const int kFontSizes[] = {8, 10, 12, 14, 18, 24, 36};
    // For fonts, plain 1 to 7 are the HTML size steps: 3 gives 12 and 7 gives 36. From 8 on the
    // number is taken as it stands.
    if (font && value >= 1 && value <= 7)
        return kFontSizes[value - 1];
    return clampLength(value);
}

COLORREF CHtmlDrawer::ParseColor(const std::string& text, COLORREF def) const {
    if (text.empty())
        return def;
    if (text[0] == '#') {
        // Exactly six hex digits after '#'.
        unsigned long rgb = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data() + 1, end, rgb, 16);
        if (text.size() != 7 || ec != std::errc() || ptr != end)
            return def;
        // The shifted values are not masked here: for "#ff9900" the second argument is 0xFF99, so
        // makeColorRef has to keep just the low byte of each.
        return makeColorRef(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
    }
    // A plain number is taken as a finished COLORREF with red in the low byte, the reverse of the
    // hex notation: "0x0000FF" is red, whereas "#0000ff" is blue.
    if (std::isdigit(static_cast<unsigned char>(text[0])))
        return static_cast<COLORREF>(std::strtoull(text.c_str(), nullptr, 0));
    return LookupColorName(text, def);
}

int CHtmlDrawer::ParseFillStyle(const std::string& text, int current) {
    if (text.empty())
        return current;
    // The order must match CDrawManager::FillStyle, because the position found is the style:
    // "vgradient" gives 2 and "metal" 15. A new style has to be added in both places and to the
    // loop's bound.
    static const char* const kStyles[] = {"solid", "hgradient", "vgradient", "hcgradient", "vcgradient",
                                          "3hgradient", "3vgradient", "noise", "diagshade", "hshade", "vshade",
                                          "hbump", "vbump", "softbump", "hardbump", "metal"};
    // -1 lies outside the fill styles and stands for no fill. CDrawManager would paint it solid,
    // so callers have to test for it before filling.
    if (text == "transparent")
        return -1;
    for (int i = 0; i < 16; ++i)
        if (text == kStyles[i])
            return i;
    return ParseLength(text, current, false);
}

namespace {

// The value of a keyword, empty text included; current when the text is none of them.
int keyword(const std::string& text, std::initializer_list<std::pair<const char*, int>> words, int current) {
    for (const auto& [word, value] : words)
        if (text == word)
            return value;
    return current;
}

} // namespace

// The number is worked out first but used only when no keyword matches, so "bold" gives 700 and
// "650" stays 650. Numbers are held to 0 .. 1000.
int CHtmlDrawer::ParseFontWeight(const std::string& text) {
    const int atoi = static_cast<int>(std::clamp<long long>(atoiSaturated(text), 0, 1000));
    return keyword(text, {{"", 400}, {"normal", 400}, {"bold", 700}, {"bolder", 900}, {"lighter", 100}}, atoi);
}

int CHtmlDrawer::ParseFontStyle(const std::string& text, int current) {
    return keyword(text, {{"", 0}, {"normal", 0}, {"italic", 1}, {"oblique", 1}}, current);
}

// 0 is left, 1 centre and 2 right. Empty text resets to left, while an unknown word keeps the
// current alignment; the other keyword parsers make the same distinction between empty and
// unknown.
int CHtmlDrawer::ParseHAlign(const std::string& text, int current) {
    return keyword(text, {{"", 0}, {"left", 0}, {"center", 1}, {"right", 2}}, current);
}

// 0 is top, 1 middle, 2 bottom and 3 baseline; empty text means baseline here, not 0.
int CHtmlDrawer::ParseVAlign(const std::string& text, int current) {
    return keyword(text, {{"", 3}, {"baseline", 3}, {"middle", 1}, {"vcenter", 1}, {"top", 0}, {"bottom", 2}}, current);
}

int CHtmlDrawer::ParseTextTransform(const std::string& text, int current) {
    return keyword(text, {{"", 0}, {"none", 0}, {"uppercase", 1}, {"lowercase", 2}, {"capitalize", 3}}, current);
}

// The results are CDrawManager::LineStyle values, which is why dashed is 2, dotted 3 and double 6.
int CHtmlDrawer::ParseBorderStyle(const std::string& text, int current) {
    return keyword(text, {{"", 0}, {"none", 0}, {"solid", 1}, {"dotted", 3}, {"dashed", 2}, {"double", 6}}, current);
}

// Thin and thick are relative to the current width, so applying them repeatedly compounds: from 4,
// thin gives 3 and thick 5.
int CHtmlDrawer::ParseBorderWidth(const std::string& text, int current) {
    if (text == "thin")
        return clampLength(mulDiv(current, 75, 100));
    if (text == "thick")
        return clampLength(mulDiv(current, 125, 100));
    if (text == "medium")
        return current;
    return ParseLength(text, current, false);
}

// Words act in turn and add to what the style already has; nothing but "none" clears. "none
// underline" therefore leaves the underline alone, while "underline none" leaves no decoration.
void CHtmlDrawer::ParseTextDecoration(const std::string& text, StyleRecord& style) {
    std::size_t pos = 0;
    while (skipToWordStart(text, pos)) {
        std::size_t end = text.find_first_of(" ,", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        if (equalsWord(word, "none"))
            style.underline = style.strikeout = style.overline = 0;
        else if (equalsWord(word, "underline"))
            style.underline = 1;
        else if (equalsWord(word, "line-through"))
            style.strikeout = 1;
        else if (equalsWord(word, "overline"))
            style.overline = 1;
    }
}

unsigned CHtmlDrawer::ParseImageEffects(const std::string& letters) const {
    unsigned flags = 0;
    if (letters.find('g') != std::string::npos)
        flags |= CDrawManager::EffectGray;
    if (letters.find('d') != std::string::npos)
        flags |= CDrawManager::EffectDarken;
    if (letters.find('l') != std::string::npos)
        flags |= CDrawManager::EffectLighten;
    // A shadow needs an offset: with both distances 0 the letter s has no effect. Whether it is
    // soft or sharp comes from the drawer's setting, not from the letters.
    if (letters.find('s') != std::string::npos && (m_shadowDx != 0 || m_shadowDy != 0))
        flags |= m_shadowSoft ? CDrawManager::EffectSoftShadow : CDrawManager::EffectShadow;
    return flags;
}

// Fills in the attributes that are present and leaves the other fields as the caller set them, so
// defaults belong in image before the call. Names are compared exactly, in lower case.
void CHtmlDrawer::ParseImageAttributes(const std::string& attributes, ImageAttributes& image) {
    std::size_t pos = 0;
    std::string name, value;
    while (ReadAttribute(attributes, pos, name, value)) {
        if (name == "index")
            image.index = ParseLength(value, image.index, false);
        else if (name == "idres")
            image.idres = ParseLength(value, image.idres, false);
        else if (name == "iddll")
            image.iddll = ParseLength(value, image.iddll, false);
        else if (name == "handle")
            image.handle = ParseLength(value, image.handle, false);
        else if (name == "cx")
            image.cx = ParseLength(value, image.cx, false);
        else if (name == "cy")
            image.cy = ParseLength(value, image.cy, false);
        else if (name == "speed")
            image.speed = ParseLength(value, image.speed, false);
        else if (name == "file")
            image.file = value;
        else if (name == "srcdll")
            image.srcdll = value;
        else if (name == "mask") {
            image.mask = ParseColor(value, image.mask);
            // Records that a mask was given, since every colour value, black included, is a
            // possible mask.
            image.useMask = true;
        } else if (name == "style")
            image.effects = image.hotEffects = ParseImageEffects(value);
        else if (name == "hotstyle")
            image.hotEffects = ParseImageEffects(value);
        else if (name == "width") {
            // The flag is noted separately because ParseLength resolves the percentage against the
            // width already in image, and the resulting number no longer shows that it was
            // relative.
            image.widthPercent = EndsWithPercent(value);
            image.width = ParseLength(value, image.width, false);
        } else if (name == "height") {
            image.heightPercent = EndsWithPercent(value);
            image.height = ParseLength(value, image.height, false);
        }
    }
}

// ---- Scanning ---------------------------------------------------------------------------------

bool CHtmlDrawer::NextToken(const std::string& text, std::size_t& pos, std::string& textPart, std::string& tag) const {
    textPart.clear();
    tag.clear();
    if (pos >= text.size())
        return false;
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string::npos) {
        textPart = text.substr(pos);
        pos = text.size();
        return true;
    }
    textPart = text.substr(pos, lt - pos);
    // A doubled "<", or a single one as the last character, is literal text: "a<<b" gives "a<"
    // first and "b" on the next call. The bound on pos is for the single one, where lt + 2 would
    // lie past the end.
    if (lt + 1 == text.size() || text[lt + 1] == '<') {
        textPart += '<';
        pos = std::min(text.size(), lt + 2);
        return true;
    }
    const std::size_t gt = text.find('>', lt + 1);
    // With no closing bracket, or nothing inside the brackets, there is no tag. The "<" is dropped
    // and the scan goes on right after it, so what follows comes out as text.
    if (gt == std::string::npos || gt == lt + 1) {
        pos = lt + 1;
        return true;
    }
    tag = text.substr(lt + 1, gt - lt - 1);
    pos = gt + 1;
    return true;
}

void CHtmlDrawer::SplitTag(const std::string& tag, std::string& name, std::string& attributes) {
    // An equals sign ends the name too but stays in the attributes: "font color=red" splits into
    // "font" and "color=red", while "a=x" splits into "a" and "=x".
    const std::size_t cut = tag.find_first_of(" =");
    if (cut == std::string::npos) {
        name = tag;
        attributes.clear();
        return;
    }
    name = tag.substr(0, cut);
    const std::size_t start = tag.find_first_not_of(' ', cut);
    attributes = start == std::string::npos ? std::string() : tag.substr(start);
}

// Reads one name and its optional value, and leaves pos ready for the next call. A bare name gives
// true with an empty value; false means no further name was found.
bool CHtmlDrawer::ReadAttribute(const std::string& text, std::size_t& pos, std::string& name, std::string& value) {
    name.clear();
    value.clear();
    if (!skipToWordStart(text, pos))
        return false;
    std::size_t end = text.find_first_of(" =", pos);
    if (end == std::string::npos)
        end = text.size();
    name = text.substr(pos, end - pos);
    pos = end;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos >= text.size() || text[pos] != '=')
        return true;
    // Spaces are allowed on both sides of the equals sign, so "cx = 16" reads like "cx=16". An
    // empty value in front of another attribute needs quotes, or the next word would be taken as
    // the value.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '='))
        ++pos;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        // The closing quote must be of the same kind as the opening one, so the other kind can
        // appear inside the value. Without a closing quote the value runs to the end of the text.
        std::size_t close = text.find(quote, pos);
        if (close == std::string::npos)
            close = text.size();
        value = text.substr(pos, close - pos);
        pos = std::min(text.size(), close + 1);
        return true;
    }
    std::size_t space = text.find(' ', pos);
    if (space == std::string::npos)
        space = text.size();
    value = text.substr(pos, space - pos);
    pos = std::min(text.size(), space + 1);
    return true;
}

bool CHtmlDrawer::FindTag(std::string_view text, std::size_t& pos, std::string_view name) {
    // The name can start no earlier than one past the bracket, so a tag opening exactly at pos is
    // found. To look for a further one the caller has to move pos on first, or the same tag is
    // found again.
    std::size_t at = pos + 1;
    while (at <= text.size() && (at = text.find(name, at)) != std::string_view::npos) {
        // name must follow a single "<": a doubled one is a literal.
        if (at >= 1 && text[at - 1] == '<' && (at < 2 || text[at - 2] != '<')) {
            // pos is left on the bracket, where ReadTagText can pick the tag up. Nothing checks
            // what follows the name, so searching for "b" also stops at a br tag.
            pos = at - 1;
            return true;
        }
        ++at;
    }
    pos = text.size();
    return false;
}

// Gives the inside of the next tag, slash and attributes included, and moves pos behind it. Text
// before the tag is skipped. An unclosed tag gives the rest of the text; no tag gives an empty
// string, and both put pos at the end.
std::string CHtmlDrawer::ReadTagText(const std::string& text, std::size_t& pos) {
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string::npos) {
        pos = text.size();
        return {};
    }
    const std::size_t gt = text.find('>', lt + 1);
    if (gt == std::string::npos) {
        pos = text.size();
        return text.substr(lt + 1);
    }
    pos = gt + 1;
    return text.substr(lt + 1, gt - lt - 1);
}
