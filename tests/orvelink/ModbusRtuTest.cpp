// Every request kind of the Modbus client against the simulated drive over a pseudo-terminal.

#include "SimLink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using drivesim::Config;
using drivesim::DriveSim;
using drivesim::Fault;
using Bytes = std::vector<std::uint8_t>;

namespace {

// What a call returned: its result, the last error code and the value it produced.
struct Call {
    // The client's calls give 1 for success and 0 for failure, so a default Call reads as a
    // failure without a code. LateWriteEchoIsNotTheNextReadsValue relies on that to enter its
    // retry loop.
    int result = 0;
    unsigned long code = 0;
    unsigned long value = 0;
    // Compares all three members, so a case expecting success also demands that the last error
    // code is 0, and a case expecting failure also demands that the value came out as 0.
    bool operator==(const Call&) const = default;
};

// Lets GoogleTest show both sides of a mismatch in readable form. The value is printed in hex, as
// the cases write it, and the stream is set back to decimal so that later numbers are not printed
// in hex.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{result " << c.result << ", code " << c.code << ", value 0x" << std::hex << c.value
              << std::dec << "}";
}

using Act = std::function<Call(SimLink&)>;

// One row of the table. The test builds a link from config, lets arrange prepare the drive before
// any request, runs act, compares its Call with expected and last runs check on the same link, so
// check sees the drive as act left it.
struct RtuCase {
    const char* name;
    Config config;
    std::function<void(DriveSim&)> arrange;
    Act act;
    Call expected;
    // Optional: the test skips a null check. It is for what a Call cannot hold, such as the bytes
    // of the last request or the drive's registers after a write.
    std::function<void(SimLink&)> check = nullptr;
};

Config at(int baud, const char* model = "KX520B") {
    Config c;
    c.baud = baud;
    c.model = model;
    return c;
}

// A drive whose recordings are ready as soon as they are started.
Config recordingAtOnce() {
    Config c;
    c.recordMs = 0;
    return c;
}

// Used by DriveErrorOnRead: a drive set up this way answers a read of register 0x3D16 with drive
// error 16 instead of a value.
Config withoutWriteLock() {
    Config c;
    c.writeLockSupported = false;
    return c;
}

// For cases that need no preparation. The test calls arrange without looking whether it is set,
// and an empty std::function would throw there, so such rows name this instead.
void nothing(DriveSim&) {}

// The fault is captured by value because the returned function runs long after the table was
// built. It is injected again for each run of a case, as each run has a new drive.
std::function<void(DriveSim&)> fault(Fault f) {
    return [f](DriveSim& d) { d.injectFault(f); };
}

// Closes an act. The request stands in the argument list or before the call, so it has finished by
// the time the error code is read here, and the code belongs to the last request made.
Call done(SimLink& l, int result, unsigned long value = 0) {
    return {result, l.rtu.GetLastErrorCode(), value};
}

// The register is captured by value because the act runs after this function has returned. The
// output starts at 0, so a failed read that stores nothing compares equal to an expected value of
// 0.
Act readSingle(unsigned reg) {
    return [=](SimLink& l) {
        unsigned long v = 0;
        const int r = l.rtu.ReadSingleRegister(l.port, l.station(), reg, &v);
        return done(l, r, v);
    };
}

// With wordOrder 1 the first register is the low word, with 0 it is the high word. Registers
// 0x1234, 0x5678 read in that order give 0x56781234 with 1 and 0x12345678 with 0.
Act readDouble(unsigned reg, int wordOrder) {
    return [=](SimLink& l) {
        unsigned long v = 0;
        const int r = l.rtu.ReadDoubleRegister(l.port, l.station(), reg, &v, wordOrder);
        return done(l, r, v);
    };
}

// Packs the registers read into one number, first register in the highest bits.
Act readMultiple(unsigned reg, unsigned count) {
    // Registers 1, 2, 3 pack to 0x000100020003. Each one takes 16 bits, so a 64-bit unsigned long
    // has room for four; a case reading more has to look at single elements, as
    // ReadOf125RegistersAt9600 does.
    return [=](SimLink& l) {
        std::vector<unsigned long> v(count);
        const int r = l.rtu.ReadMultipleRegisters(l.port, l.station(), reg, count, v.data());
        unsigned long packed = 0;
        for (unsigned long x : v)
            packed = packed << 16 | x;
        return done(l, r, packed);
    };
}

