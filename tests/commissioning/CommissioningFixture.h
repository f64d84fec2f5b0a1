/*
 * Gives the commissioning tests a running program state, a scripted user and a simulated drive,
 * and turns the raw frames the drive received into values that can be compared. SetUp prepares the
 * program folder, language and port settings; a test then calls startDrive(), and only after that
 * may it use drive(), wire(), writes() or count(), which all reach through link. TearDown closes
 * the port before the simulated link goes away.
 */
#pragma once

#include "ScriptedUserInterface.h"
#include "SimLink.h"
#include "TempProgramDir.h"

#include "CSysParam.h"
#include "CVeltraneApp.h"

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One register request as the drive saw it.
struct WireRequest {
    int function = 0;
    unsigned reg = 0;
    unsigned long value = 0; // writes: the 16-bit value, or the 32-bit one (low word first)
    // All three fields count, so comparing two vectors checks order, register and value in one go.
    bool operator==(const WireRequest&) const = default;
};
// Lets a failed expectation print registers in hex; the stream is set back to decimal for whatever
// follows.
inline std::ostream& operator<<(std::ostream& os, const WireRequest& r) {
    return os << "{0x" << std::hex << r.function << " 0x" << r.reg << " = 0x" << r.value << std::dec << "}";
}

// Registers are high byte first: 01 06 05 07 0B B8 gives function 0x06, register 0x0507, value
// 3000.
inline WireRequest decode(const std::vector<std::uint8_t>& f) {
    WireRequest r;
    // A frame too short to decode becomes the all-zero request, which equals none that the helpers
    // below build.
    if (f.size() < 6)
        return r;
    r.function = f[1];
    r.reg = unsigned(f[2]) << 8 | f[3];
    // Single writes hold the value in bytes 4 and 5. A 0x10 frame has its counts there, so its
    // data starts at byte 7, low word first: 13 88 00 00 is 5000. Other functions keep value 0,
    // which is what read() expects.
    if (r.function == 0x06 || r.function == 0x76)
        r.value = unsigned(f[4]) << 8 | f[5];
    else if (r.function == 0x10 && f.size() >= 11)
        r.value = (unsigned long)(unsigned(f[7]) << 8 | f[8]) | (unsigned long)(unsigned(f[9]) << 8 | f[10])
                                                                    << 16;
    return r;
}

// Matches function 0x06 only; a 0x76 write to the same register compares unequal.
inline WireRequest write16(unsigned reg, unsigned long value) {
    return {0x06, reg, value};
}
// Cast a negative value to std::uint32_t first. Where unsigned long has 64 bits, a plain -40000
// would be sign-extended and never equal the 32-bit value from decode().
inline WireRequest write32(unsigned reg, unsigned long value) {
    return {0x10, reg, value};
}
inline WireRequest read(unsigned reg) {
    return {0x03, reg, 0};
}

// The program's shared state in Simplified Chinese with a scripted user, and a simulated drive
// on COM7 at 57600 baud that the state's port is opened on, marked online.
class CommissioningFixture : public ::testing::Test {
public:
    void SetUp() override {
        // The copy has to come before SelectLanguage, which needs the language files in the
        // temporary program folder.
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language",
                              program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage("ChineseS");
        sys.m_Config.SetPath("");
        sys.m_nComNum = SimLink::kCom;
        sys.m_nBaud = 57600;
        sys.m_nStation = 1;
        sys.m_strProtocol = "8-N-2";
    }
    void TearDown() override {
        sys.ClosePort();
        link.reset();
    }

    // Registers that a page reads while opening must be set between this call and the opening. The
    // online flag is set by hand, as no connect sequence runs here.
    void startDrive(drivesim::Config config = {}) {
        link.emplace(std::move(config), false);
        ASSERT_TRUE(sys.ReopenPort());
        sys.m_bOnline = 1;
        sys.m_nWordOrder = 1;
        sys.m_nRunState = 1;
        if (link->drive.config().model == "KX620B") {
            sys.m_bMultiAxis = 1;
            sys.m_nAxisVariant = link->drive.config().axes;
        }
    }
    drivesim::DriveSim& drive() { return link->drive; }

    std::vector<WireRequest> wire() const {
        std::vector<WireRequest> out;
        for (const auto& f : askedOf(link->drive, sys.m_Port))
            out.push_back(decode(f));
        return out;
    }
    // The wire without the reads.
    std::vector<WireRequest> writes() const {
        // Both 0x03 and 0x73 are left out as reads; everything else stays in its original order.
        std::vector<WireRequest> out;
        for (const WireRequest& r : wire())
            if (r.function != 0x03 && r.function != 0x73)
                out.push_back(r);
        return out;
    }
    // Counts exact matches, so 0 does not mean the register was left alone: it may have been
    // written with another value.
    int count(const WireRequest& r) const {
        const auto all = wire();
        return static_cast<int>(std::count(all.begin(), all.end(), r));
    }
    std::vector<std::string> boxes() const { return ui->boxTexts(); }

    // Runs the event loop until done() or about ten seconds have passed.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // done() is asked before the clock, so a condition already true returns at once and one
        // met during the last sleep still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static void spin(int ms) {
        // The condition is never met, so the event loop runs for the full time, and the false
        // result is expected.
        waitFor([] { return false; }, ms);
    }

    // Members are destroyed in reverse order: link first, then app with the state sys refers to,
    // and the folder last, after everything that may use its files.
    TempProgramDir program;
    ScopedScriptedUi ui;
    CVeltraneApp app;
    CSysParam& sys = app.m_SysParam;
    std::optional<SimLink> link;
};
