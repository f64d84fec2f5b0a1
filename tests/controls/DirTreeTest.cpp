/*
 * Tests a folder tree that reads the disk lazily, against a small set of folders built afresh in a
 * temporary directory. A folder with something to show carries one empty placeholder child;
 * expanding puts the real entries in its place and collapsing brings the placeholder back.
 * Selecting by path has to work through those unread levels. The case-insensitive sort that such a
 * listing needs is tested by itself.
 */
#include "CDirTreeCtrl.h"
#include "TempProgramDir.h"

#include "platform/ui/WindowText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// root/abc/sub1, root/ABD, root/empty, root/hiddenonly/.secret, root/withfile/notes.txt
class DirTree : public ::testing::Test {
protected:
    TempDir temp;
    // Reads temp, so it must stay declared after it.
    std::string root = temp.path() + "root";
    CDirTreeCtrl tree;

    void SetUp() override {
        fs::create_directories(root + "/abc/sub1");
        fs::create_directories(root + "/ABD");
        fs::create_directories(root + "/empty");
        // The folders hiddenonly and withfile are not created here; they come into being with
        // their files through writeWholeFile.
        writeWholeFile(root + "/hiddenonly/.secret", "x");
        writeWholeFile(root + "/withfile/notes.txt", "x");
    }

    // Null until a tree has been shown with success.
    QTreeWidgetItem* top() const { return tree.topLevelItem(0); }
    // Compares with exact case and returns null when no child matches. A folder must have been
    // expanded before its real children can be found.
    static QTreeWidgetItem* child(QTreeWidgetItem* item, const std::string& name) {
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0).toStdString() == name)
                return item->child(i);
        return nullptr;
    }
    // An unread folder yields one empty name, its placeholder.
    static std::vector<std::string> names(QTreeWidgetItem* item) {
        std::vector<std::string> list;
        for (int i = 0; i < item->childCount(); ++i)
            list.push_back(item->child(i)->text(0).toStdString());
        return list;
    }
};

TEST_F(DirTree, ListsFoldersInCaseInsensitiveOrderAndFillsThemOnlyWhenExpanded) {
    ASSERT_EQ(tree.ShowFolderTree(root, false), 1);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(top()->text(0).toStdString(), root);
    // By plain byte order ABD would come first; without regard to case, abc sorts before abd.
    EXPECT_EQ(names(top()), (std::vector<std::string>{"abc", "ABD", "empty", "hiddenonly", "withfile"}));

    // Only abc has something to show: one empty placeholder until it is expanded.
    QTreeWidgetItem* abc = child(top(), "abc");
    EXPECT_EQ(names(abc), std::vector<std::string>{""});
    // withfile has an entry, but files are not listed in this mode, so it gets no placeholder and
    // nothing to expand.
    for (const char* name : {"ABD", "empty", "hiddenonly", "withfile"})
        EXPECT_EQ(child(top(), name)->childCount(), 0) << name;

    abc->setExpanded(true);
    EXPECT_EQ(names(abc), std::vector<std::string>{"sub1"});
    // The top item's text is the whole root path, so the path of an item is built from there
    // downwards.
    EXPECT_EQ(tree.GetItemPath(child(abc, "sub1")), root + "/abc/sub1");
    EXPECT_EQ(tree.GetItemPath(top()), root);

    // Collapsing and expanding reads the disk again.
    fs::create_directories(root + "/abc/Sub0");
    abc->setExpanded(false);
    EXPECT_EQ(names(abc), std::vector<std::string>{""});
    abc->setExpanded(true);
    // Sub0 was made after the first expansion, so its presence proves that the old list was not
    // kept.
    EXPECT_EQ(names(abc), (std::vector<std::string>{"Sub0", "sub1"}));
}

TEST_F(DirTree, WithFilesAFolderOfHiddenFilesStillHasNothingToShow) {
    ASSERT_EQ(tree.ShowFolderTree(root, true), 1);
    EXPECT_EQ(child(top(), "hiddenonly")->childCount(), 0);
    QTreeWidgetItem* withFile = child(top(), "withfile");
    ASSERT_EQ(withFile->childCount(), 1);
    withFile->setExpanded(true);
    EXPECT_EQ(names(withFile), std::vector<std::string>{"notes.txt"});
}

TEST_F(DirTree, SelectsAPathAndRefusesAVanishedFolderWithoutChangingTheSelection) {
    // Made before the tree is shown, so that it can be selected once before it vanishes.
    fs::create_directories(root + "/abc/gone");
    ASSERT_EQ(tree.ShowFolderTree(root, false), 1);
    // A slash at the end of the path is accepted.
    ASSERT_TRUE(tree.SelectPath(root + "/abc/sub1/"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), root + "/abc/sub1");

    // Names stored by a Windows installation may differ in case.
    ASSERT_TRUE(tree.SelectPath(root + "/ABC/GONE"));
    // The item's path has the case of the folder on disk, not that of the request.
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), root + "/abc/gone");
    // Where the case matches one folder exactly, that one is taken.
    ASSERT_TRUE(tree.SelectPath(root + "/ABD"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), root + "/ABD");

    ASSERT_TRUE(tree.SelectPath(root + "/abc/gone"));
    fs::remove(root + "/abc/gone");
    ASSERT_TRUE(tree.SelectPath(root + "/abc/sub1"));
    // The folder was selected a moment ago, so having been in the tree is not enough: a path gone
    // from disk is refused and the selection stays on sub1.
    EXPECT_FALSE(tree.SelectPath(root + "/abc/gone"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), root + "/abc/sub1");
    EXPECT_FALSE(tree.SelectPath("/no/such/place/at/all"));
}

TEST_F(DirTree, VolumeModeStartsAtTheFileSystemRoot) {
    ASSERT_EQ(tree.ShowFolderTree("", false), 1);
    // At least one, since the number of volumes depends on the machine.
    ASSERT_GE(tree.topLevelItemCount(), 1);
    EXPECT_EQ(top()->text(0).toStdString(), "/");
    EXPECT_EQ(top()->childCount(), 1); // the placeholder
    // The levels between / and sub1 are still unread, so the selection has to fill them on its way
    // down.
    ASSERT_TRUE(tree.SelectPath(root + "/abc/sub1"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), root + "/abc/sub1");
}

TEST_F(DirTree, AMissingRootFailsWithItsReason) {
    EXPECT_EQ(tree.ShowFolderTree(root + "/missing", false), 0);
    EXPECT_EQ(tree.m_strError, "Error Gettting SystemFileInfo!");
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(SortStringArray, SortsWithoutRegardToCaseAndKeepsTheOrderOfEqualNames) {
    CSortStringArray list{"b", "ABD", "Abc", "abc", "a"};
    list.Sort();
    // Abc stays ahead of abc because it came first in the input; the sort must be stable for that.
    EXPECT_EQ(list, (CSortStringArray{"a", "Abc", "abc", "ABD", "b"}));
}

TEST_F(DirTree, Picture) {
    ASSERT_EQ(tree.ShowFolderTree(root, true), 1);
    // Added after the tree is shown but before abc is read, so the selection below brings them
    // into the picture with their non-ASCII names.
    fs::create_directories(root + "/abc/中文目录");
    fs::create_directories(root + "/abc/中文目錄二");
    ASSERT_TRUE(tree.SelectPath(root + "/abc/sub1"));
    child(top(), "withfile")->setExpanded(true);
    top()->setExpanded(true);
    tree.resize(320, 260);
    tree.show();
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    EXPECT_TRUE(platform::ui::renderToPng(&tree, std::string(KESTRION_SCREENSHOT_DIR) + "/dir-tree.png"));
}

} // namespace
