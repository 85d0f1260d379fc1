// The real serial ports: termios on Linux terminal devices.
//
// Principles of operation. A port is a terminal device and nothing else: an
// ordinary file, a directory, a FIFO or /dev/null is refused, so that a wrong
// port name can never write into a file. The device's kind is known from its
// number before it is opened: only a serial port or the far end of a pty pair
// is opened, never a memory device, /dev/tty or /dev/ptmx, and never a
// terminal that is some process's controlling terminal (a shell's). An open port is held exclusively
// (below), is in raw mode so that every byte value passes unchanged both ways, and
// never blocks: every read and write is non-blocking, and a read takes what
// is waiting in one call. The termios a port had before we opened
// it is put back when we close it.
//
// Exclusive use ends with the process however it ends: a flock, which the
// kernel drops with the process, and on device terminals (not on ptys, whose
// flag would outlive a killed meter) TIOCEXCL as well, for programs that
// never flock; see FlagEndsAtLastClose.
//
// Port names are listed as a bare name for a device directly under /dev
// ("ttyUSB0", "tnt0") and as a full path otherwise. The links to pty pairs
// are looked for in the user's runtime folder ($XDG_RUNTIME_DIR) under the
// names the program gives (LinkNames): every link in a folder there (where
// bridges put their ends) and one link by name (a stand-in's default; see
// RuntimeFile for where it lies without a runtime folder).
//
// The handle of an open port is its file descriptor, kept at 3 or above so
// that it is never 0 or -1, and only descriptors this object opened are ever
// touched.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "platform/comm/Comm.h"

namespace platform {

// The names under the runtime folder where the port list looks for links;
// an empty name is not looked for.
struct LinkNames {
  QString folder;  // every link in it; a full path stands for itself
  QString link;    // this one, through RuntimeFile
};

class PosixComm : public Comm {
 public:
  // The roots stand in for /dev, /sys and the runtime folder, so that tests
  // can lay out a tree.
  explicit PosixComm(QString devRoot = QStringLiteral("/dev"), QString sysRoot = QStringLiteral("/sys"),
                     QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR"), LinkNames links = {});
  ~PosixComm() override;
  PosixComm(const PosixComm&) = delete;
  PosixComm& operator=(const PosixComm&) = delete;

  // The device path a port name stands for, or empty when the name is refused:
  // COMn (any letter case) is <dev>/ttyS(n-1), a name with "/" is a path of its
  // own, any other name lies directly under <dev>. Empty names, NUL characters
  // and ".." components are refused.
  static QString DevicePath(const QString& name, const QString& devRoot);

  PortHandle Open(const QString& name) override;
  OpenError LastOpenError() const override { return FLastError; }
  void Close(PortHandle h) override;
  bool GetState(PortHandle h, LineState& state) override;
  bool SetState(PortHandle h, const LineState& state) override;
  bool SetupQueues(PortHandle h, std::uint32_t inBytes, std::uint32_t outBytes) override;
  bool PurgeTx(PortHandle h) override;
  bool ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) override;
  long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) override;
  bool HungUp(PortHandle h) override;
  long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) override;
  SystemError LastError() const override { return FLastIoError; }
  QStringList HardwarePorts() override;
  QStringList ConfiguredPorts() override;
  QStringList ProbeCandidates() override;
  QStringList LinkPorts() override;

 private:
  struct OpenPort;
  // The descriptor of a port we opened, or -1 for any other handle.
  int Descriptor(PortHandle h) const;

  QString FDevRoot;
  QString FSysRoot;
  QString FRuntimeDir;
  LinkNames FLinks;
  // Open's steps; kInvalidPort with FLastError set on failure.
  PortHandle OpenDevice(const QString& path);
  PortHandle Refused(OpenFailure reason, int error = 0);
  // A read or write on h's descriptor, with its failure kept in FLastIoError.
  template <typename Call>
  long Moved(PortHandle h, Call call);

  std::map<PortHandle, std::unique_ptr<OpenPort>> FOpen;
  OpenError FLastError;
  SystemError FLastIoError;
};

// A file of the user's in the runtime folder: name there, or, when that
// folder is unset or missing, /tmp/<base>-<uid>.<suffix> ("sim.tty" is
// /tmp/sim-1000.tty), so that users never share it. The second form is for
// the current user and $XDG_RUNTIME_DIR.
QString RuntimeFile(const QString& runtimeDir, unsigned uid, const QString& name);
QString RuntimeFile(const QString& name);

}  // namespace platform
