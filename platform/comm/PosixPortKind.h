// What a character device is, told from its device number alone, before it
// is opened: opening some devices has effects of its own (/dev/ptmx makes a
// new pty pair, a terminal in use by a shell would be set raw under it).
// Private to the termios port code.
#pragma once

#include <sys/types.h>

namespace platform::posix {

// A serial port or the far end of a pty pair, by the kernel's table of tty
// drivers (/proc/tty/drivers): not a memory device (/dev/null, /dev/zero,
// /dev/kmsg), not /dev/tty, /dev/console or /dev/ptmx, not a virtual
// console nor a pty's master side.
bool IsPortDevice(dev_t device);

// Whether some process has the terminal as its controlling terminal (a shell,
// a terminal multiplexer's pane, a getty): it is in use and must not be set raw.
bool IsControllingTerminal(dev_t device);

}  // namespace platform::posix
