/*
 * Shows folders lazily: an item with something below it carries one blank placeholder child, which
 * gives it an expand button, and expanding replaces that child with what the disk holds at that
 * moment. Collapsing drops the children and puts the placeholder back. An item stores no path;
 * GetItemPath rebuilds it from the texts up to the top item, so those texts must stay unedited.
 * SelectPath drives the same expand handlers from code, after checking on the disk that the path
 * exists.
 */
#include "CDirTreeCtrl.h"

#include <QApplication>
#include <QDir>
#include <QStorageInfo>
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Where char is signed, the cast keeps bytes above 127, as in UTF-8 names, from reaching tolower
// as negative values, which is undefined.
bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return !lessNoCase(a, b) && !lessNoCase(b, a);
}

bool isHiddenName(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// Follows links, so a link to a folder counts as one. An entry that cannot be examined counts as
// no folder instead of throwing.
bool isFolder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_directory(ec);
}

// The size check keeps "/" whole, while "/data//" becomes "/data".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Empty parts are dropped, so "/a/b" and "a/b" both give a and b; SelectPath passes either form,
// depending on whether its top item is "/".
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (const QString& part : QString::fromStdString(path).split('/', Qt::SkipEmptyParts))
        parts.push_back(part.toStdString());
    return parts;
}

// The child of parent (or the top item when parent is null) named name: exactly, else without
// regard to case.
QTreeWidgetItem* childNamed(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& name) {
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    QTreeWidgetItem* folded = nullptr;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : tree->topLevelItem(i);
        const std::string text = child->text(0).toStdString();
        if (text == name)
            return child;
        // The first folded match is only remembered; the search goes on because an exact one may
        // follow.
        if (!folded && equalNoCase(text, name))
            folded = child;
    }
    return folded;
}

// Whether the folders names exist below base, each matched exactly or else without regard to
// case.
bool existsFoldingCase(const fs::path& base, const std::vector<std::string>& names) {
    std::error_code ec;
    fs::path at = base;
    for (const std::string& name : names) {
        if (fs::exists(at / name, ec)) {
            at /= name;
            continue;
        }
        // Without an exact match the folder is searched, and the spelling found on the disk is
        // used for the next step.
        bool found = false;
        for (fs::directory_iterator it(at, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end && !found; it.increment(ec)) {
            if (equalNoCase(it->path().filename().string(), name)) {
                at = it->path();
                found = true;
            }
        }
        if (!found)
            return false;
    }
    // The last name must be a folder too; with no names, base itself is tested.
    return fs::is_directory(at, ec);
}

// Switches the tree's painting off and shows the wait cursor while a folder is read.
class BusyTree {
public:
    // The earlier state is kept because SelectPath has already switched painting off when it
    // expands folders; turning it on afterwards would show each step.
    explicit BusyTree(QTreeWidget* tree) : m_tree(tree), m_wasEnabled(tree->updatesEnabled()) {
        m_tree->setUpdatesEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyTree() {
        QApplication::restoreOverrideCursor();
        m_tree->setUpdatesEnabled(m_wasEnabled);
    }

private:
    QTreeWidget* m_tree;
    bool m_wasEnabled;
};

} // namespace

void CSortStringArray::Sort() {
    // Names that differ just in case keep the order they were read in.
    std::stable_sort(begin(), end(), lessNoCase);
}

CDirTreeCtrl::CDirTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { onExpanded(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { onCollapsed(item); });
}

int CDirTreeCtrl::ShowFolderTree(const std::string& root, bool showFiles) {
    setEditTriggers(NoEditTriggers);
    clear();
    m_bShowFiles = showFiles;
    m_strError.clear();
    if (!root.empty()) {
        m_strRoot = root.back() == '/' ? root : root + "/";
        QTreeWidgetItem* top = insertPath(root, nullptr);
        if (!top)
            return 0;
        // The root's children are read at once, whereas a volume gets a placeholder until it is
        // expanded.
        fillFolder(top, m_strRoot);
        return 1;
    }

    m_strRoot.clear();
    // "/" comes first, and the search below drops it when the system reports it again, along with
    // repeated mount points.
    std::vector<std::string> volumes{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const std::string path = volume.rootPath().toStdString();
        std::error_code ec;
        if (volume.isValid() && volume.isReady() && fs::is_directory(path, ec) &&
            std::find(volumes.begin(), volumes.end(), path) == volumes.end())
            volumes.push_back(path);
    }
    for (const std::string& path : volumes)
        if (QTreeWidgetItem* item = insertPath(path, nullptr); item && hasSomethingToShow(path))
            addPlaceholder(item);
    return 1;
}

QTreeWidgetItem* CDirTreeCtrl::insertPath(const std::string& path, QTreeWidgetItem* parent) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        m_strError = "Error Gettting SystemFileInfo!";
        return nullptr;
    }
    // A top item shows its whole path, every other item its own name.
    const std::string clean = withoutTrailingSlash(path);
    // GetItemPath depends on this split. The slash is trimmed first because the filename part of
    // "/data/" is empty.
    const std::string text = parent ? fs::path(clean).filename().string() : clean;
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    item->setIcon(0, m_icons.icon(info));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

