// The HTML text drawer's vocabulary: tags to styles, style letters, lengths, colours, the default
// style sheet, entities and the tokenizer, checked on the fake surface.

#include "CHtmlDrawer.h"
#include "HtmlRecordingCanvas.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

using Call = HtmlRecordingCanvas::Call;

// Draws the markup at (0, 0) on a fresh fake surface and gives the text calls.
std::vector<Call> drawTexts(CHtmlDrawer& drawer, const std::string& markup) {
    // The surface is new on each call but the drawer is the caller's, so rules, the enabled state
    // and the disabled colour that a test sets carry over from one call to the next.
    HtmlRecordingCanvas canvas;
    drawer.DrawMarkupAt(canvas, markup, QPoint(0, 0));
    return canvas.of("text");
}

// Gives the first run whose text equals the wanted one exactly, so the way the markup is split
// into runs matters: asking for "ab" fails when "a" and "b" are drawn apart.
Call onlyText(CHtmlDrawer& drawer, const std::string& markup, const std::string& text) {
    for (const Call& c : drawTexts(drawer, markup))
        if (c.text == text)
            return c;
    // Records the failure without stopping the test, so the caller goes on to compare a default
    // Call and may report further mismatches for the same markup.
    ADD_FAILURE() << "no text \"" << text << "\" drawn for " << markup;
    return {};
}

// Plain text has weight 400. "b" doubles the weight in force, so one gives 800 and a second would
// give 1600, which is held to 900, while "h1" and the style letter "b" give 700. A "-" before a
// letter takes that style away and leaves the others.
TEST(HtmlVocabulary, TagsChangeTheStyleOfTheTextAfterThem) {
    struct Case {
        const char* markup;
        const char* text;
        int weight;
        bool italic;
    } cases[] = {
        {"<em>a</i>b", "b", 400, false},         // "/i" closes the italic group that "em" opened
        {"<b>a</i>b", "b", 800, false},          // "/i" does not close "b"
        {"<b><b>a</b></b>", "a", 900, false},    // doubled, held to 900
        {"<i><i>a</i></i>", "a", 400, false},    // toggled twice: upright
        {"<B>a</B>", "a", 400, false},           // tag names are case-sensitive
        {"<font style=b-i+u>a", "a", 700, false},
        {"<i><font style=-i>a", "a", 400, false},
        {"<font style=bi>a<font style=-b>b", "b", 400, true},
        {"<h1>a</h1>", "a", 700, false},
        {"<b><vcenter>a</bottom></b>c", "c", 400, false}, // "/bottom" closes the "vcenter" group
        {"<b><u>a</b>c", "c", 800, false},                 // an inner group left open keeps "b"
    };
    // Several cases leave tags open, so each gets its own drawer and starts from the default
    // style.
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        const Call t = onlyText(drawer, c.markup, c.text);
        EXPECT_EQ(t.font.weight, c.weight) << c.markup;
        EXPECT_EQ(t.font.italic, c.italic) << c.markup;
    }
    CHtmlDrawer drawer;
    const Call u = onlyText(drawer, "<font style=b-i+u>a", "a");
    EXPECT_TRUE(u.font.underline);
}

// Ten points at 96 pixels to the inch are 13.3, kept as 13, and "2em" is twice that. A sign does
// not make a size relative to the body: "+1" gives 8, not something above 13. Numbers with a C
// prefix are read in their base, so hexadecimal 0x10 and octal 020 both give 16, and an empty size
// leaves the body's.
TEST(HtmlVocabulary, FontSizesFollowTheLengthRules) {
    struct Case {
        const char* size;
        int height; // from a body of 10pt = 13 pixels
    } cases[] = {
        {"3", 12},   {"+1", 8},   {"-7", 36},  {"150%", 20}, {"10pt", 13}, {"0x10", 16}, {"020", 16},
        {"2em", 26}, {"1ex", 13}, {"20px", 20}, {"1in", 96}, {"1pc", 16},  {"", 13},
    };
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        const std::string markup = std::string("<font size=\"") + c.size + "\">x";
        EXPECT_EQ(onlyText(drawer, markup, "x").font.height, c.height) << c.size;
    }
    // A percentage in the "body" rule applies twice: once for the document, once for the run.
    CHtmlDrawer drawer;
    drawer.SetRule("body", "font-size:200%");
    // 64 is 16 doubled twice, by way of 32. The 13 pixels of the default body rule play no part,
    // as they would give 52.
    EXPECT_EQ(onlyText(drawer, "x", "x").font.height, 64);
}

