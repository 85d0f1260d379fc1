// Level to needle angle and needle points, against the worked results of the
// level rule, and the exact doubles of the two stops.
#include <QTest>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "needle/NeedleMath.h"

namespace {
// Checks the mapping from level to angle and from angle to pixel points as pure arithmetic, with
// no window or application. The sample rows fix angles and points at chosen levels, the stop tests
// compare the end angles bit for bit, and the last test walks each level between the stops to show
// that none repeats or falls back.
constexpr std::uint64_t kRestBits = 0x3FE61DE768DFD5C3;   // 0.22 x pi
constexpr std::uint64_t kUpperBits = 0x40069E9565708EFC;  // 0.9 x pi
}  // namespace

class TestNeedleMath : public QObject {
  Q_OBJECT

 private slots:
  void samples_data();
  void samples();
  void stopsAreTheStoredDoubles_data();
  void stopsAreTheStoredDoubles();
  void strictlyRisingBetweenTheStops();
  void pointsAreTheExtendedPrecisionPixels();
};

// Angles are in units of pi and grow as the needle swings from left to right, with 0.5 upright.
// Each level above 21 adds about 0.003216, so 192 gives 0.22 + 171 * 0.003216 = 0.7700. Level 233
// would reach 0.9018 and is held at 0.9.
void TestNeedleMath::samples_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<double>("piUnits");
  QTest::addColumn<QPoint>("outerFrom");
  QTest::addColumn<QPoint>("innerFrom");
  QTest::addColumn<QPoint>("tip");

  const QPoint restOuter(159, 154), restInner(163, 157), restTip(66, 78);
  QTest::newRow("negative level rests") << -5 << 0.2200 << restOuter << restInner << restTip;
  QTest::newRow("zero rests") << 0 << 0.2200 << restOuter << restInner << restTip;
  QTest::newRow("20 rests") << 20 << 0.2200 << restOuter << restInner << restTip;
  QTest::newRow("21 is the rest level") << 21 << 0.2200 << restOuter << restInner << restTip;
  // One level moves the tip by a pixel or two, while the two points near the pivot still round to
  // their rest positions.
  QTest::newRow("22 first to move") << 22 << 0.2232 << QPoint(159, 154) << QPoint(163, 157) << QPoint(67, 76);
  QTest::newRow("30 over S1") << 30 << 0.2489 << QPoint(160, 152) << QPoint(164, 156) << QPoint(75, 68);
  QTest::newRow("101 over S9") << 101 << 0.4773 << QPoint(176, 145) << QPoint(177, 150) << QPoint(168, 25);
  QTest::newRow("108 nearest vertical") << 108 << 0.4998 << QPoint(178, 145) << QPoint(178, 150) << QPoint(178, 25);
  QTest::newRow("109 just past vertical") << 109 << 0.5030 << QPoint(178, 145) << QPoint(178, 150) << QPoint(179, 25);
  QTest::newRow("116 over +10") << 116 << 0.5256 << QPoint(180, 145) << QPoint(180, 150) << QPoint(190, 25);
  QTest::newRow("120") << 120 << 0.5384 << QPoint(181, 145) << QPoint(180, 150) << QPoint(195, 26);
  QTest::newRow("192 over +60") << 192 << 0.7700 << QPoint(197, 153) << QPoint(193, 157) << QPoint(287, 74);
  const QPoint stopOuter(202, 162), stopInner(197, 164), stopTip(316, 125);
  // The points equal those at the stop because the remaining 0.0013 is lost in rounding to pixels;
  // only the angle column tells 232 from 233.
  QTest::newRow("232 last below the stop") << 232 << 0.8987 << stopOuter << stopInner << stopTip;
  QTest::newRow("233 first at the stop") << 233 << 0.9000 << stopOuter << stopInner << stopTip;
  QTest::newRow("255 top of the byte") << 255 << 0.9000 << stopOuter << stopInner << stopTip;
  QTest::newRow("1000 far beyond") << 1000 << 0.9000 << stopOuter << stopInner << stopTip;
}

void TestNeedleMath::samples() {
  QFETCH(int, level);
  QFETCH(double, piUnits);
  QFETCH(QPoint, outerFrom);
  QFETCH(QPoint, innerFrom);
  QFETCH(QPoint, tip);
  const double angle = needle::AngleForLevel(level);
  const double inPi = angle / std::numbers::pi;
  // The worked results give four decimals.
  QVERIFY2(std::abs(inPi - piUnits) < 0.00006, qPrintable(QString::number(inPi, 'f', 6)));
  QCOMPARE(needle::PointAt(angle, needle::kOuterFrom), outerFrom);
  QCOMPARE(needle::PointAt(angle, needle::kInnerFrom), innerFrom);
  QCOMPARE(needle::PointAt(angle, needle::kTip), tip);
}

void TestNeedleMath::stopsAreTheStoredDoubles_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<quint64>("bits");
  // The extreme integers show that the limits hold without overflow: subtracting 21 from INT_MIN
  // as an int would be undefined.
  QTest::newRow("lowest integer") << INT_MIN << quint64(kRestBits);
  QTest::newRow("zero") << 0 << quint64(kRestBits);
  QTest::newRow("rest level 21") << 21 << quint64(kRestBits);
  QTest::newRow("233") << 233 << quint64(kUpperBits);
  QTest::newRow("highest integer") << INT_MAX << quint64(kUpperBits);
}

void TestNeedleMath::stopsAreTheStoredDoubles() {
  QFETCH(int, level);
  QFETCH(quint64, bits);
  // Compared as bits because QCOMPARE on doubles allows a small relative difference and would let
  // a change in the last digits pass.
  QCOMPARE(std::bit_cast<std::uint64_t>(needle::RestAngle()), kRestBits);
  QCOMPARE(std::bit_cast<std::uint64_t>(needle::UpperStop()), kUpperBits);
  QCOMPARE(quint64(std::bit_cast<std::uint64_t>(needle::AngleForLevel(level))), bits);
}

void TestNeedleMath::strictlyRisingBetweenTheStops() {
  // Starts at 22 because all levels up to 21 share the rest angle, and ends at 233 because the
  // levels from there on share the upper stop.
  for (int level = 22; level <= 233; ++level)
    QVERIFY2(needle::AngleForLevel(level) > needle::AngleForLevel(level - 1), qPrintable(QString::number(level)));
  QCOMPARE(needle::AngleForLevel(232) < needle::UpperStop(), true);
}

// The points are worked out in single precision for speed; at every whole
// level they are the pixels the products in extended precision round to.
void TestNeedleMath::pointsAreTheExtendedPrecisionPixels() {
  for (int level = 0; level <= 255; ++level) {
    const long double a = needle::AngleForLevel(level);
    for (int r : {needle::kInnerFrom, needle::kOuterFrom, 60, needle::kTip}) {
      const QPoint exact(needle::kPivotX - int(std::nearbyint(std::cos(a) * r)),
                         needle::kPivotY - int(std::nearbyint(std::sin(a) * r)));
      QVERIFY2(needle::PointAt(double(a), r) == exact, qPrintable(QStringLiteral("level %1, r %2").arg(level).arg(r)));
    }
  }
}

QTEST_APPLESS_MAIN(TestNeedleMath)
#include "tst_needle_math.moc"
