/*
 * Turns a text label into a clickable link that opens its target, changes colour for hover and
 * visited, and can shrink to its text. PreSubclassWindow prepares style, fonts, size and cursor;
 * setters called earlier mostly just store their value. A mouse move starts the hover and a timer,
 * and the timer ends it. A left click goes through OnClicked to OpenLink, whose result either
 * marks the link visited or selects an error text.
 */
#include "CHyperLink.h"

#include "LangText.h"

#include "platform/Registry.h"
#include "platform/TargetOpener.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using namespace platform::ui;

namespace {
// Registry results of a failed read.
constexpr long kRegFileNotFound = 2;
constexpr long kRegMoreData = 234;
constexpr std::size_t kRegValueBytes = 260; // with the terminating zero
} // namespace

// Hover wins over visited, so a visited link still lights up under the pointer.
COLORREF hyperLinkTextColor(bool over, bool visited, COLORREF normal, COLORREF visitedColour, COLORREF hover) {
    return over ? hover : visited ? visitedColour : normal;
}

// Shrinks or grows the window to the text plus its frame, which is window size minus client size.
// The edge kept in place follows the alignment. With left 10, width 100, client width 96 and text
// width 40, w is 44: centred text moves left to 38, right-aligned text to 66, and left-aligned
// text stays at 10.
QRect fitToTextRect(const QRect& window, const QSize& client, const QSize& textSize, unsigned style) {
    const int h = textSize.height() + (window.height() - client.height());
    const int w = textSize.width() + (window.width() - client.width());
    QRect r = window;
    if (style & SS_CENTERIMAGE)
        r.moveTop(window.top() + (window.height() - h) / 2);
    r.setHeight(h);
    // The alignment is a value within the masked bits, not a set of separate flags, so it is
    // compared whole.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        r.moveLeft(window.left() + (window.width() - w) / 2);
        r.setWidth(w);
        break;
    case SS_RIGHT:
        r.setLeft(window.left() + window.width() - w);
        break;
    default:
        r.setWidth(w);
        break;
    }
    return r;
}

std::string hyperLinkErrorText(int result) {
    static const struct {
        int result;
        const char* key;
    } kReasons[] = {
        {0, "IDS_HyperLink_2"},   {2, "IDS_HyperLink_3"},   {3, "IDS_HyperLink_4"},   {5, "IDS_HyperLink_5"},
        {8, "IDS_HyperLink_6"},   {11, "IDS_HyperLink_7"},  {26, "IDS_HyperLink_8"},  {27, "IDS_HyperLink_9"},
        {28, "IDS_HyperLink_10"}, {29, "IDS_HyperLink_11"}, {30, "IDS_HyperLink_12"}, {31, "IDS_HyperLink_13"},
        {32, "IDS_HyperLink_14"},
    };
    std::string reason;
    for (const auto& r : kReasons)
        if (r.result == result)
            reason = LoadLangString(r.key);
    // Catches codes outside the table as well as a listed key whose text loads empty; the message
    // then carries the number itself.
    if (reason.empty())
        reason = FormatLangString("IDS_HyperLink_15", result);
    return LoadLangString("IDS_HyperLink_1") + reason;
}

CHyperLink::CHyperLink(QWidget* parent)
    : Window<QLabel>(parent), m_pointer([] { return QCursor::pos(); }) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

CHyperLink::~CHyperLink() = default;

