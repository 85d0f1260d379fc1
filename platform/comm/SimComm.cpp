#include "platform/comm/SimComm.h"

namespace platform {

SimComm::Port& SimComm::AddPort(const QString& name) { return FPorts[name]; }
SimComm::Port* SimComm::Find(const QString& name) {
  auto it = FPorts.find(name);
  return it == FPorts.end() ? nullptr : &it.value();
}
void SimComm::Inject(const QString& name, const QByteArray& bytes) {
  if (Port* p = Find(name)) p->incoming += bytes;
}
SimComm::Port* SimComm::ByHandle(PortHandle h) {
  auto it = FOpen.find(h);
  return it == FOpen.end() ? nullptr : Find(it.value());
}
PortHandle SimComm::Open(const QString&) { return kInvalidPort; }
void SimComm::Close(PortHandle) {}
bool SimComm::GetState(PortHandle, LineState&) { return false; }
bool SimComm::SetState(PortHandle, const LineState&) { return false; }
bool SimComm::SetupQueues(PortHandle, std::uint32_t, std::uint32_t) { return false; }
bool SimComm::PurgeTx(PortHandle) { return false; }
bool SimComm::ClearError(PortHandle, std::uint32_t&, std::uint32_t&) { return false; }
long SimComm::Read(PortHandle, std::uint8_t*, std::size_t) { return -1; }
long SimComm::Write(PortHandle, const std::uint8_t*, std::size_t) { return -1; }

}  // namespace platform
