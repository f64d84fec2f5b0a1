/*
 * Checks how RegisterAccess retries, gives up and reports, by comparing the requests seen on the
 * wire with the boxes raised. Silence from the drive is retried up to ten attempts, while a
 * refusal ends the access at once and is followed by a read of the held value. Whether a failure
 * raises a box depends on the failure policy handed to the constructor, on the show argument and,
 * for some reads, on the online flag in sys.
 */
#include "CommissioningFixture.h"

#include "RegisterAccess.h"

using drivesim::Fault;
using platform::MsgIcon;
namespace fp = failure_policy;

namespace {

class RegisterAccessTest : public CommissioningFixture {};

constexpr unsigned kReg = 0x0C10;

TEST_F(RegisterAccessTest, AnAnsweredAccessIsOneRequest) {
    startDrive();
    drive().setReg(kReg, 1234);
    RegisterAccess access(sys, fp::kDlgTryRun);
    unsigned long value = 0;
    EXPECT_TRUE(access.ReadRegisterRetry(kReg, value, true));
    EXPECT_EQ(value, 1234u);
    // Comparing the whole wire log also rules out a repeat or a read-back after a successful
    // access.
    EXPECT_EQ(wire(), std::vector<WireRequest>{read(kReg)});
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RegisterAccessTest, NineSilentAttemptsThenAnAnswerIsTenRequestsAndNoBox) {
    startDrive();
    drive().injectFault(Fault::silence(), 0, 9);
    RegisterAccess access(sys, fp::kDlgTryRun);
    EXPECT_TRUE(access.WriteRegisterRetry(kReg, 77, true));
    // The nine unanswered requests and the answered one are identical, so a retry resends the same
    // value. The tenth attempt is the last one allowed, which makes this the edge of success.
    EXPECT_EQ(wire(), std::vector<WireRequest>(10, write16(kReg, 77)));
    EXPECT_EQ(drive().reg(kReg), 77);
    EXPECT_TRUE(boxes().empty());
}

// A value the drive refuses goes once, 16 or 32 bits; the register is read back, the window's box
// names the refusal, why and what the drive holds, and the window can show that value.
TEST_F(RegisterAccessTest, ARefusedWriteIsSentOnceReadBackAndNamedInTheBox) {
    startDrive();
    drive().defineParameter(kReg, 16, 0, 100, 5);
    // Two registers further on, at 0x0C12, so the 32-bit parameter does not overlap the 16-bit
    // one. Its negative range makes the box's signed formatting visible.
    drive().defineParameter(kReg + 2, 32, -1000, 1000, -7);
    RegisterAccess access(sys, fp::kDlgTryRun);
    EXPECT_FALSE(access.WriteRegisterRetry(kReg, 300, true));
    // One write and one read: a refusal is an answer, so it is not retried the way silence is.
    EXPECT_EQ(wire(), (std::vector<WireRequest>{write16(kReg, 300), read(kReg)}));
    ASSERT_TRUE(access.lastRefusal());
    EXPECT_EQ(access.lastRefusal()->code, 3u);
    EXPECT_TRUE(access.lastRefusal()->heldRead);
    EXPECT_EQ(access.lastRefusal()->held, 5u);
    EXPECT_EQ(boxes().back(),
              "驱动器拒绝了 0x0C10 = 300（异常 3，非法数据值：超出驱动器的限值）。驱动器当前值为 5。");

    drive().clearRequests();
    // The cast sends -5000 as its two's complement pattern, 4294962296. The box must still print
    // -5000, and -7 for the held value.
    EXPECT_FALSE(access.WriteDoubleRegisterRetry(kReg + 2, static_cast<std::uint32_t>(-5000), true));
    EXPECT_EQ(count(write32(kReg + 2, static_cast<std::uint32_t>(-5000))), 1);
    EXPECT_EQ(boxes().back(),
              "驱动器拒绝了 0x0C12 = -5000（异常 3，非法数据值：超出驱动器的限值）。驱动器当前值为 -7。");

    // 50 lies within 0 to 100, so this write succeeds and must also clear the refusal left by the
    // previous call.
    EXPECT_TRUE(access.WriteRegisterRetry(kReg, 50, true));
    EXPECT_FALSE(access.lastRefusal()) << "a write that went through leaves no refusal";
}

TEST_F(RegisterAccessTest, TenSilentAttemptsFailWithTheWindowsBoxAndKeepTheOutValue) {
    startDrive();
    struct Case {
        const FailurePolicy& policy;
        bool online;
        bool write;
        std::string box; // empty: none
        std::string caption;
    };
    const Case cases[] = {
        {fp::kQirDisDlg, true, false, "", ""},
        {fp::kQirDisDlg, false, false, "读取数据错误", "DIS"},
        {fp::kQirDisDlg, true, true, "写入数据错误", "DIS"},
        {fp::kDlgSpdMode, true, true, "写入数据错误", "JOG"},
        {fp::kDlgSpdMode, true, false, "", ""},
        {fp::kDlgCorrect, true, true, "写入数据错误", "Kestrion"},
    };
    for (const Case& c : cases) {
        drive().clearRequests();
        // Exactly as many silent replies as there are attempts: the access uses them all up, and
        // none is left over to disturb the next case.
        drive().injectFault(Fault::silence(), 0, 10);
        sys.m_bOnline = c.online ? 1 : 0;
        // The list of calls grows over the whole loop, so each case looks at the difference from
        // here.
        const auto before = ui->calls().size();
        RegisterAccess access(sys, c.policy);
        // An arbitrary marker that shows whether a failed read touched the output; in the write
        // cases it is not passed on at all.
        unsigned long value = 4242;
        const bool ok =
            c.write ? access.WriteRegisterRetry(kReg, 1, true) : access.ReadRegisterRetry(kReg, value, true);
        EXPECT_FALSE(ok);
        EXPECT_EQ(wire().size(), 10u);
        EXPECT_EQ(value, 4242u) << "a failed read keeps the out value";
        const auto calls = ui->calls();
        if (c.box.empty()) {
            EXPECT_EQ(calls.size(), before) << c.policy.caption;
        } else {
            ASSERT_EQ(calls.size(), before + 1) << c.policy.caption;
            EXPECT_EQ(calls.back().text, c.box);
            EXPECT_EQ(calls.back().caption, c.caption);
            EXPECT_EQ(calls.back().icon, MsgIcon::None);
        }
    }
}

// Every window's rule, on a link that fails at once (the port is closed): which of the four
// accesses shows a box, asked from a handler (show set).
TEST_F(RegisterAccessTest, EachWindowReportsAsItsTableSays) {
    struct Case {
        const char* window;
        const FailurePolicy& policy;
        // For example "1010" means that the two 16-bit accesses raise a box and the two 32-bit
        // ones do not.
        const char* boxes; // read16 read32 write16 write32: 1 a box
        const char* caption32;
    };
    const Case cases[] = {
        {"CQirDisDlg", fp::kQirDisDlg, "1010", "DIS"},
        {"CAjustFirst", fp::kAjustFirst, "1010", "提示"},
        {"CAjustSecond", fp::kAjustSecond, "1111", "提示"},
        {"CAjustThird", fp::kAjustThird, "0011", "提示"},
        {"CAjustFourth", fp::kAjustFourth, "0011", "提示"},
        {"CAjustFourth2", fp::kAjustFourth2, "0011", "提示"},
        {"CDiDoSet", fp::kDiDoSet, "0010", ""},
        {"CDlgCorrect", fp::kDlgCorrect, "0011", "Kestrion"},
        {"CDlgHoming", fp::kDlgHoming, "0010", ""},
        {"CDlgPosMode", fp::kDlgPosMode, "0011", "提示"},
        {"CDlgSpdMode", fp::kDlgSpdMode, "0010", ""},
        {"CDlgTryRun", fp::kDlgTryRun, "1111", "JOG"},
    };
    sys.m_bOnline = 0; // the identification windows' reads report only offline
    for (const Case& c : cases) {
        RegisterAccess access(sys, c.policy);
        unsigned long v = 0;
        // The first pass has show clear and expects silence from every policy; the second has it
        // set and expects the row's pattern.
        for (int show = 0; show < 2; ++show) {
            std::string got;
            for (int kind = 0; kind < 4; ++kind) {
                const auto before = ui->calls().size();
                switch (kind) {
                case 0:
                    access.ReadRegisterRetry(kReg, v, show);
                    break;
                case 1:
                    access.ReadDoubleRegisterRetry(kReg, v, show);
                    break;
                case 2:
                    access.WriteRegisterRetry(kReg, 1, show);
                    break;
                default:
                    access.WriteDoubleRegisterRetry(kReg, 1, show);
                    break;
                }
                got += ui->calls().size() > before ? '1' : '0';
                // The caption is compared only when the 32-bit write raised a box. In rows whose
                // last digit is 0, such as CQirDisDlg, caption32 is therefore not checked.
                if (kind == 3 && ui->calls().size() > before) {
                    EXPECT_EQ(ui->calls().back().caption, c.caption32) << c.window;
                }
            }
            // A timer's call (show clear) never raises a box.
            EXPECT_EQ(got, show ? c.boxes : "0000") << c.window;
        }
    }
}

TEST_F(RegisterAccessTest, DoubleRegistersPutTheLowWordFirst) {
    startDrive();
    RegisterAccess access(sys, fp::kDlgPosMode);
    // Set to the other order on purpose: the result must not follow this setting.
    sys.m_nWordOrder = 0; // the forms of the tools always use order 1
    ASSERT_TRUE(access.WriteDoubleRegisterRetry(0x0C15, 0x12345, true));
    // 0x12345 splits into the low word 0x2345 at the first address and the high word 0x1 at the
    // next. The registers are checked one by one because a round trip alone would also pass if
    // writing and reading both swapped the words.
    EXPECT_EQ(drive().reg(0x0C15), 0x2345);
    EXPECT_EQ(drive().reg(0x0C16), 0x1);
    unsigned long back = 0;
    ASSERT_TRUE(access.ReadDoubleRegisterRetry(0x0C15, back, true));
    EXPECT_EQ(back, 0x12345u);
}

} // namespace
