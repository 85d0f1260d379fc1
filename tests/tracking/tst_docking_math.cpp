// The pure pieces of docking: the meter's place for a receiver corner, the
// steps of a slide, and the title rule of the window lookup.
#include <QTest>
#include <limits>

#include "platform/desktop/X11Desktop.h"
#include "tracking/DockingMath.h"

namespace {
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
}  // namespace

class TestDockingMath : public QObject {
  Q_OBJECT

 private slots:
  void docked_data();
  void docked();
  void slide_data();
  void slide();
  void titleMatches_data();
  void titleMatches();
};

void TestDockingMath::docked_data() {
  QTest::addColumn<QPoint>("receiver");  // left, top
  QTest::addColumn<int>("offsetTop");
  QTest::addColumn<int>("offsetLeft");
  QTest::addColumn<bool>("scrolled");
  QTest::addColumn<QPoint>("meter");

  QTest::newRow("built-in offsets") << QPoint(100, 50) << 365 << 595 << false << QPoint(695, 415);
  QTest::newRow("built-in offsets, scrolled") << QPoint(100, 50) << 365 << 595 << true << QPoint(695, 289);
  QTest::newRow("receiver off the left edge") << QPoint(-700, -30) << 365 << 595 << false << QPoint(-105, 335);
  QTest::newRow("negative offsets are kept") << QPoint(100, 50) << -500 << -200 << false << QPoint(-100, -450);
  constexpr int kLimit = docking::kPositionLimit;
  QTest::newRow("at the limit") << QPoint(kLimit - 595, 0) << 0 << 595 << false << QPoint(kLimit, 0);
  QTest::newRow("one past the limit stops at it") << QPoint(kLimit - 594, -kLimit - 1) << 0 << 595 << false
                                                  << QPoint(kLimit, -kLimit);
  QTest::newRow("scrolled past the lower limit") << QPoint(0, -kLimit) << 0 << 0 << true << QPoint(0, -kLimit);
  QTest::newRow("sum beyond 32 bits stops at the limit") << QPoint(100, 50) << kMax << kMax << false
                                                         << QPoint(kLimit, kLimit);
  QTest::newRow("sum below 32 bits stops at the limit") << QPoint(-100, -50) << kMin << kMin << true
                                                        << QPoint(-kLimit, -kLimit);
}

void TestDockingMath::docked() {
  QFETCH(QPoint, receiver);
  QFETCH(int, offsetTop);
  QFETCH(int, offsetLeft);
  QFETCH(bool, scrolled);
  QFETCH(QPoint, meter);
  const docking::Position place =
      docking::Docked({receiver.x(), receiver.y()}, offsetTop, offsetLeft, -126, scrolled);
  QCOMPARE(QPoint(place.left, place.top), meter);
}

void TestDockingMath::slide_data() {
  QTest::addColumn<int>("distance");
  QTest::addColumn<qint64>("steps");
  QTest::addColumn<int>("delta");

  QTest::newRow("built-in, upwards") << -126 << qint64(126) << -1;
  QTest::newRow("downwards") << 40 << qint64(40) << 1;
  QTest::newRow("none") << 0 << qint64(0) << 0;
  QTest::newRow("lowest 32-bit distance") << kMin << qint64(2147483648LL) << -1;
}

void TestDockingMath::slide() {
  QFETCH(int, distance);
  QFETCH(qint64, steps);
  QFETCH(int, delta);
  QCOMPARE(docking::SlideBy(distance), (docking::Slide{steps, delta}));
  QCOMPARE(docking::SlideBackFrom(distance), (docking::Slide{steps, -delta}));
}

void TestDockingMath::titleMatches_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("matches");

  QTest::newRow("exact") << "Perseus" << true;
  QTest::newRow("small letters") << "perseus" << true;
  QTest::newRow("capitals") << "PERSEUS" << true;
  QTest::newRow("longer title") << "Perseus - SDR" << false;
  QTest::newRow("trailing space") << "Perseus " << false;
  QTest::newRow("shorter title") << "Perseu" << false;
  QTest::newRow("empty title") << "" << false;
}

void TestDockingMath::titleMatches() {
  QFETCH(QString, title);
  QFETCH(bool, matches);
  QCOMPARE(platform::TitleMatches(title, QStringLiteral("Perseus")), matches);
}

QTEST_GUILESS_MAIN(TestDockingMath)
#include "tst_docking_math.moc"
