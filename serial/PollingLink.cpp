#include "serial/PollingLink.h"

#include <cstdlib>
#include <limits>

#include "serial/CivFrame.h"

namespace civ {

PollingLink::PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing)
    : FPort(comm), FReceiverMissing(std::move(receiverMissing)) {}

// The port handle is not touched here: the window closes it on its close.
PollingLink::~PollingLink() = default;

PollingLink::Result PollingLink::Start(const Target& target) {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}};
  if (!FPort.OpenPort(target.port, FHandle)) return {Outcome::OpenFailed, {}};
  FTarget = target;
  FPort.SetCatLine(FHandle);  // the link starts even if the driver refused
  FPort.SetQueues(FHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FActive = true;
  FUnanswered = 0;
  FPort.PurgeTx(FHandle);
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
  FPort.PurgeTx(FHandle);
  Release();
}

void PollingLink::SendMeterQuery() {
  // Counted whether or not the frame goes out; saturating, because with the
  // silence report off nothing ever resets it on a silent line.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
  if (FReceiverMissing()) return;  // gone since the tick looked
  FPort.SendText(FHandle, QString::fromLatin1(MeterQuery(FTarget.to, FTarget.from)));
}

QList<int> PollingLink::ReadReply() {
  QList<int> levels;
  for (int n = 0; n < kDrainLimit; ++n) {
    bool ok = false;
    const std::uint8_t byte = FPort.ReceiveByte(FHandle, ok);
    if (!ok) break;
    FUnanswered = 0;  // any byte at all: the receiver is alive
    if (const std::optional<int> level = FReply.HandleReplyByte(byte)) levels << *level;
  }
  return levels;
}

void PollingLink::Release() {
  FReply.Clear();
  FPort.ClosePort(FHandle);
  FHandle = platform::kInvalidPort;
}

std::unique_ptr<PortLease> PollingLink::Lease(const QString& name) {
  if (!FPort.OpenPort(name, FHandle)) return nullptr;
  return std::unique_ptr<PortLease>(new PortLease(*this));
}

PortLease::~PortLease() { FLink.Release(); }

bool PortLease::SetCatLine() { return FLink.FPort.SetCatLine(FLink.FHandle); }

void PortLease::SetQueues() {
  FLink.FPort.SetQueues(FLink.FHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FLink.FPort.PurgeTx(FLink.FHandle);
}

void PortLease::Send(const QByteArray& bytes) { FLink.FPort.SendText(FLink.FHandle, QString::fromLatin1(bytes)); }

QByteArray PortLease::Receive() { return FLink.FPort.ReceiveText(FLink.FHandle); }

}  // namespace civ
