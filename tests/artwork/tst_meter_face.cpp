// The meter faces under the needle: their size and colours, the legend's
// rows and their contrast, and above all that every printed mark lies at the
// angle at which the needle covers it. Also the icon and the setup dialog's
// pictures, and that every picture is drawn at a device pixel ratio.
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <QtMath>

#include "artwork/Artwork.h"
#include "artwork/Readout.h"
#include "artwork/Scale.h"

namespace {

// Where the needle lies over each printed mark, in degrees.
struct PrintedMark {
  const char* Name;
  double Degrees;
  bool Red;
};
constexpr PrintedMark kPrinted[] = {
    {"0", 39.6, false},    {"1", 44.7, false},    {"2", 50.0, false},    {"3", 55.1, false},
    {"4", 60.3, false},    {"5", 65.4, false},    {"6", 70.5, false},    {"7", 75.6, false},
    {"8", 80.6, false},    {"9", 85.9, false},    {"+10", 94.6, true},   {"+20", 102.9, true},
    {"+30", 111.9, true},  {"+40", 120.8, true},  {"+50", 129.6, true},  {"+60", 138.6, true},
};

constexpr double kProbeBeyondArc = 7;  // px outwards from the arc: on the ticks, short of labels
constexpr double kTolerance = 0.5;     // degrees
constexpr double kStep = 0.02;         // degrees between samples of a sweep
constexpr double kReferenceSpan = 2.5;  // degrees each side for the local face colour
constexpr double kInkDarkness = 0.1;

const QRect kFaceBox(32, 13, 289, 149);

QPoint ProbePoint(double degrees) {
  return artwork::FromPivot(degrees, artwork::ArcDistance(degrees) + kProbeBeyondArc).toPoint();
}

QColor ProbeColour(const QImage& face, double degrees) { return face.pixelColor(ProbePoint(degrees)); }

// How much darker than the plain face nearby the probe point is, 0 to 1:
// the face shades, so the reference is the lightest probe close by.
double Darkness(const QImage& face, double degrees) {
  int reference = 0;
  for (double d = degrees - kReferenceSpan; d <= degrees + kReferenceSpan; d += 0.1)
    reference = std::max(reference, ProbeColour(face, d).green());
  return 1.0 - double(ProbeColour(face, degrees).green()) / reference;
}

// The ink-weighted middle of the tick found around an angle, if any.
std::optional<double> TickCentre(const QImage& face, double from, double to) {
  double weight = 0, moment = 0;
  for (double d = from; d <= to; d += kStep) {
    const double ink = Darkness(face, d);
    if (ink < kInkDarkness) continue;
    weight += ink;
    moment += ink * d;
  }
  if (weight == 0) return std::nullopt;
  return moment / weight;
}

bool IsBlackInk(const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) < 100; }
bool IsRedInk(const QColor& c) { return c.red() > 110 && c.green() < 80 && c.blue() < 80; }

// WCAG's relative luminance and the contrast ratio of two colours.
double Luminance(const QColor& c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether an image at twice the ratio is more than its half-size image with
// each pixel doubled: the share of 2 x 2 blocks that are not one colour.
double DetailedBlocks(const QImage& image) {
  int detailed = 0, blocks = 0;
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2, ++blocks) {
      const QRgb p = image.pixel(x, y);
      detailed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p;
    }
  return blocks ? double(detailed) / blocks : 0.0;
}

