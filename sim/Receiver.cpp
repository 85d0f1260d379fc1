/*
 * Moves CI-V bytes between the pseudo-terminal and the responder and times what goes back. Bytes
 * read reach Take at once, or through FArriving when a wire rate is set; Take feeds the responder,
 * sends the echo and queues the replies. Queue holds replies for the chosen delay, and Send logs
 * what leaves and either writes it or clocks it out through FLeaving. FClock times the levels and
 * all three queues.
 */
#include "sim/Receiver.h"

#include "sim/PtyPort.h"
#include "sim/TrafficLog.h"

namespace sim {

namespace {
// The sim keeps the terminal side open itself, so a hang-up is rare; if one
// comes, listen again a little later rather than spin on it.
constexpr int kHangUpRetryMs = 200;
}  // namespace

Receiver::Receiver(PtyPort& port, CivResponder::Config config, std::unique_ptr<SignalModel> model, Line line,
                   QObject* parent)
    : QObject(parent), FPort(port), FResponder(config), FModel(std::move(model)), FLine(line) {
  if (FLine.noiseSeed) FNoise.emplace(*FLine.noiseSeed);
  FClock.start();
  FNotifier = std::make_unique<QSocketNotifier>(FPort.MasterFd(), QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, &Receiver::OnReadable);
  FRetry.setSingleShot(true);
  FRetry.setInterval(kHangUpRetryMs);
  connect(&FRetry, &QTimer::timeout, this, [this] { FNotifier->setEnabled(true); });
  FSendTimer.setSingleShot(true);
  FSendTimer.setTimerType(Qt::PreciseTimer);
  connect(&FSendTimer, &QTimer::timeout, this, &Receiver::SendDue);
  if (FLine.wireBaud > 0) FWire.emplace(FLine.wireBaud, FLine.duplex);
  connect(&FWireWake, &WireWake::Woke, this, &Receiver::PumpWire);
  Every(FTransceive, FLine.transceiveMs, [this] { return FResponder.TransceiveFrame(); }, QStringLiteral("transceive"));
  Every(FForeign, FLine.foreignMs, [] { return CivResponder::ForeignMeterReply(); }, QStringLiteral("foreign"));
}

// Frames sent unasked, whether or not anyone asks anything; silence stops
// only the answers.
void Receiver::Every(QTimer& timer, int ms, const std::function<QByteArray()>& frame, const QString& note) {
  if (ms <= 0) return;
  timer.setInterval(ms);
  connect(&timer, &QTimer::timeout, this, [this, frame, note] { Send(frame(), note); });
  timer.start();
}

Receiver::~Receiver() = default;

// The hook runs first, so that script lines it brings in count for this very level. Take calls
// this through Feed and emits Changed itself, once for the whole batch.
int Receiver::NextLevel() {
  if (FBeforeLevel) FBeforeLevel();
  const int level = FModel->NextLevel(FClock.elapsed());
  FLastLevel = level;
  return level;
}

int Receiver::TakeLevel() {
  const int level = NextLevel();
  emit Changed();
  return level;
}

void Receiver::OnReadable() {
  const PtyPort::ReadResult in = FPort.ReadAvailable();
  // Only the notifier rests: a hung-up descriptor stays readable and would fire without end. Bytes
  // read before the hang-up are still handled below.
  if (in.hungUp) {
    FNotifier->setEnabled(false);
    FRetry.start();
  }
  if (in.bytes.isEmpty()) return;
  if (!FWire) {
    Take(in.bytes);
    return;
  }
  const qint64 now = FClock.nsecsElapsed();
  for (const char byte : in.bytes) FArriving.push_back({FWire->Inbound(now), byte});
  PumpWire();
}

void Receiver::Take(const QByteArray& bytes) {
  const CivResponder::Output out = FResponder.Feed(bytes, [this] { return NextLevel(); });
  if (FLog)
    for (const CivResponder::Heard& heard : out.heard) FLog->In(heard);
  if (!out.echo.isEmpty()) Send(out.echo, QStringLiteral("echo"));
  for (const QByteArray& reply : out.replies) Queue(reply);
  emit Changed();
}

void Receiver::Queue(const QByteArray& reply) {
  const QByteArray bytes = FNoise ? FNoise->Next() + reply : reply;
  if (FLine.delayMs == 0 && FPending.empty()) {
    Send(bytes);
    ++FRepliesSent;
    return;
  }
  // The delay is the same for each reply, so the queue stays in due order: with delayMs 50, a
  // reply queued at 1000 goes at 1050. A running timer already serves an earlier reply, and
  // SendDue rearms it for the rest.
  FPending.push_back({FClock.elapsed() + FLine.delayMs, bytes});
  if (!FSendTimer.isActive()) SendDue();
}

void Receiver::SendDue() {
  const qint64 now = FClock.elapsed();
  bool sent = false;
  while (!FPending.empty() && FPending.front().dueMs <= now) {
    Send(FPending.front().bytes);
    ++FRepliesSent;
    FPending.pop_front();
    sent = true;
  }
  // Covers an early wake-up too: a front due at 1050 but seen at 1049 stays and gets 1 ms more.
  if (!FPending.empty()) FSendTimer.start(static_cast<int>(FPending.front().dueMs - now));
  if (sent) emit Changed();
}

void Receiver::Send(const QByteArray& bytes, const QString& note) {
  if (FLog) FLog->Out(bytes, note);
  // A bus's echo is the very signal the meter put on its one wire.
  const bool ownSignal = FWire && FWire->Mode() == Duplex::Half && note == QLatin1String("echo");
  // The echo's bytes already spent their time in FArriving; clocking them out again would delay
  // them twice.
  if (!FWire || ownSignal) {
    FPort.Write(bytes);
    return;
  }
  const qint64 now = FClock.nsecsElapsed();
  for (const char byte : bytes) FLeaving.push_back({FWire->Outbound(now), byte});
  PumpWire();
}

void Receiver::PumpWire() {
  const qint64 now = FClock.nsecsElapsed();
  const auto due = [now](std::deque<OnWire>& wire) {
    QByteArray bytes;
    for (; !wire.empty() && wire.front().dueNs <= now; wire.pop_front()) bytes.append(wire.front().byte);
    return bytes;
  };
  if (const QByteArray out = due(FLeaving); !out.isEmpty()) FPort.Write(out);
  // The bytes are off the queue before Take runs, because Take can come back here through Send and
  // must not find them again.
  if (const QByteArray in = due(FArriving); !in.isEmpty()) Take(in);
  qint64 next = -1;
  for (const std::deque<OnWire>* wire : {&FLeaving, &FArriving})
    if (!wire->empty() && (next < 0 || wire->front().dueNs < next)) next = wire->front().dueNs;
  // Take may have queued more and used up time, so the next due byte is looked up after it and the
  // wait taken from a fresh clock reading.
  if (next >= 0) FWireWake.Start(next - FClock.nsecsElapsed());
}

}  // namespace sim
