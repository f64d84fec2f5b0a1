#pragma once

#include "CDrawManager.h"
#include "HtmlCanvas.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/Window.h"

#include <QCursor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How text is drawn at a point of a document.
struct StyleRecord {
    std::string group; // the closing group of the tag that opened this level
    int fontSize = 16;
    int weight = 400;
    int italic = 0;
    int underline = 0;
    int strikeout = 0;
    int overline = 0;
    std::string face = "Verdana";
    platform::ui::COLORREF textColor = 0;
    platform::ui::COLORREF bkColor = 0xFFFFFF;
    platform::ui::COLORREF borderLight = 0;
    platform::ui::COLORREF borderDark = 0;
    platform::ui::COLORREF middleColor = 0xFFFFFF;
    platform::ui::COLORREF endColor = 0xFFFFFF;
    int bkMode = 1;     // 1 transparent, 2 opaque
    int fillStyle = -1; // -1 none, else a CDrawManager fill style
    std::string backgroundImage;
    int hAlign = 0; // left, centre, right, justify
    int vAlign = 3; // top, middle, bottom, baseline
    int borderStyle = 0;
    int borderWidth = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int textTransform = 0; // none, upper, lower, capitalise
    int cellInset = 2;
    int cellSpacing = 0;
    int linkKind = 0; // 0 none, 1 URL, 2 message
    std::string linkTarget;
};

// Draws a small HTML-like markup, styled by a CSS-like style sheet: fonts, colours, decorations,
// line breaks, tabs, rules, images, image strips, string resources, links and tables. Measure
// first (MeasureMarkup), then draw the prepared text any number of times; a host window passes
// mouse moves, clicks and timer ticks to TrackHover, FollowLinkAt and StepAnimations. Texts are
// UTF-8. User-interface thread only.
class CHtmlDrawer {
public:
    enum TagKind {
        TagNone = 0,
        TagBold,
        TagItalic,
        TagUnderline,
        TagStrikeout,
        TagFont,
        TagLeft,
        TagCenter,
        TagRight,
        TagJustify,
        TagBaseline,
        TagTop,
        TagVCenter,
        TagBottom,
        TagRule, // applies the style-sheet rule of its name
        TagSpan,
        TagAnchor,
        TagHr,
        TagBr,
        TagTab,
        TagBmp,
        TagIcon,
        TagIlst,
        TagString,
    };

    struct LineRecord {
        int width = 0;
        int height = 0;
        int descent = 0;
        int percent = 0;
        int align = 0;
        int spaces = 0;
        int wrapped = 0;
    };
    struct LinkArea {
        int left = 0, top = 0, right = 0, bottom = 0;
        int kind = 0;
        int number = 0;
        std::string target;
    };
    struct AnimationState {
        int frame = 0;
        int count = 0;
        int tick = 0;
        int speed = 0;
    };
    struct ImageAttributes {
        int index = 0;
        int idres = 0;
        int iddll = 0;
        int handle = 0;
        int cx = 0;
        int cy = 0;
        int width = 100;
        bool widthPercent = true;
        int height = 100;
        bool heightPercent = true;
        int speed = 0;
        unsigned effects = 0;
        unsigned hotEffects = 0;
        bool useMask = false;
        platform::ui::COLORREF mask = 0xFF00FF;
        std::string file;
        std::string srcdll;
    };
    struct CellLayout {
        int colSpan = 0;
        int rowSpan = 0;
        int contentWidth = 0;
        int contentHeight = 0;
        int outerWidth = 0;
        int outerHeight = 0;
        int fixed = 0;
    };
    struct TableLayout {
        std::vector<std::vector<CellLayout>> cells;
        std::vector<int> columnWidths;
        std::vector<int> rowHeights;
        std::vector<int> columnFixed;
    };

    CHtmlDrawer();
    virtual ~CHtmlDrawer();
    CHtmlDrawer(const CHtmlDrawer&) = delete;
    CHtmlDrawer& operator=(const CHtmlDrawer&) = delete;