bool Near(const QColor& actual, const QColor& expected, int tolerance) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString Describe(const QColor& c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace

class TestMeterFace : public QObject {
  Q_OBJECT

 private slots:
  void sizeAndSameness();
  void colours_data();
  void colours();
  void markAtItsAngle_data();
  void markAtItsAngle();
  void exactlyTheTableMarks_data();
  void exactlyTheTableMarks();
  void legendRows();
  void redPrintContrast_data();
  void redPrintContrast();
  void darkFacePrint_data();
  void darkFacePrint();
  void readoutCoversNoPrint();
  void drawnAtTheRatio_data();
  void drawnAtTheRatio();
  void nameCentredOnBand();
  void icons_data();
  void icons();
  void dialogPictures();
};

void TestMeterFace::sizeAndSameness() {
  const QImage white = artwork::MeterFace(false);
  const QImage amber = artwork::MeterFace(true);
  for (const QImage& face : {white, amber}) {
    QCOMPARE(face.size(), QSize(353, 196));
    QVERIFY(!face.hasAlphaChannel());
  }
  QVERIFY(white == artwork::MeterFace(false));
  QVERIFY(amber == artwork::MeterFace(true));
  // One layout: outside the face the two pictures are the same.
  for (int y = 0; y < white.height(); ++y)
    for (int x = 0; x < white.width(); ++x)
      if (!kFaceBox.contains(x, y))
        QVERIFY2(white.pixel(x, y) == amber.pixel(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestMeterFace::colours_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<QColor>("expected");
  QTest::addColumn<int>("tolerance");

  for (bool amber : {false, true}) {
    const char* face = amber ? "amber" : "white";
    QTest::addRow("%s: surround left", face) << amber << QPoint(12, 90) << QColor(26, 26, 26) << 8;
    QTest::addRow("%s: surround top", face) << amber << QPoint(178, 7) << QColor(26, 26, 26) << 8;
    QTest::addRow("%s: surround right", face) << amber << QPoint(340, 90) << QColor(26, 26, 26) << 8;
    QTest::addRow("%s: bar", face) << amber << QPoint(100, 168) << QColor(52, 52, 52) << 12;
    QTest::addRow("%s: band", face) << amber << QPoint(100, 181) << QColor(87, 87, 87) << 12;
    QTest::addRow("%s: hub", face) << amber << QPoint(178, 152) << QColor(40, 40, 40) << 30;
  }
  QTest::newRow("white: face near the top") << false << QPoint(178, 25) << QColor(221, 214, 196) << 12;
  QTest::newRow("white: face near the hub") << false << QPoint(130, 140) << QColor(190, 185, 171) << 12;
  QTest::newRow("amber: face near the top") << true << QPoint(178, 25) << QColor(221, 149, 42) << 12;
  QTest::newRow("amber: face near the hub") << true << QPoint(130, 140) << QColor(190, 128, 36) << 12;
}

void TestMeterFace::colours() {
  QFETCH(bool, amber);
  QFETCH(QPoint, point);
  QFETCH(QColor, expected);
  QFETCH(int, tolerance);
  const QColor actual = artwork::MeterFace(amber).pixelColor(point);
  QVERIFY2(Near(actual, expected, tolerance), qPrintable(Describe(actual)));
}

void TestMeterFace::markAtItsAngle_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<double>("degrees");
  QTest::addColumn<bool>("red");
  for (bool amber : {false, true})
    for (const PrintedMark& mark : kPrinted)
      QTest::addRow("%s %s", amber ? "amber" : "white", mark.Name) << amber << mark.Degrees << mark.Red;
}

void TestMeterFace::markAtItsAngle() {
  QFETCH(bool, amber);
  QFETCH(double, degrees);
  QFETCH(bool, red);
  const QImage face = artwork::MeterFace(amber);

  // The inkiest probe close to the angle: a thin smoothed tick seldom fills
  // exactly the one pixel the angle rounds to.
  QColor onMark = ProbeColour(face, degrees);
  for (double d = degrees - 0.3; d <= degrees + 0.3; d += kStep)
    if (ProbeColour(face, d).green() < onMark.green()) onMark = ProbeColour(face, d);
  QVERIFY2(red ? IsRedInk(onMark) : IsBlackInk(onMark), qPrintable(Describe(onMark)));
  for (double aside : {-1.0, 1.0})
    QVERIFY2(Darkness(face, degrees + aside) < 0.2, qPrintable(Describe(ProbeColour(face, degrees + aside))));
  const std::optional<double> centre = TickCentre(face, degrees - 2, degrees + 2);
  QVERIFY(centre.has_value());
  QVERIFY2(std::abs(*centre - degrees) <= kTolerance, qPrintable(QString::number(*centre)));
}

void TestMeterFace::exactlyTheTableMarks_data() {
  QTest::addColumn<bool>("amber");
  QTest::newRow("white") << false;
  QTest::newRow("amber") << true;
}

void TestMeterFace::exactlyTheTableMarks() {
  QFETCH(bool, amber);
  const QImage face = artwork::MeterFace(amber);
  // Sweep the whole scale and split the ink into ticks.
  QList<double> found;
  double runStart = -1;
  for (double d = 35.0; d <= 143.0; d += kStep) {
    const bool ink = Darkness(face, d) >= kInkDarkness;
    if (ink && runStart < 0) runStart = d;
    if (!ink && runStart >= 0) {
      found << *TickCentre(face, runStart - kStep, d);
      runStart = -1;
    }
  }
  QCOMPARE(found.size(), qsizetype(std::size(kPrinted)));
  for (qsizetype i = 0; i < found.size(); ++i)
    QVERIFY2(std::abs(found[i] - kPrinted[i].Degrees) <= kTolerance,
             qPrintable(QStringLiteral("%1 at %2").arg(kPrinted[i].Name).arg(found[i])));
}

void TestMeterFace::legendRows() {
  const QImage face = artwork::MeterFace(false);
  int blackFirst = -1, blackLast = -1, redFirst = -1, redLast = -1;
  for (int y = 75; y < 135; ++y)
    for (int x = 110; x < 246; ++x) {
      const QColor c = face.pixelColor(x, y);
      if (IsRedInk(c)) {
        if (redFirst < 0) redFirst = y;
        redLast = y;
      } else if (IsBlackInk(c)) {
        if (blackFirst < 0) blackFirst = y;
        blackLast = y;
      }
    }
  // "S-units" over about rows 80..95, "dB over S9" under it over about 100..110.
  QVERIFY2(blackFirst >= 78 && blackFirst <= 82 && blackLast >= 93 && blackLast <= 97,
           qPrintable(QStringLiteral("%1..%2").arg(blackFirst).arg(blackLast)));
  QVERIFY2(redFirst >= 98 && redFirst <= 102 && redLast >= 108 && redLast <= 112,
           qPrintable(QStringLiteral("%1..%2").arg(redFirst).arg(redLast)));
}

void TestMeterFace::redPrintContrast_data() {
  QTest::addColumn<bool>("amber");
  QTest::addColumn<QRect>("area");
  for (bool amber : {false, true}) {
    const char* face = amber ? "amber" : "white";
    QTest::addRow("%s: dB over S9", face) << amber << QRect(120, 98, 116, 15);
    QTest::addRow("%s: +20 to +60", face) << amber << QRect(190, 25, 130, 45);
  }
}

void TestMeterFace::redPrintContrast() {
  QFETCH(bool, amber);
  QFETCH(QRect, area);
  const QImage face = artwork::MeterFace(amber);
  // The full ink is the darkest red pixel; the face the lightest pixel around.
  QColor ink(255, 255, 255), paper(0, 0, 0);
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = face.pixelColor(x, y);
      if (c.red() > 2 * c.green() && c.red() > 2 * c.blue() && Luminance(c) < Luminance(ink)) ink = c;
      if (Luminance(c) > Luminance(paper)) paper = c;
    }
  QVERIFY2(Contrast(ink, paper) >= 3.0, qPrintable(Describe(ink) + QStringLiteral(" on ") + Describe(paper) +
                                                   QStringLiteral(": %1").arg(Contrast(ink, paper))));
  // The same red on both faces, only darker: the hue stays.
  QVERIFY2(std::abs(ink.hslHueF() * 360.0 - 0.7) < 2.0 || ink.hslHueF() * 360.0 > 358.0, qPrintable(Describe(ink)));
  QVERIFY(ink.hslSaturationF() > 0.7);
}

void TestMeterFace::darkFacePrint_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<bool>("red");
  QTest::addColumn<double>("contrast");  // at least, against the face's lightest part
  QTest::newRow("dB over S9") << QRect(120, 98, 116, 15) << true << 3.0;
  QTest::newRow("+20 to +60") << QRect(190, 25, 130, 45) << true << 3.0;
  QTest::newRow("S-units") << QRect(130, 78, 100, 22) << false << 7.0;
  QTest::newRow("S-unit digits") << QRect(40, 25, 140, 50) << false << 4.5;
}

