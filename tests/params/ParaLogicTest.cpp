// The parameter page's logic without a screen: tree shape, views, row texts, cell colours,
// layout, and the refresh's cutting into block reads and decoding of their replies.

#include "ParaPageLogic.h"
#include "ParaRecords.h"
#include "ParaRefresh.h"

#include <gtest/gtest.h>

using platform::ui::makeColorRef;

namespace {

// Handed to buildTreeShape through kTexts as the function that makes a group's label: "F00" and
// "g" become "F00# g", the text the expected shapes spell out.
std::string label(const std::string& number, const std::string& name) {
    return number + "# " + name;
}

// Gives every group the same name "g", so expected labels differ by group number alone, and keeps
// the order given, which the shape tests rely on.
std::vector<CGroupsVal> groups(std::initializer_list<const char*> numbers) {
    std::vector<CGroupsVal> out;
    for (const char* n : numbers)
        out.push_back({n, "g"});
    return out;
}

// The texts are compared exactly, so the two spaces that end the common and axis names must appear
// in the expected shapes as well.
const TreeTexts kTexts{
    "Custom", &label, "公共参数  ", {"一轴  ", "二轴  ", "三轴  ", "四轴  ", "五轴  ", "六轴  "}};

// The tree as "parent-label>label" lines, for comparing shapes.
std::vector<std::string> shape(const std::vector<TreeNode>& nodes) {
    std::vector<std::string> out;
    // A node's parent is an index into the same vector and a negative one marks a root. Printing
    // the parent's label instead of its index makes a wrongly attached node show up by name: group
    // F00 prints as "KX520A_Params.mdb     >F00# g", the root as "->" and its label.
    for (const TreeNode& n : nodes)
        out.push_back((n.parent < 0 ? std::string("-") : nodes[size_t(n.parent)].label) + ">" + n.label);
    return out;
}

TEST(ParaTree, SingleAxisDatabaseIsFlatWithTheCustomItemLast) {
    const auto nodes = buildTreeShape("KX520A_Params.mdb", groups({"F00", "F21"}), false, kTexts);
    // The root's label is the file name with trailing spaces. Without a multi-axis model the
    // groups hang directly below it, with no common or axis items between.
    const std::vector<std::string> want = {"->KX520A_Params.mdb     ", "KX520A_Params.mdb     >F00# g",
                                           "KX520A_Params.mdb     >F21# g", "KX520A_Params.mdb     >Custom"};
    EXPECT_EQ(shape(nodes), want);
    EXPECT_EQ(nodes[1].data.kind, TreeItemKind::Group);
    // The node carries the bare group number, apart from the decorated label "F00# g", so a
    // selection need not parse the label.
    EXPECT_EQ(nodes[1].data.groupNo, "F00");
    EXPECT_EQ(nodes.back().data.kind, TreeItemKind::Custom);
}

// Sorts nine groups below the items of a three-axis model. A05 and A06 go to the common item, the
// other A, B and C groups to the axis of their letter. D01 lies past the third axis, and F01 and
// G01 belong to no axis either, so none of the three may appear.
TEST(ParaTree, MultiAxisDatabaseHasCommonAndAxisItemsAndHidesGroup09ForUsers) {
    const auto all = groups({"A00", "A05", "A06", "A09", "B01", "C09", "D01", "F01", "G01"});
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        const auto nodes = buildTreeShape("KX620B3_Params.mdb", all, admin, kTexts);
        // The fixed items come first: root, common item, then one item per axis. The groups follow
        // in the order of the input, not gathered by parent, which is why A00 stands before A05
        // though they have different parents.
        std::vector<std::string> want = {"->KX620B3_Params.mdb     ",
                                         "KX620B3_Params.mdb     >公共参数  ",
                                         "KX620B3_Params.mdb     >一轴  ",
                                         "KX620B3_Params.mdb     >二轴  ",
                                         "KX620B3_Params.mdb     >三轴  ",
                                         "一轴  >A00# g",
                                         "公共参数  >A05# g",
                                         "公共参数  >A06# g"};
        // The number 09 groups sit at their place in the input order, so they are pushed between
        // the others and not at the end. A user without the admin login gets the same list without
        // them.
        if (admin)
            want.push_back("一轴  >A09# g");
        want.push_back("二轴  >B01# g");
        if (admin)
            want.push_back("三轴  >C09# g");
        want.push_back("KX620B3_Params.mdb     >Custom");
        EXPECT_EQ(shape(nodes), want);
        // Nodes 0 to 2 are the root, the common item and the first axis, so node 3 is the second
        // axis. Its value 1 shows that axes are counted from zero.
        EXPECT_EQ(nodes[3].data.kind, TreeItemKind::Axis);
        EXPECT_EQ(nodes[3].data.axis, 1);
    }
}

