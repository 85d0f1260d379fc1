// The polling link on a CI-V bus as real ones behave: nimbrel-sim on a real
// pty plays the receiver with the bus faults it can stage (its own echo of
// every byte, collisions, another radio's replies, a refused meter query),
// and the meter polls it through termios on the offscreen platform.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/ReplyLamp.h"
#include "needle/NeedleMath.h"
#include "platform/comm/PosixComm.h"
#include "tests/support/MeterFixture.h"
#include "tests/support/PaintLog.h"

namespace {

constexpr int kBoundMs = 10000;
// Long enough for 600 queries at the shortest poll interval in a sanitized build.
constexpr int kWatchdogBoundMs = 60000;

// One nimbrel-sim on a link in a scratch folder, stopped when it goes.
class Sim {
 public:
  Sim(const QString& link, const QStringList& options) {
    FProcess.start(qEnvironmentVariable("NIMBREL_SIM_BINARY"),
                   QStringList{QStringLiteral("--no-window"), QStringLiteral("--link"), link} + options);
  }
  ~Sim() {
    FProcess.terminate();
    if (!FProcess.waitForFinished(kBoundMs)) FProcess.kill();
  }
  // Bounded: the sim prints its link once it is in place.
  bool WaitReady() {
    QDeadlineTimer deadline(kBoundMs);
    while (!deadline.hasExpired()) {
      while (FProcess.canReadLine())
        if (FProcess.readLine().startsWith("link=")) return true;
      if (FProcess.state() == QProcess::NotRunning) return false;
      FProcess.waitForReadyRead(100);
    }
    return false;
  }

 private:
  QProcess FProcess;
};

struct RealPorts {
  platform::PosixComm Posix;
};

// A meter on the real termios ports set to poll the sim's link in its
// scratch folder; changes are "Key=value;" lines put in place of the template's.
struct BusMeter : RealPorts, testing::MeterFixture {
  explicit BusMeter(const QList<QByteArray>& changes = {}) : MeterFixture(testing::TemplateSettings(), false) {
    WriteFile(testing::kConfigFile, Settings(changes + QList<QByteArray>{LinkSetting()}));
    Application.SetSleeper({});
    Ports = &Posix;
    Create();
  }
  static QByteArray Settings(const QList<QByteArray>& changes) {
    QByteArray text = testing::TemplateSettings();
    for (const QByteArray& change : changes) {
      const QByteArray key = change.left(change.indexOf('=') + 1);
      const qsizetype at = text.indexOf(key);
      text.replace(at, text.indexOf('\n', at) - at, change);
    }
    return text;
  }
  QString Link() const { return Dir.filePath(QStringLiteral("cat.tty")); }
  QByteArray LinkSetting() const { return "ComCat1=" + Link().toLocal8Bit() + ";"; }
};

// Polls for ms once the needle first stands at level; angles: those painted
// in that time.
void AnglesOnceAt(BusMeter& m, int level, int ms, QList<double>& angles) {
  testing::PaintLog log(*m.Meter);
  m.Meter->ShowMainForm();
  m.Meter->KelButtonSynchClick();
  QTRY_COMPARE_WITH_TIMEOUT(m.Meter->PaintBoxSmeter->Angle(), needle::AngleForLevel(level), kBoundMs);
  const qsizetype from = log.Angles.size();
  QTest::qWait(ms);
  angles = log.Angles.mid(from);  // the stop puts the needle to rest
  m.Meter->KelButtonSynchOnClick();
}

}  // namespace

class TestLinkBus : public QObject {
  Q_OBJECT

 private slots:
  void echoOfASilentRadioIsNoReply();
  void needleSteadyOnABusWithFaults_data();
  void needleSteadyOnABusWithFaults();
  void refusedMeterQueryShowsOnTheLamp();
};

// The bus echoes every query while the radio is off: after 600 unanswered
// query turns (each 2 ticks of 5 ms, so 6 s at the least) the meter says the
// receiver does not reply. Meanwhile one query a second went out, the echo
// of each no answer.
void TestLinkBus::echoOfASilentRadioIsNoReply() {
  BusMeter m({"CheckPerseus=1;", "TimerInterval=5;"});
  const QString log = m.Dir.filePath(QStringLiteral("traffic.log"));
  Sim sim(m.Link(), {"--bus-echo", "--silent", "--log", log});
  QVERIFY2(sim.WaitReady(), "nimbrel-sim did not put its link in place");
  m.Desktop.Add(QStringLiteral("Perseus"), QRect(0, 0, 400, 300));
  m.Meter->ShowMainForm();
  QElapsedTimer clock;
  clock.start();
  m.Meter->KelButtonSynchClick();
  QVERIFY(m.Errors.isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(!m.Errors.isEmpty(), kWatchdogBoundMs);
  const qint64 seconds = clock.elapsed() / 1000;
  QCOMPARE(m.Errors, QStringList{QStringLiteral("Perseus not reply on serial port ") + m.Link()});
  QVERIFY2(seconds >= 6, qPrintable(QString::number(seconds)));
  m.Meter->KelButtonSynchOnClick();
  QFile traffic(log);
  QVERIFY(traffic.open(QIODevice::ReadOnly));
  const qsizetype queries = traffic.readAll().count("in  FE FE E0 E1 15 02 FD");
  QVERIFY2(queries >= 1 && queries <= seconds + 2, qPrintable(QString::number(queries)));
}

void TestLinkBus::needleSteadyOnABusWithFaults_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addRow("every fifth reply cut by a collision") << QStringList{"--collisions", "5"};
  QTest::addRow("the same, with the bus echo and a late radio")
      << QStringList{"--collisions", "5", "--bus-echo", "--delay", "30"};
  QTest::addRow("another radio answers another controller every 100 ms") << QStringList{"--foreign", "100"};
}

// A steady signal: whatever else goes over the bus, the needle stays at its level.
void TestLinkBus::needleSteadyOnABusWithFaults() {
  QFETCH(QStringList, options);
  BusMeter m;
  Sim sim(m.Link(), options + QStringList{"--level", "120"});
  QVERIFY2(sim.WaitReady(), "nimbrel-sim did not put its link in place");
  QList<double> angles;
  AnglesOnceAt(m, 120, 1500, angles);
  if (QTest::currentTestFailed()) return;
  for (double angle : angles) QCOMPARE(angle, needle::AngleForLevel(120));
}

void TestLinkBus::refusedMeterQueryShowsOnTheLamp() {
  BusMeter m;
  Sim sim(m.Link(), {"--refuse-meter"});
  QVERIFY2(sim.WaitReady(), "nimbrel-sim did not put its link in place");
  m.Meter->ShowMainForm();
  m.Meter->KelButtonSynchClick();
  QTRY_COMPARE_WITH_TIMEOUT(m.Meter->ReplyLamp->Shown(), TReplyLamp::State::Refused, kBoundMs);
  QVERIFY2(m.Meter->ReplyLamp->toolTip().contains(QLatin1String("refuse")),
           qPrintable(m.Meter->ReplyLamp->toolTip()));
  QCOMPARE(m.Meter->PaintBoxSmeter->Angle(), needle::RestAngle());
  m.Meter->KelButtonSynchOnClick();
}

QTEST_MAIN(TestLinkBus)
#include "tst_link_bus.moc"
