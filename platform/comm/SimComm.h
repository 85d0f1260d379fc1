// In-memory serial ports for tests: queued bytes both ways and injectable refusals.
#pragma once

#include "platform/comm/Comm.h"

namespace platform {

class SimComm : public Comm {
 public:
  PortHandle Open(const QString& name) override;
  void Close(PortHandle h) override;
  bool GetState(PortHandle h, LineState& state) override;
  bool SetState(PortHandle h, const LineState& state) override;
  bool SetupQueues(PortHandle h, std::uint32_t inBytes, std::uint32_t outBytes) override;
  bool PurgeTx(PortHandle h) override;
  bool ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) override;
  long Read(PortHandle h, std::uint8_t* buffer, std::size_t size) override;
  long Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) override;
  QStringList HardwarePorts() override;
  QStringList ConfiguredPorts() override;
  QStringList ProbeCandidates() override;
};

}  // namespace platform
