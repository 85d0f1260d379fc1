// The needle widget on its own: at every level its angle, its readout and
// what assistive technology reads follow one reading rule; the readout lies
// where the needle never reaches, at every size; with ballistics the printed
// reading is where the needle points, the level's own reading in the
// description; a source without a reading rests the needle and says so.
#include <QAccessible>
#include <QPainter>
#include <QTest>
#include <QtMath>
#include <cmath>
#include <numbers>

#include "artwork/Readout.h"
#include "artwork/Scale.h"
#include "needle/NeedleMath.h"
#include "needle/NeedleWidget.h"
#include "needle/Readout.h"

using needle::NeedleOptions;
using needle::NeedleWidget;

namespace {

constexpr int kSettleMs = 5000;  // a bound on the event loop, not a measure of speed

NeedleOptions WithReadout(needle::Ballistics kind = needle::Ballistics::Direct) {
  NeedleOptions options;
  options.Kind = kind;
  options.Readout = true;
  return options;
}

double Distance(const QColor& a, const QColor& b) {
  return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

QString Told(NeedleWidget& widget, QAccessible::Text kind) {
  return QAccessible::queryAccessibleInterface(&widget)->text(kind);
}

}  // namespace

class TestNeedleWidget : public QObject {
  Q_OBJECT

 private slots:
  void everyLevelReadByOneRule_data();
  void everyLevelReadByOneRule();
  void needleNeverCrossesTheReadout_data();
  void needleNeverCrossesTheReadout();
  void readoutFollowsTheTravellingNeedle();
  void noReadingRestsAndSaysSo();
  void peakHoldsAndFallsAsTold();
  void peakMarkStandsOutOverTheRedTicks_data();
  void peakMarkStandsOutOverTheRedTicks();
};

void TestNeedleWidget::everyLevelReadByOneRule_data() {
  QTest::addColumn<int>("level");
  for (int level = needle::kMinLevel; level <= needle::kMaxLevel; ++level) QTest::addRow("level %d", level) << level;
}

void TestNeedleWidget::everyLevelReadByOneRule() {
  QFETCH(int, level);
  NeedleWidget widget;
  widget.SetOptions(WithReadout());
  widget.SetVouched(true);
  widget.SetLevel(level);
  const needle::Reading reading = needle::ReadingFor(level);
  QCOMPARE(widget.Angle(), needle::AngleForLevel(level));
  QCOMPARE(widget.ReadoutShown().Units, reading.Units());
  QCOMPARE(widget.ReadoutShown().Dbm, reading.Dbm());
  QCOMPARE(Told(widget, QAccessible::Value), reading.Units());
  QCOMPARE(Told(widget, QAccessible::Description),
           QStringLiteral("%1 %2 (level %3 of 255)").arg(reading.Units(), reading.Dbm()).arg(level));
}

void TestNeedleWidget::needleNeverCrossesTheReadout_data() {
  QTest::addColumn<double>("scale");
  QTest::newRow("MeterSize 100") << 1.0;
  QTest::newRow("MeterSize 150") << 1.5;
  QTest::newRow("MeterSize 300") << 3.0;
}

// The needle and its peak mark painted alone at every level: no pixel of
// them falls on a line of the readout.
void TestNeedleWidget::needleNeverCrossesTheReadout() {
  QFETCH(double, scale);
  NeedleWidget widget;
  NeedleOptions options;
  options.Scale = scale;
  options.PeakHold = true;
  widget.SetOptions(options);
  QImage canvas(qCeil(NeedleWidget::kFaceWidth * scale), qCeil(162 * scale), QImage::Format_ARGB32_Premultiplied);
  for (int level = 0; level <= 255; ++level) {
    widget.SetLevel(255);  // the mark at the top while the needle stands at the level
    widget.SetLevel(level);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    widget.Paint(painter);
    painter.end();
    for (const QRect& line : artwork::ReadoutLines()) {
      const QRect place = QRectF(line.x() * scale, line.y() * scale, line.width() * scale, line.height() * scale)
                              .toAlignedRect();
      for (int y = place.top(); y <= place.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = place.left(); x <= place.right(); ++x)
          if (qAlpha(row[x]) != 0) QFAIL(qPrintable(QStringLiteral("level %1 paints (%2, %3)").arg(level).arg(x).arg(y)));
      }
    }
  }
}

// 200 ms after a drop from S9+50 to S9 the needle is still high: so is what
// is printed and told as the value; the description gives the level's own
// reading. Once the needle stands, all read S9.
void TestNeedleWidget::readoutFollowsTheTravellingNeedle() {
  NeedleWidget widget;
  widget.SetOptions(WithReadout(needle::Ballistics::QuasiPeak));
  widget.SetVouched(true);
  widget.SetLevel(180);
  QTRY_VERIFY_WITH_TIMEOUT(!widget.Moving(), kSettleMs);
  widget.SetLevel(101);
  QTest::qWait(200);
  QVERIFY(widget.Moving());
  const needle::Reading passing = needle::ReadingFor(int(std::lround(widget.ShownLevel())));
  QVERIFY2(passing.db > 20, qPrintable(passing.Units()));
  QCOMPARE(widget.ReadoutShown().Units, passing.Units());
  QCOMPARE(Told(widget, QAccessible::Value), passing.Units());
  QCOMPARE(Told(widget, QAccessible::Description), QStringLiteral("S9 -73 dBm (level 101 of 255)"));
  QTRY_VERIFY_WITH_TIMEOUT(!widget.Moving(), kSettleMs);
  QCOMPARE(widget.ReadoutShown().Units, QStringLiteral("S9"));
  QCOMPARE(widget.ReadoutShown().Dbm, QStringLiteral("-73 dBm"));
  QCOMPARE(widget.Angle(), needle::AngleForLevel(101));
}

