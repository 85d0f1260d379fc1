// The line state on termios, as pure functions over a termios
// record: what the driver is asked for and what it reports back. Private to
// the termios port code.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/comm/Comm.h"

namespace platform::posix {

// The termios speed constant for a rate in bits per second, when termios has one.
std::optional<speed_t> SpeedFor(std::uint32_t bitsPerSecond);
// Bits per second for a termios speed constant; 0 for one we do not know.
std::uint32_t BitsPerSecond(speed_t speed);

// A byte pipe: no echo, no line editing, no translation, no flow control and
// no signals, so that every byte value passes unchanged both ways; reads
// return at once with what is there.
void MakeRaw(termios& t);

// Writes the rate, data bits, parity and stop bits into t; the rest of t is
// left as it is. False, with t untouched, for a value termios cannot express.
bool Apply(const LineState& state, termios& t);
// Reads them out of t.
LineState Extract(const termios& t);
// Whether the driver took what was asked: the same members read back equal.
bool SameLine(const termios& asked, const termios& got);

}  // namespace platform::posix
