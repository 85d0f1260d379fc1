#include "platform/comm/PosixComm.h"

namespace platform {

PortHandle PosixComm::Open(const QString&) { return kInvalidPort; }
void PosixComm::Close(PortHandle) {}
bool PosixComm::GetState(PortHandle, LineState&) { return false; }
bool PosixComm::SetState(PortHandle, const LineState&) { return false; }
bool PosixComm::SetupQueues(PortHandle, std::uint32_t, std::uint32_t) { return false; }
bool PosixComm::PurgeTx(PortHandle) { return false; }
bool PosixComm::ClearError(PortHandle, std::uint32_t&, std::uint32_t&) { return false; }
long PosixComm::Read(PortHandle, std::uint8_t*, std::size_t) { return -1; }
long PosixComm::Write(PortHandle, const std::uint8_t*, std::size_t) { return -1; }
QStringList PosixComm::HardwarePorts() { return {}; }
QStringList PosixComm::ConfiguredPorts() { return {}; }
QStringList PosixComm::ProbeCandidates() { return {}; }

}  // namespace platform