TEST(ParaTree, AxisCountComesFromTheModelName) {
    const std::pair<const char*, int> cases[] = {{"KX620B2_Params.mdb", 2},
                                                 {"KX620B5_Params.mdb", 5},
                                                 {"KX620B6_Params.mdb", 6},
                                                 {"KX670B6_Params.mdb", 6}};
    for (const auto& [file, axes] : cases)
        EXPECT_EQ(axisCountOfDatabase(file), axes) << file;
    // The letter B alone does not make a model multi-axis: KX520B has no axis digit after it and
    // belongs to another series than the KX620B and KX670B names above.
    EXPECT_FALSE(isMultiAxisDatabase("KX520B_Params.mdb"));
    EXPECT_TRUE(isMultiAxisDatabase("KX670B6_Params.mdb"));
}

TEST(ParaViews, EachViewListsItsRowsInTableOrder) {
    // The expected views give positions in this vector, so a new row belongs at the end or the
    // numbers below shift. A0100 stands after the common groups on purpose, to show that table
    // order counts and not the order of the numbers.
    const std::vector<CDBPARAMETER> params = {rec("A0001", 0x8001), rec("A0500", 0x8500),
                                              rec("A0600", 0x8600), rec("A0100", 0x8100),
                                              rec("B0500", 0x9500), rec("B0100", 0x9100)};
    // The rows are indices into params in the order of display. Axis A gives 0 and 3, because
    // A0500 and A0600 belong to the common view, while B0500 stays with axis B.
    struct Case {
        ShownView view;
        std::vector<size_t> rows;
    } cases[] = {
        {{ParaViewKind::Whole, {}}, {0, 1, 2, 3, 4, 5}},
        {{ParaViewKind::Group, "A01"}, {3}},
        {{ParaViewKind::Axis, "A"}, {0, 3}},
        {{ParaViewKind::Axis, "B"}, {4, 5}}, // B05 is no common group
        {{ParaViewKind::Common, {}}, {1, 2}},
        {{ParaViewKind::Custom, {}}, {5, 0}}, // the custom codes from the last to the first
        {{ParaViewKind::None, {}}, {}},
    };
    // The custom codes are passed to every view, and the other views must ignore them. For the
    // custom view the list is walked backwards: B0100 gives row 5, then A0001 gives row 0.
    for (const Case& c : cases)
        EXPECT_EQ(rowsOfView(params, c.view, {"A0001", "B0100"}), c.rows) << int(c.view.kind) << c.view.key;
}

