#pragma once

// Orvelink: the serial port and the Modbus RTU master that the program talks to the drive with.
// Standard C++ and POSIX only. No threads, locks or retries inside: callers serialise the use of
// a port and repeat failed requests themselves.

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>

#define ORVELINK_API __attribute__((visibility("default")))

// Result codes of CModbusRTU besides Modbus exception codes and the drive's own error codes.
enum : unsigned long {
    ERR_NO_REPLY = 4096,      // no reply, or a reply shorter than expected
    ERR_WRITE_FAILED = 4097,  // the request was not written completely
    ERR_CRC = 4098,           // nothing read, a wrong CRC, or a reply to another request
    ERR_SAMPLE_SUM = 4099,    // byte sum of a sampling block wrong
    ERR_SAMPLE_HEADER = 4100, // header of a sampling block wrong
    ERR_BAD_LENGTH = 4101,    // reply of an unexpected length or form, or a refused argument
};

// One serial port, named by its COM number (the COM map of the platform layer gives the device).
// The input is kept in a 12288-byte queue of the port's own, filled from the device on every
// query and read, so that a whole stream of sampling frames fits between two reads.
class ORVELINK_API CSeriesPort {
public:
    // Result codes of Open, returned by GetLastErrorCode.
    enum : unsigned long {
        kOpenOk = 0,
        kOpenNoPort = 1,    // no such device, or the COM number is not mapped
        kOpenInUse = 2,     // another program holds the port
        kOpenFailed = 3,    // any other failure to open, lack of permission included
        kOpenBadConfig = 4, // opened, but the line settings were refused; closed again
    };
    static constexpr int kQueueSize = 12288;

    CSeriesPort();
    virtual ~CSeriesPort();
    // Two objects on one descriptor would close it twice.
    CSeriesPort(const CSeriesPort&) = delete;
    CSeriesPort& operator=(const CSeriesPort&) = delete;

    // Parity code: 0 none, 1 odd, 2 even, 3 mark, 4 space, others none. Stop-bit code: 0 one,
    // any other two. An open port keeps its settings and Open returns 1.
    int Open(int port, int baud, int dataBits, int parity, int stopBits);
    int Close();
    // Discards all pending input, then sends the bytes; the length when all were sent, else 0.
    int WriteData(unsigned char* const data, int length);
    // Drops everything waiting for reading, in the device and in the queue; the bytes dropped.
    int DiscardInput();
    // Moves what is queued, at most maximum bytes, into the buffer; never waits.
    int ReadData(unsigned char* const buffer, int maximum);
    // Puts bytes just read back in front of the queue, as far as it has room (the start of a frame
    // read together with the one before it); the bytes put back.
    int UnreadData(const unsigned char* bytes, int length);
    // Bytes queued for reading, or -1 when the port is closed or the device failed.
    int QueryBuffer();
    // Milliseconds allowed for a frame of byteCount bytes at baud.
    int CalcDelayTime(int baud, int byteCount);
    unsigned long GetLastErrorCode();

    int m_bIoOk = 0;   // 1 after Open and after each completed write
    int m_bOpened = 0; // 1 while the port is open
    int m_nPort = 0;
    int m_nBaud = 0;
    int m_nDataBits = 0;
    int m_nParity = 0;
    int m_nStopBits = 0;
    int m_hComm = -1; // the device's descriptor, -1 while closed
    unsigned long m_dwLastError = 0;
    // Bytes dropped as stale input since the port was opened (see DiscardInput and WriteData).
    unsigned long m_dwDiscarded = 0;

