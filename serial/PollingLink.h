// The CI-V polling link: it owns the CAT port's handle, the reply assembler,
// the poll phase and the count of unanswered queries. A start opens and sets
// up the port and sends the first query; each tick then either sends the next
// read-meter query or drains what came back, alternately. Start and tick say
// what happened; the caller (the meter window) acts on it: the needle, the
// timers, the boxes and the foreground are none of the link's business.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/comm/Comm.h"
#include "serial/PortaSeriale.h"
#include "serial/ReplyAssembler.h"

namespace civ {

class PortLease;

class PollingLink {
 public:
  // More queries than this in a row without a byte back: the receiver is silent.
  static constexpr std::int32_t kMaxUnanswered = 600;
  // One drain reads at most this much, so that a peer that never stops writing
  // cannot hold the event loop; the rest waits for the next read tick.
  static constexpr int kDrainLimit = 4096;

  // What a start asks for.
  struct Target {
    QString port;
    std::uint8_t to = 0;    // the receiver's CI-V address
    std::uint8_t from = 0;  // ours
    bool reportSilence = false;
  };

  enum class Outcome {
    Started,          // the port is open and the first query is out
    ReceiverMissing,  // nothing sent, nothing counted
    OpenFailed,       // the port would not open
    Sent,             // a query went out (or was counted, on a dead line)
    Read,             // what had come back was drained: levels, oldest first
    ReceiverSilent,   // the count of unanswered queries passed its limit
  };
  struct Result {
    Outcome outcome;
    QList<int> levels;  // for Read: one per complete meter reply
  };

  // receiverMissing is asked before every start and tick: while it holds, the
  // link pauses without counting.
  PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing);
  ~PollingLink();
  PollingLink(const PollingLink&) = delete;
  PollingLink& operator=(const PollingLink&) = delete;

  // The machine's ports, gathered when the link was made and again at each
  // RefreshPortList (which the probe source does by opening ports: never
  // while the link runs).
  const QStringList& PortList() const { return FPort.PortList; }
  void RefreshPortList() {
    if (!FActive) FPort.GatherPortList();
  }

  Result Start(const Target& target);
  Result Tick();
  // Purges and closes the port; a stopped link holds no port.
  void Stop();
  bool Active() const { return FActive; }
  std::int32_t Unanswered() const { return FUnanswered; }

  // The port named for a one-off exchange while the link is stopped (the
  // link check); none when it does not open or the link runs. The link holds
  // the port for as long as the lease lives, and no port after it.
  std::unique_ptr<PortLease> Lease(const QString& name);

 private:
  friend class PortLease;

  void SendMeterQuery();
  QList<int> ReadReply();
  void Release();

  TPortaSeriale FPort;
  std::function<bool()> FReceiverMissing;
  platform::PortHandle FPortHandle = platform::kNoPortYet;
  ReplyAssembler FReply;
  Target FTarget;
  std::int32_t FPollPhase = 0;
  std::int32_t FUnanswered = 0;
  bool FActive = false;
};

// The port of a stopped link, lent out; closed again when the lease goes.
class PortLease {
 public:
  ~PortLease();
  PortLease(const PortLease&) = delete;
  PortLease& operator=(const PortLease&) = delete;

  // The CAT line (19200 8N1); false when the driver refused it. Then the
  // driver queues, and a purge of what waits to go out.
  bool SetCatLine();
  void SetQueues();
  void Send(const QByteArray& bytes);
  // What is queued for reading, up to 4096 bytes.
  QByteArray Receive();

 private:
  friend class PollingLink;
  explicit PortLease(PollingLink& link) : FLink(link) {}
  PollingLink& FLink;
};

}  // namespace civ
