// The network source against a fake server on a loopback socket: the query
// it sends and the levels it makes of the replies, error reports and garbage
// as no reply, one query in flight with a slow server, the silence report,
// a server that goes away and comes back, or stops answering, and a setting's
// text on the IPv6 loopback.
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "sources/NetworkSource.h"

using sources::NetworkSource;
using Outcome = sources::NetworkSource::Outcome;
using sources::SourceKind;

Q_DECLARE_METATYPE(SourceKind)

namespace {

constexpr int kTickMs = 20;

// A server on 127.0.0.1 that answers each line it gets with Reply(line), at
// once or after a delay, and keeps count of what it saw.
class FakeServer : public QObject {
 public:
  std::function<QByteArray(const QByteArray& line)> Reply = [](const QByteArray&) { return QByteArray("0\n"); };
  int DelayMs = 0;
  QList<QByteArray> Lines;  // every line received, line end included
  int Connections = 0;
  int Outstanding = 0;  // lines not answered yet
  int MostOutstanding = 0;

  FakeServer() { connect(&FServer, &QTcpServer::newConnection, this, [this] { Accept(); }); }
  bool Listen(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    return FServer.listen(address, port);
  }
  quint16 Port() const { return FServer.serverPort(); }
  // Gone: the listening socket and every connection closed.
  void Vanish() {
    FServer.close();
    for (QTcpSocket* peer : FPeers) peer->abort();
  }
  // Writes text to every connection: a late answer, held back by Reply.
  void Say(const QByteArray& text) {
    for (QTcpSocket* peer : FPeers)
      if (peer->state() == QAbstractSocket::ConnectedState) peer->write(text);
  }
  bool PeersAllGone() const {
    for (QTcpSocket* peer : FPeers)
      if (peer->state() == QAbstractSocket::ConnectedState) return false;
    return true;
  }

 private:
  void Accept() {
    while (QTcpSocket* peer = FServer.nextPendingConnection()) {
      ++Connections;
      FPeers << peer;
      connect(peer, &QTcpSocket::readyRead, this, [this, peer] { Answer(peer); });
    }
  }
  void Answer(QTcpSocket* peer) {
    while (peer->canReadLine()) {
      const QByteArray line = peer->readLine();
      Lines << line;
      MostOutstanding = std::max(MostOutstanding, ++Outstanding);
      const QByteArray reply = Reply(line);
      if (reply.isNull()) continue;  // never answered
      QTimer::singleShot(DelayMs, peer, [this, peer, reply] {
        --Outstanding;
        peer->write(reply);
      });
    }
  }

  QTcpServer FServer;
  QList<QTcpSocket*> FPeers;
};

// A source on the fake server, ticked the way the meter's timer ticks it,
// on a clock of the test's own: each tick moves it on by StepMs.
struct SourceFixture {
  explicit SourceFixture(SourceKind kind = SourceKind::Rigctld, bool reportSilence = false) {
    Server.Listen();
    Target.where = {kind, QStringLiteral("127.0.0.1"), Server.Port()};
    Target.reportSilence = reportSilence;
  }
  Outcome Start() { return Source.Start(Target).outcome; }
  // One tick after waitMs of the event loop.
  NetworkSource::Result Tick(int waitMs = kTickMs) {
    QTest::qWait(waitMs);
    Now += StepMs;
    const NetworkSource::Result result = Source.Tick();
    Outcomes << result.outcome;
    Levels << result.levels;
    return result;
  }
  // Ticks until a level has come (or the bound passed); the levels seen.
  QList<int> TickUntilLevels(int count, int boundMs = 5000) {
    QDeadlineTimer deadline(boundMs);
    const qsizetype before = Levels.size();
    while (Levels.size() - before < count && !deadline.hasExpired()) Tick();
    return Levels.mid(before);
  }

  FakeServer Server;
  bool Missing = false;
  std::int64_t Now = 0;
  std::int64_t StepMs = kTickMs;
  NetworkSource Source{[this] { return Missing; }, [this] { return Now; }};
  NetworkSource::Target Target;
  QList<Outcome> Outcomes;
  QList<int> Levels;
};

}  // namespace

