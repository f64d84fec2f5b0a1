/*
 * Checks the error-correction dialog against a simulated drive: which registers it reads and
 * writes, what its table shows, and how table files are saved and loaded. A test starts the drive,
 * sets registers and then calls open(), which builds the dialog and lets it read the drive; from
 * there the test acts through clicks, key presses and cell texts. The row ticks are shared by
 * several operations, since reading and writing go by them and editing or loading sets them. The
 * curve geometry is tested separately with plain numbers. The dialog works on the fixture's sys
 * and port, so it has to be destroyed before them.
 */
#include "CommissioningFixture.h"

#include "CDlgCorrect.h"
#include "CDlgRunJog.h"
#include "CDlgTryRun.h"
#include "CMainFrame.h"
#include "CStateButton.h"
#include "LangText.h"

#include "LangText.h"
#include "TextFit.h"

#include "platform/TextCodec.h"
#include "platform/ui/Window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using drivesim::Fault;
using C = CDlgCorrect;

namespace {

class CorrectTest : public CommissioningFixture {
public:
    // The dialog goes first, because its timer and handlers use the port that the base class
    // closes.
    void TearDown() override {
        dlg.reset();
        CommissioningFixture::TearDown();
    }
    // InitFromDrive reads the drive here, so registers set after open() are not in the fields
    // until something reads them.
    void open() {
        dlg = std::make_unique<CDlgCorrect>(sys, nullptr);
        dlg->Create(nullptr);
        dlg->InitFromDrive();
        dlg->show();
    }
    QLineEdit* edit(int id) const { return dlg->Control<QLineEdit>(id); }
    CorrectList& list() const { return *dlg->List(); }
    CStateButton* enable() const { return static_cast<CStateButton*>(dlg->GetDlgItem(C::IDC_ENABLE)); }
    // Qt ignores click() on a disabled button, so a test that clicks one sees no effect and no
    // error.
    void click(int id) { static_cast<QAbstractButton*>(dlg->GetDlgItem(id))->click(); }
    std::string file(const std::string& name) const { return program.path() + name; }
    // Binary mode keeps the CR LF pairs, which the byte-for-byte comparison depends on.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<CDlgCorrect> dlg;
};

TEST_F(CorrectTest, OpeningReadsTheSettingsAndTheirEditsWriteThemBack) {
    startDrive();
    drive().setReg32(0x0D02, static_cast<std::uint32_t>(-100));
    drive().setReg32(0x0D04, 5000);
    drive().setReg32(0x0D06, 50);
    drive().setReg(0x0D09, 1);
    drive().setReg(0x0D0A, 2);
    drive().setReg(0x0D0B, 1);
    open();
    // Six reads, then the same six values written back: filling the fields sets off their edit
    // handlers. -100 goes out as its 32-bit pattern 0xFFFFFF9C.
    EXPECT_EQ(wire(), (std::vector<WireRequest>{read(0x0D02), read(0x0D04), read(0x0D06), read(0x0D09),
                                                read(0x0D0A), read(0x0D0B), write32(0x0D02, 0xFFFFFF9C),
                                                write32(0x0D04, 5000), write32(0x0D06, 50),
                                                write16(0x0D09, 1), write16(0x0D0A, 2), write16(0x0D0B, 1)}));
    EXPECT_EQ(dlg->GetDlgItemText(C::IDC_INVERT_TEXT), "已取反");
    // Row 3 at the spacing of 50 held in 0x0D06 gives 150.
    EXPECT_EQ(list().GetItemText(3, 1), "150");
    EXPECT_TRUE(dlg->IsTimerRunning(C::kTimerId));

    // Typing 250 writes each text on the way.
    edit(C::IDC_END)->clear();
    drive().clearRequests();
    // Keys are sent one at a time, so the handler sees 2, 25 and 250 and writes each of them.
    QTest::keyClicks(edit(C::IDC_END), "250");
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write32(0x0D04, 2), write32(0x0D04, 25), write32(0x0D04, 250)}));
    // A text no register can hold writes nothing.
    drive().clearRequests();
    // 70000 is above 65535, the most 16 bits hold, and a lone minus sign is no number yet, though
    // a user passes through it when typing a negative one.
    edit(C::IDC_NUMERATOR)->setText("70000");
    edit(C::IDC_NUMERATOR)->setText("-");
    EXPECT_TRUE(writes().empty());
}