TEST(HtmlVocabulary, ColoursFromHashesNumbersAndNames) {
    CHtmlDrawer drawer;
    // A fallback that no input below spells, so a result equal to it shows that the text was not
    // accepted as a colour.
    const COLORREF def = makeColorRef(1, 2, 3);
    EXPECT_EQ(drawer.ParseColor("#fff", def), def);
    EXPECT_EQ(drawer.ParseColor("#ff9900", def), makeColorRef(255, 153, 0));
    // Plain numbers are COLORREF values with red in the lowest byte, so 255 is pure red, whereas
    // the digits after "#" run red, green, blue.
    EXPECT_EQ(drawer.ParseColor("255", def), makeColorRef(255, 0, 0));
    EXPECT_EQ(drawer.ParseColor("0x00ff00", def), makeColorRef(0, 255, 0));
    EXPECT_EQ(drawer.ParseColor("lightgrey", def), makeColorRef(211, 211, 211));
    EXPECT_EQ(drawer.ParseColor("lightgray", def), def);
    EXPECT_EQ(drawer.ParseColor("", def), def);
    // Names are case-sensitive in attributes; declarations are lower-cased first.
    EXPECT_EQ(onlyText(drawer, "<font color=Red>x", "x").colour, 0u);
    EXPECT_EQ(onlyText(drawer, "<font color=red>x", "x").colour, makeColorRef(255, 0, 0));
    drawer.SetRule(".warn", "COLOR:Red");
    EXPECT_EQ(onlyText(drawer, "<span class=warn>x", "x").colour, makeColorRef(255, 0, 0));
}

TEST(HtmlVocabulary, ADisabledDrawerDrawsEveryColourInItsDisabledColour) {
    CHtmlDrawer drawer;
    const COLORREF grey = makeColorRef(120, 120, 120);
    drawer.SetDisabledColor(grey);
    // The drawer stays disabled for the next three drawings. A background is dropped as well as
    // the text colour, whether it comes from an attribute or from the "pre" rule, hence the
    // transparent mode.
    drawer.SetEnabled(false);
    const Call font = onlyText(drawer, "<font color=red bkgnd=yellow>x", "x");
    EXPECT_EQ(font.colour, grey);
    EXPECT_EQ(font.bkMode, TRANSPARENT);
    const Call heading = onlyText(drawer, "<h2>x</h2>", "x");
    EXPECT_EQ(heading.colour, grey);
    const Call pre = onlyText(drawer, "<pre>x</pre>", "x");
    EXPECT_EQ(pre.bkMode, TRANSPARENT);
    // Drawing the same "pre" once more while enabled shows that its background was held back
    // before, not absent.
    drawer.SetEnabled(true);
    const Call opaque = onlyText(drawer, "<pre>x</pre>", "x");
    EXPECT_EQ(opaque.bkMode, OPAQUE);
    EXPECT_EQ(opaque.colour2, makeColorRef(0xfb, 0xed, 0xbb));
}

