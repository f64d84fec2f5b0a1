// The simulated drive checked by an independent Modbus master: Debian's mbpoll.

#include "SimLink.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct MbpollRun {
    int status = -1;
    std::string output;
};

// mbpoll once against the drive: RTU at 57600 baud 8N1, station 1, registers numbered from 0.
// With values it writes them.
MbpollRun mbpoll(const SimLink& link, const std::string& options, const std::string& values = "") {
    MbpollRun run;
    const std::string command = std::string(MBPOLL_PATH) + " -m rtu -a 1 -b 57600 -P none -s 1 -0 -1 -o 1 " +
                                options + " " + link.drive.slavePath() + " " + values + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe))
        run.output += buf;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Mbpoll : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(MBPOLL_PATH).empty())
            FAIL() << "mbpoll is not installed (scripts/setup.sh installs it)";
    }
    SimLink link{drivesim::Config{}, false};
};

TEST_F(Mbpoll, ReadsRegisters) {
    link.drive.setReg32(0x2100, 0x12345678);
    const MbpollRun type = mbpoll(link, "-r 15622"); // 0x3D06
    EXPECT_EQ(type.status, 0) << type.output;
    EXPECT_NE(type.output.find("[15622]: \t2\n"), std::string::npos) << type.output;
    const MbpollRun value = mbpoll(link, "-t 4:int -r 8448"); // 0x2100, low word first
    EXPECT_NE(value.output.find("[8448]: \t305419896\n"), std::string::npos) << value.output;
}

TEST_F(Mbpoll, WritesARegister) {
    const MbpollRun run = mbpoll(link, "-r 8192", "4660"); // 0x2000
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(link.drive.reg(0x2000), 4660);
}

TEST_F(Mbpoll, SeesAnException) {
    link.drive.defineParameter(0x0300, 16, 0, 100, 7);
    const MbpollRun run = mbpoll(link, "-r 768", "500"); // 0x0300, above its limit
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("Illegal data value"), std::string::npos) << run.output;
    EXPECT_EQ(link.drive.reg(0x0300), 7);
}

} // namespace
