// The needle's motion as functions of time, the peak mark's hold and fall on
// a clock the test turns, with the hold and fall the meter is told.
#include <QTest>
#include <cmath>

#include "needle/Motion.h"
#include "needle/PeakHold.h"

using needle::Ballistics;
using needle::Motion;

Q_DECLARE_METATYPE(needle::Ballistics)

namespace {

// Where a step from `from` to `to` has brought the needle after ms, asked in
// frames of frameMs as the window does.
double After(Ballistics kind, double from, double to, double ms, double frameMs = 1000.0 / 60.0) {
  Motion motion{from, 0.0};
  double done = 0.0;
  while (done < ms) {
    const double step = std::min(frameMs, ms - done);
    motion = needle::Advance(kind, motion, to, step);
    done += step;
  }
  return motion.Level;
}

// The share of the step left to go.
double Left(Ballistics kind, double from, double to, double ms) { return (After(kind, from, to, ms) - to) / (from - to); }

}  // namespace

class TestNeedleMotion : public QObject {
  Q_OBJECT

 private slots:
  void stepResponse_data();
  void stepResponse();
  void independentOfFrameRate();
  void coilOvershootStaysSmall();
  void peakHoldsThenFalls();
  void peakResetAndRise();
  void peakHoldAndFallAsTold_data();
  void peakHoldAndFallAsTold();
};

void TestNeedleMotion::stepResponse_data() {
  QTest::addColumn<Ballistics>("kind");
  QTest::addColumn<double>("from");
  QTest::addColumn<double>("to");
  QTest::addColumn<double>("ms");
  QTest::addColumn<double>("minLeft");  // share of the step still to go, at least
  QTest::addColumn<double>("maxLeft");  // and at most

  QTest::newRow("direct up: there at once") << Ballistics::Direct << 30.0 << 150.0 << 1.0 << 0.0 << 0.0;
  QTest::newRow("direct down: there at once") << Ballistics::Direct << 150.0 << 30.0 << 1.0 << 0.0 << 0.0;
  QTest::newRow("quasi-peak up: halfway in 2 ms") << Ballistics::QuasiPeak << 30.0 << 150.0 << 2.0 << 0.3 << 0.4;
  QTest::newRow("quasi-peak up: there in 10 ms") << Ballistics::QuasiPeak << 30.0 << 150.0 << 10.0 << 0.0 << 0.01;
  QTest::newRow("quasi-peak down: 1/e after 500 ms") << Ballistics::QuasiPeak << 150.0 << 30.0 << 500.0 << 0.36 << 0.38;
  QTest::newRow("quasi-peak down: most left after 100 ms") << Ballistics::QuasiPeak << 150.0 << 30.0 << 100.0 << 0.8 << 0.83;
  QTest::newRow("quasi-peak down: on its way at 300 ms") << Ballistics::QuasiPeak << 150.0 << 30.0 << 300.0 << 0.5 << 0.6;
  QTest::newRow("quasi-peak down: there in 3 s") << Ballistics::QuasiPeak << 150.0 << 30.0 << 3000.0 << 0.0 << 0.003;
  QTest::newRow("coil up: under way at 100 ms") << Ballistics::MovingCoil << 30.0 << 150.0 << 100.0 << 0.3 << 0.7;
  QTest::newRow("coil up: near at 300 ms") << Ballistics::MovingCoil << 30.0 << 150.0 << 300.0 << -0.015 << 0.03;
  QTest::newRow("coil down: near at 300 ms") << Ballistics::MovingCoil << 150.0 << 30.0 << 300.0 << -0.015 << 0.03;
  QTest::newRow("coil: settled at 1 s") << Ballistics::MovingCoil << 150.0 << 30.0 << 1000.0 << -0.002 << 0.002;
}

void TestNeedleMotion::stepResponse() {
  QFETCH(Ballistics, kind);
  QFETCH(double, from);
  QFETCH(double, to);
  QFETCH(double, ms);
  QFETCH(double, minLeft);
  QFETCH(double, maxLeft);
  const double left = Left(kind, from, to, ms);
  QVERIFY2(left >= minLeft && left <= maxLeft, qPrintable(QString::number(left)));
}