    // ---- Measuring and drawing. The size is one pixel larger each way than the content.
    void MeasureMarkup(platform::ui::DeviceContext& dc, const std::string& markup, QSize& size);
    void DrawMarkupAt(platform::ui::DeviceContext& dc, const std::string& markup, QPoint point);
    void DrawPrepared(platform::ui::DeviceContext& dc, const QRect& rect);
    // The same on any surface.
    void MeasureMarkup(HtmlCanvas& canvas, const std::string& markup, QSize& size);
    void DrawMarkupAt(HtmlCanvas& canvas, const std::string& markup, QPoint point);
    void DrawPrepared(HtmlCanvas& canvas, const QRect& rect);
    const std::string& PreparedText() const { return m_prepared; }

    // ---- Vocabulary.
    void AddEntity(const std::string& name, const std::string& text);
    void ResetEntities();
    void AddTag(const std::string& name, int kind, const std::string& group);
    int LookupTag(std::string tag, std::string& group, bool& closing) const;
    void AddColorName(const std::string& name, platform::ui::COLORREF colour);
    platform::ui::COLORREF LookupColorName(const std::string& name, platform::ui::COLORREF def) const;
    void LoadStyleSheet(const std::string* text);
    void LoadStyleSheetResource(int id, const std::string* module);
    void LoadDefaultStyleSheet();
    const std::string& GetStyleSheetText() const { return m_sheetText; }
    void SetRule(const std::string& selector, const std::string& declarations);
    void RemoveRule(const std::string& selector);
    const std::string* GetRule(const std::string& selector) const;
    void ApplyRule(const std::string& selector, StyleRecord& style);
    void ApplyDeclarations(const std::string& declarations, StyleRecord& style);
    void ApplyStyleLetters(const std::string& letters);
    void ResetStyle();
    int PushPopStyle(bool closing);
    const StyleRecord& CurrentStyle() const { return m_style; }
    StyleRecord& CurrentStyle() { return m_style; }
    std::string ExpandEntities(const std::string& text) const;

    // ---- Value parsers.
    int ParseLength(const std::string& text, int current, bool font);
    platform::ui::COLORREF ParseColor(const std::string& text, platform::ui::COLORREF def) const;
    int ParseFillStyle(const std::string& text, int current);
    static int ParseFontWeight(const std::string& text);
    static int ParseFontStyle(const std::string& text, int current);
    static int ParseHAlign(const std::string& text, int current);
    static int ParseVAlign(const std::string& text, int current);
    static int ParseTextTransform(const std::string& text, int current);
    static int ParseBorderStyle(const std::string& text, int current);
    int ParseBorderWidth(const std::string& text, int current);
    static void ParseTextDecoration(const std::string& text, StyleRecord& style);
    unsigned ParseImageEffects(const std::string& letters) const;
    void ParseImageAttributes(const std::string& attributes, ImageAttributes& image);
    // Column and row span, both 1 when not given.
    std::pair<int, int> ParseTableAttributes(const std::string& attributes, StyleRecord& style, bool table);

    // ---- Scanning. Each advances pos.
    // The text up to the next tag (a doubled "<" is one literal "<") and the tag between the
    // angle brackets; false at the end of the text.
    bool NextToken(const std::string& text, std::size_t& pos, std::string& textPart, std::string& tag) const;
    static void SplitTag(const std::string& tag, std::string& name, std::string& attributes);
    // False when no attribute is left.
    static bool ReadAttribute(const std::string& text, std::size_t& pos, std::string& name, std::string& value);
    // The next "<" + name at or after pos (pos set to the "<"); false with pos at the end.
    static bool FindTag(std::string_view text, std::size_t& pos, std::string_view name);
    static std::string ReadTagText(const std::string& text, std::size_t& pos);

    // ---- Tables. A table nested deeper than kMaxTableDepth is laid out and drawn as text.
    static constexpr int kMaxTableDepth = 32;
    std::pair<int, int> CountTableGrid(const std::string& table);
    static std::size_t SkipTable(const std::string& text, std::size_t pos);
    static std::size_t SkipCell(const std::string& text, std::size_t pos);
    static std::size_t SkipRow(const std::string& text, std::size_t pos);
    const std::vector<TableLayout>& TableLayouts() const { return m_tables; }

