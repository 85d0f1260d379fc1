/*
 * Translates between a LineState and the speed, size, parity and stop-bit settings of a termios
 * record, without touching a descriptor. Apply looks every value up through the tables and helpers
 * here before it writes, Extract runs the same mappings backwards, and SameLine compares two
 * records on what Apply sets. MakeRaw prepares the rest of the record, but cfmakeraw also forces
 * CS8 and clears PARENB, so it has to run before Apply, not after.
 */
#include "platform/comm/PosixLineState.h"

#include <array>
#include <utility>

namespace platform::posix {

namespace {

// The B constants are codes rather than rates, so both directions search this table. B0, which
// means hang up, is not in it, so a rate of 0 is refused like any unlisted one.
constexpr std::array<std::pair<std::uint32_t, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// The DCB's numbering of parity and stop bits.
enum : std::uint8_t { kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3, kSpaceParity = 4 };
enum : std::uint8_t { kOneStopBit = 0, kOneAndAHalfStopBits = 1, kTwoStopBits = 2 };

// Indexed by data bits less kFewestDataBits: 7 data bits give index 2, CS7.
constexpr std::array<tcflag_t, 4> kCharSizes{CS5, CS6, CS7, CS8};
constexpr std::uint8_t kFewestDataBits = 5;
constexpr std::uint8_t kMostDataBits = 8;

// The c_cflag bits the line state decides.
constexpr tcflag_t kLineBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

std::optional<tcflag_t> ParityBits(std::uint8_t parity) {
  switch (parity) {
    case kNoParity: return tcflag_t{0};
    case kOddParity: return tcflag_t{PARENB | PARODD};
    case kEvenParity: return tcflag_t{PARENB};
    case kMarkParity: return tcflag_t{PARENB | CMSPAR | PARODD};
    case kSpaceParity: return tcflag_t{PARENB | CMSPAR};
    default: return std::nullopt;
  }
}

// PARENB is tested first because the other two flags have no effect without it. Under CMSPAR,
// PARODD picks mark over space.
std::uint8_t ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return kNoParity;
  const bool odd = cflag & PARODD;
  if (cflag & CMSPAR) return odd ? kMarkParity : kSpaceParity;
  return odd ? kOddParity : kEvenParity;
}

std::optional<tcflag_t> StopBits(std::uint8_t stopBits) {
  if (stopBits == kOneStopBit) return tcflag_t{0};
  if (stopBits == kTwoStopBits) return tcflag_t{CSTOPB};
  return std::nullopt;  // one and a half: not on Linux
}

}  // namespace

std::optional<speed_t> SpeedFor(std::uint32_t bitsPerSecond) {
  for (const auto& [bps, speed] : kSpeeds)
    if (bps == bitsPerSecond) return speed;
  return std::nullopt;
}

std::uint32_t BitsPerSecond(speed_t speed) {
  for (const auto& [bps, s] : kSpeeds)
    if (s == speed) return bps;
  return 0;
}

void MakeRaw(termios& t) {
  cfmakeraw(&t);
  // cfmakeraw turns off IXON but leaves these flags, and CRTSCTS, as they were.
  t.c_iflag &= ~(IXOFF | IXANY | INPCK);
  t.c_cflag &= ~CRTSCTS;
  // CLOCAL ignores the modem status lines, so a missing carrier does not matter; CREAD turns the
  // receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // With both at 0, a read of an empty queue returns 0 bytes instead of waiting.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

bool Apply(const LineState& state, termios& t) {
  const std::optional<speed_t> speed = SpeedFor(state.BaudRate);
  const std::optional<tcflag_t> parity = ParityBits(state.Parity);
  const std::optional<tcflag_t> stop = StopBits(state.StopBits);
  const bool sizeOk = state.ByteSize >= kFewestDataBits && state.ByteSize <= kMostDataBits;
  if (!speed || !parity || !stop || !sizeOk) return false;

  // Work on a copy, so that a speed call that fails halfway leaves the caller's record whole.
  termios next = t;
  if (cfsetispeed(&next, *speed) != 0 || cfsetospeed(&next, *speed) != 0) return false;
  // The old bits must go first: CS7 ORed onto CS8 would still read as CS8.
  next.c_cflag &= ~kLineBits;
  next.c_cflag |= kCharSizes[state.ByteSize - kFewestDataBits] | *parity | *stop;
  t = next;
  return true;
}

LineState Extract(const termios& t) {
  LineState state;
  // Only the output speed is reported. A speed outside the table gives 0, which Apply would refuse
  // if handed back.
  state.BaudRate = BitsPerSecond(cfgetospeed(&t));
  for (std::size_t i = 0; i < kCharSizes.size(); ++i)
    if ((t.c_cflag & CSIZE) == kCharSizes[i]) state.ByteSize = static_cast<std::uint8_t>(kFewestDataBits + i);
  state.Parity = ParityOf(t.c_cflag);
  state.StopBits = (t.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
  return state;
}

// tcsetattr succeeds when even one of several changes was made, so only a comparison with the
// record read back shows a partial refusal.
bool SameLine(const termios& asked, const termios& got) {
  return cfgetospeed(&asked) == cfgetospeed(&got) && cfgetispeed(&asked) == cfgetispeed(&got) &&
         (asked.c_cflag & kLineBits) == (got.c_cflag & kLineBits);
}

}  // namespace platform::posix