TEST(HtmlVocabulary, DefaultStyleSheetKeepsItsTextAndRules) {
    CHtmlDrawer drawer;
    // The size covers the whole default text with its line ends, so an edit that changes its
    // length has to change this number and the one at the end of the test.
    EXPECT_EQ(drawer.GetStyleSheetText().size(), 962u);
    EXPECT_TRUE(drawer.GetStyleSheetText().starts_with("body {font-size: 10pt; color:black; font-family:Verdana}\r\n"));
    // Selectors are found whatever their case. The assertion has to come first, because GetRule
    // gives null for a missing rule and the next check dereferences the result.
    ASSERT_NE(drawer.GetRule("PRE"), nullptr);
    EXPECT_EQ(*drawer.GetRule("pre"), "font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb");
    ASSERT_NE(drawer.GetRule(".cpp-comment"), nullptr);
    EXPECT_EQ(drawer.GetRule("table"), nullptr);

    // A selector list stores its first word with the comma; a later rule replaces an earlier one.
    const std::string sheet = "h1, h2 {color:red}\nb {color:red} b {font-weight:bold} x {} y {color:blue";
    drawer.LoadStyleSheet(&sheet);
    EXPECT_NE(drawer.GetRule("h1,"), nullptr);
    EXPECT_EQ(drawer.GetRule("h1"), nullptr);
    EXPECT_EQ(drawer.GetRule("h2"), nullptr);
    ASSERT_NE(drawer.GetRule("b"), nullptr);
    EXPECT_EQ(*drawer.GetRule("b"), "font-weight:bold");
    // An empty block leaves no rule, and neither does one without its closing brace, as "y" shows.
    EXPECT_EQ(drawer.GetRule("x"), nullptr);
    EXPECT_EQ(drawer.GetRule("y"), nullptr);
    // Null brings back the default sheet, recognised here by its length.
    drawer.LoadStyleSheet(nullptr);
    EXPECT_EQ(drawer.GetStyleSheetText().size(), 962u);
}

TEST(HtmlVocabulary, DeclarationsSetTheirFields) {
    CHtmlDrawer drawer;
    StyleRecord s;
    // Property names and values are matched whatever their case, and keywords are stored as small
    // numbers: "right" becomes 2, "middle" 1 and "capitalize" 3.
    drawer.ApplyDeclarations("Font-Weight: Bold; font-style:oblique; text-align:right; vertical-align:middle; "
                             "text-decoration:underline, overline; border-width:3; margin:5; padding:7; "
                             "text-transform:capitalize; font-family:\"Courier New\"",
                             s);
    EXPECT_EQ(s.weight, 700);
    EXPECT_EQ(s.italic, 1);
    EXPECT_EQ(s.hAlign, 2);
    EXPECT_EQ(s.vAlign, 1);
    EXPECT_EQ(s.underline, 1);
    EXPECT_EQ(s.overline, 1);
    EXPECT_EQ(s.borderWidth, 3);
    // No border style was declared, yet with the width set it reads 1; "dotted" below turns it
    // into 3.
    EXPECT_EQ(s.borderStyle, 1);
    EXPECT_EQ(s.cellInset, 5);   // margin is the cell inset
    EXPECT_EQ(s.cellSpacing, 7); // padding the spacing
    EXPECT_EQ(s.textTransform, 3);
    EXPECT_EQ(s.face, "courier new");
    // Applied to the same record, so it works on top of the first call: the empty text-decoration
    // clears both lines set there, and "thick" is stored as 4.
    drawer.ApplyDeclarations("border-width:thick; border-style:dotted; text-decoration:", s);
    EXPECT_EQ(s.underline, 0);
    EXPECT_EQ(s.overline, 0);
    EXPECT_EQ(s.borderWidth, 4);
    EXPECT_EQ(s.borderStyle, 3);
}

