#pragma once

// The one floor every link benchmark is set against: the wire time of a request and its reply
// (11 bits a byte: start, 8 data, parity or second stop, stop) plus the simulated drive's
// turnaround between them. The simulated drive takes a request as soon as its length is whole,
// so the 3.5 characters of silence that end a frame on a real line are not part of it; nothing
// run against the simulated drive can beat this floor.

#include "Orvelink.h"

#include <cstdint>
#include <vector>

namespace wire {

inline double byteMs(int baud) {
    return 11000.0 / baud;
}

// One request of requestBytes answered by replyBytes.
inline double floorMs(int requestBytes, int replyBytes, int baud, double turnaroundMs) {
    return (requestBytes + replyBytes) * byteMs(baud) + turnaroundMs;
}

// The reply of a block read of count registers: station, function, byte count, data, CRC.
constexpr int blockReplyBytes(int count) {
    return 5 + 2 * count;
}

// The fixed wait the link sleeps after sending a register request: a quarter of the port's delay
// time for that request (4 ms at 19200 baud and above). The request's wire time, the turnaround
// and the reply pass during it, so it sets the pace where they are shorter.
inline double linkWaitMs(int baud, int requestBytes = 8) {
    CSeriesPort port;
    return port.CalcDelayTime(baud, requestBytes) / 4;
}

// The floor of requests as the simulated drive logged them, with the replies their function
// codes ask for: a read (0x03) 5 + 2n bytes, a write (0x06, 0x10) its 8-byte echo. Other
// functions count the request alone.
inline double floorOfRequests(const std::vector<std::vector<std::uint8_t>>& requests, int baud,
                              double turnaroundMs) {
    double ms = 0;
    for (const auto& r : requests) {
        int reply = 0;
        if (r.size() >= 6 && r[1] == 0x03)
            reply = blockReplyBytes(r[4] << 8 | r[5]);
        else if (r.size() >= 2 && (r[1] == 0x06 || r[1] == 0x10))
            reply = 8;
        ms += reply ? floorMs(static_cast<int>(r.size()), reply, baud, turnaroundMs)
                    : static_cast<int>(r.size()) * byteMs(baud);
    }
    return ms;
}

} // namespace wire
