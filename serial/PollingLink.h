// The CI-V polling link, the meter's first level source: it owns the CAT
// port's handle, the reply assembler, the poll phase and the count of
// unanswered queries. A start opens and sets up the port and sends the first
// query; each tick then either sends the next read-meter query or drains what
// came back, alternately. Once a port's far end hung up (the bridge ended),
// its name is opened again each second until it is back, the dead port held
// until then. Stopped, it lends its port to the link check.
//
// Only what the receiver sends is a sign of life, not the bus's echo of our
// own query. While the line is silent one query waits unanswered and the next
// goes out a second later, not at every turn: a receiver program that opens
// its port late would otherwise find a heap of stale queries waiting, on a
// pty bridge (the kernel keeps what the other side has not read, and no
// flush on our side reaches it) or behind a blocked serial line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/comm/Comm.h"
#include "serial/LevelSource.h"
#include "serial/PortaSeriale.h"
#include "serial/ReplyAssembler.h"

namespace serial {

class LinkCheck;
class PortLease;

class PollingLink : public serial::LevelSource {
 public:
  // More queries than this in a row without a byte back: the receiver is silent.
  static constexpr std::int32_t kMaxUnanswered = 600;
  // One drain reads at most this much, so that a peer that never stops writing
  // cannot hold the event loop; the rest waits for the next read tick.
  static constexpr int kDrainLimit = static_cast<int>(TPortaSeriale::kIoBufferSize);

  // What a start asks for.
  struct Target {
    QString port;
    std::uint8_t to = 0;    // the receiver's CI-V address
    std::uint8_t from = 0;  // ours
    bool reportSilence = false;
    int intervalMs = 20;  // between ticks: how many turns make the second between retries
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
  // The open-failure box for the latest start or lease that failed to open name.
  QString OpenFailedText(const QString& name) const { return FPort.OpenFailedText(name); }
  void RefreshPortList() {
    if (!FActive) FPort.GatherPortList();
  }

  // Where the next start goes.
  void Aim(const Target& target) { FTarget = target; }
  Result Start() override;
  Result Start(const Target& target) {
    Aim(target);
    return Start();
  }
  Result Tick() override;
  // Purges and closes the port; a stopped link holds no port.
  void Stop() override;
  bool Active() const override { return FActive; }
  std::int32_t Unanswered() const { return FUnanswered; }

  // The port named for a one-off exchange while the link is stopped (the
  // link check); none when it does not open or the link runs. The link holds
  // the port for as long as the lease lives, and no port after it.
  std::unique_ptr<PortLease> Lease(const QString& name);
  // A link check on the port named, from and to the addresses given; none
  // when the port does not open or the link runs. Nothing is sent while the
  // receiver is missing.
  std::unique_ptr<LinkCheck> Check(const QString& name, std::uint8_t to, std::uint8_t from);

 private:
  friend class PortLease;

  // Opens the target's port and sends the first query; false when it did not open.
  bool Open();
  Result WhileGone();
  // Ticks in a second at the target's interval.
  int TurnsPerSecond() const;
  void SendMeterQuery();
  Result ReadReply();
  Result HungUp();
  void Release();
  int RetryTurns() const;

  TPortaSeriale FPort;
  std::function<bool()> FReceiverMissing;
  platform::PortHandle FPortHandle = platform::kNoPortYet;
  ReplyAssembler FReply;
  Target FTarget;
  std::int32_t FPollPhase = 0;
  std::int32_t FUnanswered = 0;
  bool FAwaiting = false;  // the last query sent has had no sign of life back
  int FWithheld = 0;       // query turns skipped since
  bool FActive = false;
  bool FGone = false;     // active, holding a port whose far end hung up
  int FGoneTurns = 0;     // ticks since the last try to open it again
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

}  // namespace serial
