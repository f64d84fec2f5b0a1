#include "SerialLinkFixture.h"

#include "PortSearch.h"

#include <array>
#include <gtest/gtest.h>

using drivesim::Fault;

namespace {

using Progress = std::array<int, 4>; // port, station tried, station shown, baud

class PortSearchTest : public SerialLinkFixture {
protected:
    // Runs one search to its end on this thread, keeping its progress reports.
    void search(PortSearch& s) {
        s.prepare();
        s.run([&](int port, int tried, int shown, int baud) {
            progress.push_back({port, tried, shown, baud});
        });
        EXPECT_TRUE(s.ended());
    }

    std::vector<Progress> progress;
};

TEST_F(PortSearchTest, FindsTheDriveWithTheFirstRequestWhenTheSettingsAreRight) {
    startDrive();
    ASSERT_EQ(sys.ReopenPort(), 1);
    PortSearch s(sys, false);
    search(s);
    EXPECT_FALSE(sys.m_Port.m_bOpened); // the search let go of the shared port
    EXPECT_EQ(stationsAsked(), std::vector<int>{1});
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(sys.m_bOnline, 0); // nothing is handed over before the search ended
    s.applyOutcome();
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_nBaud, 57600);
    EXPECT_EQ(sys.m_nStation, 1);
    EXPECT_EQ(sys.m_bOnline, 1);
    EXPECT_EQ(sys.m_nWordOrder, 1);
    EXPECT_NE(operationLog().find("Drives found: 1. Parameter database: KX520B_Params.mdb"),
              std::string::npos);
    EXPECT_TRUE(ui->boxTexts().empty());
}

TEST_F(PortSearchTest, ScansTheStationsAtTheConfiguredBaud) {
    startDrive(5);
    PortSearch s(sys, false);
    search(s);
    // The configured station first, then the scan from station 1: the fifth request of the scan.
    EXPECT_EQ(stationsAsked(), (std::vector<int>{1, 1, 2, 3, 4, 5}));
    const int com = SimLink::kCom;
    EXPECT_EQ(progress, (std::vector<Progress>{{com, 1, 0, 57600},
                                               {com, 1, 1, 57600},
                                               {com, 2, 2, 57600},
                                               {com, 3, 3, 57600},
                                               {com, 4, 4, 57600},
                                               {com, 5, 5, 57600}}));
    EXPECT_EQ(sys.m_nStation, 1);
    s.applyOutcome();
    EXPECT_EQ(sys.m_nStation, 5);
    EXPECT_EQ(sys.m_nBaud, 57600);
    EXPECT_EQ(sys.m_bOnline, 1);
}

// Every unanswered request waits out its reply window: this search takes about two minutes.
TEST_F(PortSearchTest, FindsADriveAtAnotherBaudAfterTheFullStationScansOfTheBaudsBefore) {
    startDrive(1, 9600);
    PortSearch s(sys, false);
    search(s);
    std::vector<int> bauds;
    for (const Progress& p : progress)
        if (p[2] == 0)
            bauds.push_back(p[3]);
    EXPECT_EQ(bauds, (std::vector<int>{57600, 115200, 38400, 19200}));
    EXPECT_EQ(progress.size(), 4u * 248u);
    EXPECT_EQ(askedOf(link->drive, sys.m_Port).size(), 4u * 248u + 1u); // found at 9600 with the configured station
    s.applyOutcome();
    EXPECT_EQ(PortSearch::LastReport(),
              "Searched COM7 at 57600, 115200, 38400, 19200, 9600 baud, stations 1 to 247.");
    EXPECT_EQ(sys.m_nBaud, 9600);
    EXPECT_EQ(sys.m_nStation, 1);
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_bOnline, 1);
}

class OtherPorts : public PortSearchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherPorts, AConfiguredPortThatCannotBeOpenedIsPassedOverForTheListedOnes) {
    const bool quiet = GetParam();
    startDrive();
    sys.m_nComNum = 42; // no such port
    PortSearch s(sys, quiet);
    s.listPorts = [] { return std::vector{listedPort(42), listedPort(SimLink::kCom)}; };
    search(s);
    EXPECT_EQ(stationsAsked(), std::vector<int>{1});
    // Named once at the end, by the caller, not in a box in the middle of the search.
    EXPECT_TRUE(ui->boxTexts().empty());
    EXPECT_NE(s.triedReport().find("COM42"), std::string::npos);
    s.applyOutcome();
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_bOnline, 1);
}

