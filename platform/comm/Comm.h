// The serial-port side of the platform: what the port object needs of the
// operating system, as one small interface. PosixComm is the real one on
// termios; SimComm keeps ports in memory for tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace platform {

// An open port is never 0 or -1: 0 is "never opened", -1 "no port".
using PortHandle = std::intptr_t;
constexpr PortHandle kNoPortYet = 0;
constexpr PortHandle kInvalidPort = -1;
inline bool IsOpenHandle(PortHandle h) { return h != kNoPortYet && h != kInvalidPort; }

// The line settings, shaped like the Windows DCB record the program was
// designed around. Members a platform lacks are kept as read.
struct LineState {
  std::uint32_t DCBlength = 0;
  std::uint32_t BaudRate = 0;
  std::uint32_t Flags = 0;  // the DCB bit fields as one word
  std::uint16_t wReserved = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 0;  // 5..8
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  std::uint16_t wReserved1 = 0;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// Why a port did not open, in the few kinds a user can act on.
enum class OpenFailure { None, NoSuchPort, Permission, Busy, NotATerminal, Other };
struct OpenError {
  OpenFailure reason = OpenFailure::None;
  QString device;  // what the name stood for: a device path, or the name itself
};

class Comm {
 public:
  virtual ~Comm() = default;

  // Opens for exclusive reading and writing; kInvalidPort on any failure.
  virtual PortHandle Open(const QString& name) = 0;
  // Why the latest Open failed; no reason after one that succeeded.
  virtual OpenError LastOpenError() const = 0;
  virtual void Close(PortHandle h) = 0;
  virtual bool GetState(PortHandle h, LineState& state) = 0;
  virtual bool SetState(PortHandle h, const LineState& state) = 0;
  virtual bool SetupQueues(PortHandle h, std::uint32_t inBytes, std::uint32_t outBytes) = 0;
  virtual bool PurgeTx(PortHandle h) = 0;
  // Clears the port's error state; reports the error flags and the number of
  // bytes queued for reading. False when the port cannot be asked.
  virtual bool ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) = 0;
  // Both return the number of bytes moved, or -1 on failure. Never block.
  virtual long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) = 0;
  virtual long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) = 0;
  // Whether the device went away under the open port (the far end of a pty
  // closed, a device that reads only errors): nothing comes on it again, and
  // only a new open of its name can bring the line back.
  virtual bool HungUp(PortHandle h) = 0;

  // The three sources of port names, tried in turn by the port object.
  virtual QStringList HardwarePorts() = 0;    // ports with hardware behind them
  virtual QStringList ConfiguredPorts() = 0;  // ports a user has set up
  virtual QStringList ProbeCandidates() = 0;  // names worth an open probe
  // Links to pseudo-terminals that bridges and the stand-in receiver leave for
  // the meter, by their full path; offered after the ports of the sources above.
  virtual QStringList LinkPorts() = 0;
};

}  // namespace platform
