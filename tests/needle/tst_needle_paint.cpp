// The needle as the meter window paints it over each face: where its tip
// lands, and which colours its two strokes show.
#include <QTest>

#include "needle/NeedleMath.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

const QColor kInner(32, 32, 32);
const QColor kAmberOuter(116, 84, 35);
const QColor kGreyOuter(128, 128, 128);
constexpr int kAlongTheNeedle = 90;  // a radius well clear of hub, scale and legend

QColor PixelOf(const QImage& image, QPoint point) { return image.pixelColor(point); }

// Whether a pixel of the colour lies next to the point (in its 5 x 5 block).
bool ColourNear(const QImage& image, QPoint point, const QColor& colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (PixelOf(image, point + QPoint(dx, dy)) == colour) return true;
  return false;
}

}  // namespace

class TestNeedlePaint : public QObject {
  Q_OBJECT

 private slots:
  void strokesOverEachFace_data();
  void strokesOverEachFace();
  void restBeforeAnyLevel();
};

void TestNeedlePaint::strokesOverEachFace_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<int>("level");
  QTest::addColumn<QPoint>("tip");
  QTest::addColumn<QColor>("outer");

  QTest::newRow("white face, rest") << false << 0 << QPoint(66, 78) << kGreyOuter;
  QTest::newRow("white face, upper stop") << false << 255 << QPoint(316, 125) << kGreyOuter;
  QTest::newRow("amber face, rest") << true << -5 << QPoint(66, 78) << kAmberOuter;
  QTest::newRow("amber face, upper stop") << true << 1000 << QPoint(316, 125) << kAmberOuter;
  QTest::newRow("amber face, S9") << true << 101 << QPoint(168, 25) << kAmberOuter;
}

void TestNeedlePaint::strokesOverEachFace() {
  QFETCH(bool, amber);
  QFETCH(int, level);
  QFETCH(QPoint, tip);
  QFETCH(QColor, outer);

  MeterFixture fixture;
  TFormSmeter& meter = *fixture.Meter;
  meter.FormShow();
  fixture.Edit([&](settings::MeterSettings& v) { v.FOrangeBackground = amber; });
  meter.ApplyBackground();
  meter.SetNeedle(level);
  const QImage shot = meter.grab().toImage();
  QCOMPARE(shot.size(), QSize(TFormSmeter::kWidth, TFormSmeter::kHeight));

  QCOMPARE(PixelOf(shot, tip), kInner);
  const QPoint middle = needle::PointAt(meter.NeedleAngle(), kAlongTheNeedle);
  QCOMPARE(PixelOf(shot, middle), kInner);
  QVERIFY2(ColourNear(shot, middle, outer), "no outer stroke beside the inner one");
  QVERIFY(fixture.Errors.isEmpty());
}

void TestNeedlePaint::restBeforeAnyLevel() {
  MeterFixture fixture;
  fixture.Meter->FormShow();
  const QImage shot = fixture.Meter->grab().toImage();
  QCOMPARE(PixelOf(shot, QPoint(66, 78)), kInner);
  QCOMPARE(fixture.Meter->NeedleAngle(), needle::RestAngle());
}

QTEST_MAIN(TestNeedlePaint)
#include "tst_needle_paint.moc"
