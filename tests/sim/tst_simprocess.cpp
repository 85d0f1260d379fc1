// nimbrel-sim as a real process on its pty, polled the way the meter polls:
// through the real port code, by the link it printed, with levels whose bytes
// a cooked terminal would eat; then stopped by SIGTERM, taking its link along.
#include <signal.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/comm/PosixComm.h"
#include "serial/CivFrame.h"

namespace {

constexpr int kStartMs = 15000;  // a sanitized build starts slowly
constexpr int kReplyMs = 5000;
constexpr int kStopMs = 10000;
constexpr std::uint8_t kSim = 0xE0;
constexpr std::uint8_t kMeter = 0xE1;

QString SimBinary() { return qEnvironmentVariable("NIMBREL_SIM_BINARY"); }

// The "key=value" lines the sim prints at start, waited for with a bound.
QMap<QString, QString> WaitForAnnouncement(QProcess& sim) {
  QMap<QString, QString> seen;
  QDeadlineTimer deadline(kStartMs);
  while (!(seen.contains("link") && seen.contains("pty")) && !deadline.hasExpired()) {
    if (!sim.canReadLine() && !sim.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) break;
    while (sim.canReadLine()) {
      const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) seen[line.left(eq)] = line.mid(eq + 1);
    }
  }
  return seen;
}

// One query out, bytes in until a whole meter reply is there.
int PollLevel(platform::Comm& comm, platform::PortHandle port) {
  const QByteArray query = civ::MeterQuery(kSim, kMeter);
  if (comm.Write(port, reinterpret_cast<const std::uint8_t*>(query.constData()), std::size_t(query.size())) !=
      query.size())
    return -2;
  QByteArray frame;
  QDeadlineTimer deadline(kReplyMs);
  while (!deadline.hasExpired()) {
    std::uint8_t byte = 0;
    if (comm.Read(port, &byte, 1) != 1) {
      QTest::qWait(2);
      continue;
    }
    frame.append(static_cast<char>(byte));
    if (byte != civ::kEndOfMessage) continue;
    if (civ::IsMeterReply(frame)) return civ::DecodeMeterLevel(frame);
    frame.clear();
  }
  return -3;
}

}  // namespace

class TestSimProcess : public QObject {
  Q_OBJECT

 private slots:
  void levelsCrossAndTheLinkGoesOnSigterm();
  void badCommandLineExitsWithTwo();
};

void TestSimProcess::levelsCrossAndTheLinkGoesOnSigterm() {
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");

  QProcess sim;
  sim.setProcessChannelMode(QProcess::SeparateChannels);
  sim.start(SimBinary(), {"--no-window", "--script", "-", "--link", link});
  QVERIFY2(sim.waitForStarted(kStartMs), qPrintable(sim.errorString()));
  // Written before the first query: the sim reads its script input right
  // before each answer, so these are the first three levels sent.
  sim.write("# levels whose bytes a cooked line would eat\n3\n111\n113\n");
  QVERIFY(sim.waitForBytesWritten(kStartMs));

  const QMap<QString, QString> announced = WaitForAnnouncement(sim);
  QVERIFY2(announced.value("link") == link, qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  QVERIFY(announced.value("pty").startsWith("/dev/pts/"));
  QCOMPARE(QFileInfo(link).symLinkTarget(), announced.value("pty"));

  platform::PosixComm comm;
  const platform::PortHandle port = comm.Open(link);
  QVERIFY(platform::IsOpenHandle(port));
  QCOMPARE(PollLevel(comm, port), 3);
  QCOMPARE(PollLevel(comm, port), 111);
  QCOMPARE(PollLevel(comm, port), 113);
  QCOMPARE(PollLevel(comm, port), 113);  // the last level stays
  comm.Close(port);

  ::kill(pid_t(sim.processId()), SIGTERM);
  QVERIFY(sim.waitForFinished(kStopMs));
  QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
  QCOMPARE(sim.exitCode(), 0);
  QVERIFY(!QFileInfo(link).isSymLink());
  QVERIFY(!QFileInfo::exists(link));
}

void TestSimProcess::badCommandLineExitsWithTwo() {
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QProcess sim;
  sim.start(SimBinary(), {"--no-window", "--level", "256"});
  QVERIFY(sim.waitForFinished(kStopMs));
  QCOMPARE(sim.exitCode(), 2);
  const QList<QByteArray> lines = sim.readAllStandardError().trimmed().split('\n');
  QCOMPARE(lines.size(), 1);
  QVERIFY(lines.first().contains("--level"));
  QVERIFY(sim.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_simprocess.moc"