TEST_F(CorrectTest, TheIndexOffsetShiftsRowsAndRegistersValuesAreSigned) {
    startDrive();
    open();
    edit(C::IDC_OFFSET)->setText("50");
    // The offset cuts rows off the start: 100 - 50 leaves 50, and row 0 now stands for index 50,
    // register 0x7000 + 50 = 0x7032.
    ASSERT_EQ(list().GetItemCount(), 50);
    EXPECT_EQ(list().GetItemText(0, 0), "50");
    EXPECT_EQ(list().GetItemText(0, 1), "0");
    EXPECT_EQ(dlg->rowRegister(0), 0x7032u);
    drive().setReg(0x7032, 0xFFF6);
    // Only ticked rows are transferred, hence the single read below.
    list().SetCheck(0, true);
    drive().clearRequests();
    click(C::IDC_READ);
    EXPECT_EQ(wire(), std::vector<WireRequest>{read(0x7032)});
    // 0xFFF6 is 65526 unsigned; the table shows it as the signed value -10.
    EXPECT_EQ(list().GetItemText(0, 2), "-10");
    EXPECT_EQ(boxes(), std::vector<std::string>{"读取成功!"});

    // The drive's copy is wiped so that the value found later can only come from the cell. -10
    // goes back as 0xFFF6, and 0x0D0F is written once the rows are through.
    drive().setReg(0x7032, 0);
    drive().clearRequests();
    click(C::IDC_WRITE);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x7032, 0xFFF6), write16(0x0D0F, 1)}));
    EXPECT_EQ(drive().reg(0x7032), 0xFFF6);

    // All rows: 1000, still from the offset.
    click(C::IDC_SHOW_ALL);
    // The full table has 1000 entries, and the offset of 50 still applies: 1000 - 50.
    EXPECT_EQ(list().GetItemCount(), 950);
    EXPECT_EQ(list().GetItemText(0, 0), "50");
}

TEST_F(CorrectTest, AFailedRowStopsTheWriteAResetZeroesTheTable) {
    startDrive();
    open();
    for (int j = 0; j < 3; ++j) {
        list().SetCheck(j, true);
        list().SetItemText(j, 2, std::to_string(10 * (j + 1)));
    }
    // Only writes to the second row's register go unanswered. The first row still gets through,
    // and the third shows whether the dialog stops at the failure.
    drive().injectFault(Fault::silence().onRegister(0x7001).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    click(C::IDC_WRITE);
    EXPECT_EQ(count(write16(0x7000, 10)), 1);
    EXPECT_EQ(count(write16(0x7002, 30)), 0);
    // The closing write to 0x0D0F must be missing, so that a half-written table is not followed by
    // it.
    EXPECT_EQ(count(write16(0x0D0F, 1)), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"写入数据错误"});

    drive().clearFaults();
    // 0x73E7 is 0x7000 + 999, the last entry and far outside the 100 rows shown. The dialog writes
    // no zero to it.
    drive().setReg(0x73E7, 9);
    drive().clearRequests();
    click(C::IDC_RESET);
    const auto w = writes();
    // 100 zeros for the rows shown plus the closing command, which is 2 here and not the 1 used
    // after a write.
    ASSERT_EQ(w.size(), 101u);
    for (int j = 0; j < 100; ++j)
        EXPECT_EQ(w[static_cast<std::size_t>(j)], write16(0x7000 + static_cast<unsigned>(j), 0));
    EXPECT_EQ(w.back(), write16(0x0D0F, 2));
    EXPECT_EQ(drive().reg(0x7000), 0);
    EXPECT_EQ(drive().reg(0x73E7), 0) << "the drive zeroes its whole table";
    EXPECT_EQ(boxes().back(), "复位成功!");
    EXPECT_TRUE(list().GetCheck(99));
}

// Row 0 holds a valid 5 and row 1 holds 40000, above the signed limit of 32767. Nothing may go
// out, not even row 0, so all ticked cells have to be checked before the first write.
TEST_F(CorrectTest, ACellOutsideSixteenBitsIsRefusedAndNothingIsWritten) {
    startDrive();
    open();
    list().SetCheck(0, true);
    list().SetCheck(1, true);
    list().SetItemText(0, 2, "5");
    list().SetItemText(1, 2, "40000");
    drive().clearRequests();
    click(C::IDC_WRITE);
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("-32768"), std::string::npos) << boxes()[0];
}