class TestNetworkSource : public QObject {
  Q_OBJECT

 private slots:
  void repliesBecomeLevels_data();
  void repliesBecomeLevels();
  void slowServerHasOneQueryInFlight();
  void frequencyAsASideQuestion_data();
  void frequencyAsASideQuestion();
  void startsAndStops();
  void silenceIsReported_data();
  void silenceIsReported();
  void serverGoneAndBack();
  void serverThatStopsAnsweringIsAskedAfresh();
  void firstQueryRepeatedOnce();
  void replyTimeoutOutlastsTheServers();
  void reconnectsBackOffWhileTheServerIsMute();
  void settingValueOnIpv6Loopback();
  void hostNameLookedUp();
};

void TestNetworkSource::repliesBecomeLevels_data() {
  QTest::addColumn<SourceKind>("kind");
  QTest::addColumn<double>("gqrxS9Dbfs");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<Outcome>("outcome");  // of the read tick
  QTest::addColumn<QList<int>>("levels");

  using L = QList<int>;
  const auto R = SourceKind::Rigctld;
  const auto G = SourceKind::Gqrx;
  QTest::newRow("rigctld S9") << R << 0.0 << QByteArray("0\n") << Outcome::Read << L{101};
  QTest::newRow("rigctld S0") << R << 0.0 << QByteArray("-54\n") << Outcome::Read << L{21};
  QTest::newRow("rigctld +20, CR LF") << R << 0.0 << QByteArray("20\r\n") << Outcome::Read << L{130};
  QTest::newRow("rigctld error report") << R << 0.0 << QByteArray("RPRT -11\n") << Outcome::Refused << L{};
  QTest::newRow("garbage") << R << 0.0 << QByteArray("\x01\xff hello\n") << Outcome::Refused << L{};
  QTest::newRow("overlong line, then a level")
      << R << 0.0 << QByteArray(3000, '7') + "\n60\n" << Outcome::Read << L{192};
  QTest::newRow("Gqrx at the default S9") << G << sources::kDefaultGqrxS9Dbfs << QByteArray("-60.0\n")
                                          << Outcome::Read << L{101};
  QTest::newRow("Gqrx, S9 set to -73") << G << -73.0 << QByteArray("-53.0\n") << Outcome::Read << L{130};
  QTest::newRow("Gqrx before its DSP first ran") << G << sources::kDefaultGqrxS9Dbfs << QByteArray("-200.0\n")
                                                 << Outcome::NoReading << L{};
  QTest::newRow("Gqrx error report") << G << -60.0 << QByteArray("RPRT 1\n") << Outcome::Refused << L{};
}

void TestNetworkSource::repliesBecomeLevels() {
  QFETCH(SourceKind, kind);
  QFETCH(double, gqrxS9Dbfs);
  QFETCH(QByteArray, reply);
  QFETCH(Outcome, outcome);
  QFETCH(QList<int>, levels);
  SourceFixture f(kind);
  f.Target.gqrxS9Dbfs = gqrxS9Dbfs;
  f.Server.Reply = [reply](const QByteArray&) { return reply; };
  QCOMPARE(f.Start(), Outcome::Started);
  // The first read tick that takes in a reply; each reply the same.
  NetworkSource::Result read{Outcome::Sent};
  for (int tick = 0; tick < 250 && (read.outcome == Outcome::Sent || read.outcome == Outcome::Read) &&
                     read.levels.isEmpty();
       ++tick)
    read = f.Tick();
  QCOMPARE(read.outcome, outcome);
  QVERIFY(!read.levels.isEmpty() || levels.isEmpty());
  for (const int level : read.levels) QCOMPARE(QList<int>{level}, levels);
  QCOMPARE(f.Server.Lines.first(), NetworkSource::Query());
  QCOMPARE(f.Server.Connections, 1);
  // A reading clears the count of unanswered queries; anything else does not.
  QCOMPARE(f.Source.Unanswered() > 0, outcome == Outcome::Refused);
}