void TestNeedleMotion::independentOfFrameRate() {
  // A slow frame must not change where the needle is, only how often it is shown.
  for (Ballistics kind : {Ballistics::QuasiPeak, Ballistics::MovingCoil}) {
    const double fine = After(kind, 160.0, 40.0, 400.0, 1.0);
    const double coarse = After(kind, 160.0, 40.0, 400.0, 50.0);
    QVERIFY(std::abs(fine - coarse) < 1e-6);
  }
}

void TestNeedleMotion::coilOvershootStaysSmall() {
  Motion motion{30.0, 0.0};
  double highest = 0.0;
  for (int ms = 0; ms < 2000; ++ms) {
    motion = needle::Advance(Ballistics::MovingCoil, motion, 130.0, 1.0);
    highest = std::max(highest, motion.Level);
  }
  QVERIFY(highest > 130.0);                   // slightly damped: it does go over
  QVERIFY(highest - 130.0 < 0.015 * 100.0);   // by less than 1.5 % of the step
  QVERIFY(needle::AtRest(motion, 130.0));
}

void TestNeedleMotion::peakHoldsThenFalls() {
  needle::PeakHold peak;
  peak.Needle(160.0, 0);
  peak.Needle(40.0, 10);
  QCOMPARE(peak.Level(10), 160.0);
  QCOMPARE(peak.Level(1000), 160.0);   // held for a second from the peak
  QCOMPARE(peak.NextChange(500), 1000);
  QCOMPARE(peak.Level(1500), 145.0);   // then 30 levels (20 dB) a second
  QCOMPARE(peak.NextChange(1500), 1500);
  QCOMPARE(peak.Level(6000), 40.0);    // until it meets the needle
  QVERIFY(!peak.Above(6000));
  QCOMPARE(peak.NextChange(6000), -1);
  // A needle rising into the falling mark lifts it and holds it anew.
  peak.Needle(140.0, 1800);
  peak.Needle(40.0, 1900);
  QCOMPARE(peak.Level(2700), 140.0);
  QCOMPARE(peak.Level(3300), 125.0);
}

void TestNeedleMotion::peakResetAndRise() {
  needle::PeakHold peak;
  peak.Needle(200.0, 0);
  peak.Needle(50.0, 100);
  peak.Reset(200);
  QCOMPARE(peak.Level(200), 50.0);
  QVERIFY(!peak.Above(300));
  // A needle below a falling mark does not lift it.
  peak.Needle(120.0, 300);
  peak.Needle(60.0, 400);
  peak.Needle(100.0, 1700);
  QCOMPARE(peak.Level(1700), 108.0);
}

void TestNeedleMotion::peakHoldAndFallAsTold_data() {
  QTest::addColumn<qint64>("holdMs");
  QTest::addColumn<double>("fallDbPerS");
  QTest::newRow("long hold, slow fall") << qint64(3000) << 5.0;
  QTest::newRow("no hold, fast fall") << qint64(0) << 60.0;
  QTest::newRow("the usual") << qint64(1000) << 20.0;
}

void TestNeedleMotion::peakHoldAndFallAsTold() {
  QFETCH(qint64, holdMs);
  QFETCH(double, fallDbPerS);
  needle::PeakHold peak;
  peak.SetTimes(holdMs, fallDbPerS);
  peak.Needle(190.0, 100);
  peak.Needle(30.0, 110);
  QCOMPARE(peak.Level(100 + holdMs), 190.0);
  QCOMPARE(peak.NextChange(110), std::max<qint64>(110, 100 + holdMs));
  // Half a second into the fall: half the rate, in levels (1.5 a dB).
  QCOMPARE(peak.Level(100 + holdMs + 500), 190.0 - fallDbPerS * 1.5 / 2);
  QVERIFY(!peak.Above(100 + holdMs + qint64(1000 * 160 / (fallDbPerS * 1.5)) + 1));
}

QTEST_APPLESS_MAIN(TestNeedleMotion)
#include "tst_needle_motion.moc"