TEST_F(CorrectTest, TheToggleAsksBeforeSwitchingOffAndShowsTheDrivesState) {
    startDrive();
    open();
    // Ticks are made by hand, so that the real timer cannot change the texts between two checks.
    dlg->KillTimer(C::kTimerId);
    // The column is locked on a fresh dialog even though the correction is off; it opens only
    // after a switch-off, as checked at the end.
    EXPECT_FALSE(dlg->ColumnEditable());
    click(C::IDC_ENABLE);
    EXPECT_EQ(drive().reg(0x0D00), 1);
    EXPECT_EQ(enable()->text().toStdString(), "关闭误差校正");
    EXPECT_FALSE(edit(C::IDC_START)->isEnabled());
    EXPECT_EQ(drive().reg(0x0D01), 3) << "enabled, not homed";

    struct Case {
        unsigned state;
        const char* text;
        const char* homed;
    };
    // A marker that the dialog would not write itself. State 0 comes first in the list because it
    // must leave this text alone, and the later states replace it for good.
    dlg->SetDlgItemText(C::IDC_HOMED, "-");
    for (const Case& c :
         {Case{0, "禁用", "-"}, Case{2, "启用", "轴已回零"}, Case{3, "正在等待回零", "轴已回零"},
          Case{0xFFFF, "补偿值错误", "轴已回零"}, Case{1, "补偿值错误", "轴已回零"}}) {
        drive().setReg(0x0D01, static_cast<std::uint16_t>(c.state));
        dlg->OnTimer(C::kTimerId);
        EXPECT_EQ(dlg->GetDlgItemText(C::IDC_STATE), c.text) << c.state;
        EXPECT_EQ(dlg->GetDlgItemText(C::IDC_HOMED), c.homed) << c.state;
    }

    // Switching off: No keeps it on and writes nothing.
    drive().clearRequests();
    // No answer is queued for this click, and the correction stays on. The button must also go
    // back to its checked look, as the click itself had toggled it.
    click(C::IDC_ENABLE);
    EXPECT_TRUE(enable()->GetCheck());
    EXPECT_TRUE(writes().empty());
    // Queued before the click, since the box opens and is answered inside it.
    ui->answerBoxes({platform::MsgAnswer::Yes});
    click(C::IDC_ENABLE);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x0D00, 0)});
    EXPECT_EQ(enable()->text().toStdString(), "使能误差校正");
    EXPECT_TRUE(dlg->ColumnEditable());
    EXPECT_TRUE(edit(C::IDC_START)->isEnabled());
    dlg->OnTimer(C::kTimerId);
    EXPECT_EQ(dlg->GetDlgItemText(C::IDC_STATE), "禁用");
    EXPECT_EQ(dlg->GetDlgItemText(C::IDC_HOMED), "轴未回零");
}

// The correction column opens its editor only after the first switch-off, and the editor takes
// only what a signed register holds.
TEST_F(CorrectTest, TheCellEditorOpensAfterTheFirstSwitchOffAndRefusesWideValues) {
    startDrive();
    open();
    dlg->KillTimer(C::kTimerId);
    list().SetItemText(0, 2, "7");
    // The event goes to the viewport, where an item view takes its mouse input, so the position is
    // in viewport coordinates.
    const auto doubleClick = [&] {
        const QPoint at = list().GetSubItemRect(0, 2).center();
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), QPointF(list().viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &e);
    };
    // The editor may not exist before its first use and is only hidden afterwards, so both states
    // count as closed.
    const auto editOpen = [&] { return list().m_Edit && !list().m_Edit->isHidden(); };
    const auto typeAndEnter = [&](const char* text) {
        doubleClick();
        ASSERT_TRUE(editOpen());
        list().m_Edit->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list().m_Edit, &enter);
        // The editor may close later, through the event loop, so the helper waits before the cell
        // is checked.
        ASSERT_TRUE(waitFor([&] { return !editOpen(); }, 3000));
    };
    doubleClick();
    EXPECT_FALSE(editOpen());
    // Switching on asks nothing; switching off needs the Yes. Only this full round unlocks the
    // column.
    click(C::IDC_ENABLE);
    ui->answerBoxes({platform::MsgAnswer::Yes});
    click(C::IDC_ENABLE);
    ASSERT_TRUE(dlg->ColumnEditable());

    typeAndEnter("40000");
    // A refused value leaves the old cell text in place, and the box names the limit.
    EXPECT_EQ(list().GetItemText(0, 2), "7");
    EXPECT_NE(boxes().back().find("32767"), std::string::npos) << boxes().back();
    typeAndEnter("-10");
    EXPECT_EQ(list().GetItemText(0, 2), "-10");
    // An accepted edit also ticks the row, so the next write includes it.
    EXPECT_TRUE(list().GetCheck(0));
}

