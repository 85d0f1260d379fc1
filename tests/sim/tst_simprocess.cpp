// nimbrel-sim as a real process on its pty, polled the way the meter polls:
// through the real port code, by the link it printed, with levels whose bytes
// a cooked terminal would eat; then stopped by SIGTERM, taking its link along.
// And the same process as other CI-V programs see it: Hamlib's own client,
// rigctl, reads and tunes it at its default address, and --log shows it all.
#include <signal.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "platform/comm/PosixComm.h"
#include "serial/CivFrame.h"

namespace {

constexpr int kStartMs = 15000;  // a sanitized build starts slowly
constexpr int kReplyMs = 5000;
constexpr int kStopMs = 10000;
constexpr int kRigctlMs = 60000;  // its own timeouts and retries are longer than a reply
constexpr std::uint8_t kSim = 0xE0;
constexpr std::uint8_t kMeter = 0xE1;

QString SimBinary() { return qEnvironmentVariable("NIMBREL_SIM_BINARY"); }
QString RigctlBinary() { return qEnvironmentVariable("RIGCTL_BINARY"); }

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
  const QByteArray query = serial::MeterQuery(kSim, kMeter);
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
    if (byte != serial::kEndOfMessage) continue;
    if (serial::IsMeterReply(frame)) return serial::DecodeMeterLevel(frame);
    frame.clear();
  }
  return -3;
}

// The sim started --no-window on link with args, once it has announced that link.
bool StartSim(QProcess& sim, const QString& link, const QStringList& args) {
  sim.setProcessChannelMode(QProcess::SeparateChannels);
  sim.start(SimBinary(), QStringList{"--no-window", "--link", link} + args);
  if (!sim.waitForStarted(kStartMs)) return false;
  return WaitForAnnouncement(sim).value("link") == link;
}

// What rigctl printed, a line each; its errors fail the test.
QStringList RunRigctl(const QStringList& args) {
  QProcess rigctl;
  rigctl.start(RigctlBinary(), args);
  if (!rigctl.waitForFinished(kRigctlMs)) return {QStringLiteral("rigctl did not finish")};
  const QString err = QString::fromLocal8Bit(rigctl.readAllStandardError());
  if (err.contains(QLatin1String("error"), Qt::CaseInsensitive)) return {err};
  return QString::fromLocal8Bit(rigctl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void StopSim(QProcess& sim) {
  ::kill(pid_t(sim.processId()), SIGTERM);
  sim.waitForFinished(kStopMs);
}

}  // namespace

class TestSimProcess : public QObject {
  Q_OBJECT

 private slots:
  void levelsCrossAndTheLinkGoesOnSigterm();
  void refusedStartSaysWhy_data();
  void refusedStartSaysWhy();
  void logWriteFailureStops();
  void rigctlReadsAndTunes_data();
  void rigctlReadsAndTunes();
  void gqrxStandInAnswersItsLines();
  void busEchoAndUnaskedFramesWhileSilent();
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

void TestSimProcess::refusedStartSaysWhy_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("mentions");
  QTest::newRow("bad command line") << QStringList{"--level", "256"} << 2 << "--level";
  QTest::newRow("log that cannot be written") << QStringList{"--log", "/no/such/folder/traffic.log"} << 1
                                              << "/no/such/folder/traffic.log";
  QTest::newRow("log through a link") << QStringList{"--log", "<dir>/link.log"} << 1 << "symbolic link";
  QTest::newRow("log a FIFO nobody reads") << QStringList{"--log", "<dir>/fifo"} << 1 << "FIFO";
}

void TestSimProcess::refusedStartSaysWhy() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, mentions);
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  const QString victim = dir.filePath("victim.txt");
  QFile kept(victim);
  QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
  kept.close();
  QVERIFY(QFile::link(victim, dir.filePath("link.log")));
  QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
  args.replaceInStrings("<dir>", dir.path());
  QProcess sim;
  sim.start(SimBinary(), QStringList{"--no-window", "--link", link} + args);
  QVERIFY(sim.waitForFinished(kStopMs));
  QCOMPARE(sim.exitCode(), exitCode);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), QByteArray("kept"));
  const QList<QByteArray> lines = sim.readAllStandardError().trimmed().split('\n');
  QCOMPARE(lines.size(), 1);
  QVERIFY2(lines.first().contains(mentions.toLocal8Bit()), lines.first().constData());
  QVERIFY(sim.readAllStandardOutput().isEmpty());
  QVERIFY(!QFileInfo(link).isSymLink());
}