INSTANTIATE_TEST_SUITE_P(Twins, OtherPorts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Quiet" : "Reporting"; });

struct NothingFoundCase {
    const char* name;
    std::vector<int> ports; // listed; the first is the configured one
    int stopAtStation;      // the scan is stopped there, 0: never
    const char* report;
};

class NothingFound : public PortSearchTest, public ::testing::WithParamInterface<NothingFoundCase> {};

TEST_P(NothingFound, TheSearchShowsNothingWhileItRunsAndReportsWhatItTried) {
    startDrive();
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    const NothingFoundCase& c = GetParam();
    if (!c.ports.empty())
        sys.m_nComNum = c.ports.front();
    PortSearch s(sys, false);
    s.listPorts = [&c] {
        std::vector<platform::SerialPortInfo> listed;
        for (const int com : c.ports)
            listed.push_back(listedPort(com));
        return listed;
    };
    s.prepare();
    s.run([&](int, int, int shown, int) {
        if (shown == c.stopAtStation)
            s.requestStop();
    });
    EXPECT_TRUE(ui->boxTexts().empty());
    s.applyOutcome();
    EXPECT_EQ(sys.m_bOnline, 0);
    EXPECT_EQ(PortSearch::LastReport(), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, NothingFound,
    ::testing::Values(
        NothingFoundCase{
            "NoPortAtAll", {}, 0, "This computer has no serial port. Connect the drive cable and try again."},
        NothingFoundCase{"NoPortOpens",
                         {42, 43},
                         0,
                         "Could not open COM42, COM43: missing, or in use by another program."},
        NothingFoundCase{"StoppedInTheScanOfTheOnePortThatOpened",
                         {42, SimLink::kCom},
                         3,
                         "Searched COM7 at 57600 baud, stations 1 to 3.\n"
                         "Could not open COM42: missing, or in use by another program."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortSearchTest, TheSettingsThatLastWorkedAreTriedFirstAndAgainBetweenPorts) {
    startDrive();
    // The drive was last found on COM7; the configured port has no drive.
    sys.m_lastWorkingLink = {SimLink::kCom, 57600, 1};
    sys.m_nComNum = 42;
    sys.m_nBaud = 9600;
    PortSearch s(sys, true);
    s.listPorts = [] { return std::vector{listedPort(42), listedPort(8), listedPort(SimLink::kCom)}; };
    search(s);
    EXPECT_EQ(stationsAsked(), std::vector<int>{1}) << "one request before the search";
    s.applyOutcome();
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_nBaud, 57600);
    EXPECT_EQ(sys.m_bOnline, 1);

    // The drive still away at the first try is asked again before the next port, and COM8 is
    // never searched.
    link->drive.clearRequests();
    link->drive.injectFault(Fault::silence(), 0, 1);
    sys.m_nComNum = 42;
    sys.m_bOnline = 0;
    bool com8Searched = false;
    s.prepare();
    s.run([&](int port, int, int, int) { com8Searched = com8Searched || port == 8; });
    EXPECT_EQ(stationsAsked(), (std::vector<int>{1, 1}));
    EXPECT_FALSE(com8Searched);
    s.applyOutcome();
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_bOnline, 1);
}

TEST_F(PortSearchTest, AStopEndsTheSearchBeforeItsNextRequestAndKeepsTheSettings) {
    startDrive();
    link->drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    sys.m_bOnline = 1;
    PortSearch s(sys, false);
    s.listPorts = [] { return std::vector{listedPort(SimLink::kCom), listedPort(8)}; };
    s.prepare();
    s.run([&](int, int, int shown, int) {
        if (shown == 3)
            s.requestStop();
    });
    EXPECT_EQ(stationsAsked(), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_TRUE(ui->boxTexts().empty()); // COM8 was never tried
    s.applyOutcome();
    EXPECT_EQ(sys.m_nComNum, SimLink::kCom);
    EXPECT_EQ(sys.m_nBaud, 57600);
    EXPECT_EQ(sys.m_nStation, 1);
    EXPECT_EQ(sys.m_bOnline, 0);
}

} // namespace
