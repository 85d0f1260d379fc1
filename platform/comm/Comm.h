// The serial-port side of the platform: what the port object needs of the
// operating system, as one small interface. PosixComm is the real one on
// termios; SimComm keeps ports in memory for tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// An open port is never 0 or -1: 0 is "never opened", -1 "no port".
using PortHandle = std::intptr_t;
constexpr PortHandle kNoPortYet = 0;
constexpr PortHandle kInvalidPort = -1;
inline bool IsOpenHandle(PortHandle h) { return h != kNoPortYet && h != kInvalidPort; }

// The line settings the CAT line needs; everything else about the port stays
// as the driver has it.
struct LineState {
  std::uint32_t BaudRate = 0;
  std::uint8_t ByteSize = 0;  // 5..8
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// A failed system call: its error number and the system's words for it.
struct SystemError {
  int code = 0;  // 0: no error
  QString text;
  static SystemError FromErrno(int code) { return {code, QString::fromLocal8Bit(std::strerror(code))}; }
};

// Why a port did not open, in the few kinds a user can act on.
enum class OpenFailure { None, NoSuchPort, Permission, Busy, NotATerminal, Other };
struct OpenError {
  OpenFailure reason = OpenFailure::None;
  QString device;  // what the name stood for: a device path, or the name itself
  SystemError error = {};  // the call that refused, when one did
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
  // Both return the number of bytes moved, or -1 on failure (LastError says
  // why). Never block; a call the system interrupts is made again. One Read
  // takes all that is waiting, up to size.
  virtual long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) = 0;
  virtual long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) = 0;
  // Why the latest Read or Write failed.
  virtual SystemError LastError() const = 0;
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
