#include "serial/PollingLink.h"

#include <cstdlib>
#include <limits>

#include "serial/CivFrame.h"
#include "serial/LinkCheck.h"

namespace civ {

PollingLink::PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing)
    : FPort(comm), FReceiverMissing(std::move(receiverMissing)) {}

// The port handle is not touched here: the window closes it on its close.
PollingLink::~PollingLink() = default;

PollingLink::Result PollingLink::Start() {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}};
  if (!FPort.OpenPort(FTarget.port, FPortHandle)) return {Outcome::OpenFailed, {}};
  FPort.SetCatLine(FPortHandle);  // the link starts even if the driver refused
  FPort.SetQueues(FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FActive = true;
  FUnanswered = 0;
  FPort.PurgeTx(FPortHandle);
  FPollPhase = 0;
  SendMeterQuery();
  return {Outcome::Started, {}};
}

PollingLink::Result PollingLink::Tick() {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}};
  if (FTarget.reportSilence && std::abs(FUnanswered) > kMaxUnanswered) {
    FUnanswered = 0;
    return {Outcome::ReceiverSilent, {}};
  }
  if (FPollPhase == 0) {
    SendMeterQuery();
    FPollPhase = 1;
    return {Outcome::Sent, {}};
  }
  FPollPhase = 0;
  return {Outcome::Read, ReadReply()};
}

void PollingLink::Stop() {
  FActive = false;
  FPort.PurgeTx(FPortHandle);
  Release();
}

void PollingLink::SendMeterQuery() {
  // Counted whether or not the frame goes out; saturating, because with the
  // silence report off nothing ever resets it on a silent line.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
  if (FReceiverMissing()) return;  // gone since the tick looked
  FPort.SendText(FPortHandle, QString::fromLatin1(MeterQuery(FTarget.to, FTarget.from)));
}

QList<int> PollingLink::ReadReply() {
  QList<int> levels;
  for (int n = 0; n < kDrainLimit; ++n) {
    bool ok = false;
    const std::uint8_t byte = FPort.ReceiveByte(FPortHandle, ok);
    if (!ok) break;
    FUnanswered = 0;  // any byte at all: the receiver is alive
    if (const std::optional<int> level = FReply.HandleReplyByte(byte)) levels << *level;
  }
  return levels;
}

void PollingLink::Release() {
  FReply.Clear();
  FPort.ClosePort(FPortHandle);
  FPortHandle = platform::kInvalidPort;
}

std::unique_ptr<PortLease> PollingLink::Lease(const QString& name) {
  if (FActive) {  // the running link's port is not to be lent
    FPort.LastOpenError = {platform::OpenFailure::Busy, name};
    return nullptr;
  }
  if (!FPort.OpenPort(name, FPortHandle)) return nullptr;
  return std::unique_ptr<PortLease>(new PortLease(*this));
}

std::unique_ptr<LinkCheck> PollingLink::Check(const QString& name, std::uint8_t to, std::uint8_t from) {
  std::unique_ptr<PortLease> port = Lease(name);
  if (!port) return nullptr;
  return std::make_unique<LinkCheck>(std::move(port), to, from, !FReceiverMissing());
}

PortLease::~PortLease() { FLink.Release(); }

bool PortLease::SetCatLine() { return FLink.FPort.SetCatLine(FLink.FPortHandle); }

void PortLease::SetQueues() {
  FLink.FPort.SetQueues(FLink.FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FLink.FPort.PurgeTx(FLink.FPortHandle);
}

void PortLease::Send(const QByteArray& bytes) { FLink.FPort.SendText(FLink.FPortHandle, QString::fromLatin1(bytes)); }

QByteArray PortLease::Receive() { return FLink.FPort.ReceiveText(FLink.FPortHandle); }

}  // namespace civ
