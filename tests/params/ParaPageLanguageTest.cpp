// The parameter page across a language switch, in the main frame against the simulated drive:
// what the page shows keeps following the drive, and the ticks and typed set values stay.

#include "LinkCommandsFixture.h"

#include "CParaFrame.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "CParaView.h"
#include "CStateButton.h"
#include "DriveFamily.h"
#include "HanText.h"
#include "LangText.h"
#include "MainFrameCommands.h"
#include "ParaObjLogic.h"
#include "ParaRecords.h"

#include "platform/IniProfile.h"

#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {

constexpr int kColCode = 1;
constexpr int kColSet = 3;
constexpr int kColCurrent = 4;

class ParaPageAcrossSwitch : public LinkCommandsTest {
protected:
    CParaView* page() const { return frame->m_pParaFrame->View(); }
    // Runs the main loop over two ticks of the status timer; each polls the drive (its first
    // request reads the drive type) and then refreshes the page.
    void twoTicks() {
        const auto polls = [this] {
            int seen = 0;
            for (const auto& f : link->drive.requests())
                seen += f.size() >= 4 && f[1] == 0x03 && (f[2] << 8 | f[3]) == kRegDriveType;
            return seen;
        };
        link->drive.clearRequests();
        frame->SetTimer(CMainFrame::kStatusTimer, 100);
        QElapsedTimer waited;
        waited.start();
        while (polls() < 2 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        frame->KillTimer(CMainFrame::kStatusTimer);
        ASSERT_GE(polls(), 2);
    }

    const CDBPARAMETER& recordOf(const std::string& code) const {
        const auto& rows = page()->m_List->m_Params;
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const CDBPARAMETER& r) { return r.NUM == code; });
        EXPECT_NE(it, rows.end()) << code;
        return *it;
    }
    int rowOf(const std::string& code) const {
        for (int row = 0; row < page()->m_List->GetItemCount(); ++row)
            if (page()->m_List->GetItemText(row, kColCode) == code)
                return row;
        return -1;
    }
    // The first listed row of a plain 16-bit parameter.
    std::string firstPlainCode() const {
        for (int row = 0; row < page()->m_List->GetItemCount(); ++row) {
            const std::string code = page()->m_List->GetItemText(row, kColCode);
            const CDBPARAMETER& r = recordOf(code);
            if (r.Input == 0 && r.Width == 16)
                return code;
        }
        ADD_FAILURE() << "no plain row";
        return {};
    }
    void showFirstGroup() {
        QTreeWidgetItem* root = page()->m_hRootItem;
        ASSERT_NE(root, nullptr);
        ASSERT_GT(root->childCount(), 0);
        page()->m_Tree->setCurrentItem(root->child(0));
        ASSERT_EQ(page()->Shown().kind, ParaViewKind::Group);
    }
    // The English section names the file in use, so an offline switch keeps it too.
    void sameFileInEnglish() {
        const std::string config = program.path() + "config.ini";
        writeWholeFile(config, "[Database]\nDSN=KX520B_Params.mdb\n[DatabaseE]\nDSN=KX520B_Params.mdb\n");
        sys.m_Config.SetPath(config.c_str());
    }
};

// The view the page shows before the switch: a group, or the whole table.
class ShownAcrossSwitch : public ParaPageAcrossSwitch, public ::testing::WithParamInterface<bool> {};

TEST_P(ShownAcrossSwitch, AfterAnOnlineSwitchTheShownValuesFollowTheDriveWithinTwoTicks) {
    if (GetParam())
        showFirstGroup();
    else
        page()->m_Tree->setCurrentItem(page()->m_hRootItem);
    const std::string code = firstPlainCode();
    ASSERT_FALSE(code.empty());
    const unsigned address = static_cast<unsigned>(recordOf(code).Address);

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    ASSERT_EQ(sys.m_bOnline, 1);
    const std::string before = page()->m_List->GetItemText(rowOf(code), kColCurrent);
    const int value = before == "1234" ? 4321 : 1234;
    link->drive.setReg(address, static_cast<std::uint16_t>(value));
    twoTicks();
    ASSERT_GE(rowOf(code), 0);
    EXPECT_EQ(page()->m_List->GetItemText(rowOf(code), kColCurrent), std::to_string(value)) << code;
    // The tree shows which view that is.
    ASSERT_NE(page()->m_Tree->currentItem(), nullptr);
    EXPECT_EQ(viewOfItem(CParaView::ItemData(page()->m_Tree->currentItem())).kind, page()->Shown().kind);
}

INSTANTIATE_TEST_SUITE_P(GroupOrWholeTable, ShownAcrossSwitch, ::testing::Bool());

