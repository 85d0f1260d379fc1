#include "serial/PortaSeriale.h"

TPortaSeriale::TPortaSeriale(platform::Comm& comm) : FComm(comm), IoBuffer(new std::uint8_t[kIoBufferSize]) {}
TPortaSeriale::~TPortaSeriale() = default;
bool TPortaSeriale::OpenPort(const QString& name, platform::PortHandle& handle) {
  handle = FComm.Open(name);
  return platform::IsOpenHandle(handle);
}
void TPortaSeriale::ClosePort(platform::PortHandle handle) {
  if (platform::IsOpenHandle(handle)) FComm.Close(handle);
}
void TPortaSeriale::PurgeTx(platform::PortHandle) {}
void TPortaSeriale::ReadDCB(platform::PortHandle) {}
bool TPortaSeriale::WriteDCB(platform::PortHandle) { return false; }
void TPortaSeriale::SetQueues(platform::PortHandle, std::uint32_t, std::uint32_t) {}
void TPortaSeriale::SendText(platform::PortHandle, const QString&) {}
QByteArray TPortaSeriale::ReceiveText(platform::PortHandle) { return {}; }
std::uint8_t TPortaSeriale::ReceiveByte(platform::PortHandle, bool& ok) {
  ok = false;
  return 0;
}
std::uint32_t TPortaSeriale::ClearErrors(platform::PortHandle) { return 0; }
void TPortaSeriale::SortPorts(QStringList&) {}
void TPortaSeriale::ListRegistryPorts() {}
void TPortaSeriale::ListConfiguredPorts() {}
void TPortaSeriale::ListOpenablePorts() {}
