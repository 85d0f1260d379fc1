// The level from a server on the network: Hamlib's rigctld (or anything that
// speaks its net protocol, wfview for one) or Gqrx's remote control. Both
// take one line and answer one line, and both answer "l STRENGTH": rigctld
// in dB over S9, Gqrx in dBFS. The source is driven like the CI-V polling
// link: a start, then ticks that alternately send the next query and read
// what came back, and a stop (sources/LevelSource's schedule); each says
// what happened and the caller acts on it. Nothing here waits: the socket connects, sends and receives in the
// event loop between ticks, so a slow or vanished server never holds the
// window.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <optional>

#include "sources/DbLevel.h"
#include "sources/LevelSource.h"
#include "sources/LevelSourceValue.h"

namespace sources {

// A reply line (without its line end) as a number; none for an error report
// ("RPRT -5"), an empty line or anything else that is not a plain decimal.
std::optional<double> ParseReading(QByteArrayView line);

// What a reply line that is no level says, for the lamp: the server's error
// report as it stands, or what kind of bytes came.
QString WhatCame(QByteArrayView line);

class NetworkSource : public LevelSource {
 public:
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

  // The clock times the reconnects and the reply timeout.
  explicit NetworkSource(std::function<bool()> receiverMissing, Clock clock = SteadyClock());
  ~NetworkSource() override;

  // Where the next start goes.
  void Aim(const Target& target) {
    FTarget = target;
    FReportSilence = target.reportSilence;
  }
  using LevelSource::Start;
  Result Start(const Target& target) {
    Aim(target);
    return Start();
  }
  // Drops the connection; a stopped source holds no socket open.
  void Stop() override;

  // "rigctld at 127.0.0.1:4532", "Gqrx at [::1]:7356".
  QString Name() const;
  QString SilenceText() const override;
  QString OpenFailedText(const QString& reason) const override;

  // The query line, the same for both servers.
  static QByteArray Query() { return QByteArrayLiteral("l STRENGTH\n"); }

 private:
  bool Open(QString& reason) override;
  Result Ask() override;
  Result Take() override;
  // A turn's result, and the connection made again once it is gone.
  Result AfterTurn(Result result);
  void Connect();
  int LevelOf(double reading) const;

  QTcpSocket FSocket;
  Clock FClock;
  Target FTarget;
  QByteArray FLine;          // a reply line not yet complete
  bool FDiscarding = false;  // inside a line too long to be a reply
  std::int64_t FAttemptAt = 0;
  std::int64_t FQueryAt = 0;
  QString FReason;  // why the connection was dropped here, when it was
  // Replies owed: at most one, or two for a moment when the first has come
  // but is not read yet.
  std::int32_t FOwed = 0;
};

}  // namespace sources
