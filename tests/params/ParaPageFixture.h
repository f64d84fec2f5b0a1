#pragma once

// The parameter page over a temporary program folder with the delivered model databases and
// language files; optionally online with a simulated drive on COM7.

#include "ScriptedUserInterface.h"
#include "SimLink.h"
#include "TempProgramDir.h"

#include "CParaFrame.h"
#include "CParaView.h"
#include "CVeltraneApp.h"

#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A drive of a model whose database the build delivers.
inline drivesim::Config modelDrive(const char* model, int axes) {
    drivesim::Config c;
    c.model = model;
    c.axes = axes;
    c.database = std::string(KESTRION_DATA_DIR) + "/" + drivesim::databaseFileOf(model, axes);
    return c;
}

class ParaPageFixture {
public:
    explicit ParaPageFixture(drivesim::Config config = {}) : link(std::move(config), false) {}

    // The program folder with its data and language; the application in that language.
    void prepare(const std::string& language) {
        namespace fs = std::filesystem;
        fs::create_directories(program.path() + "data");
        for (const auto& f : fs::directory_iterator(KESTRION_DATA_DIR))
            fs::copy_file(f.path(), program.path() + "data/" + f.path().filename().string());
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage(language);
        sys.m_Config.SetPath("");
        sys.m_strDataDir = program.path() + "data/";
    }

    // Loads a model database as the start-up does for a drive of its family.
    void load(const std::string& dbFile, bool multiAxis, bool admin = false) {
        sys.m_strDbFile = dbFile;
        sys.m_bMultiAxis = multiAxis ? 1 : 0;
        sys.m_bAdminLogin = admin ? 1 : 0;
        ASSERT_EQ(sys.OpenAndLoadDatabase(false), 1) << dbFile;
    }

    // Opens the shared port on the simulated drive and counts the link as up.
    void connect() {
        sys.m_nComNum = SimLink::kCom;
        sys.m_nBaud = link.drive.config().baud;
        sys.m_strProtocol = "8-N-2";
        ASSERT_EQ(sys.ReopenPort(), 1) << sys.m_Port.GetLastErrorCode();
        sys.m_nWordOrder = 1;
        sys.m_bOnline = 1;
    }

    // A page as the main frame opens it.
    CParaView* open(int width = 1200, int height = 700) {
        frame = std::make_unique<CParaFrame>();
        frame->resize(width, height);
        frame->show();
        return frame->View();
    }

    CParaView* view() const { return frame->View(); }

    // The first tree item of a kind (and group number), or null.
    QTreeWidgetItem* item(TreeItemKind kind, const std::string& group = {}, int axis = -1) const {
        QTreeWidget* tree = view()->m_Tree;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const TreeItemData data = CParaView::ItemData(*it);
            if (data.kind == kind && (group.empty() || data.groupNo == group) &&
                (axis < 0 || data.axis == axis))
                return *it;
        }
        return nullptr;
    }
    void select(TreeItemKind kind, const std::string& group = {}, int axis = -1) {
        QTreeWidgetItem* found = item(kind, group, axis);
        ASSERT_NE(found, nullptr) << group;
        view()->m_Tree->setCurrentItem(found);
    }

    // Column texts of every list row.
    std::vector<std::string> column(int col) const {
        std::vector<std::string> out;
        for (int row = 0; row < view()->m_List->GetItemCount(); ++row)
            out.push_back(view()->m_List->GetItemText(row, col));
        return out;
    }

    // The requests the drive received: function, first register, count or value.
    struct Request {
        int function;
        unsigned reg;
        unsigned word;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> traffic() const {
        std::vector<Request> out;
        for (const auto& f : askedOf(link.drive, sys.m_Port))
            if (f.size() >= 6)
                out.push_back({f[1], unsigned(f[2] << 8 | f[3]), unsigned(f[4] << 8 | f[5])});
        return out;
    }

    TempProgramDir program;
    SimLink link;
    ScopedScriptedUi ui;
    CVeltraneApp app;
    CSysParam& sys = app.m_SysParam;
    std::unique_ptr<CParaFrame> frame;
};

inline void PrintTo(const ParaPageFixture::Request& r, std::ostream* os) {
    *os << "fn " << r.function << " reg 0x" << std::hex << r.reg << std::dec << " word " << r.word;
}