void TestNetworkSource::frequencyAsASideQuestion_data() {
  QTest::addColumn<SourceKind>("kind");
  QTest::addColumn<bool>("ask");
  QTest::addColumn<QByteArray>("answer");  // to "f"
  QTest::addColumn<std::optional<std::int64_t>>("frequency");
  using F = std::optional<std::int64_t>;
  QTest::newRow("rigctld") << SourceKind::Rigctld << true << QByteArray("14074000\n") << F(14074000);
  QTest::newRow("Gqrx") << SourceKind::Gqrx << true << QByteArray("7200000\n") << F(7200000);
  QTest::newRow("an error report: no frequency, no refusal") << SourceKind::Rigctld << true
                                                             << QByteArray("RPRT -11\n") << F();
  QTest::newRow("not asked for") << SourceKind::Rigctld << false << QByteArray("14074000\n") << F();
}

// Three seconds of ticks: "f" goes out at most once a second, as a side
// question after a reading, and never in place of a level query.
void TestNetworkSource::frequencyAsASideQuestion() {
  QFETCH(SourceKind, kind);
  QFETCH(bool, ask);
  QFETCH(QByteArray, answer);
  QFETCH(std::optional<std::int64_t>, frequency);
  SourceFixture f(kind);
  f.Target.askFrequency = ask;
  f.Server.Reply = [answer](const QByteArray& line) {
    if (line == NetworkSource::FrequencyQuery()) return answer;
    if (line == NetworkSource::DspQuery()) return QByteArray("1\n");
    if (line == NetworkSource::VersionQuery()) return QByteArray("Gqrx 2.17.7\n");
    return QByteArray("-60\n");
  };
  QCOMPARE(f.Start(), Outcome::Started);
  QTRY_COMPARE_WITH_TIMEOUT(f.Server.Connections, 1, 5000);
  std::optional<std::int64_t> seen;
  while (f.Now < 3000) {
    const NetworkSource::Result result = f.Tick();
    QVERIFY(result.outcome != Outcome::Refused);
    if (result.frequencyHz) seen = result.frequencyHz;
  }
  QCOMPARE(seen, frequency);
  const qsizetype asked = f.Server.Lines.count(NetworkSource::FrequencyQuery());
  QVERIFY2(ask ? asked >= 2 && asked <= 3 : asked == 0, qPrintable(QString::number(asked)));
  QVERIFY(f.Levels.size() >= 50);  // the level queries went on
}

void TestNetworkSource::slowServerHasOneQueryInFlight() {
  SourceFixture f;
  f.Server.DelayMs = 150;  // several ticks
  int n = 0;
  f.Server.Reply = [&n](const QByteArray&) { return QByteArray::number(-54 + 6 * (n++ % 10)) + '\n'; };
  QCOMPARE(f.Start(), Outcome::Started);
  const QList<int> levels = f.TickUntilLevels(4);
  QCOMPARE(levels.size(), 4);
  // The levels of the replies in the order sent: S0, S1, S2, S3.
  QCOMPARE(levels, (QList<int>{21, 30, 39, 48}));
  QCOMPARE(f.Server.MostOutstanding, 1);
  QVERIFY(f.Server.Lines.size() <= 5);
  for (const QByteArray& line : f.Server.Lines) QCOMPARE(line, NetworkSource::Query());
  QVERIFY(!f.Outcomes.contains(Outcome::Gone));
}

void TestNetworkSource::startsAndStops() {
  SourceFixture f;
  // A target that is not a network one does not start.
  NetworkSource::Target cat;
  QCOMPARE(f.Source.Start(cat).outcome, Outcome::OpenFailed);
  QVERIFY(!f.Source.Active());

  // While the receiver is missing: no start, no count, nothing sent.
  f.Missing = true;
  QCOMPARE(f.Start(), Outcome::ReceiverMissing);
  QVERIFY(!f.Source.Active());
  QCOMPARE(f.Server.Connections, 0);

  f.Missing = false;
  QCOMPARE(f.Start(), Outcome::Started);
  QVERIFY(f.Source.Active());
  QCOMPARE(f.TickUntilLevels(1).value(0), 101);
  f.Missing = true;
  const qsizetype sent = f.Server.Lines.size();
  const std::int32_t counted = f.Source.Unanswered();
  for (int i = 0; i < 6; ++i) QCOMPARE(f.Tick().outcome, Outcome::ReceiverMissing);
  QCOMPARE(f.Server.Lines.size(), sent);
  QCOMPARE(f.Source.Unanswered(), counted);

  f.Source.Stop();
  QVERIFY(!f.Source.Active());
  QTRY_VERIFY_WITH_TIMEOUT(f.Server.PeersAllGone(), 5000);
}