TEST(ParaViews, RowTextsFollowSignInputAndView) {
    // After the address come width, sign and maximum: 32 bits, unsigned, -1. As an unsigned 32-bit
    // number that maximum reads 4294967295.
    CDBPARAMETER r = rec("F0102", 0x102, 32, 0, -1);
    r.Name = "n";
    r.Unit = "rpm";
    // The record keeps plain signed integers, and the missing sign decides how they are shown: -2
    // becomes 4294967296 - 2 = 4294967294, and the default -3 becomes 4294967293.
    r.CurValue = -2;
    r.DefaultValue = -3;
    r.Min = -4;
    // Every value of an unsigned code shows unsigned, its minimum and the custom view's too.
    EXPECT_EQ(rowTexts(r, ParaViewKind::Group),
              (RowTexts{"", "F0102", "n", "[---]", "4294967294", "4294967293", "rpm", "4294967292", "4294967295"}));
    // The custom view puts "[...]" where the group view shows the current value. Default, minimum
    // and maximum stay the same in both.
    EXPECT_EQ(rowTexts(r, ParaViewKind::Custom),
              (RowTexts{"", "F0102", "n", "[---]", "[...]", "4294967293", "rpm", "4294967292", "4294967295"}));
    r.Sign = 1;
    // Setting the sign turns the same stored value from 4294967294 into -2.
    EXPECT_EQ(rowTexts(r, ParaViewKind::Whole)[4], "-2");

    CDBPARAMETER e = rec("A0501", 0x8501, 16, 0, 1, 1);
    e.Options = {{0, "0-off"}, {1, "1-on"}};
    e.CurValue = 1;
    EXPECT_EQ(rowTexts(e, ParaViewKind::Group)[4], "1-on");
    // In the custom view an enumerated code shows its option one column further left, in column 3,
    // where a plain code has "[---]".
    EXPECT_EQ(rowTexts(e, ParaViewKind::Custom)[3], "1-on");
    // No option has the value 7. The group view then falls back to the bare number, but the common
    // view leaves the cell empty.
    e.CurValue = 7;
    EXPECT_EQ(rowTexts(e, ParaViewKind::Group)[4], "7");
    EXPECT_EQ(rowTexts(e, ParaViewKind::Common)[4], "");
}

TEST(ParaColours, CellsShowTheCurrentValueAndChangedSetValues) {
    CDBPARAMETER plain = rec("F0100", 0x100);
    CDBPARAMETER en = rec("F0101", 0x101, 16, 0, 1, 1);
    en.DefaultValue = 1;
    const auto yellow = makeColorRef(255, 255, 0);
    const auto grey = makeColorRef(100, 100, 100);
    const auto black = makeColorRef(0, 0, 0);
    // One cell to colour: its column, the text set in it, the default's text, the record, which
    // may be null, and the row style. Column 4 keeps its plain colours although "5" differs from
    // "0", and so does column 2 when the text is the placeholder "[---]" or the record is null.
    struct Case {
        int column;
        const char* set;
        const char* def;
        const CDBPARAMETER* record;
        const char* style;
        CellLook want;
    } cases[] = {
        {4, "5", "0", &plain, "A", {black, makeColorRef(200, 240, 240)}},
        {2, "5", "0", &plain, "A", {yellow, grey}},
        {2, "0", "0", &plain, "B", {black, makeColorRef(255, 255, 255)}},
        {2, "[---]", "0", &plain, "C", {black, makeColorRef(185, 211, 238)}},
        {2, "5", "0", nullptr, "", {black, makeColorRef(162, 181, 205)}},
        {3, "1-on", "1", &en, "A", {black, makeColorRef(203, 216, 240)}},
        {3, "0-off", "1", &en, "A", {yellow, grey}},
        {3, "off", "1", &en, "A", {yellow, grey}}, // no number at the start counts as 0
    };
    // For an enumerated record the number at the start of the text is compared with the default:
    // "1-on" against "1" is unchanged, while "0-off" is changed and turns yellow on grey.
    for (const Case& c : cases) {
        const CellLook look = cellLook(c.column, c.set, c.def, c.record, c.style);
        EXPECT_EQ(look.text, c.want.text) << c.column << " " << c.set;
        EXPECT_EQ(look.back, c.want.back) << c.column << " " << c.set;
    }
    // Buttons fall back to the first style, cells to the last.
    EXPECT_EQ(buttonFace(""), makeColorRef(203, 216, 240));
    EXPECT_EQ(listCellBackground(""), makeColorRef(162, 181, 205));
    // "D" has the colour that an empty style gives a list cell, so it stands for the last style.
    EXPECT_EQ(buttonFace("D"), makeColorRef(162, 181, 205));
}

