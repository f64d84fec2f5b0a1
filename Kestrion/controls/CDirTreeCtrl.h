#pragma once

#include <QFileIconProvider>
#include <QTreeWidget>
#include <string>
#include <vector>

// Strings that sort ascending without regard to case (ASCII letters).
class CSortStringArray : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;
    void Sort();
};

// A tree of folders for choosing one: the mounted volumes, or the folders under one root
// folder. A folder's children are read from the disk each time it is expanded; a folder with
// nothing to show has no expand button. Names beginning with '.' are hidden files.
class CDirTreeCtrl : public QTreeWidget {
public:
    explicit CDirTreeCtrl(QWidget* parent = nullptr);

    // Clears and fills the tree: with a root, the root and its folders; without one, "/" and
    // the mounted volumes. showFiles lists files after the folders of each folder. 1 done,
    // 0 failed (m_strError says why).
    int ShowFolderTree(const std::string& root, bool showFiles);
    // The item's full path: the texts from the top down joined with '/', cleaned.
    std::string GetItemPath(const QTreeWidgetItem* item) const;
    // Expands the tree along path and selects its last folder. Each name is matched exactly
    // first, then without regard to case (paths stored by Windows installations). False, with
    // the selection unchanged, when a folder of the path is not found.
    bool SelectPath(const std::string& path);

    std::string m_strError; // the last failure

private:
    QTreeWidgetItem* insertPath(const std::string& path, QTreeWidgetItem* parent);
    void fillFolder(QTreeWidgetItem* item, const std::string& path);
    bool hasSomethingToShow(const std::string& path) const;
    void addPlaceholder(QTreeWidgetItem* item);
    void onExpanded(QTreeWidgetItem* item);
    void onCollapsed(QTreeWidgetItem* item);

    bool m_bShowFiles = false;
    std::string m_strRoot; // with a trailing '/'; empty when the tree shows the volumes
    QFileIconProvider m_icons;
};
