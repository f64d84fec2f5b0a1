// The moving simulated drive, spoken to directly with the link library.

#include "SimLink.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using drivesim::Fault;

namespace {

class DriveMotionTest : public ::testing::Test {
protected:
    bool write(unsigned reg, unsigned long value) {
        return link.rtu.WriteSingleRegister(link.port, 1, reg, value);
    }
    // Success and value are kept apart, so a test can tell a missing answer from a register that
    // holds some odd number.
    bool read(unsigned reg, unsigned long& value) {
        return link.rtu.ReadSingleRegister(link.port, 1, reg, &value);
    }
    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // Polls the drive until done() or five seconds have passed.
    template <class Done> bool waitFor(Done done) {
        // done() is evaluated once more after the loop, even when it has just succeeded, so it
        // must give the same answer when asked again.
        for (int i = 0; i < 500 && !done(); ++i)
            sleepMs(10);
        return done();
    }

    SimLink link;
};

// The alias is the register plus 0xE000: 0x0C10 becomes 0xEC10. It has no storage or rights of its
// own, so a value and a lock apply to both addresses.
TEST_F(DriveMotionTest, TheAliasReachesTheRegisterBelowIt) {
    ASSERT_TRUE(write(0xEC10, 321));
    EXPECT_EQ(link.drive.reg(0x0C10), 321);
    unsigned long value = 0;
    ASSERT_TRUE(read(0xEC10, value));
    EXPECT_EQ(value, 321u);
    link.drive.setWriteLock(true);
    EXPECT_FALSE(write(0xEC10, 5)) << "the lock of the register below holds";
}

TEST_F(DriveMotionTest, FaultRulesCanTakeOneFunctionOfOneRegister) {
    // The second write to 0x3D53 goes unanswered; reads of it and other writes are not counted.
    link.drive.injectFault(Fault::silence().onRegister(0x3D53).onFunction(0x06), 1);
    unsigned long value = 0;
    EXPECT_TRUE(write(0x3D53, 0x1101));
    EXPECT_TRUE(read(0x3D53, value));
    EXPECT_TRUE(write(0x0C10, 1));
    EXPECT_FALSE(write(0x3D53, 0x1101));
    EXPECT_TRUE(write(0x3D53, 0x1101));
    // Five calls made five requests, so the unanswered write was not repeated. The log indexes
    // below count on that: entry 3 is the silenced write and entry 4 the one after it.
    ASSERT_EQ(askedOf(link.drive, link.port).size(), 5u);
    const auto log = link.drive.requestLog();
    EXPECT_FALSE(log[3].answered);
    EXPECT_TRUE(log[4].answered);
    EXPECT_LE(log[3].arrived, log[4].arrived);
}

// 0x8081 moves state 1 to 2 and 0 moves 2 back to 1. States 0 and 3 ignore the switch-on, yet the
// word is stored all the same, so reading 0x3D52 back doesn't prove that the servo is on.
TEST_F(DriveMotionTest, TheServoFollowsTheRunState) {
    struct Case {
        int state;
        unsigned long value;
        int after;
    };
    for (const Case& c : {Case{1, 0x8081, 2}, Case{2, 0, 1}, Case{0, 0x8081, 0}, Case{3, 0x8081, 3}}) {
        link.drive.setRunState(c.state);
        ASSERT_TRUE(write(0x3D52, c.value));
        EXPECT_EQ(link.drive.reg(0x1800), c.after) << c.state;
        EXPECT_EQ(link.drive.reg(0x3D52), c.value) << "stored";
    }
}

TEST_F(DriveMotionTest, AJogRampsUpAndDownAndOnlyARunningServoMoves) {
    // At 100 ms per 1000 rpm, 600 rpm take 60 ms. The 100 ms sleep below is therefore long enough
    // to expose a jog that started with the servo off.
    write(0x0C10, 600); // rpm
    write(0x0C11, 100); // ms per 1000 rpm
    write(0x0C12, 100);
    write(0x3D53, 0x1102);
    sleepMs(100);
    EXPECT_FALSE(link.drive.motion().jogging) << "servo off: nothing moves";
    ASSERT_TRUE(write(0x3D52, 0x8081));
    // 0x1103 jogs in the negative direction, 0x1102 in the positive one.
    ASSERT_TRUE(write(0x3D53, 0x1103));
    ASSERT_TRUE(waitFor([&] { return link.drive.motion().speedRpm <= -600; }));
    unsigned long speed = 0, current = 0;
    ASSERT_TRUE(read(0x1801, speed));
    // The register carries a signed 16-bit value in an unsigned one: -600 arrives as 0xFDA8, or
    // 64936, and the cast restores the sign.
    EXPECT_EQ(static_cast<std::int16_t>(speed), -600);
    unsigned long position = 0;
    ASSERT_TRUE(link.rtu.ReadDoubleRegister(link.port, 1, 0x180F, &position, 1));
    EXPECT_LT(static_cast<std::int32_t>(position), 0);
    link.drive.setLoadCurrent(1.5);
    ASSERT_TRUE(read(0x1805, current));
    // The current is read in hundredths: 1.5 becomes 150. It has to be read at constant speed, as
    // accelerating would add to it.
    EXPECT_EQ(static_cast<std::int16_t>(current), 150) << "at constant speed only the load draws current";
    ASSERT_TRUE(write(0x3D53, 0x1101));
    // Has to run straight after the stop command, while the ramp still lasts.
    EXPECT_TRUE(link.drive.motion().speedRpm < 0) << "a jog stop ramps down";
    ASSERT_TRUE(waitFor([&] { return link.drive.motion().speedRpm == 0; }));
    EXPECT_FALSE(link.drive.motion().jogging);
}

TEST_F(DriveMotionTest, ServoOffOrAFaultStopsAtOnce) {
    for (int how = 0; how < 2; ++how) {
        // The fault of one pass must not decide the next, so each starts from run state 1.
        link.drive.setRunState(1);
        write(0x0C10, 300);
        write(0x3D52, 0x8081);
        write(0x3D53, 0x1102);
        ASSERT_TRUE(waitFor([&] { return link.drive.motion().speedRpm > 0; }));
        if (how == 0)
            write(0x3D52, 0);
        else
            link.drive.raiseFault(0x101);
        // Taken without any wait: a drive that ramped down would still show a speed here.
        const auto m = link.drive.motion();
        EXPECT_EQ(m.speedRpm, 0) << how;
        EXPECT_FALSE(m.jogging) << how;
        // Zero clears the fault; after the servo-off pass there is none to clear.
        link.drive.raiseFault(0);
    }
}

TEST_F(DriveMotionTest, ARunGoesToPositionOneThenTwo) {
    write(0x3D52, 0x8081);
    ASSERT_TRUE(link.rtu.WriteDoubleRegister(link.port, 1, 0x0C15, 300000, 1));
    // A negative target goes out as its 32-bit two's complement, here 0xFFFFB1E0 for -20000.
    ASSERT_TRUE(link.rtu.WriteDoubleRegister(link.port, 1, 0x0C1B, static_cast<unsigned long>(-20000), 1));
    write(0x0C13, 0); // once, two segments
    write(0x0C14, 0); // absolute
    write(0x0C17, 1000);
    write(0x0C18, 20);
    write(0x0C19, 20);
    write(0x0C1A, 50);
    ASSERT_TRUE(write(0x3D53, 0x1205));
    double highest = 0;
    // The start command must have set running by the time its answer is back, or this wait would
    // end before the motor moved. The highest position is collected on the way, because the run
    // ends elsewhere.
    ASSERT_TRUE(waitFor([&] {
        const auto m = link.drive.motion();
        highest = std::max(highest, m.position);
        return !m.running;
    }));
    EXPECT_NEAR(highest, 300000, 1);
    // Absolute mode counts both targets from zero. Taken relative to the first, the second would
    // end at 300000 - 20000 = 280000.
    EXPECT_NEAR(link.drive.motion().position, -20000, 1);
}

class DriveWatchdogTest : public ::testing::Test {
protected:
    static drivesim::Config config() {
        drivesim::Config c;
        c.watchdogMs = 200;
        return c;
    }
    // config() is static because it is called while the fixture's members are still being built.
    SimLink link{config()};
};

// The loop runs for 500 ms, well past the 200 ms limit, but with only about 100 ms between
// requests. The 400 ms of silence afterwards then trips the watchdog.
TEST_F(DriveWatchdogTest, AJogStopsWhenTheRequestsStop) {
    link.rtu.WriteSingleRegister(link.port, 1, 0x0C10, 300);
    link.rtu.WriteSingleRegister(link.port, 1, 0x3D52, 0x8081);
    link.rtu.WriteSingleRegister(link.port, 1, 0x3D53, 0x1102);
    for (int i = 0; i < 5; ++i) { // requests keep coming: it keeps going
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        unsigned long v = 0;
        link.rtu.ReadSingleRegister(link.port, 1, 0x1801, &v);
    }
    EXPECT_TRUE(link.drive.motion().jogging);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // motion() looks into the simulator and sends no request, so checking doesn't disturb the
    // silence. One trip in total also proves that none happened during the loop.
    const auto m = link.drive.motion();
    EXPECT_FALSE(m.jogging);
    EXPECT_EQ(m.watchdogTrips, 1);
}

} // namespace
