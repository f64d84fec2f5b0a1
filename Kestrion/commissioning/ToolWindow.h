#pragma once

#include "platform/ui/Window.h"

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QPainter;

// The window layer every commissioning tool is built on.

// A window that holds records of the parameter table (rows of its lists, watched slots): it takes
// them again from the database in use before every read or write, and syncRecordHolders has every
// one made take them at once when another database was loaded. One whose records changed shows
// the new ones (without ticks or typed values, which belonged to the old).
class RecordHolder {
public:
    virtual void SyncRecords() = 0;

protected:
    ~RecordHolder() = default;
};

// Every window made so far that holds records, open or hidden, takes those of the database in use.
void syncRecordHolders();

// Makes Enter and Escape key-downs do nothing in a window and all its controls, so that neither
// closes a tool or presses one of its buttons. Call it once the controls exist.
void swallowEnterAndEscape(QWidget* window);

// A modeless tool dialog: made once, shown and hidden; its close box runs OnClose, which hides
// it unless the tool says otherwise. Its texts are the built-in ones until TranslateDialog
// (called by Create) gives it the active language's.
class ToolDialog : public platform::ui::Window<QDialog> {
public:
    ToolDialog(int templateId, const char* caption);

    // Creates the window modeless: owned by owner (the main frame) when one is given, else a
    // top-level window of the desktop; then OnInitDialog and the translation.
    void Create(QWidget* owner);
    int TemplateId() const { return m_templateId; }
    // The active language for a tool already made, open or hidden: its caption and controls and
    // those of the pages it has made. A tool that sets texts of its own sets them again.
    virtual void Retranslate();

protected:
    virtual void OnInitDialog() {}
    virtual void OnClose() { hide(); }
    void reject() override { OnClose(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_templateId;
};

// A child page of a tool (a step of a wizard, a tab of a host) with its own template.
class ToolPage : public platform::ui::Window<QWidget>, public RecordHolder {
public:
    ToolPage(int templateId, QWidget* host);
    int TemplateId() const { return m_templateId; }
    // Translates the page and makes Enter and Escape do nothing in it; call once it is built.
    void FinishCreate();
    // The active language for the page already made. A page that sets texts of its own sets
    // them again, keeping what is chosen in its lists.
    virtual void Retranslate();
    // A page listing database records shows those of the database in use (refilled when another
    // was loaded); the others list none.
    void SyncRecords() override {}

private:
    int m_templateId;
};

// Gives a list's first entries the language's texts of keys, in order, keeping the entry chosen.
void relabelList(QComboBox* list, const std::vector<std::string>& keys);

// Places a page over the rectangle of its host's placeholder group box, without changing the
// order in which the host's children are stacked.
void placeOverPlaceholder(QWidget* page, const QWidget* placeholder);

// A page slot of a host: the page is made on its first show and kept; its timers can be stopped
// from the host.
template <class Page> class PageSlot {
public:
    Page* page() const { return m_page; }
    bool created() const { return m_page != nullptr; }
    // The page, made by make() the first time.
    template <class Make> Page* ensure(Make&& make) {
        if (!m_page)
            m_page = make();
        return m_page;
    }
    void hideAndStopTimer(int id) {
        if (m_page) {
            m_page->hide();
            m_page->KillTimer(id);
        }
    }

private:
    Page* m_page = nullptr;
};

// A background that runs from a top colour down by a given amount per channel: row i of n is
// top - trunc(drop * i / (n - 1)). One row only (or none) is all top colour.
struct VerticalGradient {
    int red, green, blue;
    int redDrop, greenDrop, blueDrop;
    QColor row(int i, int n) const;
    // Draws the rows of rect off-screen and copies them in one piece.
    void paint(QPainter& painter, const QRect& rect) const;
};

// Takes an integer from the text of an edit, within [min, max]. A text that is not a whole
// number, or one outside the range, gets one message naming the field (the text of its label,
// or the edit's id without one) and false; out is left as it was.
bool takeInteger(const platform::ui::ControlHost& host, int editId, int labelId, long long min, long long max,
                 long long& out, void* owner);
// A field's name in messages: its label's text without the colon, or the edit's id without one.
std::string fieldName(const platform::ui::ControlHost& host, int editId, int labelId);
// The message takeInteger shows, for checks a caller makes itself.
void reportBadValue(const platform::ui::ControlHost& host, int editId, int labelId, long long min,
                    long long max, void* owner);

// Blocks the calling thread; the tools wait on the user-interface thread where their drive needs
// time to settle.
void sleepMs(int ms);
