#include "serial/PollingLink.h"

#include <algorithm>

#include "serial/CivFrame.h"
#include "serial/LinkCheck.h"

namespace serial {

PollingLink::PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing)
    : FPort(comm), FReceiverMissing(std::move(receiverMissing)) {}

// The port handle is not touched here: the window closes it on its close.
PollingLink::~PollingLink() = default;

bool PollingLink::Open(const Target& target) {
  FTarget = target;
  platform::PortHandle fresh = platform::kInvalidPort;
  if (!FPort.OpenPort(FTarget.port, fresh)) return false;
  FPort.ClosePort(FPortHandle);  // a dead port held until now
  FPortHandle = fresh;
  FPort.SetCatLine(FPortHandle);  // the link starts even if the driver refused
  FPort.SetQueues(FPortHandle, TPortaSeriale::kCatQueueSize, TPortaSeriale::kCatQueueSize);
  FInUse = true;
  FAwaiting = false;
  FReply.Expect(FTarget.to, FTarget.from);
  FPort.PurgeTx(FPortHandle);
  return true;
}

void PollingLink::Forget() {
  FReply.Clear();
  FAwaiting = false;  // once it is back, ask at once
}

void PollingLink::Close() {
  FInUse = false;
  FPort.PurgeTx(FPortHandle);
  Release();
}

bool PollingLink::SendMeterQuery() {
  if (ReplyOutstanding() && ++FWithheld < RetryTurns()) return false;
  FWithheld = 0;
  FAwaiting = true;
  // Whatever of an earlier query the driver has not sent yet goes, so that
  // none waits behind a line that does not move.
  FPort.PurgeTx(FPortHandle);
  const QByteArray query = MeterQuery(FTarget.to, FTarget.from);
  FReply.Sent(query);
  FPort.Send(FPortHandle, query);
  return true;
}

void PollingLink::SendFrequencyQuery() {
  const QByteArray query = FrequencyQuery(FTarget.to, FTarget.from);
  FReply.SentFrequency(query);
  FPort.Send(FPortHandle, query);
}

bool PollingLink::ReplyComing() const {
  const QByteArray& half = FReply.Buffer();
  const QByteArray preamble(2, static_cast<char>(kPreamble));
  return !half.isEmpty() && (half.startsWith(preamble) || preamble.startsWith(half));
}

// The query turns in a second: one every second tick.
int PollingLink::RetryTurns() const { return std::max(1, 1000 / (2 * std::max(1, FTarget.intervalMs))); }

PollingLink::Drain PollingLink::ReadReply() {
  Drain drain;
  // A line that gave nothing is asked whether it is still there.
  const QByteArray bytes = FPort.ReceiveText(FPortHandle);
  if (bytes.isEmpty()) {
    drain.gone = FPort.PortGone(FPortHandle);
    return drain;
  }
  bool gathering = false;
  for (const char c : bytes) {
    const Heard heard = FReply.Hear(static_cast<std::uint8_t>(c));
    if (heard.kind == Heard::Level) drain.levels << heard.level;
    if (heard.kind == Heard::Refusal) drain.refused = true;
    if (heard.kind == Heard::Frequency) drain.frequencyHz = heard.frequencyHz;
    gathering = heard.kind == Heard::Gathering;
    if (heard.kind != Heard::Gathering && heard.kind != Heard::Echo) drain.alive = true;
  }
  // A frame this drain began or went on with is life unless it may yet be the echo.
  if (gathering && !FReply.MayBeEcho()) drain.alive = true;
  if (drain.alive) FAwaiting = false;
  return drain;
}

void PollingLink::Release() {
  FReply.Clear();
  FPort.ClosePort(FPortHandle);
  FPortHandle = platform::kInvalidPort;
}

std::unique_ptr<PortLease> PollingLink::Lease(const QString& name) {
  if (FInUse) {  // the running link's port is not to be lent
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
