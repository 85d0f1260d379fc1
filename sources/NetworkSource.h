// The level from a server on the network: Hamlib's rigctld (or anything that
// speaks its net protocol, wfview for one) or Gqrx's remote control. Both
// take one line and answer one line, and both answer "l STRENGTH": rigctld
// in dB over S9, Gqrx in dBFS. The source is driven like the CI-V polling
// link: a start, then ticks that alternately send the next query and read
// what came back, and a stop; each says what happened and the caller acts on
// it. Nothing here waits: the socket connects, sends and receives in the
// event loop between ticks, so a slow or vanished server never holds the
// window.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <optional>

#include "serial/LevelSource.h"
#include "sources/DbLevel.h"
#include "sources/LevelSourceValue.h"

namespace sources {

// A reply line (without its line end) as a number; none for an error report
// ("RPRT -5"), an empty line or anything else that is not a plain decimal.
std::optional<double> ParseReading(QByteArrayView line);

class NetworkSource : public serial::LevelSource {
 public:
  // Query ticks in a row without a level back: the receiver is silent (as
  // on the CAT link).
  static constexpr std::int32_t kMaxUnanswered = 600;
  // While the server is away, one connection attempt per this many ms.
  static constexpr int kReconnectMs = 1000;
  // A query left unanswered this long: the connection is dropped and made
  // afresh, so that a reply that comes after all cannot be taken for the
  // answer to a later query. Longer than rigctld's own retries with a rig
  // that does not answer, which end in an error report.
  static constexpr int kReplyTimeoutMs = 5000;
  // One read takes at most this much; the socket buffers no more than
  // kReadBuffer, so a server that never stops writing is held back by TCP.
  static constexpr int kDrainLimit = 4096;
  static constexpr int kReadBuffer = 65536;
  // A line longer than this is not a reply; it is thrown away.
  static constexpr int kMaxLine = 256;

  struct Target {
    LevelSourceValue where;  // rigctld or gqrx, host and port
    double gqrxS9Dbfs = kDefaultGqrxS9Dbfs;
    bool reportSilence = false;
  };

  // Refused: replies came back, but none was a level (RPRT, garbage). Gone:
  // no connection (refused, closed or not found); the query was counted, the
  // reason says why, and a new attempt is made each kReconnectMs. OpenFailed:
  // the target cannot be used; the reason says why.
  using Outcome = serial::LevelSource::Outcome;
  using Result = serial::LevelSource::Result;

  // receiverMissing is asked before every start and tick: while it holds,
  // the source pauses without counting.
  explicit NetworkSource(std::function<bool()> receiverMissing);
  ~NetworkSource() override;
  NetworkSource(const NetworkSource&) = delete;
  NetworkSource& operator=(const NetworkSource&) = delete;

  // Where the next start goes.
  void Aim(const Target& target) { FTarget = target; }
  Result Start() override;
  Result Start(const Target& target) {
    Aim(target);
    return Start();
  }
  Result Tick() override;
  // Drops the connection; a stopped source holds no socket open.
  void Stop() override;
  bool Active() const override { return FActive; }
  std::int32_t Unanswered() const { return FUnanswered; }

  // The query line, the same for both servers.
  static QByteArray Query() { return QByteArrayLiteral("l STRENGTH\n"); }

 private:
  Result Send();
  Result Read();
  void Connect();
  void Count();
  int LevelOf(double reading) const;

  std::function<bool()> FReceiverMissing;
  QTcpSocket FSocket;
  Target FTarget;
  QByteArray FLine;          // a reply line not yet complete
  bool FDiscarding = false;  // inside a line too long to be a reply
  QElapsedTimer FSinceAttempt;
  QElapsedTimer FSinceQuery;
  QString FReason;  // why the connection was dropped here, when it was
  // Replies owed: at most one, or two for a moment when the first has come
  // but is not read yet.
  std::int32_t FOwed = 0;
  std::int32_t FPollPhase = 0;
  std::int32_t FUnanswered = 0;
  bool FActive = false;
};

}  // namespace sources