// A table that cannot be written is said, not passed over: the user asked for the file.
TEST_F(CorrectTest, ATableThatCannotBeSavedGetsAMessage) {
    startDrive();
    open();
    // The folder does not exist, so opening the file fails with ENOENT, whose text the message
    // must carry after the path.
    const std::string path = file("no/such/folder/table.txt");
    ui->answerFiles({path});
    dlg->OnSaveFile();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], FormatLangString("IDS_NewScopeView_137", path, std::strerror(ENOENT)));
}

TEST_F(CorrectTest, ATableFileIsWrittenByteForByteAndLoadsBack) {
    startDrive();
    open();
    edit(C::IDC_OFFSET)->setText("98");
    // Offset 98 leaves only the entries 98 and 99, which keeps the expected file to two lines.
    ASSERT_EQ(list().GetItemCount(), 2);
    list().SetItemText(0, 2, "12");
    list().SetItemText(1, 2, "-7");
    const std::string path = file("table.txt");
    ASSERT_TRUE(dlg->SaveTable(path));
    const std::string saved = slurp(path);
    // The position in the file is counted from 1 within the rows shown, not by table index: entry
    // 98 is saved as 1 1.
    EXPECT_EQ(saved, "1   1       12\r\n1   2       -7\r\n");

    // Loading works by position too, so the rows saved from 98 and 99 land in rows 0 and 1 at
    // offset 0. The 55 in row 2 shows whether loading goes beyond the file.
    edit(C::IDC_OFFSET)->setText("0");
    list().SetItemText(2, 2, "55");
    // A header before the table; a blank line and a footer after it; or a last row whole but
    // without its line end (as older installations wrote it).
    const std::string header = platform::encodeGb18030("补偿表\r\n");
    for (const std::string& content :
         {header + saved, header + saved + "\r\n", header + saved + "\r\nend of table\r\n",
          header + saved.substr(0, saved.size() - 2)}) {
        // The unnamed stream closes at the end of this statement, so the file is complete when
        // LoadTable opens it.
        std::ofstream(file("in.txt"), std::ios::binary) << content;
        // Cells and tick are set back in each pass, or the values from the pass before would hide
        // a load that did nothing.
        list().SetItemText(0, 2, "0");
        list().SetItemText(1, 2, "0");
        list().SetCheck(0, false);
        ASSERT_TRUE(dlg->LoadTable(file("in.txt")));
        EXPECT_EQ(list().GetItemText(0, 2), "12");
        EXPECT_EQ(list().GetItemText(1, 2), "-7");
        EXPECT_TRUE(list().GetCheck(0));
        EXPECT_EQ(list().GetItemText(2, 2), "55") << "rows beyond the file are left alone";
        EXPECT_FALSE(list().GetCheck(2));
    }
    // Lines ending LF only load the same.
    std::ofstream(file("lf.txt"), std::ios::binary) << "1   1       3\n1   2       4\n";
    ASSERT_TRUE(dlg->LoadTable(file("lf.txt")));
    EXPECT_EQ(list().GetItemText(1, 2), "4");
}

