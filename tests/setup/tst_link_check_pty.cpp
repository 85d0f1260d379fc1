// The CAT link check on a real pseudo-terminal: nimbrel-sim plays the
// receiver on its side, the meter opens the other side through termios, and
// the check waits real 25 ms turns.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "app/UnitSmeter.h"
#include "platform/comm/PosixComm.h"
#include "setup/UnitSetup.h"
#include "tests/support/MeterFixture.h"

namespace {

constexpr int kStartTimeoutMs = 10000;

// One nimbrel-sim on a link in a scratch folder; stopped when it goes.
class Sim {
 public:
  Sim(const QString& linkPath, const QStringList& options) : FLink(linkPath) {
    FProcess.setProgram(QStringLiteral(NIMBREL_SIM));
    FProcess.setArguments(QStringList{QStringLiteral("--no-window"), QStringLiteral("--link"), linkPath} + options);
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start();
  }
  ~Sim() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(kStartTimeoutMs)) FProcess.kill();
    FProcess.waitForFinished(kStartTimeoutMs);
  }
  // Bounded: the sim announces its link on standard output once it is there.
  bool WaitReady() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
      if (FProcess.canReadLine() && FProcess.readLine().startsWith("link=")) return QFile::exists(FLink);
      if (FProcess.state() == QProcess::NotRunning) return false;
      FProcess.waitForReadyRead(100);
    }
    return false;
  }

 private:
  QString FLink;
  QProcess FProcess;
};

// The real termios ports, made before the meter that uses them and gone after it.
struct RealPorts {
  platform::PosixComm Posix;
};

// A meter on the real termios ports in a scratch working directory, with
// error boxes recorded; sleeps are real.
struct PtyMeter : RealPorts, testing::MeterFixture {
  PtyMeter() : MeterFixture(testing::TemplateSettings(), false) {
    Application.SetSleeper({});
    Ports = &Posix;
    Create();
    Meter->FormShow();
    Setup->FormShow();
  }
  void Select(const QString& port) {
    Setup->ComboBoxPerseus->addItem(port);
    Setup->ComboBoxPerseus->setCurrentText(port);
  }
  QString Link() const { return Dir.filePath(QStringLiteral("cat.tty")); }
};

}  // namespace

class TestLinkCheckPty : public QObject {
  Q_OBJECT

 private slots:
  void checkAgainstTheSim_data();
  void checkAgainstTheSim();
  void portHeldByAnotherProgram();
};

void TestLinkCheckPty::checkAgainstTheSim_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QString>("status");  // a pattern
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<QString>("meterLine");
  const QString ok = QStringLiteral("^[1-9][0-9]? - Ok$");
  const QColor lime(0, 255, 0), red(255, 0, 0);
  QTest::newRow("answering") << QStringList{"--level", "120"} << ok << lime << "meter: level 120 (S9+13)";
  QTest::newRow("echoing the query first") << QStringList{"--echo", "--level", "7"} << ok << lime << "meter: level 7 (<S0)";
  QTest::newRow("addressed elsewhere: silence") << QStringList{"--address", "70"} << "^Error$" << red << "";
  QTest::newRow("silent") << QStringList{"--silent"} << "^Error$" << red << "";
  QTest::newRow("the bus's echo of a radio that is off") << QStringList{"--bus-echo", "--silent"} << "^Error$" << red
                                                          << "";
  QTest::newRow("its frequency sent unasked before each reply")
      << QStringList{"--transceive", "10", "--delay", "60", "--level", "30"} << ok << lime << "meter: level 30 (S1)";
  QTest::newRow("refusing the meter query") << QStringList{"--refuse-meter"} << ok << lime << "meter: refused (FA)";
  QTest::newRow("the meter's reply lost in a collision")
      << QStringList{"--collisions", "2"} << ok << lime << "meter: no answer";
}

void TestLinkCheckPty::checkAgainstTheSim() {
  QFETCH(QStringList, options);
  QFETCH(QString, status);
  QFETCH(QColor, colour);
  QFETCH(QString, meterLine);
  PtyMeter m;
  Sim sim(m.Link(), options);
  QVERIFY2(sim.WaitReady(), "nimbrel-sim did not put its link in place");
  m.Select(m.Link());
  // Twice: the first check must leave the port closed and free for the next.
  for (int round = 0; round < 2; ++round) {
    m.Setup->ButtonTestPerseusClick();
    QVERIFY2(QRegularExpression(status).match(m.Setup->StatusText()).hasMatch(), qPrintable(m.Setup->StatusText()));
    QCOMPARE(m.Setup->StatusColour(), colour);
    QCOMPARE(m.Setup->MeterLineText(), meterLine);
    QVERIFY(m.Errors.isEmpty());
  }
}

void TestLinkCheckPty::portHeldByAnotherProgram() {
  PtyMeter m;
  Sim sim(m.Link(), {});
  QVERIFY(sim.WaitReady());
  m.Select(m.Link());
  platform::PosixComm other;
  const platform::PortHandle held = other.Open(m.Link());
  QVERIFY(platform::IsOpenHandle(held));
  m.Setup->ButtonTestPerseusClick();
  QCOMPARE(m.Errors, QStringList{QStringLiteral("Impossible to open serial port: ") + m.Link() + "\n\r" + m.Link() +
                                   ": in use by another program"});
  QCOMPARE(m.Setup->StatusText(), QString());
  other.Close(held);
  m.Errors.clear();
  m.Setup->ButtonTestPerseusClick();
  QVERIFY(m.Setup->StatusText().endsWith(QStringLiteral(" - Ok")));
}

QTEST_MAIN(TestLinkCheckPty)
#include "tst_link_check_pty.moc"
