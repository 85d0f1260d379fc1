// The CI-V polling link: the CAT port's side of the CAT level source
// (sources/CatSource), which keeps the schedule. It owns the CAT port's
// handle, the reply assembler and the rule of when a query may go out; an
// open sets up the port, a query goes out on the CAT line, a drain takes in
// what came back. Stopped, it lends its port to the link check.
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
#include <optional>

#include "platform/comm/Comm.h"
#include "serial/PortaSeriale.h"
#include "serial/ReplyAssembler.h"

namespace serial {

class LinkCheck;
class PortLease;

class PollingLink {
 public:
  // One drain reads at most this much, so that a peer that never stops writing
  // cannot hold the event loop; the rest waits for the next read tick.
  static constexpr int kDrainLimit = static_cast<int>(TPortaSeriale::kIoBufferSize);

  // What an open asks for.
  struct Target {
    QString port;
    std::uint8_t to = 0;    // the receiver's CI-V address
    std::uint8_t from = 0;  // ours
    bool reportSilence = false;
    int intervalMs = 20;  // between ticks: how many turns make the second between queries
  };
  // What one drain took in.
  struct Drain {
    QList<int> levels;     // one per meter reply, oldest first
    bool refused = false;  // the receiver refused the meter query (FA)
    bool alive = false;    // something came that only the receiver could have sent
    // Nothing came, and the port's far end hung up (the bridge ended). The
    // dead port is held until its name opens again: while it is open the
    // kernel gives its terminal number to no other program, so that a link
    // left behind can name only the new pty its bridge makes, never another
    // program's.
    bool gone = false;
    std::optional<std::int64_t> frequencyHz;  // the last reply to the frequency query
  };

  // receiverMissing is asked by the link check: while it holds, the check sends nothing.
  PollingLink(platform::Comm& comm, std::function<bool()> receiverMissing);
  ~PollingLink();
  PollingLink(const PollingLink&) = delete;
  PollingLink& operator=(const PollingLink&) = delete;

  // The machine's ports, gathered when the link was made and again at each
  // RefreshPortList (which the probe source does by opening ports: never
  // while the link runs).
  const QStringList& PortList() const { return FPort.PortList; }
  // The open-failure box for the latest open or lease that failed to open name.
  QString OpenFailedText(const QString& name) const { return FPort.OpenFailedText(name); }
  void RefreshPortList() {
    if (!FInUse) FPort.GatherPortList();
  }

  // Opens the target's port for polling and sets it up; false when it did not
  // open (a port held until now, dead, is let go only when a new one opens).
  bool Open(const Target& target);
  // A read-meter query, unless one is still unanswered, or its reply is still
  // coming, and its second is not over: one query in flight. True when it went.
  bool SendMeterQuery();
  // The read-frequency query, right behind the meter query just sent.
  void SendFrequencyQuery();
  // A frame is half read from its preamble on: a reply still coming (noise
  // is none).
  bool ReplyComing() const;
  // The last query's reply is not whole yet: nothing came back, or it is coming.
  bool ReplyOutstanding() const { return FAwaiting || ReplyComing(); }
  // What waits, in one read.
  Drain ReadReply();
  // Forgets a half-read frame and the unanswered query (the receiver went away).
  void Forget();
  // Purges and closes the port; a closed link holds no port.
  void Close();
  bool InUse() const { return FInUse; }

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

  void Release();
  int RetryTurns() const;

  TPortaSeriale FPort;
  std::function<bool()> FReceiverMissing;
  platform::PortHandle FPortHandle = platform::kNoPortYet;
  ReplyAssembler FReply;
  Target FTarget;
  bool FAwaiting = false;  // the last query sent has had no sign of life back
  int FWithheld = 0;       // query turns skipped since
  bool FInUse = false;     // open for polling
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