// A damaged table file (old code page, CR LF) loads nothing: a box names the file and the line,
// and no cell or tick changes.
TEST_F(CorrectTest, ADamagedTableFileLoadsNothing) {
    startDrive();
    open();
    edit(C::IDC_OFFSET)->setText("0");
    ASSERT_GE(list().GetItemCount(), 3);
    struct Case {
        const char* name;
        std::string content;
        int line;
    };
    // Each entry breaks one rule: a letter O among the digits, a digit outside ASCII, a text that
    // is no finite number, a line far too long, a missing or extra field, a skipped position, or a
    // last row that ends too early.
    const Case cases[] = {
        {"bad number", "1   1       12\r\n1   2       3O0\r\n", 2},
        {"full-width digit", "1   1       6１0\r\n", 1},
        {"old non-finite text", "header\r\n1   1       1.#QO\r\n", 2},
        {"overlong line", "1   1       12\r\n1   2       " + std::string(1280, '0') + "\r\n", 2},
        {"too few fields", "1   1       12\r\n1   2\r\n", 2},
        {"too many fields", "1   1       12 5\r\n", 1},
        {"row out of order", "1   1       12\r\n1   3       5\r\n", 2},
        {"cut last row", "1   1       12\r\n1   2", 2},
        {"cut last row after its position", "1   1       12\r\n1   2       ", 2},
    };
    for (const Case& c : cases) {
        for (int row = 0; row < 3; ++row) {
            list().SetItemText(row, 2, "9");
            list().SetCheck(row, false);
        }
        // Encoded here, so that the full-width digit is stored as several bytes, as it would be in
        // a file in the old code page.
        std::ofstream(file("bad.txt"), std::ios::binary) << platform::encodeGb18030(c.content);
        // The list of boxes grows over all cases, so each one is checked against its own starting
        // count.
        const size_t before = boxes().size();
        EXPECT_FALSE(dlg->LoadTable(file("bad.txt"))) << c.name;
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(list().GetItemText(row, 2), "9") << c.name;
            EXPECT_FALSE(list().GetCheck(row)) << c.name;
        }
        ASSERT_EQ(boxes().size(), before + 1) << c.name;
        EXPECT_EQ(boxes().back(), FormatLangString("IDS_FileDamaged_1", file("bad.txt"), c.line)) << c.name;
    }
    // A file that cannot be read at all is named too.
    const size_t before = boxes().size();
    // An unreadable file gets a different message, with the path and no line, and the table again
    // stays as it was.
    EXPECT_FALSE(dlg->LoadTable(file("missing.txt")));
    EXPECT_EQ(list().GetItemText(0, 2), "9");
    ASSERT_EQ(boxes().size(), before + 1);
    EXPECT_EQ(boxes().back(), FormatLangString("IDS_NewScopeView_134", file("missing.txt")));
}

TEST_F(CorrectTest, TheTrialRunButtonIsRefusedWhileJogIsOpen) {
    startDrive();
    // Set before the main window is created, which works on this state.
    sys.m_strDbFile = "KX590B_Params.mdb";
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* frame = MainFrame();
    ASSERT_NE(frame, nullptr);
    // Keeps the window's own status poll out of the test.
    frame->KillTimer(CMainFrame::kStatusTimer);
    open();
    frame->OnJog();
    ASSERT_NE(frame->m_pJogDlg, nullptr);
    // The click must be turned down while the jog dialog exists: both would move the same axis.
    click(C::IDC_TRYRUN);
    EXPECT_EQ(frame->m_pTryRunDlg, nullptr);
    EXPECT_EQ(boxes().back(), "请关闭Jog界面再执行该操作！");
    frame->m_pJogDlg->close();
    // close() only posts the deletion. Outside a running event loop such a deletion has to be sent
    // explicitly, and until then the jog dialog still counts as open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->m_pJogDlg, nullptr);
    click(C::IDC_TRYRUN);
    ASSERT_NE(frame->m_pTryRunDlg, nullptr);
    EXPECT_EQ(frame->m_pTryRunDlg->parentWidget(), frame) << "the main window owns it";
    EXPECT_TRUE(frame->m_pTryRunDlg->isVisible());
    EXPECT_TRUE(frame->m_pTryRunDlg->IsTimerRunning(CDlgTryRun::kTimerId));
    // The correction dialog goes before the main window, which owns the trial-run dialog; both are
    // gone before the fixture closes the port.
    dlg.reset();
    app.m_pMainWnd.reset();
}