TEST(ParaLayout, TreeTakesItsShareAndButtonsSplitTheListWidth) {
    // The ratio gives the tree one part against 3.5 for the list, hence the division by 4.5 below.
    // QRect's right edge is 999 for a width of 1000, which is where 999 comes from.
    const ParaLayout l = layoutControls(QRect(0, 0, 1000, 600), 3.5f);
    // (999 - 1 - 2) / 4.5 = 221.3
    EXPECT_EQ(l.tree, QRect(1, 2, 220, 596));
    EXPECT_EQ(l.splitter, QRect(221, 2, 2, 596));
    // The list starts where the two-pixel splitter ends, 221 + 2 = 223, and runs to 998. Its 544
    // rows of pixels end at 545, which leaves a gap of two above the buttons at 548.
    EXPECT_EQ(l.list, QRect(223, 2, 776, 544));
    EXPECT_EQ(l.buttons[0], QRect(223, 548, 129, 50));
    // Six buttons share 776 pixels: 776 / 6 is cut to 129, so they cover 774 and two pixels stay
    // free at the right.
    EXPECT_EQ(l.buttons[5], QRect(223 + 5 * 129, 548, 129, 50));
    EXPECT_EQ(l.splitterBelow, 220);
    EXPECT_EQ(l.splitterAbove, 999 - 223 - 2);
}

TEST(ParaCommands, ReadAndWriteOfTheTickedRowsNeedTheDriveOnline) {
    for (int id : {paracmd::kReadChecked, paracmd::kWriteChecked}) {
        EXPECT_FALSE(paraCommandEnabled(id, false));
        EXPECT_TRUE(paraCommandEnabled(id, true));
    }
    EXPECT_TRUE(paraCommandEnabled(paracmd::kCheckAll, false));
    int greyed = 0;
    // Entries whose id is 0 are left out of the count, because they are no commands that could be
    // greyed.
    for (const MenuEntry& e : listMenuEntries(false))
        greyed += e.id && !e.enabled;
    EXPECT_EQ(greyed, 3);
}

// ---- refresh: cutting and decoding ----

std::string plan(const std::vector<BlockRead>& reads) {
    // Writes a plan as text: "262+3: 0@0 1@2;" is a read of three registers from 262, with row 0
    // at offset 0 and row 1 at offset 2. Offsets count registers from the start of the read.
    std::string out;
    for (const BlockRead& r : reads) {
        out += std::to_string(r.first) + "+" + std::to_string(r.count) + ":";
        for (const auto& row : r.rows)
            out += " " + std::to_string(row.index) + "@" + std::to_string(row.offset);
        out += ";";
    }
    return out;
}

TEST(ParaRefreshPlan, RunsFollowTheGroupsAndAskForTheLastRowsSecondWord) {
    // A read covers the registers between its rows too: with F0100 and F0102 register 257 is
    // fetched although no row owns it. The last row adds a second register when its width is 32 or
    // its maximum exceeds 16 bits, so 256 to 259 gives a count of 4.
    struct Case {
        const char* name;
        std::vector<CDBPARAMETER> rows;
        RefreshView view;
        std::string want;
    } cases[] = {
        {"ten codes, one read",
         {rec("F0100", 256), rec("F0101", 257), rec("F0102", 258), rec("F0103", 259), rec("F0104", 260),
          rec("F0105", 261), rec("F0106", 262), rec("F0107", 263), rec("F0108", 264), rec("F0109", 265)},
         {RefreshView::Group, "F01"},
         "256+10: 0@0 1@1 2@2 3@3 4@4 5@5 6@6 7@7 8@8 9@9;"},
        {"32-bit across a gap",
         {rec("F0106", 262, 32), rec("F0108", 264)},
         {RefreshView::Group, "F01"},
         "262+3: 0@0 1@2;"},
        {"last row with a 32-bit maximum",
         {rec("F0100", 256), rec("F0102", 258, 16, 0, 100000)},
         {RefreshView::Group, "F01"},
         "256+4: 0@0 1@2;"},
        {"last row 32-bit with a small maximum",
         {rec("F0100", 256), rec("F0102", 258, 32, 0, 100)},
         {RefreshView::Group, "F01"},
         "256+4: 0@0 1@2;"},
        {"two groups, two runs",
         {rec("F0100", 256), rec("F0101", 257), rec("F0200", 512)},
         {RefreshView::Whole, {}},
         "256+2: 0@0 1@1;512+1: 2@0;"},
        {"rows outside the view",
         {rec("F0100", 256), rec("F0200", 512), rec("F0201", 513)},
         {RefreshView::Group, "F02"},
         "512+2: 1@0 2@1;"},
        {"axis view leaves the common groups",
         {rec("A0100", 0x8100), rec("A0500", 0x8500), rec("B0100", 0x9100)},
         {RefreshView::Axis, "A"},
         "33024+1: 0@0;"},
    };
    // Row numbers in a plan refer to the whole vector, not to the view: with the view on F02 the
    // rows are 1 and 2. The axis view drops A0500 as common and B0100 as another axis, and 33024
    // is 0x8100.
    for (const Case& c : cases)
        EXPECT_EQ(plan(planBlockReads(c.rows, c.view)), c.want) << c.name;
}

