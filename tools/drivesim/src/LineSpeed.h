#pragma once

namespace drivesim {

// The output speed set on the terminal of fd in bit/s, 0 when unknown. On a pty master it reports
// the slave side's settings, which is how the drive learns the baud its client chose.
int lineSpeed(int fd);

} // namespace drivesim