// A log on a full disk: the first line that cannot be written ends the
// stand-in with status 1 and the reason, never a silent loss.
void TestSimProcess::logWriteFailureStops() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  QProcess sim;
  QVERIFY(StartSim(sim, link, {"--log", "/dev/full"}));
  platform::PosixComm comm;
  const platform::PortHandle port = comm.Open(link);
  QVERIFY(platform::IsOpenHandle(port));
  PollLevel(comm, port);
  comm.Close(port);
  sim.waitForFinished(kStopMs);
  if (sim.state() != QProcess::NotRunning) {
    sim.kill();
    sim.waitForFinished(kStopMs);
    QFAIL("the stand-in went on after its log failed");
  }
  QCOMPARE(sim.exitCode(), 1);
  QVERIFY2(sim.readAllStandardError().contains("cannot write the log /dev/full"), "no reason given");
}

void TestSimProcess::rigctlReadsAndTunes_data() {
  QTest::addColumn<QStringList>("simArgs");
  QTest::addColumn<QStringList>("rigArgs");
  QTest::addColumn<QString>("address");  // the sim's, as its log shows it
  QTest::addColumn<bool>("allAnswered");  // nothing rigctl asks at start is refused

  using L = QStringList;
  // Both sides at their defaults: rigctl only needs to be told the sim's
  // address, E0, which is also its own.
  QTest::newRow("no options, as an IC-7300 at E0") << L{} << L{"-m", "3073", "-c", "0xE0"} << "E0" << true;
  QTest::newRow("IC-7300") << L{"--model", "ic7300"} << L{"-m", "3073"} << "94" << true;
  QTest::newRow("IC-7300 over USB at 19200 baud") << L{"--model", "ic7300", "--wire-baud", "19200"}
                                                  << L{"-m", "3073"} << "94" << true;
  QTest::newRow("IC-7300 on a CI-V bus at 19200 baud")
      << L{"--model", "ic7300", "--wire-baud", "19200", "--wire-duplex", "half"} << L{"-m", "3073"} << "94" << true;
  // The receivers lack commands that Hamlib tries first and then does without.
  QTest::newRow("IC-R8600") << L{"--model", "icr8600"} << L{"-m", "3079"} << "96" << false;
  QTest::newRow("IC-R75") << L{"--model", "icr75"} << L{"-m", "3039"} << "5A" << false;
}

void TestSimProcess::rigctlReadsAndTunes() {
  QFETCH(QStringList, simArgs);
  QFETCH(QStringList, rigArgs);
  QFETCH(QString, address);
  QFETCH(bool, allAnswered);
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QVERIFY2(QFileInfo(RigctlBinary()).isExecutable(),
           qPrintable(QStringLiteral("rigctl (%1) is missing: scripts/deps installs libhamlib-utils")
                          .arg(RigctlBinary())));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  const QString logPath = dir.filePath("traffic.log");

  QProcess sim;
  QVERIFY2(StartSim(sim, link, simArgs + QStringList{"--level", "77", "--log", logPath}),
           qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  // Hamlib serves a read right after a set from its own cache, so the
  // read-back is a second rigctl, which has to ask the sim.
  const QStringList port = rigArgs + QStringList{"-r", link, "-s", "19200"};
  const QStringList first = RunRigctl(port + QStringList{"l", "RAWSTR", "f", "m", "F", "14074000", "M", "USB", "0"});
  const QStringList second = RunRigctl(port + QStringList{"f", "m"});
  StopSim(sim);
  // Level; frequency; mode and passband. Then the frequency and mode set.
  QCOMPARE(first.mid(0, 3), (QStringList{"77", "7200000", "AM"}));
  QCOMPARE(first.size(), 4);
  QCOMPARE(second.mid(0, 2), (QStringList{"14074000", "USB"}));
  QCOMPARE(second.size(), 3);

  // The log holds each frame with what became of it, and each reply.
  QFile log(logPath);
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QString traffic = QString::fromLatin1(log.readAll());
  const QString query = QStringLiteral("in  FE FE %1 E0 15 02 FD\n").arg(address);
  const QString reply = QStringLiteral("out FE FE E0 %1 15 02 00 77 FD\n").arg(address);
  QVERIFY2(traffic.contains(query) && traffic.contains(reply), qPrintable(traffic));
  QVERIFY2(traffic.contains(QStringLiteral("in  FE FE %1 E0 05 00 40 07 14 00 FD  (done)").arg(address)) ||
               traffic.contains(QStringLiteral("in  FE FE %1 E0 25 00 00 40 07 14 00 FD  (done)").arg(address)),
           qPrintable(traffic));
  if (allAnswered) QVERIFY2(!traffic.contains(QLatin1String("(refused)")), qPrintable(traffic));
}

void TestSimProcess::busEchoAndUnaskedFramesWhileSilent() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath("cat.tty");
  QProcess sim;
  QVERIFY2(StartSim(sim, link, {"--bus-echo", "--silent", "--transceive", "20", "--foreign", "20"}),
           qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));
  platform::PosixComm comm;
  const platform::PortHandle port = comm.Open(link);
  QVERIFY(platform::IsOpenHandle(port));
  const QByteArray query = serial::MeterQuery(kSim, kMeter);
  QCOMPARE(comm.Write(port, reinterpret_cast<const std::uint8_t*>(query.constData()), std::size_t(query.size())),
           query.size());

  const QByteArray transceive = QByteArray::fromHex("FEFE00E000000020070" "0FD");
  const QByteArray foreign = QByteArray::fromHex("FEFE7E7C15020020FD");
  QByteArray heard;
  QDeadlineTimer deadline(kReplyMs);
  while (!(heard.contains(query) && heard.contains(transceive) && heard.contains(foreign)) && !deadline.hasExpired()) {
    std::uint8_t byte = 0;
    if (comm.Read(port, &byte, 1) == 1) heard.append(char(byte));
    else QTest::qWait(2);
  }
  comm.Close(port);
  StopSim(sim);
  QVERIFY2(heard.contains(query), heard.toHex(' ').constData());
  QVERIFY2(heard.contains(transceive), heard.toHex(' ').constData());
  QVERIFY2(heard.contains(foreign), heard.toHex(' ').constData());
  QVERIFY2(!heard.contains(QByteArray::fromHex("FEFEE1E01502")), heard.toHex(' ').constData());  // silent
}

