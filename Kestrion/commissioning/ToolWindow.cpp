/*
 * Holds what the tool windows share: set-up and translation of dialogs and pages, blocking of
 * Enter and Escape, checked integer input and the gradient background. ToolDialog::Create builds
 * the controls through OnInitDialog before it translates them and installs the key filter, as both
 * need the controls to exist; FinishCreate does the same two steps for a page. After a change of
 * language, ToolDialog::Retranslate also reaches the pages inside the dialog, and
 * syncRecordHolders lets each record holder among the widgets bring its records up to date.
 */
#include "ToolWindow.h"

#include "LangText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

namespace {

bool isEnterOrEscape(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // The cast relies on the type test above: Qt delivers both event types as QKeyEvent.
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

class KeySwallower : public QObject {
public:
    explicit KeySwallower(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true ends the delivery, so neither the watched control nor a parent further up
        // sees the key press.
        if (isEnterOrEscape(event) && event->type() == QEvent::KeyPress)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// labelId 0 means the field has no label. " Speed : " is trimmed to "Speed :", loses its colon and
// is trimmed again to "Speed"; with nothing left, the edit's id stands in as the name.
std::string fieldName(const platform::ui::ControlHost& host, int editId, int labelId) {
    std::string name = labelId ? trimmed(host.GetDlgItemText(labelId)) : std::string();
    for (const char* colon : {":", "\xEF\xBC\x9A"}) { // ASCII and full-width
        const std::string c = colon;
        if (name.size() >= c.size() && name.compare(name.size() - c.size(), c.size(), c) == 0)
            name.erase(name.size() - c.size());
    }
    return name.empty() ? std::to_string(editId) : trimmed(name);
}

// Reaches children at any depth, but only those that exist at the time of the call; a control
// added later gets no filter. The one filter object belongs to the window and is deleted with it.
void swallowEnterAndEscape(QWidget* window) {
    auto* filter = new KeySwallower(window);
    window->installEventFilter(filter);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(filter);
}

ToolDialog::ToolDialog(int templateId, const char* caption) : m_templateId(templateId) {
    setWindowTitle(QString::fromUtf8(caption));
}

void ToolDialog::Create(QWidget* owner) {
    // Qt::Dialog has to be passed along: setParent with a parent alone clears the window flags and
    // would embed the dialog in its owner.
    if (owner)
        setParent(owner, Qt::Dialog);
    setModal(false);
    OnInitDialog();
    TranslateDialog(this, m_templateId);
    swallowEnterAndEscape(this);
}

void ToolDialog::Retranslate() {
    TranslateDialog(this, m_templateId);
    // ToolPage has no meta-object of its own: findChildren would take every widget for one.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* page = dynamic_cast<ToolPage*>(child))
            page->Retranslate();
}

void syncRecordHolders() {
    // Collected first: a holder filling its lists anew must not change the walk under it.
    std::vector<QPointer<QWidget>> holders;
    for (QWidget* widget : QApplication::allWidgets())
        if (dynamic_cast<RecordHolder*>(widget))
            holders.emplace_back(widget);
    // An earlier holder's SyncRecords may delete a later widget. Its QPointer is then null, the
    // cast gives null and the entry is passed over.
    for (const QPointer<QWidget>& widget : holders)
        if (auto* holder = dynamic_cast<RecordHolder*>(widget.data()))
            holder->SyncRecords();
}

// Drops both keys without handing them to the base class, which therefore never acts on them.
void ToolDialog::keyPressEvent(QKeyEvent* event) {
    if (isEnterOrEscape(event))
        return;
    Window::keyPressEvent(event);
}

// Only attaches the page to its host; translation waits for FinishCreate, when there are controls
// to translate.
ToolPage::ToolPage(int templateId, QWidget* host) : m_templateId(templateId) {
    setParent(host);
}

void ToolPage::FinishCreate() {
    TranslateDialog(this, m_templateId);
    swallowEnterAndEscape(this);
}

void ToolPage::Retranslate() {
    TranslateDialog(this, m_templateId);
}

// Changes texts in place, so the selection stays. Keys must be in item order; with 5 items and 3
// keys the last 2 items keep their texts.
void relabelList(QComboBox* list, const std::vector<std::string>& keys) {
    const int count = std::min(list->count(), static_cast<int>(keys.size()));
    for (int i = 0; i < count; ++i)
        list->setItemText(i, QString::fromStdString(LoadLangString(keys[static_cast<size_t>(i)])));
}

// geometry() is relative to the parent, so page and placeholder need the same parent for the place
// to match.
void placeOverPlaceholder(QWidget* page, const QWidget* placeholder) {
    if (page && placeholder)
        page->setGeometry(placeholder->geometry());
}

// Row 0 has the full colour and row n - 1 the whole drop: with red 200, redDrop 50 and n 11, row 5
// gives 175 and row 10 gives 150. The early return keeps n = 1 from dividing by zero.
QColor VerticalGradient::row(int i, int n) const {
    if (n <= 1)
        return QColor(red, green, blue);
    return QColor(red - redDrop * i / (n - 1), green - greenDrop * i / (n - 1),
                  blue - blueDrop * i / (n - 1));
}

void VerticalGradient::paint(QPainter& painter, const QRect& rect) const {
    if (rect.isEmpty())
        return;
    QPixmap buffer(rect.size());
    {
        // The inner block ends this painter before the buffer is drawn; a pixmap should not be
        // copied while a painter is still active on it.
        QPainter off(&buffer);
        const int n = rect.height();
        for (int i = 0; i < n; ++i) {
            off.setPen(row(i, n));
            off.drawLine(0, i, rect.width() - 1, i);
        }
    }
    painter.drawPixmap(rect.topLeft(), buffer);
}

void reportBadValue(const platform::ui::ControlHost& host, int editId, int labelId, long long min,
                    long long max, void* owner) {
    platform::messageBox(FormatLangString("IDS_ToolWindow_1", fieldName(host, editId, labelId),
                                          std::to_string(min), std::to_string(max)),
                         LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning, owner);
}

// Both bounds are allowed values, and out is written only on success. With 0 to 100, " +5 " gives
// 5, while an empty field, "1.5", "12a", 101 and a number too large for long long each bring up
// the box.
bool takeInteger(const platform::ui::ControlHost& host, int editId, int labelId, long long min, long long max,
                 long long& out, void* owner) {
    const std::string text = trimmed(host.GetDlgItemText(editId));
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    // end must reach last: from_chars stops at the first character that does not fit and would
    // otherwise accept "12a" as 12.
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last || value < min || value > max) {
        reportBadValue(host, editId, labelId, min, max, owner);
        return false;
    }
    out = value;
    return true;
}

// Blocks the calling thread: on the user interface's thread no event is handled and nothing is
// repainted until it returns.
void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
