// In-memory serial ports for tests: a test adds ports, queues bytes for the
// program to read, reads back what the program wrote, and makes a port refuse
// to open (held by another program) or refuse its line settings.
#pragma once

#include <QByteArray>
#include <QMap>
#include <functional>

#include "platform/comm/Comm.h"

namespace platform {

class SimComm : public Comm {
 public:
  struct Port {
    bool held = false;          // Open refused, as for a port another program holds
    bool refuseState = false;   // SetState fails
    bool failGetState = false;  // GetState fails
    bool open = false;
    bool hungUp = false;        // the far end went away: HungUp says so while it is open
    LineState state;
    QByteArray incoming;  // queued for the program to read
    QByteArray written;   // everything the program wrote, in order
    int purges = 0;
    int opens = 0;
    int tries = 0;  // opens asked for, refused ones too
  };

  // A port that opens under name (compared exactly).
  Port& AddPort(const QString& name);
  Port* Find(const QString& name);
  // The name now stands for a new device, as when a bridge makes its pty
  // anew: handles still open on the old one reach nothing, and the name
  // opens afresh.
  void Renew(const QString& name);
  // Handles open now, on any port or on a renewed one's old device.
  int OpenHandles() const { return static_cast<int>(FOpen.size()); }
  // Bytes arrive on the port, queued for reading.
  void Inject(const QString& name, const QByteArray& bytes);
  // Called after each write, so that a test can play the peer.
  std::function<void(const QString& name, const QByteArray& bytes)> OnWrite;

  // The sources of port names.
  QStringList Hardware;
  QStringList Configured;
  QStringList Candidates;
  QStringList Links;

  PortHandle Open(const QString& name) override;
  OpenError LastOpenError() const override { return FLastError; }
  void Close(PortHandle h) override;
  bool GetState(PortHandle h, LineState& state) override;
  bool SetState(PortHandle h, const LineState& state) override;
  bool SetupQueues(PortHandle h, std::uint32_t inBytes, std::uint32_t outBytes) override;
  bool PurgeTx(PortHandle h) override;
  bool ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) override;
  long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) override;
  long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) override;
  bool HungUp(PortHandle h) override;
  SystemError LastError() const override { return FLastIoError; }
  QStringList HardwarePorts() override { return Hardware; }
  QStringList ConfiguredPorts() override { return Configured; }
  QStringList ProbeCandidates() override { return Candidates; }
  QStringList LinkPorts() override { return Links; }

 private:
  Port* ByHandle(PortHandle h);
  long NoSuchHandle();

  QMap<QString, Port> FPorts;
  QMap<PortHandle, QString> FOpen;
  PortHandle FNextHandle = 3;  // never 0 or -1
  OpenError FLastError;
  SystemError FLastIoError;
};

}  // namespace platform
