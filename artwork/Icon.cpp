// The program's icon, and the two pictures of the setup dialog: the miniature
// of the meter on the Info page and the strip under the pages.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "needle/NeedleMath.h"
#include "artwork/Artwork.h"
#include "artwork/FaceTrim.h"

namespace artwork {

namespace {

// The icon is drawn on a 16-unit grid and scaled; strokes keep a least width
// in pixels so that the small sizes stay legible.
constexpr double kIconGrid = 16.0;
const QRectF kIconBody(0.5, 0.5, 15.0, 15.0);
const QRectF kIconFace(1.5, 1.5, 13.0, 10.0);
const QPointF kIconPivot(8.0, 11.5);  // on the face's bottom edge, under the hub
const QPointF kIconArcCentre(8.0, 13.0);
constexpr double kIconArcRadius = 8.5;
constexpr double kIconArcLeft = 2.6, kIconArcRedFrom = 9.2, kIconArcRight = 13.4;  // columns
constexpr double kIconNeedleDegrees = 120.0;
constexpr double kIconNeedleLength = 8.2;
constexpr double kIconHubRadius = 2.2;
const QColor kIconAmberTop(232, 160, 48);
const QColor kIconAmberBottom(196, 132, 36);
const QColor kIconInk(20, 20, 20);
const QColor kIconRed(190, 24, 20);

constexpr QSize kInfoSize(177, 98);
constexpr QSize kStripSize(412, 40);
constexpr int kStripIcon = 32;
constexpr int kButtonTop = 175;

struct PlacedButton {
  int Left;
  Glyph Face;
};
// The command buttons as the meter shows them at rest.
constexpr PlacedButton kRestingButtons[] = {{1, Glyph::Setup},   {25, Glyph::Synch},     {257, Glyph::Scroll},
                                            {281, Glyph::Lock},  {305, Glyph::Minimize}, {329, Glyph::Close}};

QPointF IconPoint(double degrees, double length) {
  const double a = degrees * std::numbers::pi / 180.0;
  return kIconPivot - QPointF(std::cos(a), std::sin(a)) * length;
}

// The angle about the icon's arc centre of the arc point in column x.
double IconArcAngle(double x) {
  return -std::acos((x - kIconArcCentre.x()) / kIconArcRadius) * 180.0 / std::numbers::pi;
}

void StrokeIconArc(QPainter& p, double fromX, double toX, const QPen& pen) {
  const QRectF circle(kIconArcCentre.x() - kIconArcRadius, kIconArcCentre.y() - kIconArcRadius, 2 * kIconArcRadius,
                      2 * kIconArcRadius);
  // Qt counts arc angles counter-clockwise and upwards: negate ours.
  const double from = -IconArcAngle(fromX);
  const double to = -IconArcAngle(toX);
  QPainterPath path;
  path.arcMoveTo(circle, from);
  path.arcTo(circle, from, to - from);
  p.strokePath(path, pen);
}

}  // namespace

QImage IconImage(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, true);
  const double unit = size / kIconGrid;
  p.scale(unit, unit);
  const auto width = [unit](double units, double leastPixels) { return std::max(units * unit, leastPixels) / unit; };

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(34, 34, 34));
  p.drawRoundedRect(kIconBody, 2.6, 2.6);
  QLinearGradient face(0, kIconFace.top(), 0, kIconFace.bottom());
  face.setColorAt(0, kIconAmberTop);
  face.setColorAt(1, kIconAmberBottom);
  p.setBrush(face);
  p.drawRoundedRect(kIconFace, 1.4, 1.4);

  const double blackWidth = width(0.6, 1.25);
  const double redWidth = width(1.1, 1.8);
  StrokeIconArc(p, kIconArcLeft, kIconArcRedFrom, QPen(kIconInk, blackWidth, Qt::SolidLine, Qt::FlatCap));
  StrokeIconArc(p, kIconArcRedFrom, kIconArcRight, QPen(kIconRed, redWidth, Qt::SolidLine, Qt::FlatCap));
  if (size >= 32) {
    // Ticks standing out from the arc, the last ones in the red part.
    for (double x = kIconArcLeft + 0.3; x < kIconArcRight; x += 1.5) {
      const double a = IconArcAngle(x) * std::numbers::pi / 180.0;
      const QPointF out(std::cos(a), std::sin(a));
      const bool red = x > kIconArcRedFrom;
      const double from = kIconArcRadius + (red ? redWidth : blackWidth) / 2 - 0.1;
      p.setPen(QPen(red ? kIconRed : kIconInk, width(0.3, 1.0), Qt::SolidLine, Qt::FlatCap));
      p.drawLine(kIconArcCentre + out * from, kIconArcCentre + out * (from + 1.3));
    }
  }
  p.setPen(QPen(kIconInk, width(0.7, 1.3), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(kIconPivot, IconPoint(kIconNeedleDegrees, kIconNeedleLength));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 24, 24));
  const QRectF hub(kIconPivot.x() - kIconHubRadius, kIconPivot.y() - kIconHubRadius, 2 * kIconHubRadius,
                   2 * kIconHubRadius);
  p.drawPie(hub, 0, 180 * 16);
  p.end();
  return icon.convertToFormat(QImage::Format_ARGB32);
}

QImage InfoPicture(qreal ratio) {
  QImage meter = MeterFace(true, ratio);
  QPainter p(&meter);
  for (const PlacedButton& button : kRestingButtons)
    p.drawImage(button.Left, kButtonTop, ButtonFace(button.Face, FaceKind::Up, ratio));
  // The needle at rest, in the amber face's colours; smoothed, since the
  // picture is shown at half size.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipRect(QRect(0, 0, kFaceWidth, needle::kPivotY - 8));
  const double rest = needle::RestAngle();
  p.setPen(QPen(QColor(116, 84, 35), 3));
  p.drawLine(needle::PointAt(rest, needle::kOuterFrom), needle::PointAt(rest, needle::kTip));
  p.setPen(QPen(QColor(32, 32, 32), 2));
  p.drawLine(needle::PointAt(rest, needle::kInnerFrom), needle::PointAt(rest, needle::kTip));
  p.end();
  QImage shown = meter.scaled(kInfoSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  shown.setDevicePixelRatio(ratio);
  return shown;
}

QImage SponsorStrip(qreal ratio) {
  QImage strip = Canvas(kStripSize, ratio);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient band(0, 0, 0, kStripSize.height());
  band.setColorAt(0, QColor(44, 44, 48));
  band.setColorAt(1, QColor(20, 20, 22));
  p.fillRect(QRect(QPoint(0, 0), kStripSize), band);
  p.fillRect(QRect(0, 0, kStripSize.width(), 1), QColor(221, 149, 42));
  QImage icon = IconImage(qRound(kStripIcon * ratio));
  icon.setDevicePixelRatio(ratio);
  p.drawImage(8, 4, icon);
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), 15, true));
  DrawInkedText(p, QStringLiteral("Nimbrel"), QColor(236, 230, 216), 48, 8, Qt::AlignLeft);
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), 10, false));
  DrawInkedText(p, QStringLiteral("S-meter for the CI-V CAT link"), QColor(186, 180, 168), 48, 26, Qt::AlignLeft);
  p.end();
  return strip;
}

}  // namespace artwork