TEST(ParaRefreshPlan, ARunOverMoreThan125RegistersIsReadInBlocksOf125AtMost) {
    // Codes whose registers lie further apart than their numbers: the run spans 300 registers.
    const std::vector<CDBPARAMETER> rows = {rec("F0100", 1000), rec("F0150", 1050), rec("F0199", 1300, 32)};
    // The third row starts 300 registers after the first, far beyond one block, while the first
    // two fit into one. The test leaves open where the cuts fall and checks just what every block
    // must keep.
    const std::vector<BlockRead> reads = planBlockReads(rows, {RefreshView::Group, "F01"});
    ASSERT_FALSE(reads.empty());
    std::vector<size_t> served;
    for (const BlockRead& r : reads) {
        EXPECT_GE(r.count, 1);
        EXPECT_LE(r.count, kMaxBlockRegisters);
        for (const auto& row : r.rows) {
            served.push_back(row.index);
            // A 32-bit row takes two registers, so offset + 32 / 16 - 1 is its second one. It must
            // lie inside the same block, or a cut between the words would lose the high half.
            EXPECT_LT(row.offset + rows[row.index].Width / 16 - 1, r.count) << row.index;
        }
    }
    // Each row is served exactly once and in table order, even though the run was cut.
    EXPECT_EQ(served, (std::vector<size_t>{0, 1, 2}));
}

TEST(ParaRefreshDecode, ValuesFollowWidthSignAndOptions) {
    CDBPARAMETER en = rec("F0104", 260, 16, 0, 20, 1);
    en.Options = {{1, "1-a"}, {2, "2-b"}, {12, "12-c"}};
    const std::vector<CDBPARAMETER> rows = {rec("F0100", 256, 16, 1),       rec("F0101", 257, 16, 0),
                                            rec("F0102", 258, 32, 1),       en,
                                            rec("F0105", 261, 16, 0, 9, 2), rec("F0106", 262, 32, 0)};
    // Each pair is a row index and its offset from register 256. Row 2 is 32 bits wide and takes
    // offsets 2 and 3, so row 3 continues at 4.
    BlockRead read{256, 7, {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}}};
    // The low word comes first: 0xFFFE and 0xFFFF join to 0xFFFFFFFE, which is -2 with a sign. The
    // same 0xFFFF is -1 for signed row 0 and 65535 for unsigned row 1.
    const std::vector<unsigned long> block = {0xFFFF, 0xFFFF, 0xFFFE, 0xFFFF, 12, 3, 0x1234};
    const std::vector<CellValue> cells = decodeBlock(rows, read, block);
    // The skipped row leaves no empty place, so from here on a cell's position differs from its
    // row index: cells[4] belongs to row 5.
    ASSERT_EQ(cells.size(), 5u); // the row of input kind 2 gets nothing
    EXPECT_EQ(cells[0].text, "-1");
    EXPECT_EQ(cells[1].text, "65535");
    EXPECT_EQ(cells[2].text, "-2");
    EXPECT_EQ(cells[3].text, "12-c");
    EXPECT_EQ(cells[4].text, "4660"); // 32-bit, but its high word is past the block

    // An enumerated value without an option shows the number.
    const std::vector<CellValue> unknown = decodeBlock(rows, {260, 1, {{3, 0}}}, {7});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].text, "7");
    // 1 -> 12 changes what the row holds and shows although both texts begin with "1".
    CDBPARAMETER one = en;
    one.CurValue = 1;
    EXPECT_TRUE(cellChanges(one, "1-a", cells[3]));
    one.CurValue = 12;
    // Nothing changes when both the held value and the shown text already match the decoded cell,
    // here 12 and "12-c".
    EXPECT_FALSE(cellChanges(one, "12-c", cells[3]));
}

} // namespace
