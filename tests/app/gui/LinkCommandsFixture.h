#pragma once

#include "SerialLinkFixture.h"

#include "CMainFrame.h"
#include "CSysParam.h"

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Deletes what closed and runs what was posted, as the main loop would.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The serial fixture's program folder with the delivered databases and fault file added, the
// shared state connected to a simulated drive on COM7 and identified, its database loaded, and
// the main frame over it with the status timer stopped (tests set the states they need).
class LinkCommandsTest : public SerialLinkFixture {
protected:
    virtual drivesim::Config driveConfig() const { return {}; }
    virtual std::string language() const { return "ChineseS"; }
    virtual std::string databaseFile() const { return "KX520B_Params.mdb"; }

    void SetUp() override {
        namespace fs = std::filesystem;
        SerialLinkFixture::SetUp();
        fs::create_directories(program.path() + "data");
        for (const auto& entry : fs::directory_iterator(KESTRION_DATA_DIR))
            fs::copy_file(entry.path(), program.path() + "data/" + entry.path().filename().string());
        fs::create_directories(program.path() + "config");
        for (const char* faults : {"Servo_Err.txt", "Servo_Err_T.txt", "Servo_Err_E.txt"})
            fs::copy_file(std::string(KESTRION_SOURCE_DIR) + "/appdir/config/" + faults,
                          program.path() + "config/" + faults);
        app.SelectLanguage(language());
        for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
            sys.m_strLinkDb[i] = std::string(kLinkDatabaseKeys[i]) + "_Params.mdb";
        link.emplace(driveConfig(), false);
        ASSERT_EQ(sys.ReopenPort(), 1);
        sys.m_nWordOrder = 1; // as once the drive was found
        ASSERT_EQ(sys.IdentifyDrive(), 1);
        ASSERT_EQ(sys.m_bOnline, 1);
        sys.m_strDbFile = databaseFile();
        ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
        app.m_pMainWnd = CreateMainFrame();
        frame = MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->KillTimer(CMainFrame::kStatusTimer);
        frame->UpdateModelPane();
        link->drive.clearRequests();
    }
    void TearDown() override {
        app.m_pMainWnd.reset();
        settle();
    }

    // Values written to a register, by single or axis writes, in order.
    std::vector<unsigned> writesTo(unsigned reg) const {
        std::vector<unsigned> values;
        for (const auto& f : askedOf(link->drive, sys.m_Port)) {
            if (f.size() >= 6 && (f[1] == 0x06 || f[1] == 0x76) &&
                static_cast<unsigned>(f[2] << 8 | f[3]) == reg)
                values.push_back(static_cast<unsigned>(f[4] << 8 | f[5]));
        }
        return values;
    }
    // Whether any request addressed reg.
    bool addressed(unsigned reg) const {
        for (const auto& f : askedOf(link->drive, sys.m_Port))
            if (f.size() >= 4 && static_cast<unsigned>(f[2] << 8 | f[3]) == reg)
                return true;
        return false;
    }

    CMainFrame* frame = nullptr;
};

// The same with a multi-axis drive of four axes.
class MultiAxisLinkCommandsTest : public LinkCommandsTest {
protected:
    drivesim::Config driveConfig() const override {
        drivesim::Config config;
        config.model = "KX620B";
        config.axes = 4;
        return config;
    }
    std::string databaseFile() const override { return "KX620B4_Params.mdb"; }
};
