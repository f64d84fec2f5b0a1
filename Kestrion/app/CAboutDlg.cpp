/*
 * Shows the program's version and, on request, what changed in each release. The constructor
 * builds the controls once; the two views then only show and hide them in place. An entry's
 * position in VersionNames ties the parts together: it is the index in the combo box and the
 * number before '=' in the notes file, so a version inserted in the middle shifts the notes of
 * those after it. Selecting an entry reads the file through readVersionNotes.
 */
#include "CAboutDlg.h"

#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "LanguageVariant.h"
#include "TranslateWindow.h"

#include "platform/NumberField.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"
#include "platform/ui/ColorRef.h"

#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using platform::ui::makeColorRef;
using platform::ui::toQColor;

namespace {

// In Simplified Chinese; the other languages' notes beside it (LanguageVariant).
constexpr const char* kNotesFile = "config/Servo_Updata.txt";
constexpr platform::ui::COLORREF kTitleColor = makeColorRef(139, 0, 0);  // dark red
constexpr platform::ui::COLORREF kNotesColor = makeColorRef(255, 69, 0); // orange red
constexpr platform::ui::COLORREF kLinkColor = makeColorRef(0, 0, 255);

// Full-width semicolons stand for line breaks in the notes file.
constexpr std::string_view kLineBreakMark = "；";

// The role depends on the widget: a label draws its text with WindowText, a text edit with Text.
void setTextColor(QWidget* w, QPalette::ColorRole role, platform::ui::COLORREF color) {
    QPalette palette = w->palette();
    palette.setColor(role, toQColor(color));
    w->setPalette(palette);
}

// Index of a notes line ("12=title? notes"): the decimal number before '='; -1 when there is none.
int lineIndex(std::string_view line, size_t eq) {
    int index = -1;
    return platform::parseNumber(line.substr(0, eq), index) == platform::NumberError::None ? index : -1;
}

// The line with every line-break mark replaced by a line feed.
std::string withLineBreaks(const std::string& line) {
    std::string out;
    size_t pos = 0;
    // Each round copies the text before a mark and steps over the whole mark, which takes several
    // bytes: "a；b" gives "a", a line feed and "b".
    for (size_t hit; (hit = line.find(kLineBreakMark, pos)) != std::string::npos;
         pos = hit + kLineBreakMark.size()) {
        out.append(line, pos, hit - pos);
        out += '\n';
    }
    out.append(line, pos, std::string::npos);
    return out;
}

// Title and notes of the version at index in the notes file; a later line of the same index
// wins, and both stay empty when no line has the index. False when the file cannot be read.
bool readVersionNotes(const std::string& path, int index, std::string& title, std::string& notes) {
    std::string text;
    if (!platform::readTextFile(path, text))
        return false;
    // Cleared only after the file was read, so a failed read leaves the caller's strings as they
    // were.
    title.clear();
    notes.clear();
    for (std::string line : platform::splitLines(text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || lineIndex(line, eq) != index)
            continue;
        // Replacing a mark shortens the line, so the '?' is looked up only afterwards; an offset
        // taken before could point past it.
        line = withLineBreaks(line);
        const size_t mark = line.find('?', eq + 1);
        if (mark == std::string::npos)
            continue;
        // For "12=title? notes" eq is 2 and mark is 8, so the title is the 5 characters from 3;
        // the notes then start at 10, past the space at 9.
        title = line.substr(eq + 1, mark - eq - 1);
        // The notes start one character past the '?' (the file puts a separator there).
        size_t from = mark + 1;
        from += platform::utf8Left(std::string_view(line).substr(std::min(from, line.size())), 1).size();
        notes = line.substr(from);
    }
    return true;
}

} // namespace