void TestNetworkSource::silenceIsReported_data() {
  QTest::addColumn<QByteArray>("reply");  // null: never answered
  QTest::addColumn<bool>("serverThere");
  QTest::newRow("server that never answers") << QByteArray() << true;
  QTest::newRow("error reports only") << QByteArray("RPRT -5\n") << true;
  QTest::newRow("garbage only") << QByteArray("VFOA\n") << true;
  QTest::newRow("no server") << QByteArray() << false;
}

void TestNetworkSource::silenceIsReported() {
  QFETCH(QByteArray, reply);
  QFETCH(bool, serverThere);
  SourceFixture f(SourceKind::Rigctld, true);
  f.Server.Reply = [reply](const QByteArray&) { return reply; };
  if (!serverThere) f.Server.Vanish();
  QCOMPARE(f.Start(), Outcome::Started);
  // Past the limit of unanswered queries: reported once, then counted anew.
  int ticks = 0;
  while (ticks < 2 * (NetworkSource::kMaxUnanswered + 10) && f.Tick(1).outcome != Outcome::ReceiverSilent) ++ticks;
  QCOMPARE(f.Outcomes.count(Outcome::ReceiverSilent), 1);
  QVERIFY2(ticks >= 2 * NetworkSource::kMaxUnanswered - 2, qPrintable(QString::number(ticks)));
  QCOMPARE(f.Source.Unanswered(), 0);
  QVERIFY(f.Levels.isEmpty());
  if (serverThere) QVERIFY(!f.Server.Lines.isEmpty());
  // With the report off, the same line is only counted.
  SourceFixture quiet(SourceKind::Rigctld, false);
  quiet.Server.Reply = f.Server.Reply;
  QCOMPARE(quiet.Start(), Outcome::Started);
  for (int i = 0; i < 2 * NetworkSource::kMaxUnanswered + 20; ++i)
    QVERIFY(quiet.Tick(0).outcome != Outcome::ReceiverSilent);
}

// Gone is said on the ticks while there is no server, a connection tried
// again each second of the source's clock meanwhile, and no level comes.
void TestNetworkSource::serverGoneAndBack() {
  SourceFixture f;
  QCOMPARE(f.Start(), Outcome::Started);
  QCOMPARE(f.TickUntilLevels(2), (QList<int>{101, 101}));
  const quint16 port = f.Server.Port();

  f.Now += 2 * NetworkSource::kReconnectMs;
  f.Server.Vanish();
  // The first tick that finds the connection gone tries it again at once.
  while (f.Outcomes.count(Outcome::Gone) == 0 && f.Outcomes.size() < 200) f.Tick();
  QVERIFY(f.Outcomes.contains(Outcome::Gone));
  const std::int64_t triedAt = f.Now;
  QTest::qWait(200);  // that try meets no server
  const qsizetype levelsBefore = f.Levels.size();
  QCOMPARE(f.Server.Connections, 1);

  QVERIFY(f.Server.Listen(port));
  f.Server.Reply = [](const QByteArray&) { return QByteArray("20\n"); };
  QCOMPARE(f.TickUntilLevels(1), (QList<int>{130}));
  QCOMPARE(f.Levels.size(), levelsBefore + 1);
  // The next try came a second after the last, and its first query was answered.
  const std::int64_t backAfter = f.Now - triedAt;
  QVERIFY2(backAfter >= NetworkSource::kReconnectMs && backAfter <= NetworkSource::kReconnectMs + 10 * kTickMs,
           qPrintable(QString::number(backAfter)));
  QCOMPARE(f.Server.Connections, 2);
}