    // ---- Links, hover and animation.
    int HitTestLink(QPoint point) const;
    platform::ui::LRESULT FollowLinkAt(QPoint point);
    platform::ui::LRESULT FollowLink(int area);
    // True when the point is over a link with a target: the host then shows GetHandCursor().
    int TrackHover(QPoint point);
    void SetLinkTarget(platform::ui::WindowBase* window, unsigned message, platform::ui::LPARAM parameter);
    void SetHoverTarget(platform::ui::WindowBase* window, unsigned message, platform::ui::LPARAM parameter);
    platform::ui::LRESULT NotifyLink(platform::ui::WPARAM first);
    platform::ui::LRESULT NotifyHover(platform::ui::WPARAM first);
    int OpenUrl(const std::string& target, int show);
    int StepAnimations();
    const std::vector<LinkArea>& LinkAreas() const { return m_links; }
    const std::vector<LineRecord>& Lines() const { return m_lines; }
    const std::vector<AnimationState>& Animations() const { return m_animations; }
    int HotLink() const { return m_hotLink; }

    // ---- Settings.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetDisabledColor(platform::ui::COLORREF colour) { m_disabledColor = colour; }
    void SetNewlineMarkup(bool on) { m_newlineMarkup = on; }
    // 0: no limit and no wrapping.
    void SetMaxWidth(int width) { m_maxWidth = std::max(0, width); }
    void SetTabWidth(int width) { m_tabWidth = std::max(1, width); }
    void SetShadow(int dx, int dy, int darkness, bool soft, int bx, int by);
    platform::ui::COLORREF ShadowColor() const { return m_shadowColor; }
    void SetHandCursor(const QCursor* cursor);
    const QCursor& GetHandCursor() const { return *m_handCursor; }
    void SetResourceModule(const platform::ui::ResourceModule* module);
    bool LoadResourceModule(const std::string* fileName);
    const platform::ui::ResourceModule* ResourceModule() const { return m_module; }
    void SetImageListResource(int id, int cellWidth, int cellHeight, int count, platform::ui::COLORREF mask);
    void SetImageListBitmap(const platform::ui::Bitmap* bitmap, int cellWidth, int cellHeight, int count,
                            platform::ui::COLORREF mask);
    int ImageListCount() const;
    CDrawManager& GetDrawManager() { return m_drawManager; }
    // Handles given in markup ("handle") name these, from 1.
    int RegisterBitmapHandle(const platform::ui::Bitmap* bitmap);
    int RegisterIconHandle(const platform::ui::Icon* icon);

