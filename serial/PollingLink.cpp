#include "serial/PollingLink.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "serial/CivFrame.h"
#include "serial/LinkCheck.h"

namespace serial {

PollingLink::PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing)
    : FPort(comm), FReceiverMissing(std::move(receiverMissing)) {}

// The port handle is not touched here: the window closes it on its close.
PollingLink::~PollingLink() = default;

PollingLink::Result PollingLink::Start() {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}};
  if (!Open()) return {Outcome::OpenFailed, {}};
  return {Outcome::Started, {}};
}

bool PollingLink::Open() {
  platform::PortHandle fresh = platform::kInvalidPort;
  if (!FPort.OpenPort(FTarget.port, fresh)) return false;
  FPort.ClosePort(FPortHandle);  // a dead port held until now
  FPortHandle = fresh;
  FPort.SetCatLine(FPortHandle);  // the link starts even if the driver refused
  FPort.SetQueues(FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FActive = true;
  FUnanswered = 0;
  FAwaiting = false;
  FReply.Expect(FTarget.to, FTarget.from);
  FPort.PurgeTx(FPortHandle);
  FPollPhase = 0;
  FGone = false;
  SendMeterQuery();
  return true;
}

PollingLink::Result PollingLink::Tick() {
  if (FReceiverMissing()) {
    FAwaiting = false;  // once it is back, ask at once
    return {Outcome::ReceiverMissing, {}};
  }
  if (FGone) return WhileGone();
  if (FTarget.reportSilence && std::abs(FUnanswered) > kMaxUnanswered) {
    FUnanswered = 0;
    return {Outcome::ReceiverSilent, {}, {}};
  }
  if (FPollPhase == 0) {
    SendMeterQuery();
    FPollPhase = 1;
    return {Outcome::Sent, {}, {}};
  }
  FPollPhase = 0;
  return ReadReply();
}

// Nothing comes on a dead port again, but it is held until its name opens
// again: while it is open the kernel gives its terminal number to no other
// program, so that a link left behind can name only the new pty its bridge
// makes, never another program's.
PollingLink::Result PollingLink::HungUp() {
  FReply.Clear();
  FGone = true;
  FGoneTurns = 0;
  return {Outcome::Gone, {}};
}

PollingLink::Result PollingLink::WhileGone() {
  if (++FGoneTurns < TurnsPerSecond()) return {Outcome::Gone, {}};
  FGoneTurns = 0;
  if (!Open()) return {Outcome::Gone, {}};
  return {Outcome::Back, {}};
}

int PollingLink::TurnsPerSecond() const { return std::max(1, 1000 / std::max(1, FTarget.intervalMs)); }

void PollingLink::Stop() {
  FActive = false;
  FGone = false;
  FPort.PurgeTx(FPortHandle);
  Release();
}

void PollingLink::SendMeterQuery() {
  // Counted whether or not the frame goes out; saturating, because with the
  // silence report off nothing ever resets it on a silent line.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
  if (FReceiverMissing()) return;  // gone since the tick looked
  if (FAwaiting && ++FWithheld < RetryTurns()) return;
  FWithheld = 0;
  FAwaiting = true;
  // Whatever of an earlier query the driver has not sent yet goes, so that
  // none waits behind a line that does not move.
  FPort.PurgeTx(FPortHandle);
  const QByteArray query = MeterQuery(FTarget.to, FTarget.from);
  FReply.Sent(query);
  FPort.Send(FPortHandle, query);
}

// The query turns in a second: one every second tick.
int PollingLink::RetryTurns() const { return std::max(1, 1000 / (2 * std::max(1, FTarget.intervalMs))); }

PollingLink::Result PollingLink::ReadReply() {
  // One read takes all that waits, up to the drain's bound; a line that gave
  // nothing is asked whether it is still there.
  const QByteArray bytes = FPort.ReceiveText(FPortHandle);
  if (bytes.isEmpty() && FPort.PortGone(FPortHandle)) return HungUp();
  Result drain{Outcome::Read, {}};
  bool alive = false;
  bool gathering = false;
  for (const char c : bytes) {
    const Heard heard = FReply.Hear(static_cast<std::uint8_t>(c));
    if (heard.kind == Heard::Level) drain.levels << heard.level;
    if (heard.kind == Heard::Refusal) drain.refused = true;
    gathering = heard.kind == Heard::Gathering;
    if (heard.kind != Heard::Gathering && heard.kind != Heard::Echo) alive = true;
  }
  // A frame this drain began or went on with is life unless it may yet be the echo.
  if (gathering && !FReply.MayBeEcho()) alive = true;
  if (alive) {
    FUnanswered = 0;
    FAwaiting = false;
  }
  return drain;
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

void PortLease::Send(const QByteArray& bytes) { FLink.FPort.Send(FLink.FPortHandle, bytes); }

QByteArray PortLease::Receive() { return FLink.FPort.ReceiveText(FLink.FPortHandle); }

}  // namespace serial