// Online, or offline with the new language naming the same file.
class KeptAcrossSwitch : public ParaPageAcrossSwitch, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptAcrossSwitch, TicksAndTypedSetValuesStay) {
    sameFileInEnglish();
    if (!GetParam())
        sys.m_bOnline = 0;
    showFirstGroup();
    CParaView* view = page();
    ASSERT_GE(view->m_List->GetItemCount(), 3);
    std::vector<std::string> codes, typed;
    for (int row : {0, 2}) {
        // As an accepted edit leaves it: the cell, the record and the tick.
        CDBPARAMETER r = recordOf(view->m_List->GetItemText(row, kColCode));
        r.ValueText = std::to_string(r.Min);
        view->m_List->SetItemText(row, kColSet, r.ValueText);
        view->m_List->UpdateParam(r);
        view->m_List->SetCheck(row);
        CMyListCtrl::AddCheckedParam(r);
        codes.push_back(r.NUM);
        typed.push_back(r.ValueText);
    }
    const ShownView shown = view->Shown();

    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb");
    EXPECT_EQ(view->Shown().key, shown.key);
    std::vector<std::string> ticked;
    for (const CDBPARAMETER& r : sys.m_CheckedParams)
        ticked.push_back(r.NUM);
    EXPECT_EQ(ticked, codes);
    for (size_t i = 0; i < codes.size(); ++i) {
        const int row = rowOf(codes[i]);
        ASSERT_GE(row, 0) << codes[i];
        EXPECT_TRUE(view->m_List->GetCheck(row)) << codes[i];
        EXPECT_EQ(view->m_List->GetItemText(row, kColSet), typed[i]) << codes[i];
        EXPECT_EQ(recordOf(codes[i]).ValueText, typed[i]) << "a write sends what the row shows";
    }
    // The tree speaks the new language, on the item of the view shown.
    ASSERT_NE(view->m_Tree->currentItem(), nullptr);
    EXPECT_EQ(view->m_Tree->currentItem()->text(0).toStdString().find("组"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(OnlineOrOffline, KeptAcrossSwitch, ::testing::Bool());

// The object page of a bus drive, with one object group.
class ObjectPageAcrossSwitch : public MultiAxisLinkCommandsTest {};

TEST_F(ObjectPageAcrossSwitch, KeepsItsTicksAndRenamesItsRoot) {
    CDBPARAMETER object = rec("6040", 0x6040);
    object.GroupNO = "O01";
    sys.m_ObjParamList = {object};
    sys.m_ObjGroupList = {{"O01", "control"}};
    frame->OnCommand(kCmdObjectPage);
    ASSERT_NE(frame->m_pObjFrame, nullptr);
    CParaObjView* objects = frame->m_pObjFrame->View();
    objects->ShowAll();
    ASSERT_GT(objects->m_List->GetItemCount(), 0);
    objects->m_List->SetCheck(0);
    ASSERT_EQ(sys.m_CheckedObjects.size(), 1u);
    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    EXPECT_EQ(sys.m_CheckedObjects.size(), 1u);
    EXPECT_TRUE(objects->m_List->GetCheck(0));
    EXPECT_EQ(objects->m_hRootItem->text(0).toStdString(), objRootLabel());
    EXPECT_FALSE(containsHan(objRootLabel()));
    // The buttons under the list speak the new language too.
    const std::pair<CStateButton*, const char*> buttons[] = {
        {objects->m_btnRead, "IDS_ParaView_9"},        {objects->m_btnWrite, "IDS_ParaView_10"},
        {objects->m_btnStore, "IDS_ParaView_89"},      {objects->m_btnRestore, "IDS_ParaView_90"},
        {objects->m_btnOpenRecipe, "IDS_ParaView_92"}, {objects->m_btnSaveRecipe, "IDS_ParaView_95"}};
    for (const auto& [button, key] : buttons) {
        SCOPED_TRACE(key);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), LoadLangString(key));
        EXPECT_FALSE(containsHan(button->text().toStdString()));
    }
}

// Offline, the new language names another database while a row is ticked: Yes loads it, No keeps
// the file in use, for the new language too, with the tick.
class AnotherDatabase : public ParaPageAcrossSwitch, public ::testing::WithParamInterface<bool> {};

TEST_P(AnotherDatabase, IsLoadedOnlyAfterTheUserSaysSo) {
    const bool load = GetParam();
    const std::string config = program.path() + "config.ini";
    writeWholeFile(config, "[Database]\nDSN=KX520B_Params.mdb\n[DatabaseE]\nDSN=KX590B_Params.mdb\n");
    sys.m_Config.SetPath(config.c_str());
    sys.m_bOnline = 0;
    showFirstGroup();
    const std::string code = page()->m_List->GetItemText(0, kColCode);
    page()->m_List->SetCheck(0);
    CMyListCtrl::AddCheckedParam(recordOf(code));

    ui->answerBoxes({load ? platform::MsgAnswer::Yes : platform::MsgAnswer::No});
    ASSERT_TRUE(frame->SwitchLanguage("EnglishUS"));
    ASSERT_FALSE(ui->boxTexts().empty());
    EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_ParaView_331", std::string("KX590B_Params.mdb")));
    const std::string expected = load ? "KX590B_Params.mdb" : "KX520B_Params.mdb";
    EXPECT_EQ(sys.m_strDbFile, expected);
    EXPECT_EQ(platform::iniGetString(config, "DatabaseE", "DSN", "", 260), expected);
    EXPECT_EQ(sys.m_CheckedParams.size(), load ? 0u : 1u);
    if (!load) {
        ASSERT_GE(rowOf(code), 0);
        EXPECT_TRUE(page()->m_List->GetCheck(rowOf(code)));
    }
}

INSTANTIATE_TEST_SUITE_P(LoadOrKeep, AnotherDatabase, ::testing::Bool());

} // namespace