// Points are scaled with integer division. Index 50 of the ramp lies at x = 40 + 50 * 120 / 99 =
// 100 and y = 160 - 120 * 50 / 99 = 100, because 6000 / 99 is cut to 60.
TEST(CorrectCurve, GeometryForGroupBoxesAndValues) {
    std::vector<int> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[static_cast<std::size_t>(i)] = i;
    // 200 x 200: plot 10..190, inner 40..160.
    const CurveGeometry g = computeCurve({0, 0, 200, 200}, ramp);
    ASSERT_TRUE(g.drawable);
    EXPECT_EQ(g.inner.left, 40);
    EXPECT_EQ(g.inner.bottom, 160);
    EXPECT_EQ(g.xTicks.front(), 40);
    EXPECT_EQ(g.xTicks.back(), 160);
    // The middle of 40 to 160.
    EXPECT_EQ(g.xTicks[5], 100);
    ASSERT_EQ(g.yTicks.size(), 12u); // 0, 9, ..., 99
    EXPECT_EQ(g.yTicks[1].value, 9);
    EXPECT_EQ(g.yTicks.back().y, 40);
    ASSERT_EQ(g.points.size(), 100u);
    EXPECT_EQ(g.points.front(), std::make_pair(40, 160));
    EXPECT_EQ(g.points.back(), std::make_pair(160, 40));
    EXPECT_EQ(g.points[50], std::make_pair(40 + 50 * 120 / 99, 160 - 120 * 50 / 99));

    // valueAt() turns a pixel back into a value, or gives nothing where there is none to show.
    struct Case {
        CurveBox box;
        std::vector<int> values;
        int x, y;
        std::optional<int> value;
        bool drawable;
    };
    const std::vector<int> flat(100, 7);
    std::vector<int> twoValues(100, -5);
    twoValues[99] = 5;
    // In the ramp, y 100 is 60 pixels above the bottom: 60 * 99 / 120 = 49.5, cut to 49. With
    // values from -5 to 5, y 41 gives 119 * 10 / 120 = 9, and -5 + 9 = 4. x 39 lies just outside,
    // and y 160 on the bottom edge counts as outside too. A flat curve has a span of 0, so no
    // value can be worked out.
    for (const Case& c : {Case{{0, 0, 200, 200}, ramp, 100, 100, 49, true},
                          Case{{0, 0, 200, 200}, ramp, 39, 100, std::nullopt, true},
                          Case{{0, 0, 200, 200}, ramp, 100, 160, std::nullopt, true},
                          Case{{0, 0, 200, 200}, twoValues, 40, 41, 4, true},
                          Case{{0, 0, 200, 200}, flat, 100, 100, std::nullopt, true},
                          // Inner height 0 or less: nothing drawn, no read-out, no division.
                          Case{{0, 0, 200, 80}, ramp, 100, 40, std::nullopt, false},
                          Case{{0, 0, 70, 70}, ramp, 35, 35, std::nullopt, false}}) {
        const CurveGeometry k = computeCurve(c.box, c.values);
        EXPECT_EQ(k.drawable, c.drawable) << c.box.right << "x" << c.box.bottom;
        EXPECT_EQ(k.valueAt(c.x, c.y), c.value) << c.x << "," << c.y;
        if (!k.drawable) {
            EXPECT_TRUE(k.points.empty());
        }
    }
    // A flat curve has no value axis either, as there is no span to divide into steps.
    EXPECT_TRUE(computeCurve({0, 0, 200, 200}, flat).yTicks.empty());
}

TEST_F(CorrectTest, Screenshots) {
    startDrive();
    // The values take both signs, so the column is tried with minus signs as well: i = 16 gives
    // -34 * 8 = -272, stored as 0xFEF0.
    for (int i = 0; i < 100; ++i)
        drive().setReg(0x7000 + static_cast<unsigned>(i),
                       static_cast<std::uint16_t>(static_cast<std::int16_t>((i - 50) * (i % 17 - 8))));
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        open();
        // Reading takes ticked rows only, so all are ticked to fill the table for the picture.
        dlg->OnCheckAll(true);
        click(C::IDC_READ);
        EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), std::string(KESTRION_SCREENSHOT_DIR) + "/correct-" +
                                                             language + ".png"));
        expectTextsFit(dlg.get(), language);
        // The next language is selected with no dialog left over from this one.
        dlg.reset();
    }
}

} // namespace
