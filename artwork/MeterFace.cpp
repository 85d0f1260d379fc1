// The meter faces. They share one layout and differ only in their colours:
// the amber and the off-white face in the colour of the face itself, the
// dark face for the night also in its print. The layout: the scale over the upper part, the legend, the hub the
// needle turns on, the type-plate print in the lower corners, and under the
// face the dark bar that carries the buttons and the program's name.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>
#include <numbers>

#include "artwork/Artwork.h"
#include "artwork/FaceTrim.h"
#include "artwork/Scale.h"

namespace artwork {

namespace {

const QColor kSurround(26, 26, 26);
const QColor kInk(14, 14, 14);
// The red print keeps its hue on both faces; on the amber face it is darker,
// so that it stands out from the face at a contrast of at least 3:1.
const QColor kRedInk(182, 22, 20);
const QColor kRedInkOnAmber(128, 15, 14);
const QColor kLastDigit(112, 40, 28);  // the S-unit digits shade towards it
const QColor kPlateInk(66, 58, 46);

const QRectF kFace(32, 13, 289, 149);  // pixels 32..320 by 13..161
constexpr double kFaceCorner = 9.0;
constexpr double kShadingFrom = 13.0;  // row where the face shading begins
constexpr double kShadingTo = 150.0;   // and where it ends, near the hub

constexpr double kBlackArcWidth = 1.6;
constexpr double kRedArcWidth = 3.6;
constexpr double kRedArcOutwards = 1.2;  // the thick part grows away from the hub
constexpr double kBlackTickWidth = 1.5;
constexpr double kRedTickWidth = 1.5;
constexpr double kTickOverlap = 0.8;  // a tick starts inside the arc's line
constexpr double kLabelGap = 3.0;     // between a tick's end and its label
constexpr int kArcSegments = 240;
// The needle's points name pixels, and the pixel (x, y) has its middle at
// (x + 0.5, y + 0.5) for smoothed drawing: the scale is shifted by as much
// so that the needle covers each tick along its middle.
constexpr double kPixelMiddle = 0.5;

}  // namespace

FaceColours FaceColoursOf(bool amber) {
  if (amber) return {QColor(221, 149, 42), QColor(190, 128, 36), kRedInkOnAmber, kInk, kLastDigit, kPlateInk};
  return {QColor(221, 214, 196), QColor(190, 185, 171), kRedInk, kInk, kLastDigit, kPlateInk};
}

namespace {

QPainterPath FacePath() {
  QPainterPath path;
  path.addRoundedRect(kFace, kFaceCorner, kFaceCorner);
  return path;
}

void PaintFace(QPainter& p, const FaceColours& colours) {
  const QPainterPath face = FacePath();
  QLinearGradient shading(0, kShadingFrom, 0, kShadingTo);
  shading.setColorAt(0, colours.Top);
  shading.setColorAt(1, colours.Bottom);
  p.fillPath(face, shading);

  p.save();
  p.setClipPath(face);
  // A soft fall-off towards the rim, wider than high like the face.
  p.save();
  p.translate(kFace.center().x(), kFace.top() + 70);
  p.scale(1.0, 0.6);
  QRadialGradient vignette(QPointF(0, 0), 200);
  vignette.setColorAt(0.0, QColor(0, 0, 0, 0));
  vignette.setColorAt(0.62, QColor(0, 0, 0, 0));
  vignette.setColorAt(1.0, QColor(0, 0, 0, 70));
  p.fillRect(QRectF(-250, -250, 500, 500), vignette);
  p.restore();
  // The case's lip throws a narrow shadow along the top and the sides.
  for (int i = 0; i < 5; ++i) {
    p.setPen(QPen(QColor(0, 0, 0, 44 - 9 * i), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(kFace.adjusted(i + 0.5, i + 0.5, -i - 0.5, 0), kFaceCorner, kFaceCorner);
  }
  QLinearGradient lip(0, kFace.top(), 0, kFace.top() + 8);
  lip.setColorAt(0, QColor(0, 0, 0, 60));
  lip.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(kFace.left(), kFace.top(), kFace.width(), 8), lip);
  p.restore();
}

// The arc between two angles about its own centre, as a fine polyline.
QPainterPath ArcPath(double fromRadians, double toRadians, double radius) {
  const QPointF centre = ArcCentre();
  QPainterPath path;
  for (int i = 0; i <= kArcSegments; ++i) {
    const double phi = fromRadians + (toRadians - fromRadians) * i / kArcSegments;
    const QPointF point = centre + QPointF(std::cos(phi), std::sin(phi)) * radius;
    if (i == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  return path;
}

double AngleAboutArcCentre(QPointF point) {
  const QPointF d = point - ArcCentre();
  return std::atan2(d.y(), d.x());
}

void PaintArc(QPainter& p, const FaceColours& colours) {
  const double left = AngleAboutArcCentre(kArcLeftEnd);
  const double right = AngleAboutArcCentre(kArcRightEnd);
  // Upper half of the circle: the angle of a point with the given column.
  const double redFrom = -std::acos((kArcRedFromX - ArcCentre().x()) / ArcRadius());
  p.strokePath(ArcPath(left, redFrom, ArcRadius()), QPen(colours.Ink, kBlackArcWidth, Qt::SolidLine, Qt::FlatCap));
  p.strokePath(ArcPath(redFrom, right, ArcRadius() + kRedArcOutwards),
               QPen(colours.Red, kRedArcWidth, Qt::SolidLine, Qt::FlatCap));
}

QColor DigitColour(int index, int count, const FaceColours& colours) {
  const double t = count > 1 ? double(index) / (count - 1) : 0.0;
  const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
  const QColor& from = colours.Ink;
  const QColor& to = colours.LastDigit;
  return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

// A label stands beyond its tick, on the tick's line, its box just clear of it.
void PaintLabel(QPainter& p, const ScaleMark& mark, const QColor& colour) {
  const QString text = QString::fromLatin1(mark.Label);
  const QRectF box = p.fontMetrics().tightBoundingRect(text);
  const double a = mark.Degrees * std::numbers::pi / 180.0;
  const double halfExtent = (std::abs(std::cos(a)) * box.width() + std::abs(std::sin(a)) * box.height()) / 2.0;
  const QPointF centre = FromPivot(mark.Degrees, ArcDistance(mark.Degrees) + mark.TickLength + kLabelGap + halfExtent);
  p.setPen(colour);
  p.drawText(centre - box.center(), text);
}

void PaintMarks(QPainter& p, const FaceColours& colours) {
  const QColor& red = colours.Red;
  int blackCount = 0;
  for (const ScaleMark& mark : kScaleMarks) blackCount += mark.Red ? 0 : 1;

  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), 12, true));
  int blackIndex = 0;
  for (const ScaleMark& mark : kScaleMarks) {
    const double base = ArcDistance(mark.Degrees);
    const QColor colour = mark.Red ? red : colours.Ink;
    p.setPen(QPen(colour, mark.Red ? kRedTickWidth : kBlackTickWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(FromPivot(mark.Degrees, base - kTickOverlap), FromPivot(mark.Degrees, base + mark.TickLength));
    if (mark.Label[0] != '\0')
      PaintLabel(p, mark, mark.Red ? red : DigitColour(blackIndex, blackCount, colours));
    if (!mark.Red) ++blackIndex;
  }
}

void PaintLegend(QPainter& p, const FaceColours& colours) {
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), 21, true));
  DrawInkedText(p, QStringLiteral("S-units"), colours.Ink, 178, 80);
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), 14, true));
  DrawInkedText(p, QStringLiteral("dB over S9"), colours.Red, 178, 100);
}

