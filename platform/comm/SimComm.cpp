#include "platform/comm/SimComm.h"

namespace platform {

PortHandle SimComm::Open(const QString&) { return kInvalidPort; }
void SimComm::Close(PortHandle) {}
bool SimComm::GetState(PortHandle, LineState&) { return false; }
bool SimComm::SetState(PortHandle, const LineState&) { return false; }
bool SimComm::SetupQueues(PortHandle, std::uint32_t, std::uint32_t) { return false; }
bool SimComm::PurgeTx(PortHandle) { return false; }
bool SimComm::ClearError(PortHandle, std::uint32_t&, std::uint32_t&) { return false; }
long SimComm::Read(PortHandle, std::uint8_t*, std::size_t) { return -1; }
long SimComm::Write(PortHandle, const std::uint8_t*, std::size_t) { return -1; }
QStringList SimComm::HardwarePorts() { return {}; }
QStringList SimComm::ConfiguredPorts() { return {}; }
QStringList SimComm::ProbeCandidates() { return {}; }

}  // namespace platform