void TestNeedleWidget::noReadingRestsAndSaysSo() {
  NeedleWidget widget;
  widget.SetOptions(WithReadout());
  QVERIFY(widget.NoReading());  // nothing read yet
  widget.SetVouched(true);
  widget.SetLevel(150);
  QVERIFY(!widget.NoReading());
  widget.ShowNoReading();
  QCOMPARE(widget.Angle(), needle::RestAngle());
  QCOMPARE(widget.ReadoutShown().Units, QStringLiteral("S--"));
  QCOMPARE(widget.ReadoutShown().Dbm, QStringLiteral("--- dBm"));
  QCOMPARE(Told(widget, QAccessible::Value), QStringLiteral("no reading"));
  QCOMPARE(QAccessible::queryAccessibleInterface(&widget)->valueInterface()->currentValue().toInt(), 0);
  // The next level is a reading again.
  widget.SetLevel(150);
  QCOMPARE(widget.ReadoutShown().Units, QStringLiteral("S9+33"));
  QCOMPARE(Told(widget, QAccessible::Value), QStringLiteral("S9+33"));
  // A level no reply vouches for (the lamp went dark) is printed as none.
  widget.SetVouched(false);
  QCOMPARE(widget.ReadoutShown().Units, QStringLiteral("S--"));
  QCOMPARE(widget.Angle(), needle::AngleForLevel(150));
}

// A mark told to hold a minute stands; one told to fall at once at 200 dB a
// second meets the needle within a second; the readout prints the peak's
// reading while the mark stands above the needle.
void TestNeedleWidget::peakHoldsAndFallsAsTold() {
  NeedleOptions holding = WithReadout();
  holding.PeakHold = true;
  holding.PeakHoldMs = 60000;
  NeedleWidget held;
  held.SetOptions(holding);
  held.SetVouched(true);
  held.SetLevel(200);
  held.SetLevel(101);
  QTest::qWait(300);
  QCOMPARE(held.PeakAngle(), needle::AngleForLevel(200));
  QCOMPARE(held.ReadoutShown().Units, QStringLiteral("S9"));
  QCOMPARE(held.ReadoutShown().Peak, needle::ReadingFor(200).Units());

  NeedleOptions falling = holding;
  falling.PeakHoldMs = 0;
  falling.PeakFallDbPerS = 200;
  NeedleWidget fell;
  fell.SetOptions(falling);
  fell.SetVouched(true);
  fell.SetLevel(200);
  fell.SetLevel(101);
  QVERIFY(fell.PeakAngle() > fell.Angle());
  QTRY_COMPARE_WITH_TIMEOUT(fell.PeakAngle(), fell.Angle(), kSettleMs);
  QTRY_COMPARE_WITH_TIMEOUT(fell.ReadoutShown().Peak, QStringLiteral("S9"), kSettleMs);
  QVERIFY(!fell.Moving());
}

void TestNeedleWidget::peakMarkStandsOutOverTheRedTicks_data() {
  QTest::addColumn<int>("face");  // 0 white, 1 amber, 2 dark
  QTest::newRow("white face") << 0;
  QTest::newRow("amber face") << 1;
  QTest::newRow("dark face") << 2;
}

// The peak mark held over each red tick above S9: along the tick, the mark's
// middle is far in colour from the tick's red and from the face, and it is
// wider than a hairline, so that it reads as a mark of its own, not as a tick.
void TestNeedleWidget::peakMarkStandsOutOverTheRedTicks() {
  QFETCH(int, face);
  constexpr double kStandsOut = 120.0;  // RGB distance: as far as red from a mid grey
  const artwork::FaceColours colours =
      face == 2 ? artwork::DarkFaceColours() : artwork::FaceColoursOf(face == 1);
  const QImage picture = face == 2 ? artwork::DarkMeterFace() : artwork::MeterFace(face == 1);
  QVERIFY(NeedleWidget::kPeakWidth >= 2.0);
  NeedleWidget widget;
  NeedleOptions options;
  options.PeakHold = true;
  options.Face = colours;
  widget.SetOptions(options);
  int ticks = 0;
  for (const artwork::ScaleMark& mark : artwork::kScaleMarks) {
    if (!mark.Red) continue;
    ++ticks;
    const double angle = mark.Degrees * std::numbers::pi / 180.0;
    const int level = int(std::lround(needle::kRestLevel + (angle / std::numbers::pi - needle::kRestPi) *
                                                               needle::kLevelSteps / needle::kSweepPi));
    widget.SetLevel(level);
    widget.SetLevel(0);  // the needle back at rest, the mark held over the tick
    QImage shot = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shot);
    widget.Paint(painter);
    painter.end();
    const double arc = artwork::ArcDistance(mark.Degrees);
    const int outer = std::min(int(arc) + mark.TickLength - 2, needle::kTip - 1);  // the mark ends at the tip
    for (int r = int(std::ceil(arc)) + 2; r <= outer; ++r) {
      const QColor seen = shot.pixelColor(needle::PointAt(widget.PeakAngle(), r));
      const QString where = QStringLiteral("tick at %1 degrees, radius %2: ").arg(mark.Degrees).arg(r) + seen.name();
      QVERIFY2(Distance(seen, colours.Red) >= kStandsOut, qPrintable(where));
      QVERIFY2(Distance(seen, picture.pixelColor(needle::PointAt(widget.PeakAngle(), r + 25))) >= kStandsOut,
               qPrintable(where));
    }
  }
  QCOMPARE(ticks, 6);
}

QTEST_MAIN(TestNeedleWidget)
#include "tst_needle_widget.moc"