// Sets m_subclassed first because FitToText returns early without it. SS_NOTIFY is forced on since
// mouseReleaseEvent ignores clicks when it is missing.
void CHyperLink::PreSubclassWindow(unsigned style) {
    m_subclassed = true;
    m_style = style | SS_NOTIFY;
    Qt::Alignment align = (m_style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (m_style & SS_TYPEMASK) {
    case SS_CENTER:
        align |= Qt::AlignHCenter;
        break;
    case SS_RIGHT:
        align |= Qt::AlignRight;
        break;
    default:
        align |= Qt::AlignLeft;
        break;
    }
    setAlignment(align);

    // Target and label text stand in for each other: whichever is empty takes the other's value.
    if (m_strURL.isEmpty())
        m_strURL = text();
    if (text().isEmpty())
        setText(m_strURL);

    // Both fonts must exist before FitToText, which measures with the underlined one.
    m_StdFont = font();
    m_UnderlineFont = m_StdFont;
    m_UnderlineFont.setUnderline(true);

    FitToText();
    LoadHandCursor();

    if (m_nUnderline != -1) {
        setFont(m_StdFont);
        update();
        m_nUnderline = -1;
    }
    setToolTip(m_strURL);
}

bool CHyperLink::DestroyWindow() {
    KillTimer(m_nTimerID);
    close();
    return true;
}

void CHyperLink::SetLink(const QString& target) {
    m_strURL = target;
    if (m_subclassed) {
        FitToText();
        setToolTip(m_strURL);
    }
}

void CHyperLink::SetLinkColors(COLORREF normal, COLORREF visited, COLORREF hover) {
    m_crLinkColour = normal;
    m_crVisitedColour = visited;
    // kHighlightColour is a marker, replaced here by the system highlight colour as it is at the
    // time of the call.
    m_crHoverColour = hover == kHighlightColour ? GetSysColor(COLOR_HIGHLIGHT) : hover;
    if (m_subclassed)
        update();
}

void CHyperLink::SetVisitedState(bool visited) {
    m_bVisited = visited;
    if (m_subclassed)
        update();
}

// An empty optional brings back the pointing hand.
void CHyperLink::SetCursorHandle(std::optional<QCursor> cursor) {
    m_hLinkCursor = std::move(cursor);
    if (!m_hLinkCursor)
        LoadHandCursor();
    else
        setCursor(*m_hLinkCursor);
}

void CHyperLink::LoadHandCursor() {
    if (!m_hLinkCursor)
        m_hLinkCursor = QCursor(Qt::PointingHandCursor);
    setCursor(*m_hLinkCursor);
}

// Mode 1 underlines permanently, -1 only during hover, and other values not at all.
void CHyperLink::SetUnderlineMode(int mode) {
    if (mode == m_nUnderline)
        return;
    if (m_subclassed) {
        setFont(mode == 1 ? m_UnderlineFont : m_StdFont);
        update();
    }
    m_nUnderline = mode;
}

void CHyperLink::SetFitToText(bool fit) {
    m_bAdjustToFit = fit;
    FitToText();
}

// Measures the label text, not the target. Turning fitting off later leaves the last fitted size
// in place.
void CHyperLink::FitToText() {
    if (!m_subclassed || !m_bAdjustToFit)
        return;
    const QFontMetrics metrics(m_UnderlineFont);
    const QSize textSize(metrics.horizontalAdvance(text()), metrics.height());
    setGeometry(fitToTextRect(geometry(), size(), textSize, m_style));
}

COLORREF CHyperLink::TextColor() const {
    return hyperLinkTextColor(m_bOverControl, m_bVisited, m_crLinkColour, m_crVisitedColour, m_crHoverColour);
}

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(GetSysColor(COLOR_BTNFACE)));
    painter.setPen(toQColor(TextColor()));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bOverControl) {
        m_bOverControl = 1;
        if (m_nUnderline == -1)
            setFont(m_UnderlineFont);
        update();
        // Polls every 100 ms; m_bOverControl keeps further moves from restarting the timer.
        SetTimer(m_nTimerID, 100);
    }
    Window<QLabel>::mouseMoveEvent(event);
}

void CHyperLink::OnTimer(int) {
    // The hover ends when the timer finds the pointer outside.
    if (rect().contains(mapFromGlobal(m_pointer())))
        return;
    m_bOverControl = 0;
    KillTimer(m_nTimerID);
    if (m_nUnderline != 1)
        setFont(m_StdFont);
    update(rect().adjusted(0, 0, 0, 10));
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    // Qt delivers the release to the pressed widget even when the pointer has left it, so dragging
    // off the label cancels the click.
    if ((m_style & SS_NOTIFY) && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
    Window<QLabel>::mouseReleaseEvent(event);
}

void CHyperLink::OnClicked() {
    m_bOverControl = 0;
    const int result = OpenLink(m_strURL);
    // Results above 32 mean success, so 33 marks the link visited while 32 shows an error. A
    // failed open also clears an earlier visited mark.
    m_bVisited = result > 32;
    if (m_bVisited) {
        update();
        return;
    }
    QApplication::beep();
    ShowOpenError(result);
}

int CHyperLink::OpenLink(const QString& target) {
    return platform::openTarget(target.toStdString());
}

void CHyperLink::ShowOpenError(int result) {
    platform::messageBox(hyperLinkErrorText(result), {}, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

// Returns 0 on success; on failure value is left untouched.
long CHyperLink::ReadRegDefault(const std::string& rootKey, const std::string& subKey, std::string& value) {
    std::string read;
    if (!platform::regReadDefault(rootKey + "\\" + subKey, read))
        return kRegFileNotFound;
    // The limit counts the terminating zero, so 259 bytes fit and 260 give kRegMoreData.
    if (read.size() >= kRegValueBytes)
        return kRegMoreData;
    value = read;
    return 0;
}
