// The network source against Hamlib's real rigctld on a loopback port: in
// front of its dummy rig, and in front of nimbrel-sim on a pty posing as an
// IC-7300 (whose own calibration rigctld applies) and as the receiver
// program's CI-V interface; then rigctld stopped and started again. And the
// same source reading Gqrx's remote control from nimbrel-sim's stand-in.
#include <signal.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "sources/NetworkSource.h"

using sources::NetworkSource;
using Outcome = sources::NetworkSource::Outcome;

namespace {

constexpr int kStartMs = 15000;  // a sanitized sim starts slowly
constexpr int kLevelMs = 30000;  // rigctld opens the rig, with its retries, before it listens
constexpr int kStopMs = 10000;
constexpr int kTickMs = 20;

QString SimBinary() { return qEnvironmentVariable("NIMBREL_SIM_BINARY"); }
QString RigctldBinary() { return qEnvironmentVariable("RIGCTLD_BINARY"); }

// A loopback port nobody listens on just now.
quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  ::kill(pid_t(process.processId()), SIGTERM);
  if (!process.waitForFinished(kStopMs)) {
    process.kill();
    process.waitForFinished(kStopMs);
  }
}

// nimbrel-sim on a pty at link, once it has said so.
bool StartSim(QProcess& sim, const QString& link, const QStringList& args) {
  sim.start(SimBinary(), QStringList{"--no-window", "--link", link} + args);
  if (!sim.waitForStarted(kStartMs)) return false;
  QDeadlineTimer deadline(kStartMs);
  while (!deadline.hasExpired()) {
    if (!sim.canReadLine() && !sim.waitForReadyRead(100)) continue;
    if (sim.readLine().trimmed() == "link=" + link.toLocal8Bit()) return true;
  }
  return false;
}

bool StartRigctld(QProcess& rigctld, quint16 port, const QStringList& rig) {
  rigctld.setProcessChannelMode(QProcess::MergedChannels);
  rigctld.start(RigctldBinary(), rig + QStringList{"-T", "127.0.0.1", "-t", QString::number(port)});
  return rigctld.waitForStarted(kStartMs);
}

// Ticks at the meter's pace until count levels came or the bound passed.
QList<int> Levels(NetworkSource& source, int count, int boundMs = kLevelMs) {
  QList<int> levels;
  QDeadlineTimer deadline(boundMs);
  while (levels.size() < count && !deadline.hasExpired()) {
    QTest::qWait(kTickMs);
    levels << source.Tick().levels;
  }
  return levels;
}

NetworkSource::Target RigctldAt(quint16 port) {
  NetworkSource::Target target;
  target.where = {sources::SourceKind::Rigctld, QStringLiteral("127.0.0.1"), port};
  return target;
}

}  // namespace

class TestSourceServers : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void simBehindRigctld_data();
  void simBehindRigctld();
  void dummyRigGoneAndBack();
  void silentRadioBehindRigctld();
  void gqrxStandIn_data();
  void gqrxStandIn();
  void gqrxDspAndVersion();
};

void TestSourceServers::initTestCase() {
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QVERIFY2(QFileInfo(RigctldBinary()).isExecutable(),
           qPrintable(QStringLiteral("rigctld (%1) is missing: scripts/deps installs libhamlib-utils")
                          .arg(RigctldBinary())));
}

void TestSourceServers::simBehindRigctld_data() {
  QTest::addColumn<QStringList>("simArgs");
  QTest::addColumn<QStringList>("rig");
  QTest::addColumn<int>("level");  // on the meter

  using L = QStringList;
  // Hamlib's IC-7300 table puts S9 at the raw 120 and S0 at 0, its top at 241.
  const L ic7300{"-m", "3073"};
  QTest::newRow("IC-7300 at S9: the printed 9") << L{"--model", "ic7300", "--level", "120"} << ic7300 << 101;
  QTest::newRow("IC-7300 at S0: the printed 0") << L{"--model", "ic7300", "--level", "0"} << ic7300 << 21;
  QTest::newRow("IC-7300 at its top: +60") << L{"--model", "ic7300", "--level", "241"} << ic7300 << 192;
  // The receiver program's interface, at Hamlib's address for it: its raw
  // levels go round through dB and back onto the same marks.
  const L program{"-m", "3074"};
  QTest::newRow("receiver program at S9") << L{"--address", "E1", "--level", "101"} << program << 101;
  QTest::newRow("receiver program at +20") << L{"--address", "E1", "--level", "130"} << program << 129;
}