std::string CAboutDlg::VersionText(const std::string& name) {
    // "Version_4.1 1" is version 4.11, as the title gives it.
    std::string text = name.rfind("Version_", 0) == 0 ? name.substr(8) : name;
    // "Version_3.2 0" has lost its 8-character prefix by now and is "3.2 0"; without the space it
    // reads "3.20". A name without the prefix loses only its spaces.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

const std::vector<std::string>& CAboutDlg::VersionNames() {
    // New versions belong at the end. Positions count from 0: "Version_3.9 9" stands at 12 and
    // takes the notes line that begins with "12=".
    static const std::vector<std::string> names = {
        "Version_3.2 0", "Version_3.3 0", "Version_3.3 2", "Version_3.3 3", "Version_3.3 5", "Version_3.3 6",
        "Version_3.3 7", "Version_3.3 8", "Version_3.3 9", "Version_3.4 0", "Version_3.4 1", "Version_3.4 2",
        "Version_3.9 9", "Version_4.0 0", "Version_4.0 1", "Version_4.0 2", "Version_4.0 3", "Version_4.0 5",
        "Version_4.0 6", "Version_4.0 7", "Version_4.0 8", "Version_4.1 0", "Version_4.1 1"};
    return names;
}

CAboutDlg::CAboutDlg(QWidget* parent) : Window<QDialog>(parent) {
    setWindowTitle("关于 Kestrion");

    auto* icon = AddControl(kIcon, new QLabel);
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));
    auto* name = AddControl(kProgramName, new QLabel("Kestrion"));
    auto* current = AddControl(kCurrentButton, new QPushButton("当前版本"));
    auto* history = AddControl(kHistoryButton, new QPushButton("历史更新"));
    auto* currentVersion = AddControl(kCurrentVersion, new QLineEdit);
    currentVersion->setReadOnly(true);
    auto* versionLabel = AddControl(kVersionLabel, new QLabel("版本:"));
    auto* group = new QGroupBox("Version");
    auto* list = AddControl(kVersionList, new QComboBox);
    auto* titleLabel = AddControl(kTitleLabel, new QLabel("【版本说明】:"));
    auto* notesLabel = AddControl(kNotesLabel, new QLabel("【更新内容】:"));
    auto* title = AddControl(kVersionTitle, new QLabel);
    setTextColor(title, QPalette::WindowText, kTitleColor);
    auto* notes = AddControl(kVersionNotes, new QPlainTextEdit);
    notes->setReadOnly(true);
    notes->setMinimumSize(380, 150);
    setTextColor(notes, QPalette::Text, kNotesColor);
    auto* link = AddControl(kWebLink, new QLabel(kWebAddress));
    setTextColor(link, QPalette::WindowText, kLinkColor);
    link->setAutoFillBackground(false);
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal of its own, so eventFilter watches its mouse events.
    link->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(name);
    top->addStretch(1);
    top->addWidget(current);
    top->addWidget(history);

    auto* grid = new QGridLayout(group);
    grid->addWidget(versionLabel, 0, 0);
    grid->addWidget(currentVersion, 0, 1); // the two views share this place
    grid->addWidget(list, 0, 1);
    grid->addWidget(titleLabel, 1, 0);
    grid->addWidget(title, 1, 1);
    grid->addWidget(notesLabel, 2, 0, 1, 2);
    grid->addWidget(notes, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group, 1);
    layout->addWidget(link);

    TranslateDialog(this, IDD);
    // The version texts go in after the translation pass, which therefore does not meet them.
    SetDlgItemText(kCurrentVersion, VersionText(VersionNames().back()));
    // The first item added to an empty combo box becomes the current one and raises
    // currentIndexChanged. The signal is connected only further down, so filling the list does not
    // read the notes file.
    for (const std::string& version : VersionNames())
        list->addItem(QString::fromStdString(VersionText(version)));

    connect(current, &QPushButton::clicked, this, &CAboutDlg::showCurrentView);
    connect(history, &QPushButton::clicked, this, &CAboutDlg::showHistoryView);
    connect(list, &QComboBox::currentIndexChanged, this, &CAboutDlg::showNotesOfSelection);

    // The views show and hide controls in place: nothing moves and the box keeps its size.
    for (int id : {kCurrentVersion, kVersionList, kTitleLabel, kVersionTitle, kNotesLabel, kVersionNotes}) {
        QWidget* w = GetDlgItem(id);
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    showCurrentView();
}

void CAboutDlg::showCurrentView() {
    ShowDlgItem(kCurrentVersion, true);
    for (int id : {kVersionList, kTitleLabel, kVersionTitle, kNotesLabel, kVersionNotes})
        ShowDlgItem(id, false);
}

// After construction the list stands at entry 0, so the first call moves it to the last entry and
// the change signal loads the notes. If the last entry is still selected at a later call, the
// notes are loaded directly.
void CAboutDlg::showHistoryView() {
    for (int id : {kVersionList, kTitleLabel, kVersionTitle, kNotesLabel, kVersionNotes})
        ShowDlgItem(id, true);
    ShowDlgItem(kCurrentVersion, false);
    auto* list = Control<QComboBox>(kVersionList);
    const int newest = list->count() - 1;
    if (list->currentIndex() == newest)
        showNotesOfSelection(); // no change signal when it is already selected
    else
        list->setCurrentIndex(newest);
}

// The file is read anew at each call, so an edit to it shows at the next selection. Title and
// notes go through locals first, which keeps the shown texts when the read fails.
void CAboutDlg::showNotesOfSelection() {
    std::string title, notes;
    if (!readVersionNotes(LanguageVariant(CSysParam::GetAppDir() + kNotesFile, platform::appLocale()),
                          Control<QComboBox>(kVersionList)->currentIndex(), title, notes))
        return;
    SetDlgItemText(kVersionTitle, title);
    SetDlgItemText(kVersionNotes, notes);
}

void CAboutDlg::openWebLink() {
    platform::userInterface().shellOpen(kWebAddress);
}

// Acts when the left button is released over the link and returns true, which ends the handling of
// that event; other events go on to the base class.
bool CAboutDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetDlgItem(kWebLink) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openWebLink();
        return true;
    }
    return Window<QDialog>::eventFilter(watched, event);
}

// The dialog is modal, so it can live on the stack. If there is no main window, or it is not a
// widget, qobject_cast gives null and the box opens without a parent.
void CVeltraneApp::OnAppAbout() {
    CAboutDlg dlg(qobject_cast<QWidget*>(m_pMainWnd.get()));
    dlg.exec();
}