// Light print on a dim grey face: the print's full ink, the lightest pixel of
// its kind, against the face's lightest colour, where the face is drawn.
void TestMeterFace::darkFacePrint() {
  QFETCH(QRect, area);
  QFETCH(bool, red);
  QFETCH(double, contrast);
  const QImage face = artwork::DarkMeterFace();
  const QColor paper = face.pixelColor(178, 25);
  QVERIFY2(Near(paper, artwork::DarkFaceColours().Top, 12), qPrintable(Describe(paper)));
  QVERIFY2(Luminance(paper) < 0.1 && paper.hslSaturationF() < 0.1, qPrintable(Describe(paper)));
  QColor ink = paper;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = face.pixelColor(x, y);
      const bool reddish = c.red() > c.green() + 60;
      if (reddish == red && Luminance(c) > Luminance(ink)) ink = c;
    }
  QVERIFY2(Contrast(ink, paper) >= contrast, qPrintable(Describe(ink) + QStringLiteral(" on ") + Describe(paper) +
                                                        QStringLiteral(": %1").arg(Contrast(ink, paper))));
}

// The readout's lines lie where the face holds no mark, no legend and no plate:
// every pixel there is the face's own colour, and the readout's print stays
// inside it.
void TestMeterFace::readoutCoversNoPrint() {
  for (bool amber : {false, true}) {
    const QImage face = artwork::MeterFace(amber);
    // The face shades from its top down; along a row of a line's place it is even.
    for (const QRect& line : artwork::ReadoutLines())
      for (int y = line.top(); y <= line.bottom(); ++y) {
        const QColor paper = face.pixelColor(line.center().x(), y);
        for (int x = line.left(); x <= line.right(); ++x)
          QVERIFY2(Near(face.pixelColor(x, y), paper, 24),
                   qPrintable(QStringLiteral("(%1, %2): ").arg(x).arg(y) + Describe(face.pixelColor(x, y))));
      }
    QImage printed = face.copy();
    QPainter p(&printed);
    // The widest texts each line prints.
    artwork::PaintReadout(p, {QStringLiteral("S9+60"), QStringLiteral("-141 dBm"), QStringLiteral("S9+60")},
                          artwork::FaceColoursOf(amber), QColor(20, 110, 235));
    p.end();
    const std::array<QRect, 3> lines = artwork::ReadoutLines();
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x)
        if (std::none_of(lines.begin(), lines.end(), [&](const QRect& line) { return line.contains(x, y); }))
          QVERIFY2(printed.pixel(x, y) == face.pixel(x, y), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
  }
}