void TestSourceServers::simBehindRigctld() {
  QFETCH(QStringList, simArgs);
  QFETCH(QStringList, rig);
  QFETCH(int, level);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  QProcess sim;
  QVERIFY2(StartSim(sim, link, simArgs), qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  const quint16 port = FreePort();
  QVERIFY(port != 0);
  QProcess rigctld;
  QVERIFY(StartRigctld(rigctld, port, rig + QStringList{"-r", link, "-s", "19200"}));

  NetworkSource source{[] { return false; }};
  QCOMPARE(source.Start(RigctldAt(port)).outcome, Outcome::Started);
  const QList<int> levels = Levels(source, 3);
  source.Stop();
  Stop(rigctld);
  Stop(sim);
  QVERIFY2(levels.size() == 3, qPrintable(QString::fromLocal8Bit(rigctld.readAll())));
  QCOMPARE(levels, QList<int>(3, level));
}

void TestSourceServers::dummyRigGoneAndBack() {
  const quint16 port = FreePort();
  QVERIFY(port != 0);
  const QStringList dummy{"-m", "1"};
  QProcess rigctld;
  QVERIFY(StartRigctld(rigctld, port, dummy));
  NetworkSource source{[] { return false; }};
  NetworkSource::Target target = RigctldAt(port);
  target.reportSilence = true;
  QCOMPARE(source.Start(target).outcome, Outcome::Started);

  // The dummy's strength wanders a little below S9.
  QList<int> levels = Levels(source, 3);
  QCOMPARE(levels.size(), 3);
  for (const int level : levels) QVERIFY2(level >= 21 && level <= 101, qPrintable(QString::number(level)));

  Stop(rigctld);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    QTest::qWait(kTickMs);
    gone = source.Tick().outcome == Outcome::Gone;
  }
  QVERIFY(gone);

  QVERIFY(StartRigctld(rigctld, port, dummy));
  levels = Levels(source, 1);
  source.Stop();
  Stop(rigctld);
  QCOMPARE(levels.size(), 1);
}

// rigctld before a radio that stays silent answers each query with RPRT -5
// after its own retries, 6.6 s later: the meter waits for it on the same
// connection and says what came.
void TestSourceServers::silentRadioBehindRigctld() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  QProcess sim;
  QVERIFY2(StartSim(sim, link, {"--model", "ic7300", "--silent"}), qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  const quint16 port = FreePort();
  QVERIFY(port != 0);
  QProcess rigctld;
  QVERIFY(StartRigctld(rigctld, port, {"-m", "3073", "-r", link, "-s", "19200"}));
  // It listens only once its own tries to open the radio are over.
  QDeadlineTimer listening(kLevelMs);
  bool listens = false;
  while (!listens && !listening.hasExpired()) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    listens = probe.waitForConnected(1000);
    if (!listens) QTest::qWait(200);
  }
  QVERIFY(listens);

  NetworkSource source{[] { return false; }};
  QCOMPARE(source.Start(RigctldAt(port)).outcome, Outcome::Started);
  QList<Outcome> seen;
  NetworkSource::Result result{Outcome::Sent};
  QDeadlineTimer deadline(kLevelMs);
  while (result.outcome != Outcome::Refused && !deadline.hasExpired()) {
    QTest::qWait(kTickMs);
    result = source.Tick();
    seen << result.outcome;
  }
  source.Stop();
  Stop(rigctld);
  Stop(sim);
  QCOMPARE(result.reason, QStringLiteral("rigctld at 127.0.0.1:%1 answers the error report \"RPRT -5\"").arg(port));
  QVERIFY(!seen.contains(Outcome::Gone));
}

void TestSourceServers::gqrxStandIn_data() {
  QTest::addColumn<int>("simLevel");
  QTest::addColumn<double>("s9Dbfs");  // the meter's GqrxS9Dbfs
  QTest::addColumn<int>("level");
  // The stand-in puts S9 at -60 dBFS, as the meter does by default.
  QTest::newRow("S9") << 101 << sources::kDefaultGqrxS9Dbfs << 101;
  QTest::newRow("+20, in tenths of a dB") << 131 << sources::kDefaultGqrxS9Dbfs << 130;
  QTest::newRow("rest") << 0 << sources::kDefaultGqrxS9Dbfs << 21;
  QTest::newRow("S9 set 20 dB lower") << 101 << -80.0 << 130;
}