// Passes true for the flag that makes this an object read with a sub-index; with false the same
// client call sends a plain register read, which SubAddressReadWithoutSubAddressIsARegisterRead
// checks.
Act readObject(unsigned index, unsigned sub) {
    return [=](SimLink& l) {
        unsigned long v = 0;
        const int r = l.rtu.ReadSingleRegisterSubAddress(l.port, l.station(), index, &v, true, sub);
        return done(l, r, v);
    };
}

Act writeSingle(unsigned reg, unsigned long value) {
    return [=](SimLink& l) { return done(l, l.rtu.WriteSingleRegister(l.port, l.station(), reg, value)); };
}

// The word order means the same as in readDouble. The value in the returned Call stays 0 for
// writes, so what reached the drive has to be looked at in the case's check.
Act writeDouble(unsigned reg, unsigned long value, int wordOrder) {
    return [=](SimLink& l) {
        return done(l, l.rtu.WriteDoubleRegister(l.port, l.station(), reg, value, wordOrder));
    };
}

Act writeObject(unsigned index, unsigned sub, unsigned long value) {
    return [=](SimLink& l) {
        return done(l, l.rtu.WriteSingleRegisterSubAddress(l.port, l.station(), index, value, true, sub));
    };
}

// Fetches blocks 0 .. count-1 and counts those equal to the drive's capture buffer.
Act sampleBlocks(int count) {
    // A failed block ends the loop and leaves its error code in the result. A block that arrives
    // with wrong bytes does not end it but is not counted, so the value falls short of count.
    return [=](SimLink& l) {
        Call c{1, 0, 0};
        for (int b = 0; b < count && c.result; ++b) {
            unsigned char out[128] = {};
            c.result = l.rtu.SingleSampling128(l.port, l.station(), static_cast<unsigned short>(b), out);
            c.code = l.rtu.GetLastErrorCode();
            bool same = true;
            // The drive holds pattern(), whose bytes are their own offsets modulo 256. Block 1
            // therefore starts at 128, and block 2, at offset 256, starts at 0 again; the cast
            // does the same wrap here.
            for (int i = 0; i < 128; ++i)
                same = same && out[i] == static_cast<unsigned char>(b * 128 + i);
            c.value += c.result && same ? 1 : 0;
        }
        return c;
    };
}

// Byte i holds i modulo 256, so a block's content tells where it was cut from. In blocks of 120
// bytes, block 1 starts with 120, block 2 with 240 and block 3 with 360 - 256 = 104.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// Ten blocks of 128 bytes, as many as SingleShotOfTenBlocks fetches. A case that fetches more
// blocks needs a longer pattern here.
void capturePattern(DriveSim& d) {
    d.setCaptureData(pattern(128 * 10));
}

// A 137-byte sampling block with the given header byte 5 and a sum off by sumError.
Fault sampleReply(std::uint8_t header5, int sumError) {
    // Five fixed bytes, the header byte under test and a zero, then filler 0x11 up to 135 bytes;
    // the two sum bytes bring the block to 137.
    Bytes f = {1, 0x7B, 0xAA, 0x0F, 0x55, header5, 0};
    f.resize(135, 0x11);
    // The sum runs over the 135 bytes before it and is sent low byte first. With header5 0xF0 it
    // is 634 + 128 * 17 = 2810, or 0x0AFA, sent as FA 0A; a sumError of 1 makes that FB 0A.
    unsigned sum = std::accumulate(f.begin(), f.end(), 0u) + static_cast<unsigned>(sumError);
    f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    f.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    // The false keeps a CRC from being appended: this block ends in its own byte sum, and two more
    // bytes would make it 139 long.
    return Fault::reply(f, false);
}

// The value is the length the client reported, not the data. A full block gives 120, and the
// failing cases expect the length to be still 0.
Act blockFetch(int block) {
    return [=](SimLink& l) {
        unsigned char out[120] = {};
        int length = 0;
        const int r = l.rtu.AggrSpecialData(l.port, l.station(), 0x6001, block, out, length);
        return done(l, r, static_cast<unsigned long>(length));
    };
}

