/*
 * Simulates serial ports in memory. FOpen maps a handle to a port name and FPorts maps the name to
 * the port, so calls on a handle resolve both steps through ByHandle and fail when either is
 * missing. Bytes from Inject wait in the port until Read takes them, while Write collects its
 * bytes in the port and passes them to OnWrite. A port must be added before Open can find it.
 */
#include "platform/comm/SimComm.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

// A name already present gives back the existing port, with its settings, queue and counters kept.
SimComm::Port& SimComm::AddPort(const QString& name) { return FPorts[name]; }

SimComm::Port* SimComm::Find(const QString& name) {
  auto it = FPorts.find(name);
  return it == FPorts.end() ? nullptr : &it.value();
}

void SimComm::Inject(const QString& name, const QByteArray& bytes) {
  if (Port* p = Find(name)) p->incoming += bytes;
}

// Old handles stay in FOpen under an empty name, so they still count as open until closed, and
// closing one cannot clear the open flag of the renewed port. Queued bytes, line state and
// counters carry over.
void SimComm::Renew(const QString& name) {
  Port* p = Find(name);
  if (!p) return;
  for (auto it = FOpen.begin(); it != FOpen.end(); ++it)
    if (it.value() == name) it.value().clear();  // no port has the empty name
  p->open = false;
  p->hungUp = false;
}

long SimComm::NoSuchHandle() {
  FLastIoError = SystemError::FromErrno(EBADF);
  return -1;
}

SimComm::Port* SimComm::ByHandle(PortHandle h) {
  auto it = FOpen.find(h);
  return it == FOpen.end() ? nullptr : Find(it.value());
}

PortHandle SimComm::Open(const QString& name) {
  Port* p = Find(name);
  FLastError = {};
  if (p) ++p->tries;
  // A port has one opener at a time: a second Open before Close reports Busy, just as a held port
  // does.
  if (!p || p->held || p->open) {
    FLastError = {p ? OpenFailure::Busy : OpenFailure::NoSuchPort, name};
    return kInvalidPort;
  }
  p->open = true;
  ++p->opens;
  // Numbers are not reused, so a stale handle cannot reach a port opened later.
  const PortHandle h = FNextHandle++;
  FOpen.insert(h, name);
  return h;
}

void SimComm::Close(PortHandle h) {
  // The flag is cleared before the entry goes, since ByHandle needs that entry to find the port.
  if (Port* p = ByHandle(h)) p->open = false;
  FOpen.remove(h);
}

bool SimComm::GetState(PortHandle h, LineState& state) {
  Port* p = ByHandle(h);
  if (!p || p->failGetState) return false;
  state = p->state;
  return true;
}

bool SimComm::SetState(PortHandle h, const LineState& state) {
  Port* p = ByHandle(h);
  if (!p || p->refuseState) return false;
  p->state = state;
  return true;
}

bool SimComm::SetupQueues(PortHandle h, std::uint32_t, std::uint32_t) { return ByHandle(h) != nullptr; }

bool SimComm::PurgeTx(PortHandle h) {
  Port* p = ByHandle(h);
  if (!p) return false;
  ++p->purges;
  return true;
}

bool SimComm::ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) {
  errors = 0;
  inQueue = 0;
  Port* p = ByHandle(h);
  if (!p) return false;
  inQueue = static_cast<std::uint32_t>(p->incoming.size());
  return true;
}

long SimComm::Read(PortHandle h, std::uint8_t* buffer, std::size_t size) {
  Port* p = ByHandle(h);
  if (!p) return NoSuchHandle();
  // Takes what is there, up to size: 10 asked with 4 queued returns 4, and an empty queue returns
  // 0. hungUp plays no part, so queued bytes stay readable after a hang-up.
  const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size), p->incoming.size());
  if (n > 0) std::memcpy(buffer, p->incoming.constData(), static_cast<std::size_t>(n));
  p->incoming.remove(0, n);
  return static_cast<long>(n);
}

bool SimComm::HungUp(PortHandle h) {
  const Port* p = ByHandle(h);
  return p && p->hungUp;
}

long SimComm::Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) {
  Port* p = ByHandle(h);
  if (!p) return NoSuchHandle();
  const QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  p->written += bytes;
  // Called last, so the handler finds the bytes already in written and can Inject a reply for the
  // next Read.
  if (OnWrite) OnWrite(FOpen.value(h), bytes);
  return static_cast<long>(size);
}

}  // namespace platform