TEST(HtmlVocabulary, EntitiesBecomeTheirCharacters) {
    struct Case {
        const char* markup;
        const char* drawn;
    } cases[] = {
        {"&lt;b&gt;", "<|b>"},              // no bold: the "<" is a literal
        {"&amp;lt;", "<"},                  // "&amp;" goes first, leaving "&lt;" to become "<<"
        {"a<<b", "a<|b"},                   // a doubled "<" is one "<"
        {"&euro;&copy;&trade;", "\u20AC\u00A9\u2122"},
        {"&bull;&para;&pound;&reg;&iquest;", "\u2022\u00B6\u00A3\u00AE\u00BF"},
        {"a&nbsp;b&quot;", "a b\""},
    };
    for (const Case& c : cases) {
        CHtmlDrawer drawer;
        HtmlRecordingCanvas canvas;
        drawer.DrawMarkupAt(canvas, c.markup, QPoint(0, 0));
        // texts() joins the runs with a bar. "&lt;b&gt;" becomes "<<b>", where the doubled "<"
        // ends a run of its own and "b>" is left as text. Read as a tag it would raise the weight
        // to 800, which the loop below rules out.
        EXPECT_EQ(canvas.texts(), c.drawn) << c.markup;
        for (const Call& t : canvas.of("text"))
            EXPECT_EQ(t.font.weight, 400) << c.markup;
    }
}

TEST(HtmlVocabulary, TokenizerEdges) {
    CHtmlDrawer drawer;
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> tokens; // text part, tag
    } cases[] = {
        {"a<b>c", {{"a", "b"}, {"c", ""}}},
        {"a<<b", {{"a<", ""}, {"b", ""}}},
        {"a<", {{"a<", ""}}},
        {"a<>b", {{"a", ""}, {">b", ""}}},
        {"a<b c", {{"a", ""}, {"b c", ""}}},
        {"<font color=\"red>x", {{"", "font color=\"red"}, {"x", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> tokens;
        // NextToken moves pos forward and returns false once the text is used up, so pos must
        // start at 0 for each case. A tag without its ">" comes back as text that has lost its
        // "<", as in "a<b c", and an open quote does not hide a ">".
        std::size_t pos = 0;
        std::string text, tag;
        while (drawer.NextToken(c.text, pos, text, tag))
            tokens.emplace_back(text, tag);
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
    // A quote without its end runs the value to the end of the attributes.
    std::size_t pos = 0;
    std::string name, value;
    ASSERT_TRUE(CHtmlDrawer::ReadAttribute("color=\"red size=3", pos, name, value));
    EXPECT_EQ(name, "color");
    EXPECT_EQ(value, "red size=3");
    // The unclosed quote took everything up to the end, so pos leaves no second attribute to read.
    EXPECT_FALSE(CHtmlDrawer::ReadAttribute("color=\"red size=3", pos, name, value));
    // Back to 0 for a new string. The next two calls share pos, which is how attributes are read
    // one after another; blanks around "=" are skipped, and a name without "=" has an empty value.
    pos = 0;
    ASSERT_TRUE(CHtmlDrawer::ReadAttribute("  noshade width = '5' ", pos, name, value));
    EXPECT_EQ(name, "noshade");
    EXPECT_EQ(value, "");
    ASSERT_TRUE(CHtmlDrawer::ReadAttribute("  noshade width = '5' ", pos, name, value));
    EXPECT_EQ(name, "width");
    EXPECT_EQ(value, "5");
    // A doubled "<" before a tag name is text; names match as prefixes.
    std::size_t at = 0;
    EXPECT_TRUE(CHtmlDrawer::FindTag("<<table><tables>", at, "table"));
    // Index 8 is the "<" of "<tables>", accepted because that name begins with "table".
    EXPECT_EQ(at, 8u);
}

TEST(HtmlVocabulary, TransformsWorkOnWholeCharacters) {
    CHtmlDrawer drawer;
    drawer.SetRule(".up", "text-transform:uppercase");
    drawer.SetRule(".cap", "text-transform:capitalize");
    // The sharp s grows into two letters, so the result can be longer than the source text.
    EXPECT_EQ(onlyText(drawer, "<span class=up>straße ä</span>", "STRASSE Ä").font.height, 13);
    HtmlRecordingCanvas canvas;
    drawer.DrawMarkupAt(canvas, "<span class=cap>hello wORLD 你好 x</span>", QPoint(0, 0));
    // Capitalizing also lowers the rest of each word, turning "wORLD" into "World", and characters
    // without case pass through unchanged.
    EXPECT_EQ(canvas.texts(), "Hello World 你好 X");
}

} // namespace