// Gqrx's remote control on a loopback port: a line in, its answer out, for
// more than one client at once; "q" closes one client only. A second sim
// cannot take the same port and says so.
void TestSimProcess::gqrxStandInAnswersItsLines() {
  QVERIFY2(QFileInfo(SimBinary()).isExecutable(), qPrintable(SimBinary()));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  quint16 port = 0;
  {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  QProcess sim;
  QVERIFY2(StartSim(sim, dir.filePath("cat.tty"), {"--level", "131", "--gqrx-port", QString::number(port)}),
           qPrintable(QString::fromLocal8Bit(sim.readAllStandardError())));

  // Answers arrive in the order asked, whole lines.
  const auto ask = [](QTcpSocket& client, const QByteArray& lines, int answerLines) {
    client.write(lines);
    QByteArray answers;
    QDeadlineTimer deadline(kReplyMs);
    while (answers.count('\n') < answerLines && !deadline.hasExpired())
      if (client.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) answers += client.readAll();
    return answers;
  };
  QTcpSocket first, second;
  first.connectToHost(QHostAddress::LocalHost, port);
  second.connectToHost(QHostAddress::LocalHost, port);
  QVERIFY(first.waitForConnected(kReplyMs) && second.waitForConnected(kReplyMs));
  QCOMPARE(ask(first, "l STRENGTH\nf\nm\n\nl SQL\n", 5), QByteArray("-40.0\n7200000\nAM\n10000\nRPRT 1\n"));
  QCOMPARE(ask(second, "l\n", 1), QByteArray("-40.0\n"));
  first.write("q\nf\n");
  QVERIFY(first.state() == QAbstractSocket::UnconnectedState || first.waitForDisconnected(kReplyMs));
  QVERIFY(first.readAll().isEmpty());  // nothing after the q
  QCOMPARE(ask(second, "f\n", 1), QByteArray("7200000\n"));

  QProcess taken;
  const QString takenLink = dir.filePath("second.tty");
  taken.start(SimBinary(), {"--no-window", "--link", takenLink, "--gqrx-port", QString::number(port)});
  QVERIFY(taken.waitForFinished(kStopMs));
  QCOMPARE(taken.exitCode(), 1);
  const QByteArray why = taken.readAllStandardError();
  QVERIFY2(why.contains(QStringLiteral("127.0.0.1:%1").arg(port).toLatin1()), why.constData());
  QVERIFY(!QFileInfo(takenLink).isSymLink());
  StopSim(sim);
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_simprocess.moc"