void TestMeterFace::drawnAtTheRatio_data() {
  QTest::addColumn<QString>("picture");
  QTest::addColumn<QSize>("logical");
  QTest::addColumn<double>("ratio");
  for (double ratio : {1.5, 2.0}) {
    QTest::addRow("white face at %g", ratio) << "white" << QSize(353, 196) << ratio;
    QTest::addRow("amber face at %g", ratio) << "amber" << QSize(353, 196) << ratio;
    QTest::addRow("dark face at %g", ratio) << "dark" << QSize(353, 196) << ratio;
    QTest::addRow("button at %g", ratio) << "button" << QSize(22, 20) << ratio;
    QTest::addRow("info picture at %g", ratio) << "info" << QSize(177, 98) << ratio;
    QTest::addRow("strip at %g", ratio) << "strip" << QSize(412, 40) << ratio;
  }
}

void TestMeterFace::drawnAtTheRatio() {
  QFETCH(QString, picture);
  QFETCH(QSize, logical);
  QFETCH(double, ratio);
  const auto draw = [&](double r) {
    if (picture == QLatin1String("white")) return artwork::MeterFace(false, r);
    if (picture == QLatin1String("amber")) return artwork::MeterFace(true, r);
    if (picture == QLatin1String("dark")) return artwork::DarkMeterFace(r);
    if (picture == QLatin1String("button")) return artwork::ButtonFace(artwork::Glyph::Synch, artwork::FaceKind::Up, r);
    if (picture == QLatin1String("info")) return artwork::InfoPicture(r);
    return artwork::SponsorStrip(r);
  };
  const QImage image = draw(ratio);
  QCOMPARE(image.devicePixelRatio(), ratio);
  QCOMPARE(image.deviceIndependentSize().toSize(), logical);
  QCOMPARE(image.size(), QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)));
  // Drawn for the pixels it has: at 2 it is finer than the picture at 1
  // with its pixels doubled, whose 2 x 2 blocks would all be one colour.
  if (ratio == 2.0) QVERIFY2(DetailedBlocks(image) > 0.05, qPrintable(QString::number(DetailedBlocks(image))));
}

void TestMeterFace::nameCentredOnBand() {
  const QImage face = artwork::MeterFace(true);
  int left = face.width(), right = -1;
  for (int y = 176; y <= 186; ++y)
    for (int x = 0; x < face.width(); ++x)
      if (face.pixelColor(x, y).green() > 150) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  QVERIFY(right > left);
  QVERIFY2(std::abs((left + right) / 2.0 - 176.0) <= 2.0, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
}

void TestMeterFace::icons_data() {
  QTest::addColumn<int>("size");
  for (int size : {16, 32, 48, 256}) QTest::addRow("%d px", size) << size;
}

void TestMeterFace::icons() {
  QFETCH(int, size);
  const QImage icon = artwork::IconImage(size);
  QCOMPARE(icon.size(), QSize(size, size));
  QVERIFY(icon.hasAlphaChannel());
  QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
  QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
  // Some dark ink (the needle or the arc) over the face.
  int ink = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) ink += icon.pixelColor(x, y).alpha() == 255 && IsBlackInk(icon.pixelColor(x, y));
  QVERIFY(ink > 0);
  QVERIFY(artwork::AppIcon().availableSizes().contains(QSize(size, size)));
}

void TestMeterFace::dialogPictures() {
  const QImage info = artwork::InfoPicture();
  QCOMPARE(info.size(), QSize(177, 98));
  const QColor amberFace = info.pixelColor(89, 14);
  QVERIFY2(amberFace.red() > 180 && amberFace.green() > 110 && amberFace.blue() < 80, qPrintable(Describe(amberFace)));
  QCOMPARE(artwork::SponsorStrip().size(), QSize(412, 40));
}

QTEST_MAIN(TestMeterFace)
#include "tst_meter_face.moc"
