#pragma once

// Sets a line speed that has no B-constant (termios2 with BOTHER). Lives in its own file because
// the kernel's termios2 header cannot be included together with <termios.h>.
bool setCustomLineSpeed(int fd, int baud);