QImage DrawnFace(const FaceColours& colours, qreal ratio) {
  QImage face = Canvas(QSize(kFaceWidth, kFaceHeight), ratio);
  face.fill(kSurround);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  PaintCase(p, FacePath());
  PaintFace(p, colours);
  p.save();
  p.translate(kPixelMiddle, kPixelMiddle);
  PaintArc(p, colours);
  PaintMarks(p, colours);
  p.restore();
  PaintLegend(p, colours);
  PaintTypePlates(p, colours.PlateInk);
  PaintHub(p);
  PaintNameBar(p);
  return face;
}

}  // namespace

QImage Canvas(QSize logical, qreal ratio) {
  const QSize pixels(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
  QImage canvas(pixels, QImage::Format_RGB32);
  // A painter on the image now works in logical pixels.
  canvas.setDevicePixelRatio(ratio);
  return canvas;
}

QImage MeterFace(bool amber, qreal ratio) { return DrawnFace(FaceColoursOf(amber), ratio); }

// Dim grey under light print: bright enough that the face reads as a face in
// a dark room, dark enough not to glare. The red keeps 3:1 against the face's
// lightest part.
FaceColours DarkFaceColours() {
  return {QColor(66, 66, 68), QColor(48, 48, 50), QColor(255, 104, 92), QColor(226, 222, 210),
          QColor(240, 176, 156), QColor(178, 174, 164)};
}

QImage DarkMeterFace(qreal ratio) { return DrawnFace(DarkFaceColours(), ratio); }

}  // namespace artwork
