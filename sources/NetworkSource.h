// The level from a server on the network: Hamlib's rigctld (or anything that
// speaks its net protocol, wfview for one) or Gqrx's remote control. Both
// take one line and answer one line, and both answer "l STRENGTH": rigctld
// in dB over S9, Gqrx in dBFS. The source is driven like the CI-V polling
// link: a start, then ticks that alternately send the next query and read
// what came back, and a stop (sources/LevelSource's schedule); each says
// what happened and the caller acts on it. Nothing here waits: the
// connection (platform/comm/TcpLine) is non-blocking and asked only in the
// ticks, so a slow or vanished server never holds the window and nothing
// but the poll timer wakes it; a host name is looked up on a thread that is
// never waited for (platform/comm/HostLookup), so a deaf name server holds
// neither a tick nor the close.
//
// One question is in flight at a time. Besides the level, a Gqrx is asked
// once per connection for its version (one that serves a single client is
// said in the note) and once a second whether its DSP runs: while it does
// not, its answers are no reading.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/comm/HostLookup.h"
#include "platform/comm/TcpLine.h"
#include "sources/DbLevel.h"
#include "sources/LevelSource.h"
#include "sources/LevelSourceValue.h"
#include "sources/ServerReplies.h"

namespace sources {

class NetworkSource : public LevelSource {
 public:
  // While the server refuses or is not found, one connection attempt per
  // this many ms; while it takes connections but answers nothing, the wait
  // doubles with each such connection up to kMaxReconnectMs, so that a
  // stuck server is not handed a new connection (a thread, in rigctld)
  // every few seconds. An answer sets it back.
  static constexpr int kReconnectMs = 1000;
  static constexpr int kMaxReconnectMs = 30000;
  // A query left unanswered this long: the connection is dropped and made
  // afresh, so that a reply that comes after all cannot be taken for the
  // answer to a later query. Longer than rigctld's own retries with a rig
  // that does not answer (6.6 s seen), which end in an error report.
  static constexpr int kReplyTimeoutMs = 10000;
  // The first query of a connection unanswered this long is sent once more:
  // a server that has just started may drop it.
  static constexpr int kRepeatFirstMs = 1000;
  // Gqrx's DSP state is asked at most once in this many ms.
  static constexpr int kDspAskMs = 1000;
  // The frequency, when asked for, at most once in this many ms.
  static constexpr int kFrequencyAskMs = 1000;
  // One turn reads at most this much, so a server that never stops writing
  // is held back by TCP.
  static constexpr int kDrainLimit = 4096;
  // A line longer than this is not a reply; it is thrown away.
  static constexpr int kMaxLine = 256;
  // A host name's lookup that takes longer is said as the far end gone
  // while it goes on.
  static constexpr int kLookupMs = 5000;

  struct Target {
    LevelSourceValue where;  // rigctld or gqrx, host and port
    double gqrxS9Dbfs = kDefaultGqrxS9Dbfs;
    bool reportSilence = false;
    double calibrationDb = 0;  // added to every reading
    // "f" as a side question at most once a second, for the readings' consumers.
    bool askFrequency = false;
  };

  // The clock times the reconnects, the repeat and the reply timeout.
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
  QString Name() const override;
  QString SilenceText() const override;
  QString OpenFailedText(const QString& reason) const override;
  QString Note() const override { return FNote; }

  // The query lines.
  static QByteArray Query() { return QByteArrayLiteral("l STRENGTH\n"); }
  static QByteArray VersionQuery() { return QByteArrayLiteral("_\n"); }
  static QByteArray DspQuery() { return QByteArrayLiteral("u DSP\n"); }
  static QByteArray FrequencyQuery() { return QByteArrayLiteral("f\n"); }

 private:
  // What an owed reply answers.
  enum class Asked { Level, Version, Dsp, Frequency };

  bool Open(QString& reason) override;
  Result Ask() override;
  Result Take() override;
  // A turn's result, and the connection made again once it is gone.
  Result AfterTurn(Result result);
  void Connect();
  // The next address of the host, if one is left to try; false otherwise.
  bool ConnectNext();
  // Takes up a lookup that ended: its addresses, or why there are none.
  void LookupDone();
  // When to try again, the connection just found gone.
  std::int64_t NextTry();
  void Send(Asked what);
  // A side question (Gqrx's version and DSP state, the frequency), when one
  // is due and nothing is owed.
  void AskAside();
  // What has come, up to kDrainLimit, cut into whole lines kept for Take.
  void Gather();
  // One whole reply line; a level into levels, or what came into other.
  void Answered(const QByteArray& line, QList<int>& levels, QString& other, bool& noReading);
  // Due when everyMs have passed since at, or never asked.
  bool Due(const std::optional<std::int64_t>& at, int everyMs) const { return !at || FClock() - *at >= everyMs; }
  int LevelOf(double reading) const;
  bool IsGqrx() const { return FTarget.where.kind == SourceKind::Gqrx; }

  platform::TcpLine FConnection;
  Clock FClock;
  Target FTarget;
  std::unique_ptr<platform::HostLookup> FLookup;  // while the host's name is looked up
  QStringList FAddresses;                         // of the host, to try in turn
  qsizetype FNextAddress = 0;
  QByteArray FLine;          // a reply line not yet complete
  bool FDiscarding = false;  // inside a line too long to be a reply
  struct Line {
    QByteArray text;
    bool tooLong = false;  // then without its text
  };
  QList<Line> FLines;  // whole lines gathered, not yet taken
  QList<Asked> FOwed;        // oldest first; at most one level and one aside
  std::int64_t FAttemptAt = 0;
  std::int64_t FQueryAt = 0;
  std::int64_t FRetryAt = 0;  // once the connection is down
  bool FDown = false;         // found gone, waiting for FRetryAt
  bool FAccepted = false;     // this connection was made
  bool FAnswered = false;     // and something came back on it
  bool FRepeated = false;     // its first query went out again
  int FQuiet = 0;             // connections in a row made and never answered
  QString FReason;            // why the connection was dropped here, when it was
  // Gqrx's side: its version (asked once per connection), its DSP state.
  bool FVersionAsked = false;
  std::int64_t FDspAskedAt = 0;
  bool FDspAsked = false;
  bool FDspStopped = false;
  QString FNote;
  std::optional<std::int64_t> FFrequencyAskedAt;  // this connection's last "f"
  std::optional<std::int64_t> FFrequencyHz;       // the answer this turn
};

}  // namespace sources