void TestSourceServers::gqrxStandIn() {
  QFETCH(int, simLevel);
  QFETCH(double, s9Dbfs);
  QFETCH(int, level);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const quint16 port = FreePort();
  QVERIFY(port != 0);
  QProcess sim;
  QVERIFY2(StartSim(sim, dir.filePath("cat.tty"),
                    {"--level", QString::number(simLevel), "--gqrx-port", QString::number(port)}),
           qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  NetworkSource source{[] { return false; }};
  NetworkSource::Target target;
  target.where = {sources::SourceKind::Gqrx, QStringLiteral("127.0.0.1"), port};
  target.gqrxS9Dbfs = s9Dbfs;
  QCOMPARE(source.Start(target).outcome, Outcome::Started);
  const QList<int> levels = Levels(source, 3);
  source.Stop();
  Stop(sim);
  QCOMPARE(levels, QList<int>(3, level));
}

// The Gqrx stand-in's DSP and version: a DSP that never ran, then one that
// another client stops and starts, is no reading, then levels again; a Gqrx
// that serves one client is said in the note, and its connect of another
// client drops the meter's connection.
void TestSourceServers::gqrxDspAndVersion() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const quint16 port = FreePort();
  QVERIFY(port != 0);
  QProcess sim;
  QVERIFY2(StartSim(sim, dir.filePath("cat.tty"), {"--level", "101", "--gqrx-port", QString::number(port), "--gqrx-dsp-off"}),
           qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  NetworkSource source{[] { return false; }};
  NetworkSource::Target target;
  target.where = {sources::SourceKind::Gqrx, QStringLiteral("127.0.0.1"), port};
  QCOMPARE(source.Start(target).outcome, Outcome::Started);
  const auto tickUntil = [&source](Outcome wanted) {
    QDeadlineTimer deadline(kLevelMs);
    NetworkSource::Result result{Outcome::Sent};
    while (result.outcome != wanted && !deadline.hasExpired()) {
      QTest::qWait(kTickMs);
      result = source.Tick();
    }
    return result;
  };
  QCOMPARE(tickUntil(Outcome::NoReading).reason,
           QStringLiteral("Gqrx at 127.0.0.1:%1: no reading yet (its DSP has not run)").arg(port));
  QTcpSocket other;
  other.connectToHost(QHostAddress::LocalHost, port);
  QVERIFY(other.waitForConnected(kStartMs));
  other.write("U DSP 1\n");
  QCOMPARE(tickUntil(Outcome::Read).levels.value(0, 101), 101);
  QCOMPARE(Levels(source, 2), QList<int>(2, 101));
  other.write("U DSP 0\n");
  QCOMPARE(tickUntil(Outcome::NoReading).reason, QStringLiteral("Gqrx at 127.0.0.1:%1: its DSP is stopped, no reading").arg(port));
  QVERIFY(source.Note().isEmpty());  // 2.17.7 serves them both
  QCOMPARE(other.state(), QAbstractSocket::ConnectedState);
  source.Stop();
  Stop(sim);

  QProcess old;
  QVERIFY2(StartSim(old, dir.filePath("old.tty"), {"--level", "101", "--gqrx-port", QString::number(port), "--gqrx-version", "2.15.9"}),
           qPrintable(QString::fromLocal8Bit(old.readAllStandardError())));
  QCOMPARE(source.Start(target).outcome, Outcome::Started);
  QCOMPARE(Levels(source, 2), QList<int>(2, 101));
  QTRY_VERIFY_WITH_TIMEOUT((source.Tick(), source.Note().contains(QStringLiteral("is Gqrx 2.15.9, which serves one remote client"))),
                           kLevelMs);
  QTcpSocket second;
  second.connectToHost(QHostAddress::LocalHost, port);
  QVERIFY(second.waitForConnected(kStartMs));
  QCOMPARE(tickUntil(Outcome::Gone).outcome, Outcome::Gone);
  source.Stop();
  Stop(old);
}

QTEST_GUILESS_MAIN(TestSourceServers)
#include "tst_source_servers.moc"
