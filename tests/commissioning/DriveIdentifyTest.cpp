// The simulated drive's identification runs and soft reset, spoken to with the link library.

#include "SimLink.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The short times keep the tests quick, and the waits below depend on them: a 300 ms sleep
// outlasts a 150 ms identification. Raising identifyMs means raising those sleeps too.
drivesim::Config quickDrive(const char* model = "KX520B", int axes = 1) {
    drivesim::Config c;
    c.model = model;
    c.axes = axes;
    c.identifyMs = 150;
    c.softResetMs = 200;
    return c;
}

class DriveIdentifyTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without parameters, while a derived
    // fixture can hand in another drive.
    explicit DriveIdentifyTest(drivesim::Config c = quickDrive()) : link(std::move(c)) {}
    bool write(unsigned reg, unsigned long value) {
        return link.rtu.WriteSingleRegister(link.port, 1, reg, value);
    }
    // The call's result is dropped on purpose of the preset: 0xFFFFFFFF cannot come from a 16-bit
    // register, so a failed read never equals an expected value.
    unsigned long read(unsigned reg) {
        unsigned long value = 0xFFFF'FFFF;
        link.rtu.ReadSingleRegister(link.port, 1, reg, &value);
        return value;
    }
    // Polls a register until it holds value, or five seconds have passed.
    bool waitFor(unsigned reg, unsigned long value) {
        // A read that fails counts as a mismatch and is tried again, which lets this wait span the
        // silence of a restart.
        for (int i = 0; i < 500; ++i) {
            if (read(reg) == value)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    SimLink link;
};

class MultiAxisIdentifyTest : public DriveIdentifyTest {
protected:
    MultiAxisIdentifyTest() : DriveIdentifyTest(quickDrive("KX620B", 4)) {}
};

} // namespace

// The status in 0x1709 is 0 while running, 1 after a failure, 2 when done and 3 once stored. Each
// run puts its result in a register of its own.
TEST_F(DriveIdentifyTest, ARunReportsRunningThenDoneWithItsResults) {
    const struct {
        unsigned long command;
        unsigned result;
        unsigned long value;
    } runs[] = {{0x1400, 0x3D0C, 1250}, {0x1500, 0x1809, 1234}, {0x1300, 0x170A, 250}};
    for (const auto& run : runs) {
        ASSERT_TRUE(write(0x170D, 1));
        ASSERT_TRUE(write(0x1708, run.command));
        // This read has to arrive within the 150 ms of the run, or it would already see 2.
        EXPECT_EQ(read(0x1709), 0u) << std::hex << run.command;
        EXPECT_TRUE(waitFor(0x1709, 2)) << std::hex << run.command;
        EXPECT_EQ(read(run.result), run.value);
        EXPECT_EQ(read(0xF709), 2u) << "the alias of the status";
    }
    EXPECT_EQ(read(0x3D0D), 340u);
}

TEST_F(DriveIdentifyTest, AnInjectedFailureAStopAndAStoreShowInTheStatus) {
    link.drive.failNextIdentification();
    ASSERT_TRUE(write(0x1708, 0x1500));
    EXPECT_TRUE(waitFor(0x1709, 1));
    link.drive.storeIdentification();
    EXPECT_EQ(read(0x1709), 3u);

    // A stopped run and a running one both read 0, so only time tells them apart: after 300 ms,
    // twice the run's length, an unstopped run would show 2.
    ASSERT_TRUE(write(0x1708, 0x1400));
    ASSERT_TRUE(write(0x1708, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read(0x1709), 0u) << "a stopped run never reports done";
}

TEST_F(DriveIdentifyTest, TheInertiaRunSwingsTheMotorAndReturnsIt) {
    ASSERT_TRUE(write(0x1708, 0x1300));
    double farthest = 0;
    // Samples the position for as long as the status says running. The peak seen may lie below the
    // true one, hence a wide range rather than an exact value.
    while (read(0x1709) == 0)
        farthest = std::max(farthest, std::abs(link.drive.motion().position));
    EXPECT_GT(farthest, 100.0);
    EXPECT_LE(farthest, 2000.0);
    EXPECT_EQ(link.drive.motion().position, 0.0);
}

// Axis 2's block lies 0x2000 above axis 0's: 0x8B09 + 0x2000 = 0xAB09 is its status.
TEST_F(MultiAxisIdentifyTest, AnAxisRunsOnItsOwnRegisters) {
    ASSERT_TRUE(write(0xAB0D, 1));
    ASSERT_TRUE(write(0xAB08, 0x1500));
    EXPECT_TRUE(waitFor(0xAB09, 2));
    EXPECT_EQ(read(0xAC09), 1234u);
    EXPECT_EQ(read(0x8B09), 0u) << "axis 0 did nothing";
}

TEST_F(MultiAxisIdentifyTest, BothSoftResetRegistersRestartTheDriveAndClearItsVolatileState) {
    // The two registers are 0x9B0E and 0x9D0E, both in the block of axis 1.
    for (unsigned reg : {0x8B0Eu + 0x1000, 0x8D0Eu + 0x1000}) {
        // The servo only switches on from run state 1, so each pass sets it again.
        link.drive.setRunState(1, 1);
        // 0x3D52 has no axis in its address; it acts on the axis selected here.
        ASSERT_TRUE(write(0x1700, 1)); // axis 1 current
        ASSERT_TRUE(write(0x3D52, 0x8081));
        ASSERT_TRUE(link.drive.motion(1).servoOn);
        ASSERT_TRUE(write(0x9B08, 0x1400));
        ASSERT_TRUE(write(reg, 8)) << std::hex << reg;
        unsigned long value = 0;
        // Called directly, because the test needs to know that the read failed, which read()
        // doesn't report.
        EXPECT_FALSE(link.rtu.ReadSingleRegister(link.port, 1, 0x9C00, &value)) << "silent while it restarts";
        EXPECT_TRUE(waitFor(0x9C00, 1)) << "run state 1";
        EXPECT_FALSE(link.drive.motion(1).servoOn);
        // Run state 1 shows the drive is back. The extra 300 ms would let an identification that
        // survived the restart finish and report 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(read(0x9B09), 0u) << "the identification was dropped, not finished";
    }
}