void CDirTreeCtrl::addPlaceholder(QTreeWidgetItem* item) {
    item->addChild(new QTreeWidgetItem(QStringList(QString())));
}

bool CDirTreeCtrl::hasSomethingToShow(const std::string& path) const {
    std::error_code ec;
    for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // One folder is enough whatever its name, while a file counts if files are listed and its
        // name has no leading dot. An unreadable folder gives false.
        if (isFolder(*it) || (m_bShowFiles && !isHiddenName(it->path())))
            return true;
    }
    return false;
}

void CDirTreeCtrl::fillFolder(QTreeWidgetItem* item, const std::string& path) {
    CSortStringArray folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (isFolder(*it))
            folders.push_back(it->path().string());
        else if (m_bShowFiles)
            files.push_back(it->path().string());
    }
    folders.Sort();
    BusyTree busy(this);
    // A folder that vanished since the listing gives null and is skipped. Each remaining one is
    // opened briefly to decide on its expand button.
    for (const std::string& folder : folders)
        if (QTreeWidgetItem* child = insertPath(folder, item); child && hasSomethingToShow(folder))
            addPlaceholder(child);
    if (m_bShowFiles) {
        files.Sort();
        for (const std::string& file : files)
            insertPath(file, item);
    }
}

void CDirTreeCtrl::onExpanded(QTreeWidgetItem* item) {
    // Clears the placeholder, or the children ShowFolderTree has already filled in, so that
    // nothing appears twice.
    qDeleteAll(item->takeChildren());
    fillFolder(item, GetItemPath(item));
}

void CDirTreeCtrl::onCollapsed(QTreeWidgetItem* item) {
    // The next expansion reads the folder again.
    qDeleteAll(item->takeChildren());
    addPlaceholder(item);
}

std::string CDirTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const {
    QStringList texts;
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    // For a folder under "/" the joined text starts as "//mnt/data"; cleaning makes it
    // "/mnt/data".
    return QDir::cleanPath(texts.join('/')).toStdString();
}

bool CDirTreeCtrl::SelectPath(const std::string& path) {
    const std::string wanted =
        withoutTrailingSlash(QDir::cleanPath(QString::fromStdString(path)).toStdString());
    // The top item the path lies under: the longest whose path begins it, exactly or without
    // regard to case.
    QTreeWidgetItem* top = nullptr;
    size_t topLength = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const std::string text = item->text(0).toStdString();
        if (wanted.size() < text.size())
            continue;
        const std::string head = wanted.substr(0, text.size());
        // Without the boundary test a top item "/mnt/data" would claim "/mnt/database". With tops
        // "/" and "/mnt/data", the path "/mnt/data/jobs" fits both and the longer wins, leaving
        // jobs to walk.
        const bool atBoundary = text == "/" || wanted.size() == text.size() || wanted[text.size()] == '/';
        if (atBoundary && equalNoCase(head, text) &&
            (!top || text.size() > topLength || (text.size() == topLength && head == text))) {
            top = item;
            topLength = text.size();
        }
    }
    if (!top)
        return false;

    QTreeWidgetItem* current = top;
    const std::vector<std::string> names = componentsOf(wanted.substr(topLength));
    // Walking the tree reads its folders afresh; a path that is gone must not get that far.
    if (!existsFoldingCase(GetItemPath(top), names))
        return false;
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    for (const std::string& name : names) {
        // Read the current folder afresh, so that what is matched is on the disk now.
        if (current->isExpanded())
            current->setExpanded(false);
        // Expanding runs onExpanded before the call returns, so childNamed searches the children
        // just read.
        current->setExpanded(true);
        current = childNamed(this, current, name);
        if (!current) {
            setUpdatesEnabled(wasEnabled);
            return false;
        }
    }
    if (current->isExpanded())
        current->setExpanded(false);
    current->setExpanded(true);
    setCurrentItem(current);
    setUpdatesEnabled(wasEnabled);
    return true;
}