    // What the Modbus client keeps between two requests on this port: which replies may still
    // come, and how stray frames (late or repeated replies) have come (see CModbusRTU). Open and
    // Close reset it.
    struct LineState {
        using TimePoint = std::chrono::steady_clock::time_point;
        bool unsettled = false;                      // no sending before the line was quiet
        TimePoint lastSend{};                        // the last request left
        TimePoint lastByte{};                        // the last byte came in (or the port opened)
        TimePoint failedAt{};                        // the last request without a valid reply gave up waiting
        std::array<unsigned char, 16> lastRequest{}; // the first bytes of the last request
        int lastLength = 0;
        std::array<unsigned char, 16> failedRequest{}; // ... and of the last unanswered one
        int failedLength = 0;
        // Replies that may still come: one for every request that went unanswered, until one
        // came or it is too late (counted from owedSend, the last such request). owedOthers:
        // one of them may answer another request than failedRequest.
        // owedAnswered: a retry got a reply since, so how late a frame then comes is not known.
        int owed = 0;
        bool owedOthers = false;
        bool owedAnswered = false;
        TimePoint owedSend{};
        // Owed replies in a row that never came: a drive that does not answer what it did not hear
        // (one deaf while it stores a write). Once it showed so, a retry's reply leaves none owed;
        // any frame heard unasked starts the count again.
        int lostReplies = 0;
        // The latest a late reply (one owed) came after its request, and when: a request's reply
        // is waited for that long too for a while (see CModbusRTU).
        int lateReplyMs = 0;
        TimePoint lateReplyAt{};
        // The unanswered request's late reply (a write's echo) heard while the line was waited
        // quiet: its retry takes it instead of being sent again.
        std::array<unsigned char, 256> lateReply{};
        int lateLength = 0;
        // Stray frames were seen lately: while on guard a read's reply that may be one is refused
        // once (see CModbusRTU). lastStrayAt and straySend: the last sign of a stray and the
        // requests sent by then; strayRequests: the longest recent pause between strays, in requests.
        struct Guard {
            TimePoint lastStrayAt{};
            long long straySend = 0;
            int strayRequests = 0;
        } guard;
        // The last write request left (a read after it takes no repeat of a reply before it).
        TimePoint lastWriteAt{};
        std::array<unsigned char, 6> lastWritten{}; // its station, function, register and count (or value)
        // The echo refused as perhaps an identical earlier write's (the write is sent again).
        TimePoint echoRefusedAt{};
        // A stream's bytes were last drained (what follows its stop is no stray reply).
        TimePoint streamAt{};
        // The line gives every request back ahead of its reply (a half-duplex adapter's local
        // echo): that copy is no reply, and no write's confirmation. echoesNothing: a read's
        // reply came with no copy ahead, a write's echo is the drive's. echoDoubts: writes in a
        // row since that met only a copy, with nothing behind it.
        bool echoesRequests = false;
        bool echoesNothing = false;
        int echoDoubts = 0;
        // A drive that sent a copy of the frames of kCopiesToTrust requests in a row sends every
        // reply twice: before the next request goes out the copy of the last frame heard is
        // waited for, up to copyGap after that frame began, and dropped (a frame heard before a
        // request left is no reply to it). copiedAt, copiedExchange: the last frame whose copy
        // came and its request (see sends); copyMisses: such waits in a row that met no copy.
        // guardBeforeCopies: the guard as it was before the run's first copy: they were no strays.
        TimePoint copiedAt{};
        long long copiedExchange = 0;
        int copyRun = 0;
        int copyMisses = 0;
        std::chrono::microseconds copyGap{};
        Guard guardBeforeCopies;
        // The guard as it was before the latest burst of strays (none kCopiesApart requests
        // before it), and the requests sent when it began: a twice-sending drive's first copies
        // may garble its replies before one is known as a copy.
        Guard guardBeforeBurst;
        long long burstFrom = 0;
        // Requests since the last reply taken that met a frame alone before they could have
        // crossed the line: a device answering at once whose first replies a busy host saw late.
        int earlyAlone = 0;
        // The request in progress met a frame or bytes that may be its own reply: it owes none.
        bool ownHeard = false;
        // Its failure needs no quiet line before the retry: nothing is in flight.
        bool retryAtOnce = false;
        // It refused a frame once for doubt, keeping it as its reply: it is sent again.
        bool refusedOnce = false;
        // When frames were refused once for doubt (the latest kRefusalsKept, kept across Open and
        // Close): each cost its request once more on the line, sent at once or by the caller's
        // retry, so a request sent after one of these times may be a resend, not asked again.
        static constexpr std::size_t kRefusalsKept = 64;
        std::deque<TimePoint> refusedAt;
        // The frames heard (replies taken and stray frames) for as long as they may come again,
        // to know them by: when each began, its length and CRC, and the first bytes of
        // the request it answered. A fast drive answers hundreds of reads in that time.
        struct Taken {
            TimePoint at{};
            int length = 0;
            unsigned short crc = 0;
            std::array<unsigned char, 16> request{};
            long long exchange = 0; // the request in whose time it came (see sends)
        };
        std::deque<Taken> taken;
        long long sends = 0; // requests sent
        // The bytes heard while no reply is waited for, up to a whole frame; heardFrom: where
        // the bytes after a pause begin (a frame, or the rest of one a busy host read in parts).
        std::array<unsigned char, 256> heard{};
        int heardLength = 0;
        int heardFrom = 0;
        // The last reply times of each station, from the request leaving to the reply's first
        // byte, in microseconds: the shortest is its usual reply time, the longest its latest.
        static constexpr int kReplySamples = 24;
        struct ReplyTimes {
            std::array<int, kReplySamples> us{};
            int count = 0;
            int next = 0;
        };
        std::array<ReplyTimes, 256> replyTimes{};