// A query unanswered for longer than the reply timeout of the source's clock:
// the connection is made afresh.
void TestNetworkSource::serverThatStopsAnsweringIsAskedAfresh() {
  SourceFixture f;
  // The first connection answers once and then hangs; later ones answer.
  int answered = 0;
  f.Server.Reply = [&f, &answered](const QByteArray&) {
    if (f.Server.Connections == 1 && answered++ > 0) return QByteArray();
    return QByteArray("0\n");
  };
  QCOMPARE(f.Start(), Outcome::Started);
  QCOMPARE(f.TickUntilLevels(1), (QList<int>{101}));
  const qsizetype sentBefore = f.Server.Lines.size();
  const std::int64_t hungAt = f.Now;
  f.StepMs = 100;
  QCOMPARE(f.TickUntilLevels(1), (QList<int>{101}));
  const std::int64_t hungFor = f.Now - hungAt;
  QVERIFY2(hungFor >= NetworkSource::kReplyTimeoutMs, qPrintable(QString::number(hungFor)));
  QVERIFY2(hungFor <= NetworkSource::kReplyTimeoutMs + NetworkSource::kReconnectMs + 20 * f.StepMs,
           qPrintable(QString::number(hungFor)));
  QCOMPARE(f.Server.Connections, 2);
  // Nothing more was asked on the hung connection while its query was out:
  // the answered one, the hung one, and the new connection's.
  QVERIFY2(sentBefore <= 2 && f.Server.Lines.size() == 3, qPrintable(QString::number(f.Server.Lines.size())));
}

// A server that drops the first line of each connection (as a server that
// has just started may): the query goes out once more a second later, and
// its answer is the level, on the same connection.
void TestNetworkSource::firstQueryRepeatedOnce() {
  SourceFixture f;
  f.Server.Reply = [&f](const QByteArray&) { return f.Server.Lines.size() == 1 ? QByteArray() : QByteArray("0\n"); };
  QCOMPARE(f.Start(), Outcome::Started);
  QCOMPARE(f.TickUntilLevels(1), QList<int>{101});
  QVERIFY2(f.Now >= NetworkSource::kRepeatFirstMs, qPrintable(QString::number(f.Now)));
  QCOMPARE(f.Server.Lines, (QList<QByteArray>{NetworkSource::Query(), NetworkSource::Query()}));
  QCOMPARE(f.Server.Connections, 1);
  // Once answered, one question at a time again.
  QCOMPARE(f.TickUntilLevels(2), (QList<int>{101, 101}));
  QCOMPARE(f.Server.MostOutstanding, 2);  // the first, never answered, and the repeat
  QCOMPARE(f.Server.Lines.size(), 4);
}

// rigctld answers a radio that stays silent with an error report after its
// own retries (6.6 s seen): the meter still waits for it on the same
// connection, and says what came.
void TestNetworkSource::replyTimeoutOutlastsTheServers() {
  SourceFixture f;
  f.Server.Reply = [](const QByteArray&) { return QByteArray(); };  // held back
  f.StepMs = 250;
  QCOMPARE(f.Start(), Outcome::Started);
  QTRY_COMPARE_WITH_TIMEOUT((f.Tick(), f.Server.Lines.size()), 2, 5000);  // the query and its repeat
  while (f.Now < 7000) f.Tick();
  f.Server.Say("RPRT -5\n");
  NetworkSource::Result read{Outcome::Sent};
  for (int tick = 0; tick < 100 && read.outcome != Outcome::Refused; ++tick) read = f.Tick();
  QCOMPARE(read.outcome, Outcome::Refused);
  QCOMPARE(read.reason, QStringLiteral("rigctld at 127.0.0.1:%1 answers the error report \"RPRT -5\"").arg(f.Server.Port()));
  QVERIFY(!f.Outcomes.contains(Outcome::Gone));
  QCOMPARE(f.Server.Connections, 1);
}