    // ---- Resources and strings.
    platform::ui::Bitmap LoadBitmapFromModule(int id, const std::string* module) const;
    static platform::ui::Bitmap LoadBitmapFromFile(const std::string& fileName);
    static platform::ui::Bitmap LoadBitmapResource(int id);
    platform::ui::Icon LoadIconFromModule(int id, int width, int height, const std::string* module) const;
    static platform::ui::Icon LoadIconFromFile(const std::string& fileName, int width, int height);
    static platform::ui::Icon LoadIconResource(int id, int width, int height);
    std::string LoadModuleString(int id, const std::string* module) const;
    static std::string LoadResourceString(int id);
    static std::string GetResourceStringLine(int id, int line);
    static std::optional<QFont> GetStatusFont();
    int ParseWidthAttribute(const std::string& attributes, int reference, int minimum, bool percentMode);
    static int CountChar(const std::string& text, char c);
    static bool EndsWithPercent(const std::string& text);
    static bool HasShadow(const ImageAttributes& image);
    static const std::string& ChooseText(const std::string& text, const std::string& def);

private:
    // A rectangle by its four edges, right and bottom outside it.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
        int width() const { return right - left; }
        int height() const { return bottom - top; }
    };
    struct ImageList {
        platform::ui::Bitmap strip;
        int cellWidth = 0;
        int cellHeight = 0;
        platform::ui::COLORREF mask = 0;
    };

    // Run layout.
    struct Level {
        std::size_t depth = 0;        // the style stack's depth with the level open
        std::size_t contentStart = 0; // after the level's tag
        std::pair<int, int> spans;    // column and row span
    };
    Level openLevel(const char* group, const std::string& text);
    void closeLevel(const char* group, const Level& level);
    void runPass(HtmlCanvas& canvas, bool measuring, const Box& box, QSize& size);
    QSize layoutDocument(const Box& box);
    QSize layoutRun(const std::string& run, const Box& box);
    QSize layoutTable(const std::string& table, const Box& box);
    void layoutRow(const std::string& row, const Box& inner, TableLayout& layout, int r);
    void layoutCell(const std::string& cell, const Box& box, TableLayout& layout, int r, int c);
    void processTag(const std::string& tag);
    void applyOpeningTag(int kind, const std::string& name, const std::string& attributes);
    void placeText(const std::string& whole);
    void placeObject(int kind, const std::string& attributes);
    void placeImage(int kind, const std::string& attributes);
    void placeRule(const std::string& attributes);
    void placeString(const std::string& attributes);
    int beginLine(int x);
    void newLine(int count);
    int placeTextTop(int y, int h);
    int placeObjectTop(int y, int h);
    std::string breakText(std::string_view& text, std::size_t fit, int fitWidth, bool lineEmpty, int& width);
    void advanceTab(int count);
    void addLinkArea(int left, int top, int right, int bottom);
    void rebuildFont();
    void drawBackgroundImage(const Box& box, const std::string& source);
    int textWidth(std::string_view text) const;
    int justifiedWidth(std::string_view text) const;
    void drawJustified(int x, int y, std::string_view text);
    void setJustification(int extra, int count);
    int readCount(const std::string& attributes);
    const platform::ui::ResourceModule* moduleFor(const std::string& name,
                                                  std::unique_ptr<platform::ui::ResourceModule>& owner) const;

    // Vocabulary.
    struct TagEntry {
        int kind = 0;
        std::string group;
    };
    std::map<std::string, TagEntry> m_tags;
    std::map<std::string, std::string> m_entities;
    std::map<std::string, platform::ui::COLORREF> m_colors;
    std::map<std::string, std::string> m_rules;
    std::string m_sheetText;

    // Pass state.
    HtmlCanvas* m_canvas = nullptr;
    std::string m_prepared;
    bool m_measuring = true;
    Box m_box; // the run being laid out
    int m_x = 0;
    int m_lineTop = 0;
    int m_lineStart = 0; // x where the current line began
    int m_lineIndex = 0;
    LineRecord m_line;         // the current line
    int m_runWidth = 0;        // widest line of the run so far
    int m_justifyLeft = 0;     // spaces still to justify on the line (drawing)
    int m_widthLeft = 0;       // width still to draw on the line (drawing)
    int m_wrapped = 0;
    int m_tableIndex = -1;
    int m_tableDepth = 0; // tables open around the current one
    int m_linkCounter = -1;
    int m_animationIndex = -1;
    int m_hotLink = -2;
    platform::ui::TextMetric m_metrics;
    struct Justify {
        int extra = 0;
        int count = 0;
        int used = 0;
    } m_justify;
    platform::ui::COLORREF m_effectColor = 0;
    StyleRecord m_style;
    std::vector<StyleRecord> m_stack;
    std::vector<LineRecord> m_lines;
    std::vector<LinkArea> m_links;
    std::vector<AnimationState> m_animations;
    std::vector<TableLayout> m_tables;

    // Settings.
    int m_maxWidth = 0;
    int m_tabWidth = 32;
    bool m_newlineMarkup = true;
    bool m_enabled = true;
    platform::ui::COLORREF m_disabledColor;
    platform::ui::WindowBase* m_linkWindow = nullptr;
    unsigned m_linkMessage = 0;
    platform::ui::LPARAM m_linkParam = 0;
    platform::ui::WindowBase* m_hoverWindow = nullptr;
    unsigned m_hoverMessage = 0;
    platform::ui::LPARAM m_hoverParam = 0;
    std::unique_ptr<QCursor> m_handCursor;
    const platform::ui::ResourceModule* m_module = nullptr;
    std::unique_ptr<platform::ui::ResourceModule> m_ownedModule;
    std::optional<ImageList> m_imageList;
    std::vector<const platform::ui::Bitmap*> m_bitmapHandles;
    std::vector<const platform::ui::Icon*> m_iconHandles;
    int m_shadowDx = 4, m_shadowDy = 4, m_shadowBx = 7, m_shadowBy = 7;
    int m_shadowDarkness = 50;
    bool m_shadowSoft = true;
    platform::ui::COLORREF m_shadowColor = 0x808080;
    CDrawManager m_drawManager;
};
