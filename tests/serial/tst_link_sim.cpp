// The polling link end to end with real parts: the stand-in receiver as a
// real process on its pty, the meter's termios port polling it, the needle
// following a scripted sequence of levels, and a stop and a new start.
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include "needle/NeedleMath.h"
#include "platform/comm/PosixComm.h"
#include "tests/support/MeterFixture.h"

namespace {

constexpr int kBoundMs = 10000;

// Waits, bounded, for the sim's "link=PATH" line.
QString WaitForLink(QProcess& sim) {
  QDeadlineTimer deadline(kBoundMs);
  while (!deadline.hasExpired()) {
    while (sim.canReadLine()) {
      const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
      if (line.startsWith(QLatin1String("link="))) return line.mid(5);
    }
    sim.waitForReadyRead(100);
  }
  return {};
}

// Records the needle's angle at every paint: each decoded frame repaints at
// once, so two frames read in one drain are both seen.
class NeedleRecorder : public QObject {
 public:
  explicit NeedleRecorder(TFormSmeter& meter) : FMeter(meter) { meter.PaintBoxSmeter->installEventFilter(this); }
  ~NeedleRecorder() override { FMeter.PaintBoxSmeter->removeEventFilter(this); }

  // Runs the event loop until count distinct angles have been painted in turn.
  QList<double> Follow(qsizetype count) {
    QDeadlineTimer deadline(kBoundMs);
    while (Angles.size() < count && !deadline.hasExpired()) QTest::qWait(1);
    return Angles;
  }

  QList<double> Angles;
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++Paints;
    if (Angles.isEmpty() || Angles.last() != FMeter.PaintBoxSmeter->Angle()) Angles << FMeter.PaintBoxSmeter->Angle();
    return false;
  }

 private:
  TFormSmeter& FMeter;
};

}  // namespace

class TestLinkWithSim : public QObject {
  Q_OBJECT

 private slots:
  void needleFollowsScriptedLevels();
};

void TestLinkWithSim::needleFollowsScriptedLevels() {
  QTemporaryDir simDir;
  QProcess sim;
  sim.start(qEnvironmentVariable("NIMBREL_SIM_BINARY"),
            {QStringLiteral("--no-window"), QStringLiteral("--script"), QStringLiteral("-"), QStringLiteral("--link"),
             simDir.filePath(QStringLiteral("cat.tty"))});
  QVERIFY(sim.waitForStarted(kBoundMs));
  const QString link = WaitForLink(sim);
  QVERIFY2(!link.isEmpty(), "nimbrel-sim announced no link");
  // 3, 111 and 113 travel as the bytes 03, 01 11 and 01 13: interrupt, XON and
  // XOFF to a terminal that is not in raw mode.
  sim.write("200\n3\n111\n113\n");

  platform::PosixComm comm;
  QByteArray settings = testing::TemplateSettings();
  testing::MeterFixture f(settings.replace("COM11", link.toLocal8Bit()), false);
  f.Ports = &comm;
  f.Create();
  TFormSmeter& m = *f.Meter;
  auto recorder = std::make_unique<NeedleRecorder>(m);
  m.ShowMainForm();
  QVERIFY(QTest::qWaitForWindowExposed(&m));
  // The first paint of the face, at rest, is not the link's.
  QTRY_VERIFY_WITH_TIMEOUT(recorder->Paints > 0, kBoundMs);
  recorder->Angles.clear();
  m.KelButtonSynchClick();
  QVERIFY(f.Errors.isEmpty());

  const QList<double> expected = {needle::AngleForLevel(200), needle::AngleForLevel(3),
                                  needle::AngleForLevel(111), needle::AngleForLevel(113)};
  QCOMPARE(recorder->Follow(expected.size()), expected);

  m.KelButtonSynchOnClick();
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::RestAngle());
  sim.write("150\n");
  recorder.reset();
  m.KelButtonSynchClick();  // the same port once more, from the same program
  // Replies still queued from before the stop may come first; 150 comes last.
  QDeadlineTimer deadline(kBoundMs);
  while (m.PaintBoxSmeter->Angle() != needle::AngleForLevel(150) && !deadline.hasExpired()) QTest::qWait(1);
  QCOMPARE(m.PaintBoxSmeter->Angle(), needle::AngleForLevel(150));
  m.KelButtonSynchOnClick();

  sim.terminate();
  QVERIFY(sim.waitForFinished(kBoundMs));
  QCOMPARE(sim.exitCode(), 0);
}

QTEST_MAIN(TestLinkWithSim)
#include "tst_link_sim.moc"
