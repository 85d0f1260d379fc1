// The needle as the meter window paints it over each face: where its tip
// lands, which colours its two strokes show, its smoothed edges, how far it
// reaches, and that repainting only where it moved leaves the screen as a
// repaint of the whole box would. The same program runs at the desktop's scale
// 1 and 2 (CTest runs it twice): every place of the needle table then covers
// ratio x ratio screen pixels, and the faces are drawn at the ratio.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "artwork/Artwork.h"
#include "needle/NeedleMath.h"
#include "tests/support/MeterFixture.h"

using testing::MeterFixture;

namespace {

const QColor kInner(32, 32, 32);
const QColor kAmberOuter(116, 84, 35);
const QColor kGreyOuter(128, 128, 128);
constexpr int kAlongTheNeedle = 100;  // below the arc, clear of the legend at the levels used
constexpr int kBeyondTheTip = 2;      // the radius past the tip where the inner stroke has ended
constexpr int kAcross = 4;            // logical pixels walked across the needle from its middle
constexpr int kPaintBoxHeight = 162;
constexpr int kNearlyUnmixed = 6;     // summed channels a nearly covered pixel may lighten
constexpr int kPaintWithinMs = 2000;  // a bound on the event loop, not a measure of speed

qreal Ratio() { return qApp->devicePixelRatio(); }

// The meter, shown, on a face, with the needle at a level; its picture at the
// screen's pixels.
struct NeedleShot {
  NeedleShot(bool amber, int level) {
    TFormSmeter& meter = *Fixture.Meter;
    meter.FormShow();
    Fixture.Edit([&](settings::MeterSettings& v) { v.FOrangeBackground = amber; });
    meter.ApplyBackground();
    meter.SetNeedle(level);
    Shot = meter.grab().toImage();
  }
  // The needle alone, painted by the window's paint handler over black at
  // the screen's pixels: only the outer stroke can be lighter than the inner.
  QImage OverBlack() {
    QImage canvas = artwork::Canvas(QSize(TFormSmeter::kWidth, TFormSmeter::kHeight), Ratio());
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    Fixture.Meter->PaintBoxSmeter->Paint(painter);
    return canvas;
  }
  MeterFixture Fixture;
  QImage Shot;
};

// The screen pixels of a logical pixel.
QList<QPoint> DevicePixels(QPoint logical) {
  const int r = qRound(Ratio());
  QList<QPoint> pixels;
  for (int dy = 0; dy < r; ++dy)
    for (int dx = 0; dx < r; ++dx) pixels << logical * r + QPoint(dx, dy);
  return pixels;
}

int Lightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

// Whether a colour is another one mixed with black (or dark grey): the same
// proportions of red, green and blue.
bool SameHue(const QColor& mixed, const QColor& pure) {
  constexpr double kTolerance = 0.12;
  const auto share = [](const QColor& c, int channel) { return double(channel) / std::max(1, Lightness(c)); };
  return std::abs(share(mixed, mixed.red()) - share(pure, pure.red())) < kTolerance &&
         std::abs(share(mixed, mixed.blue()) - share(pure, pure.blue())) < kTolerance;
}

// A walk across the needle at a radius: the logical pixels from the middle
// outwards on one side, perpendicular to the needle.
QList<QPoint> Across(double angle, int radius, int side) {
  const QPointF middle = QPointF(needle::PointAt(angle, radius));
  const QPointF normal(std::sin(angle) * side, -std::cos(angle) * side);
  QList<QPoint> walk;
  for (int step = 0; step <= kAcross; ++step) walk << (middle + normal * step).toPoint();
  return walk;
}

// The needle as it was first drawn: two smoothed strokes of a round-capped
// pen through the pixels' middles, the outer one 3 px wide in the face's
// colour, the inner one 2 px wide in dark grey over it; clipped to the
// needle's area.
void PaintStrokes(QPainter& p, double angle, const QColor& outer) {
  p.save();
  p.setClipRect(QRect(0, 0, TFormSmeter::kWidth, kPaintBoxHeight));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(0.5, 0.5);
  p.setPen(QPen(outer, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(needle::PointAt(angle, needle::kOuterFrom), needle::PointAt(angle, needle::kTip));
  p.setPen(QPen(kInner, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(needle::PointAt(angle, needle::kInnerFrom), needle::PointAt(angle, needle::kTip));
  p.restore();
}

}  // namespace

class TestNeedlePaint : public QObject {
  Q_OBJECT

 private slots:
  void tipTable_data();
  void tipTable();
  void smoothEdgeInTheOuterColour_data();
  void smoothEdgeInTheOuterColour();
  void paintedWithinTheMargin_data();
  void paintedWithinTheMargin();
  void restBeforeAnyLevel();
  void movesRepaintOnlyWhatChanges_data();
  void movesRepaintOnlyWhatChanges();
  void looksAsTheRoundCappedStrokes_data();
  void looksAsTheRoundCappedStrokes();
};

void TestNeedlePaint::tipTable_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<int>("level");
  QTest::addColumn<QPoint>("tip");
  // The tips of the needle table, on both faces.
  const struct {
    int Level;
    QPoint Tip;
  } table[] = {{-5, {66, 78}},   {0, {66, 78}},    {21, {66, 78}},   {22, {67, 76}},   {30, {75, 68}},
               {101, {168, 25}}, {108, {178, 25}}, {109, {179, 25}}, {116, {190, 25}}, {120, {195, 26}},
               {192, {287, 74}}, {232, {316, 125}}, {233, {316, 125}}, {1000, {316, 125}}};
  for (bool amber : {false, true})
    for (const auto& row : table)
      QTest::addRow("%s face, level %d", amber ? "amber" : "white", row.Level) << amber << row.Level << row.Tip;
}

void TestNeedlePaint::tipTable() {
  QFETCH(bool, amber);
  QFETCH(int, level);
  QFETCH(QPoint, tip);
  NeedleShot needle(amber, level);
  QCOMPARE(needle.Shot.size(), QSize(TFormSmeter::kWidth, TFormSmeter::kHeight) * Ratio());
  // The tip's pixels are the inner stroke's colour, unmixed (as dark as the
  // needle gets), and the needle ends there: a little further out the inner
  // colour is gone.
  for (const QPoint& pixel : DevicePixels(tip)) QCOMPARE(needle.Shot.pixelColor(pixel), kInner);
  const QPoint beyond = needle::PointAt(needle.Fixture.Meter->PaintBoxSmeter->Angle(), needle::kTip + kBeyondTheTip);
  for (const QPoint& pixel : DevicePixels(beyond)) QVERIFY(needle.Shot.pixelColor(pixel) != kInner);
  QVERIFY(needle.Fixture.Errors.isEmpty());
}

void TestNeedlePaint::smoothEdgeInTheOuterColour_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<int>("level");
  QTest::addColumn<QColor>("outer");
  QTest::newRow("white face, rest") << false << 0 << kGreyOuter;
  QTest::newRow("amber face, S2") << true << 40 << kAmberOuter;
  QTest::newRow("white face, closest to vertical") << false << 108 << kGreyOuter;
  QTest::newRow("amber face, beyond +60") << true << 200 << kAmberOuter;
}

void TestNeedlePaint::smoothEdgeInTheOuterColour() {
  QFETCH(bool, amber);
  QFETCH(int, level);
  QFETCH(QColor, outer);
  NeedleShot needle(amber, level);
  TFormSmeter& meter = *needle.Fixture.Meter;
  QCOMPARE(meter.PaintBoxSmeter->Options().Outer, outer);
  const QImage overBlack = needle.OverBlack();

  for (int side : {-1, 1}) {
    const QList<QPoint> walk = Across(meter.PaintBoxSmeter->Angle(), kAlongTheNeedle, side);
    const QPoint middle = walk.first() * qRound(Ratio());
    const QPoint face = walk.last() * qRound(Ratio());
    // Between its ends the needle's middle need not pass a pixel's middle.
    QVERIFY(Lightness(needle.Shot.pixelColor(middle)) <= Lightness(kInner) + kNearlyUnmixed);
    const int faceLightness = Lightness(needle.Shot.pixelColor(face));
    bool shade = false;
    for (const QPoint& step : walk)
      for (const QPoint& pixel : DevicePixels(step)) {
        const int lightness = Lightness(needle.Shot.pixelColor(pixel));
        // Between the dark stroke and the face: a smoothed edge, not a step.
        shade |= lightness > Lightness(kInner) + 12 && lightness < faceLightness - 12;
      }
    QVERIFY2(shade, "no intermediate shade along the needle's edge");
  }

  // Beside the inner stroke, lighter than it: the outer stroke, in its colour.
  QColor outerEdge(Qt::black);
  const QPoint middle = needle::PointAt(meter.PaintBoxSmeter->Angle(), kAlongTheNeedle);
  for (int dy = -kAcross; dy <= kAcross; ++dy)
    for (int dx = -kAcross; dx <= kAcross; ++dx)
      for (const QPoint& pixel : DevicePixels(middle + QPoint(dx, dy)))
        if (Lightness(overBlack.pixelColor(pixel)) > Lightness(outerEdge)) outerEdge = overBlack.pixelColor(pixel);
  QVERIFY2(Lightness(outerEdge) > Lightness(kInner) + 12, "the outer stroke does not show beside the inner one");
  QVERIFY2(SameHue(outerEdge, outer), qPrintable(outerEdge.name()));
}

void TestNeedlePaint::paintedWithinTheMargin_data() {
  QTest::addColumn<int>("level");
  QTest::newRow("rest") << 0;
  QTest::newRow("closest to vertical") << 108;
  QTest::newRow("+60") << 192;
  QTest::newRow("upper stop") << 255;
}

void TestNeedlePaint::paintedWithinTheMargin() {
  QFETCH(int, level);
  NeedleShot needle(false, level);
  // Every pixel the needle changed lies in the box of its stroke ends grown
  // by the margin: a repaint of that box takes the whole needle away.
  const double angle = needle.Fixture.Meter->PaintBoxSmeter->Angle();
  QRect box = QRect(needle::PointAt(angle, needle::kInnerFrom), needle::PointAt(angle, needle::kTip)).normalized();
  box |= QRect(needle::PointAt(angle, needle::kOuterFrom), QSize(1, 1));
  box = box.adjusted(-needle::kStrokeMargin, -needle::kStrokeMargin, needle::kStrokeMargin, needle::kStrokeMargin);
  const QImage face = artwork::MeterFace(false, Ratio()).convertToFormat(needle.Shot.format());
  const int r = qRound(Ratio());
  // Over the paint box; the buttons below cover the face.
  for (int y = 0; y < kPaintBoxHeight * r; ++y)
    for (int x = 0; x < needle.Shot.width(); ++x)
      if (needle.Shot.pixel(x, y) != face.pixel(x, y))
        QVERIFY2(box.contains(x / r, y / r), qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
}

void TestNeedlePaint::restBeforeAnyLevel() {
  MeterFixture fixture;
  fixture.Meter->FormShow();
  const QImage shot = fixture.Meter->grab().toImage();
  for (const QPoint& pixel : DevicePixels(QPoint(66, 78))) QCOMPARE(shot.pixelColor(pixel), kInner);
  QCOMPARE(fixture.Meter->PaintBoxSmeter->Angle(), needle::RestAngle());
}

void TestNeedlePaint::movesRepaintOnlyWhatChanges_data() {
  QTest::addColumn<bool>("amber");
  QTest::newRow("white face") << false;
  QTest::newRow("amber face") << true;
}

// What the screen shows after each level, set against the whole window drawn
// anew: small steps, long jumps, both stops and beyond, a level held, and back.
void TestNeedlePaint::movesRepaintOnlyWhatChanges() {
  QFETCH(bool, amber);
  MeterFixture fixture;
  TFormSmeter& meter = *fixture.Meter;
  meter.FormShow();
  fixture.Edit([&](settings::MeterSettings& v) { v.FOrangeBackground = amber; });
  meter.ApplyBackground();
  meter.show();
  QVERIFY(QTest::qWaitForWindowExposed(&meter));
  // Qt's offscreen screen hands out grabs of a window's logical size only,
  // which at a higher ratio is a corner of its pixels: compared at ratio 1.
  if (meter.devicePixelRatio() != 1.0) QSKIP("the offscreen screen grabs only a corner of a scaled window");
  const QSize device = meter.size();
  const auto onScreen = [&] {
    return meter.screen()->grabWindow(meter.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  const auto drawnAnew = [&] { return meter.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QList<int> levels;
  for (int level = 15; level <= 240; level += 3) levels << level;
  levels << 240 << 1000 << 233 << 232 << 22 << -5 << 21 << 108 << 109 << 255 << 0 << 120 << 120 << 30;
  for (int level : levels) {
    meter.SetNeedle(level);
    QCOMPARE(onScreen().size(), device);
    // The paint follows within a frame.
    QTRY_VERIFY2_WITH_TIMEOUT(onScreen() == drawnAnew(), qPrintable(QStringLiteral("differs after level %1").arg(level)),
                              kPaintWithinMs);
  }
}

void TestNeedlePaint::looksAsTheRoundCappedStrokes_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<int>("level");
  for (bool amber : {false, true})
    for (int level : {0, 22, 45, 81, 101, 108, 118, 150, 192, 232, 255})
      QTest::addRow("%s face, level %d", amber ? "amber" : "white", level) << amber << level;
}

// The needle is drawn as two flat-ended lines, for a fraction of the
// round-capped strokes' cost: at the screen's pixels it looks as the strokes
// did, within a shade on the needle's smoothed edges and ends.
void TestNeedlePaint::looksAsTheRoundCappedStrokes() {
  QFETCH(bool, amber);
  QFETCH(int, level);
  constexpr int kMostDifference = 24;   // in any channel of any pixel, of 255
  constexpr int kFewDiffering = 4;      // pixels (of a ratio's square) differing by more than a faint shade
  constexpr int kFaintShade = 12;
  NeedleShot needle(amber, level);
  const QImage face = artwork::MeterFace(amber, Ratio()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage today = face.copy();
  QPainter strokes(&today);
  PaintStrokes(strokes, needle::AngleForLevel(level), amber ? kAmberOuter : kGreyOuter);
  strokes.end();
  QImage now = face.copy();
  QPainter painter(&now);
  painter.setClipRect(QRect(0, 0, TFormSmeter::kWidth, kPaintBoxHeight));
  needle.Fixture.Meter->PaintBoxSmeter->Paint(painter);
  painter.end();
  int most = 0;
  int differing = 0;
  for (int y = 0; y < today.height(); ++y)
    for (int x = 0; x < today.width(); ++x) {
      const QColor a = today.pixelColor(x, y);
      const QColor b = now.pixelColor(x, y);
      const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      most = std::max(most, d);
      differing += d > kFaintShade;
    }
  const int r = qRound(Ratio());
  QVERIFY2(most <= kMostDifference, qPrintable(QStringLiteral("a pixel differs by %1").arg(most)));
  QVERIFY2(differing <= kFewDiffering * r * r, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
}

QTEST_MAIN(TestNeedlePaint)
#include "tst_needle_paint.moc"