        // Forgets what the line showed (at Open and Close), keeping the record of refusals.
        void reset() {
            std::deque<TimePoint> kept = std::move(refusedAt);
            *this = {};
            refusedAt = std::move(kept);
        }
    };
    LineState m_line;

private:
    // Moves everything the device has pending into the queue; false when the device failed.
    bool PullInput();
    void ClearQueue();

    std::array<unsigned char, kQueueSize> m_queue{};
    int m_queueHead = 0;
    int m_queueCount = 0;
};

// The Modbus RTU master. Every request takes the open port, the station address and the register;
// it returns 1 on success or 0 with the reason kept for GetLastErrorCode: a Modbus exception code,
// the drive's own error code, or one of the ERR_ codes.
class ORVELINK_API CModbusRTU {
public:
    CModbusRTU();
    virtual ~CModbusRTU();

    unsigned long GetLastErrorCode();

    // 32-bit values: word order not 0 puts the low word in the lower-numbered register.
    int ReadSingleRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long* value);
    int ReadAxisRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long* value);
    int ReadDoubleRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long* value,
                           int wordOrder);
    int ReadMultipleRegisters(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned int count,
                              unsigned long* values);
    int ReadSingleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                     unsigned long* value, bool useSubAddress, unsigned int subIndex);
    int ReadDoubleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                     unsigned long* value, int wordOrder, bool useSubAddress,
                                     unsigned int subIndex);
    int WriteSingleRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long value);
    int WriteAxisNumRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long value);
    int WriteDoubleRegister(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned long value,
                            int wordOrder);
    int WriteDoubleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                      unsigned long value, int wordOrder, bool useSubAddress,
                                      unsigned int subIndex);
    int WriteSingleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                      unsigned long value, bool useSubAddress, unsigned int subIndex);

    // One 128-byte block of a finished single-shot capture (vendor request 0x7B 0xAD).
    int SingleSampling128(CSeriesPort& port, unsigned char station, unsigned short blockIndex,
                          unsigned char* const out);
    // Moves up to maximum bytes of a running stream from the input queue; sends nothing.
    unsigned long ContinuousSampling(CSeriesPort& port, unsigned char station, unsigned char* const buffer,
                                     int maximum);
    // Writes count raw bytes (0 to 94) to one register in a lengthened 0x06 frame.
    int DumpSpecialData(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned char* const data,
                        int count);
    // One block of drive-recorded data (40, 80 or 120 bytes) by its index; out holds 120 bytes.
    int AggrSpecialData(CSeriesPort& port, unsigned char station, unsigned int reg, int blockIndex,
                        unsigned char* const out, int& dataLength);

    // CRC-16/MODBUS (initial 0xFFFF, reflected polynomial 0xA001); sent low byte first.
    static unsigned short CalcCrc16(const unsigned char* data, int length);
    // A frame is good when the CRC over all of it, its own CRC bytes included, is 0.
    static bool CheckCrc(const unsigned char* frame, int length);

    unsigned long m_dwLastError = 0;

private:
    int ReadRegisters(CSeriesPort& port, unsigned char station, unsigned char function, unsigned int reg,
                      unsigned int count, unsigned long* value, int wordOrder);
    int WriteRegister(CSeriesPort& port, unsigned char station, unsigned char function, unsigned int reg,
                      unsigned long value);
    int ReadObject(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned int subIndex,
                   unsigned long* value);
    // Sends a built register write (0x06, 0x76 or 0x10) and takes its reply: the echo, or the drive
    // error or exception form.
    int SendWrite(CSeriesPort& port, unsigned char* request, int length);
    // Keeps the code for GetLastErrorCode and returns 0, the result of a failed request.
    int Fail(unsigned long code);
    // True, with its code kept, for a reply in the drive error or the exception form.
    bool Refused(const unsigned char* reply);
};