// A server that takes the connection and never answers is dropped after the
// reply timeout and tried again 1 s later, then 2, 4, 8, 16 and 30 s after
// each such connection; after an answer, the first drop is made good at
// once and the wait starts again from 1 s.
void TestNetworkSource::reconnectsBackOffWhileTheServerIsMute() {
  SourceFixture f;
  bool answering = false;
  f.Server.Reply = [&answering](const QByteArray&) { return answering ? QByteArray("0\n") : QByteArray(); };
  f.StepMs = 250;
  QCOMPARE(f.Start(), Outcome::Started);
  QList<std::int64_t> connectedAt;  // by the source's clock
  const auto tickUntilConnections = [&](int count) {
    for (int tick = 0; tick < 2000 && f.Server.Connections < count; ++tick) {
      f.Tick(5);
      if (f.Server.Connections > connectedAt.size()) connectedAt << f.Now;
    }
    return f.Server.Connections;
  };
  QCOMPARE(tickUntilConnections(7), 7);
  const QList<std::int64_t> waits{1000, 2000, 4000, 8000, 16000, 30000};
  for (qsizetype i = 1; i < connectedAt.size(); ++i) {
    const std::int64_t gap = connectedAt[i] - connectedAt[i - 1] - NetworkSource::kReplyTimeoutMs;
    QVERIFY2(gap >= waits[i - 1] && gap <= waits[i - 1] + 4 * f.StepMs,
             qPrintable(QStringLiteral("connection %1 after %2 ms").arg(i + 1).arg(gap)));
  }
  // One answer, then mute again: the dropped connection is made again at
  // once, and the wait after a mute one is back to a second.
  answering = true;
  QCOMPARE(f.TickUntilLevels(1), QList<int>{101});
  answering = false;
  const std::int64_t answeredAt = f.Now;
  const int answeredOn = f.Server.Connections;
  connectedAt.resize(answeredOn);
  QCOMPARE(tickUntilConnections(answeredOn + 2), answeredOn + 2);
  const std::int64_t atOnce = connectedAt[answeredOn] - answeredAt - NetworkSource::kReplyTimeoutMs;
  QVERIFY2(atOnce >= 0 && atOnce <= 4 * f.StepMs, qPrintable(QString::number(atOnce)));
  const std::int64_t gap = connectedAt[answeredOn + 1] - connectedAt[answeredOn] - NetworkSource::kReplyTimeoutMs;
  QVERIFY2(gap >= 1000 && gap <= 1000 + 4 * f.StepMs, qPrintable(QString::number(gap)));
}

// From the setting's text to a level, on ::1 (the host in brackets).
void TestNetworkSource::settingValueOnIpv6Loopback() {
  FakeServer server;
  if (!server.Listen(0, QHostAddress(QHostAddress::LocalHostIPv6))) QSKIP("no IPv6 loopback here");
  server.Reply = [](const QByteArray&) { return QByteArray("-60.0\n"); };
  const sources::ParsedLevelSource parsed = sources::ParseLevelSource(QStringLiteral("gqrx:[::1]:%1").arg(server.Port()));
  QVERIFY2(parsed.value, qPrintable(parsed.reason));
  NetworkSource source{[] { return false; }};
  NetworkSource::Target target;
  target.where = *parsed.value;
  QCOMPARE(source.Start(target).outcome, Outcome::Started);
  QList<int> levels;
  QDeadlineTimer deadline(5000);
  while (levels.isEmpty() && !deadline.hasExpired()) {
    QTest::qWait(kTickMs);
    levels << source.Tick().levels;
  }
  QCOMPARE(levels.value(0), 101);
}

// A name, looked up off the event loop: localhost. Where the hosts file
// gives ::1 first, the server (on 127.0.0.1 only) refuses it and the next
// address is tried at once, before the connection counts as gone.
void TestNetworkSource::hostNameLookedUp() {
  SourceFixture f;
  f.Target.where.host = QStringLiteral("localhost");
  QCOMPARE(f.Start(), Outcome::Started);
  QCOMPARE(f.TickUntilLevels(1), QList<int>{101});
  QVERIFY(!f.Outcomes.contains(Outcome::Gone));
  QCOMPARE(f.Server.Connections, 1);
}

QTEST_GUILESS_MAIN(TestNetworkSource)
#include "tst_network_source.moc"