const Bytes kWaveSetup = {10, 0x14, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // three channels

// The count is passed apart from the data, so that a case can ask for a count the data does not
// have, such as -1 with an empty block. The lambda is mutable because a captured vector is const
// otherwise, and data() would then give a pointer to const.
Act dump(Bytes data, int count) {
    return [=](SimLink& l) mutable {
        return done(l, l.rtu.DumpSpecialData(l.port, l.station(), 0x6000, data.data(), count));
    };
}

// The whole recorded-wave fetch: set-up, start, blocks 0-49, done; counts the blocks that match.
Call fetchRecording(SimLink& l) {
    // A copy, since kWaveSetup is const and the client takes a pointer to writable bytes.
    Bytes setup = kWaveSetup;
    // The order matters: the set-up goes to 0x6000 before the start is written to 0x6002. If the
    // set-up fails, the start is not sent, and the Call carries the error code of the request that
    // failed.
    if (!l.rtu.DumpSpecialData(l.port, l.station(), 0x6000, setup.data(), 15) ||
        !l.rtu.WriteSingleRegister(l.port, l.station(), 0x6002, 1))
        return done(l, 0);
    Call c{1, 0, 0};
    for (int b = 0; b < 50 && c.result; ++b) {
        unsigned char out[120] = {};
        int length = 0;
        c.result = l.rtu.AggrSpecialData(l.port, l.station(), 0x6001, b, out, length);
        c.code = l.rtu.GetLastErrorCode();
        // A block counts only when it is 120 bytes long and equal to its own slice of the pattern.
        // The temporary pattern lives until the end of this statement, so the iterator into it
        // stays valid for the whole comparison.
        c.value += length == 120 && std::equal(out, out + 120, pattern(120 * 50).begin() + b * 120) ? 1 : 0;
    }
    // Tells the drive that the fetch is done, also after a block failed. Its result is not looked
    // at, and c already holds the code of the last block, so this write cannot change what the
    // case compares.
    l.rtu.WriteSingleRegister(l.port, l.station(), 0x6003, 1);
    return c;
}

// The newest request the drive received, as raw bytes with the CRC. It is empty when the drive
// heard nothing, since back() on an empty list is undefined.
Bytes lastRequest(SimLink& l) {
    const auto all = l.drive.requests();
    return all.empty() ? Bytes{} : all.back();
}

// Each row gives name, config, arrange, act, expected and, where needed, check; {} as config means
// the drive's defaults. Names become test names, so they must be unique and hold only letters,
// digits and underscores. An expected {0, 0, 0} is a request that fails while the client sets no
// error code.
const RtuCase
    kCases[] =
        {
            // Register requests.
            {"ReadSingleRegister",
             {},
             [](DriveSim& d) { d.setReg(0x2000, 0x1234); },
             readSingle(0x2000),
             {1, 0, 0x1234}},
            {"RegisterAbove0xFFFFSendsItsLow16Bits",
             {},
             [](DriveSim& d) { d.setReg(0x2000, 0x4321); },
             readSingle(0x12000),
             {1, 0, 0x4321}},
            {"ReadDoubleRegisterLowWordFirst",
             {},
             [](DriveSim& d) { d.setReg32(0x2100, 0x56781234); },
             readDouble(0x2100, 1),
             {1, 0, 0x56781234}},
            {"ReadDoubleRegisterHighWordFirst",
             {},
             [](DriveSim& d) { d.setReg32(0x2100, 0x56781234); },
             readDouble(0x2100, 0),
             {1, 0, 0x12345678}},
            {"ReadMultipleRegisters",
             {},
             [](DriveSim& d) {
                 d.setReg(0x2200, 1);
                 d.setReg(0x2201, 2);
                 d.setReg(0x2202, 3);
             },
             readMultiple(0x2200, 3),
             {1, 0, 0x000100020003}},
            {"ReadMultipleRegistersOfAnotherCountFailsWithoutCode",
             {},
             fault(Fault::reply({1, 3, 4, 0, 1, 0, 2})),
             readMultiple(0x2200, 3),
             {0, 0, 0}},
            {"ReadAxisRegisterAfterWriteAxisNumRegister",
             at(57600, "KX620B"),
             nothing,
             [](SimLink& l) {
                 // The axis number is written first and then read back from the same register.
                 // Both calls must succeed for the result to be 1, and check looks at the axis the
                 // drive itself holds.
                 unsigned long v = 0;
                 const int w = l.rtu.WriteAxisNumRegister(l.port, l.station(), 0x1700, 2);
                 const int r = l.rtu.ReadAxisRegister(l.port, l.station(), 0x1700, &v);
                 return done(l, w && r, v);
             },
             {1, 0, 2},
             [](SimLink& l) { EXPECT_EQ(l.drive.currentAxis(), 2); }},
            {"SubAddressReadWithoutSubAddressIsARegisterRead",
             {},
             [](DriveSim& d) { d.setReg(0x2000, 0x1234); },
             [](SimLink& l) {
                 // The flag is false, so the sub-index 5 must have no effect. Check sees function
                 // 0x03, the ordinary register read, in the request.
                 unsigned long v = 0;
                 const int r = l.rtu.ReadSingleRegisterSubAddress(l.port, l.station(), 0x2000, &v, false, 5);
                 return done(l, r, v);
             },
             {1, 0, 0x1234},
             [](SimLink& l) { EXPECT_EQ(lastRequest(l).at(1), 0x03); }},
            {"ObjectRead16Bit", {}, nothing, readObject(0x6041, 0), {1, 0, 0x0231}},
            {"ObjectRead32BitComesLowWordFirst",
             {},
             nothing,
             [](SimLink& l) {
                 // The 0 after &v stands where ReadDoubleRegister takes its word order. The value
                 // still comes out as 0x00020192, the same as readObject gives for this object.
                 unsigned long v = 0;
                 const int r =
                     l.rtu.ReadDoubleRegisterSubAddress(l.port, l.station(), 0x1000, &v, 0, true, 0);
                 return done(l, r, v);
             },
             {1, 0, 0x00020192}},
            {"ObjectReadException", {}, nothing, readObject(0x1234, 0), {0, 2, 0}},
            {"WriteSingleRegisterSendsLow16Bits",
             {},
             nothing,
             writeSingle(0x2000, 0x12345),
             {1, 0, 0},
             [](SimLink& l) { EXPECT_EQ(l.drive.reg(0x2000), 0x2345); }},
            {"WriteDoubleRegisterLowWordFirst",
             {},
             nothing,
             writeDouble(0x2100, 0x12345678, 1),
             {1, 0, 0},
             [](SimLink& l) {
                 // In a write of several registers the data starts at byte 7, behind station,
                 // function, two address bytes, two count bytes and the byte count. Low word first
                 // turns 0x12345678 into 56 78 12 34.
                 const Bytes req = lastRequest(l);
                 EXPECT_EQ(Bytes(req.begin() + 7, req.begin() + 11), (Bytes{0x56, 0x78, 0x12, 0x34}));
                 EXPECT_EQ(l.drive.reg(0x2100), 0x5678);
                 EXPECT_EQ(l.drive.reg(0x2101), 0x1234);
             }},
            {"WriteDoubleRegisterHighWordFirst",
             {},
             nothing,
             writeDouble(0x2100, 0x12345678, 0),
             {1, 0, 0},
             [](SimLink& l) {
                 const Bytes req = lastRequest(l);
                 EXPECT_EQ(Bytes(req.begin() + 7, req.begin() + 11), (Bytes{0x12, 0x34, 0x56, 0x78}));
             }},
            {"ObjectWriteOf16BitsIsA32BitFrameLowWordFirst",
             {},
             nothing,
             writeObject(0x6040, 0, 0x000F),
             {1, 0, 0},
             [](SimLink& l) {
                 const Bytes req = lastRequest(l);
                 // Stops the check here if the frame has another length, as the lines below index
                 // into it. The 12 bytes hold a 32-bit value at bytes 6 to 9, although only the
                 // 16-bit 0x000F is written: low word 00 0F, then high word 00 00.
                 ASSERT_EQ(req.size(), 12u);
                 EXPECT_EQ(req[1], 0xA6);
                 EXPECT_EQ(Bytes(req.begin() + 6, req.begin() + 10), (Bytes{0x00, 0x0F, 0x00, 0x00}));
                 EXPECT_EQ(l.drive.object(0x6040, 0), 0x0Fu);
             }},
            {"ObjectWrite32Bit",
             {},
             nothing,
             [](SimLink& l) {
                 return done(l, l.rtu.WriteDoubleRegisterSubAddress(l.port, l.station(), 0x607A, 0x12345678,
                                                                    1, true, 0));
             },
             {1, 0, 0},
             [](SimLink& l) { EXPECT_EQ(l.drive.object(0x607A, 0), 0x12345678u); }},
            {"ObjectWriteNotEchoedFailsWithoutCode", {}, nothing, writeObject(0x1234, 0, 1), {0, 0, 0}},

            // Result codes.
            {"ExceptionReply", {}, fault(Fault::exception(2)), readSingle(0x2000), {0, 2, 0}},
            {"DriveErrorOnWrite",
             {},
             [](DriveSim& d) { d.setWriteLock(true); },
             writeSingle(0x2000, 1),
             {0, 25, 0}},
            {"DriveErrorOnRead", withoutWriteLock(), nothing, readSingle(0x3D16), {0, 16, 0}},
            {"NoReplyAfterTheWindowAndTheQuarterDelay",
             {},
             fault(Fault::silence()),
             readSingle(0x2000),
             {0, ERR_CRC, 0}},
            {"BadCrc", {}, fault(Fault::badCrc()), readSingle(0x2000), {0, ERR_CRC, 0}},
            {"ReplyCutShort", {}, fault(Fault::truncate(5)), readSingle(0x2000), {0, ERR_CRC, 0}},
            {"StrayByteBeforeTheReply", {}, fault(Fault::strayByte()), readSingle(0x2000), {0, ERR_CRC, 0}},
            {"WriteFailsOnAClosedPort",
             {},
             nothing,
             [](SimLink& l) {
                 // The port is closed before the request goes out, so the failure comes from
                 // sending and not from a missing reply, which would give ERR_CRC.
                 l.port.Close();
                 return writeSingle(0x2000, 1)(l);
             },
             {0, ERR_WRITE_FAILED, 0}},
            {"CustomBaud", at(12345), nothing, readSingle(0x3D06), {1, 0, 0x02}},

            // Sampling and raw blocks.
            {"SingleShotOfTenBlocks", {}, capturePattern, sampleBlocks(10), {1, 0, 10}},
            {"SamplingErrorReply", {}, fault(Fault::driveError(0x0102)), sampleBlocks(1), {0, 0x0102, 0}},
            {"SamplingNoReply", {}, fault(Fault::silence()), sampleBlocks(1), {0, ERR_NO_REPLY, 0}},
            {"SamplingSumWrong", {}, fault(sampleReply(0xF0, 1)), sampleBlocks(1), {0, ERR_SAMPLE_SUM, 0}},
            {"SamplingHeaderWrong",
             {},
             fault(sampleReply(0xF1, 0)),
             sampleBlocks(1),
             {0, ERR_SAMPLE_HEADER, 0}},
            {"SamplingSumCheckedBeforeHeader",
             {},
             fault(sampleReply(0xF1, 1)),
             sampleBlocks(1),
             {0, ERR_SAMPLE_SUM, 0}},
            {"SamplingReplyOfAnotherLength",
             {},
             fault(Fault::truncate(50)),
             sampleBlocks(1),
             {0, ERR_BAD_LENGTH, 0}},
            {"StreamDrain",
             {},
             nothing,
             [](SimLink& l) {
                 l.drive.startStream();
                 const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                 // Waits until three frames of 137 bytes are queued, 411 in all, so that at least
                 // one is whole even if the first bytes fall inside a frame. The deadline keeps a
                 // silent stream from hanging the test.
                 while (l.port.QueryBuffer() < 3 * 137 && std::chrono::steady_clock::now() < deadline)
                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 unsigned char buf[4110] = {};
                 const unsigned long n = l.rtu.ContinuousSampling(l.port, l.station(), buf, 4110);
                 // A whole frame: the sync pattern, then a good byte sum.
                 const Bytes sync = {1, 0x7B, 0xAA, 0x0F, 0x55, 0xF0};
                 const auto at = std::search(buf, buf + n, sync.begin(), sync.end());
                 // When the pattern is not found, search returns buf + n, and the length test
                 // rejects that too. Past this line all 137 bytes of the frame lie within what was
                 // read.
                 if (n < 3 * 137 || at + 137 > buf + n)
                     return done(l, 0, n);
                 // The sum covers the first 135 bytes, cut to 16 bits, and is compared with bytes
                 // 135 (low) and 136 (high).
                 const unsigned sum = std::accumulate(at, at + 135, 0u) & 0xFFFF;
                 return done(l, sum == static_cast<unsigned>(at[135] | at[136] << 8), 1);
             },
             {1, 0, 1}},
            {"RawBlockWrite",
             {},
             nothing,
             dump(kWaveSetup, 15),
             {1, 0, 0},
             [](SimLink& l) {
                 EXPECT_EQ(l.drive.recordingSetup(), kWaveSetup);
                 // Station, function and a two-byte address come before the data and a two-byte
                 // CRC after it: 4 + 15 + 2 = 21. With no data the same frame is 6 bytes, as the
                 // next case shows.
                 EXPECT_EQ(lastRequest(l).size(), 21u);
             }},
            {"RawBlockWriteOfNothing",
             {},
             nothing,
             dump({}, 0),
             {1, 0, 0},
             [](SimLink& l) {
                 EXPECT_EQ(lastRequest(l), (Bytes{1, 0x06, 0x60, 0x00, 0xC9, 0xD9}));
             }},
            {"RecordedFetchOfFiftyBlocks",
             recordingAtOnce(),
             [](DriveSim& d) { d.setRecordingData(pattern(120 * 50)); },
             fetchRecording,
             {1, 0, 50}},
            {"RecordedBlockBeforeTheRecording", {}, nothing, blockFetch(0), {0, 256, 0}},
            {"RecordedBlockException",
             {},
             [](DriveSim& d) { d.setRecordingData({}); },
             blockFetch(60),
             {0, 2, 0}},
            {"RecordedBlockOfAnother8ByteForm",
             {},
             fault(Fault::reply({1, 3, 0, 0, 0, 0})),
             blockFetch(0),
             {0, ERR_BAD_LENGTH, 0}},

            // Sound behaviour where the plain algorithm fails.
            {"ObjectReadWaitsForTheWholeReply",
             {},
             fault(Fault::split(4, 30)),
             readObject(0x1000, 0),
             {1, 0, 0x00020192}},
            {"ObjectReadAt9600", at(9600), nothing, readObject(0x1000, 0), {1, 0, 0x00020192}},
            {"DriveErrorToOneRegisterReadAt9600",
             at(9600),
             fault(Fault::driveError(16)),
             readSingle(0x2000),
             {0, 16, 0}},
            {"SingleShotAt2400", at(2400), capturePattern, sampleBlocks(1), {1, 0, 1}},
            {"ReadOf125RegistersAt9600",
             at(9600),
             [](DriveSim& d) { d.setReg(0x2000 + 124, 0xBEEF); },
             [](SimLink& l) {
                 // 125 registers make a reply of 3 + 250 + 2 = 255 bytes, which takes about 0.27 s
                 // at 9600 baud with ten bits a byte. Looking at the last register shows that the
                 // client waited for the end of it.
                 unsigned long v[125] = {};
                 const int r = l.rtu.ReadMultipleRegisters(l.port, l.station(), 0x2000, 125, v);
                 return done(l, r, v[124]);
             },
             {1, 0, 0xBEEF}},
            {"TwoHundredReadsInARow",
             {},
             [](DriveSim& d) {
                 for (unsigned i = 0; i < 200; ++i)
                     d.setReg(0x2000 + i, static_cast<std::uint16_t>(0x100 + i));
             },
             [](SimLink& l) {
                 // Each register holds a value of its own, 0x100 + i, so a reply taken for a
                 // neighbouring request is not counted. The result is always 1 here; the count of
                 // right values is what decides.
                 unsigned long right = 0;
                 for (unsigned i = 0; i < 200; ++i) {
                     unsigned long v = 0;
                     right += l.rtu.ReadSingleRegister(l.port, l.station(), 0x2000 + i, &v) == 1 && v == 0x100 + i;
                 }
                 return Call{1, 0, right};
             },
             {1, 0, 200}},
            // A device answering at once whose first replies a busy host saw late: each read, tried
            // as the program tries, still gives its value once the link saw it answer at once.
            {"AtOnceDeviceWhoseFirstRepliesWereSeenLate",
             [] {
                 Config c;
                 c.atOnce = true;
                 c.turnaroundMs = 0.2;
                 return c;
             }(),
             [](DriveSim& d) {
                 // Only the first three requests are answered late. The registers then alternate
                 // between 0 and a value of their own (0, 0x101, 0, 0x103), so that replies which
                 // are equal byte for byte come from different registers.
                 d.injectFault(Fault::late(10), 0, 3);
                 for (unsigned i = 0; i < 20; ++i)
                     d.setReg(0x2000 + i, i % 2 == 0 ? 0 : static_cast<std::uint16_t>(0x100 + i));
             },
             [](SimLink& l) {
                 unsigned long right = 0;
                 for (unsigned i = 0; i < 20; ++i) {
                     unsigned long v = 0;
                     bool read = false;
                     for (int attempt = 0; attempt < 10 && !read; ++attempt)
                         read = l.rtu.ReadSingleRegister(l.port, l.station(), 0x2000 + i, &v) == 1;
                     // A read counts when one of its ten tries succeeded and gave the register's
                     // own value. A wrong value reported as success is not tried again and so
                     // lowers the count.
                     right += read && v == l.drive.reg(0x2000 + i);
                 }
                 return Call{1, 0, right};
             },
             {1, 0, 20}},
            {"RecordedBlockWaitsPastAShorterLength",
             {},
             [](DriveSim& d) {
                 // The expected length of 120 shows that the fetch did not settle for the 46 bytes
                 // that were there at first.
                 d.setRecordingData(pattern(120 * 50));
                 d.injectFault(Fault::split(46, 45)); // the first poll, 47 ms on, finds 46 bytes
             },
             blockFetch(0),
             {1, 0, 120}},
            {"RawBlockWriteRefusesTooMany",
             {},
             nothing,
             dump(Bytes(95, 0), 95),
             {0, ERR_BAD_LENGTH, 0},
             [](SimLink& l) { EXPECT_TRUE(l.drive.requests().empty()); }},
            {"RawBlockWriteRefusesANegativeCount",
             {},
             nothing,
             dump({}, -1),
             {0, ERR_BAD_LENGTH, 0},
             [](SimLink& l) { EXPECT_TRUE(l.drive.requests().empty()); }},
            {"WriteToRegister0x8001IsNotADriveError", {}, nothing, writeSingle(0x8001, 7), {1, 0, 0}},
            {"DoubleWriteToRegister0x8001IsNotADriveError",
             {},
             nothing,
             writeDouble(0x8001, 7, 1),
             {1, 0, 0}},
            {"LateReplyIsNotTakenForTheNextRequest",
             {},
             fault(Fault::late(150)),
             [](SimLink& l) {
                 unsigned long v = 0;
                 // The result is dropped on purpose: this read only leaves a late reply on its
                 // way, which must not be taken as the value of 0x3D06.
                 l.rtu.ReadAxisRegister(l.port, l.station(), 0x1700, &v); // answered too late
                 return readSingle(0x3D06)(l); // waits for the line to go quiet first
             },
             {1, 0, 0x02}},
            {"ReplyFromAnotherStation",
             {},
             fault(Fault::wrongStation()),
             readSingle(0x2000),
             {0, ERR_CRC, 0}},
            // An even-length reply is read one byte later, where it must name the station and the function.
            {"EvenLengthReplyIsReadOneByteLater",
             {},
             fault(Fault::reply({0x00, 1, 3, 2, 0x12, 0x34})),
             readSingle(0x2000),
             {1, 0, 0x1234}},
            {"EvenLengthReplyOfAnotherStation",
             {},
             fault(Fault::reply({0x00, 2, 3, 2, 0x12, 0x34})),
             readSingle(0x2000),
             {0, ERR_CRC, 0}},
            // A stop's echo behind the tail of the stream it stopped.
            {"WriteEchoBehindOtherBytesConfirmsIt",
             {},
             fault(Fault::reply({0x5A, 0xA5, 0x31, 1, 6, 0x20, 0x02, 0x12, 0x34, 0x2E, 0xBD}, false)),
             writeSingle(0x2002, 0x1234),
             {1, 0, 0}},
            // ... handed over in two pieces, the first as long as an echo.
            {"WriteEchoBehindOtherBytesInPiecesConfirmsIt",
             {},
             fault(Fault::reply({0x5A, 0xA5, 0x31, 1, 6, 0x20, 0x02, 0x12, 0x34, 0x2E, 0xBD}, false)
                       .inPieces(8, 3)),
             writeSingle(0x2002, 0x1234),
             {1, 0, 0}},
            // A start's echo in front of the first bytes of the stream it started: they are the
            // stream's, for the next read of the line.
            {"WriteEchoInFrontOfOtherBytesLeavesThemQueued",
             at(115200),
             fault(Fault::reply({1, 6, 0x20, 0x02, 0x12, 0x34, 0x2E, 0xBD, 0x01, 0x7B, 0xAA}, false)),
             [](SimLink& l) {
                 const int r = l.rtu.WriteSingleRegister(l.port, l.station(), 0x2002, 0x1234);
                 unsigned char rest[16] = {};
                 unsigned long n = 0;
                 const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
                 // Ends at the first read that brings something, or after 100 ms, so a client that
                 // swallowed the bytes behind the echo fails the case instead of hanging it.
                 while (n == 0 && std::chrono::steady_clock::now() < deadline)
                     n = l.rtu.ContinuousSampling(l.port, l.station(), rest, 16);
                 // Three bytes are packed in the order they came, 01 7B AA giving 0x017BAA. With
                 // any other number of bytes the value is that number, which the failure message
                 // then shows.
                 return done(l, r, n == 3 ? static_cast<unsigned long>(rest[0] << 16 | rest[1] << 8 | rest[2]) : n);
             },
             {1, 0, 0x017BAA}},
            {"WriteEchoIsNoReadReply",
             {},
             fault(Fault::reply({1, 6, 0x20, 0x02, 0x12, 0x34})),
             readSingle(0x2000),
             {0, ERR_CRC, 0}},
            {"LateWriteEchoIsNotTheNextReadsValue",
             {},
             fault(Fault::late(430).onFunction(0x06)),
             [](SimLink& l) {
                 l.rtu.WriteSingleRegister(l.port, l.station(), 0x2002,
                                           0x1234); // its echo comes after the hold
                 Call read;
                 // Single reads may fail while the late echo is about, but the first one reported
                 // as done must give 0x02. The loop stops at it, so a wrong value is not hidden by
                 // a later try.
                 for (int attempt = 0; attempt < 10 && read.result == 0; ++attempt) // as the program retries
                     read = readSingle(0x3D06)(l);
                 return read;
             },
             {1, 0, 0x02}},
};

// Cases run also against a device that answers at once (a drive's own USB port, a virtual serial
// pair, a gateway: no byte paced at the baud, the reply within a fraction of a millisecond).
const char* const kAtOnce[] = {
    "ReadSingleRegister",        "ReadDoubleRegisterLowWordFirst",
    "ReadMultipleRegisters",     "ReadOf125RegistersAt9600",
    "ObjectRead16Bit",           "ObjectRead32BitComesLowWordFirst",
    "ObjectReadException",       "WriteSingleRegisterSendsLow16Bits",
    "WriteDoubleRegisterLowWordFirst", "ObjectWriteOf16BitsIsA32BitFrameLowWordFirst",
    "ObjectWrite32Bit",          "ExceptionReply",
    "DriveErrorOnWrite",         "DriveErrorOnRead",
    "DriveErrorToOneRegisterReadAt9600", "SingleShotOfTenBlocks",
    "RecordedFetchOfFiftyBlocks", "TwoHundredReadsInARow",
};

// The whole table, followed by a copy of each case named in kAtOnce that runs against a device
// answering at once.
std::vector<RtuCase> allCases() {
    std::vector<RtuCase> cases(std::begin(kCases), std::end(kCases));
    // A copy's name is a bare pointer into these strings. A deque does not move its elements on
    // push_back, so earlier pointers stay valid; a growing vector would move them. Being static,
    // the strings outlive this call.
    static std::deque<std::string> names; // the copies' names, alive while the tests run
    for (const char* name : kAtOnce) {
        const auto c = std::find_if(std::begin(kCases), std::end(kCases),
                                    [&](const RtuCase& k) { return std::string(k.name) == name; });
        if (c == std::end(kCases)) { // a case renamed: say so at once, before any test runs
            std::fprintf(stderr, "ModbusRtuTest: no case %s to run at once\n", name);
            std::abort();
        }
        // The copy keeps its baud, arrangement, expected result and check, so
        // ReadOf125RegistersAt9600 still runs at 9600. Only the drive's way of answering changes,
        // and with it the name, which must differ from the original's.
        RtuCase copy = *c;
        names.push_back(std::string(name) + "AnsweredAtOnce");
        copy.name = names.back().c_str();
        copy.config.atOnce = true;
        copy.config.turnaroundMs = 0.2;
        cases.push_back(copy);
    }
    return cases;
}

// GoogleTest finds this through the namespace of RtuCase, so it has to stay beside the type.
// Without it a failing case would be shown as a dump of its bytes.
void PrintTo(const RtuCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no link, as a case may need several: the test body makes a fresh one for each run.
class ModbusRtu : public testing::TestWithParam<RtuCase> {};

// The cases hinge on the line timing the client's windows are made for. On a starved machine the
// drive's thread, the client's or the kernel's pty work can fall behind by more than a window,
// which tells nothing about the client; a fault of the client shows in every run, so a case that
// went wrong runs again on a fresh link, and its last run is judged.
constexpr int kRuns = 3;

// Runs a case until it gives the expected Call, at most kRuns times. The loop has no condition of
// its own; the run == kRuns test inside ends it.
TEST_P(ModbusRtu, Request) {
    const RtuCase& c = GetParam();
    for (int run = 1;; ++run) {
        SimLink link(c.config);
        c.arrange(link.drive);
        const Call got = c.act(link);
        // A plain comparison, so a mismatch in an earlier run leaves no failure behind; only the
        // judged run reaches EXPECT_EQ. Check belongs to that run alone, and what it finds wrong
        // is not tried again.
        if (got == c.expected || run == kRuns) {
            EXPECT_EQ(got, c.expected);
            if (c.check)
                c.check(link);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModbusRtu, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<RtuCase>& info) {
                             // Names the tests after their cases instead of by index, so one can
                             // be picked with a filter, such as Cases/ModbusRtu.Request/BadCrc.
                             return std::string(info.param.name);
                         });

} // namespace
