/*
 * Paints the fixed trim of the meter in window coordinates, 353 x 196: the rim and sheen of the
 * case, the hub, the screws with their type plates, and the name bar. The Paint functions restore
 * the painter's state before returning. DrawInkedText does not: it measures with the font already
 * set and leaves its pen behind, so its callers here set the font first and save and restore
 * around it.
 */
#include "artwork/FaceTrim.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>

namespace artwork {

namespace {

constexpr double kBarTop = 162;  // first row under the face
constexpr double kBandTop = 176;
constexpr double kBandHeight = 11;  // rows 176..186
constexpr double kWindowWidth = 353;
constexpr double kWindowHeight = 196;
const QPointF kHubCentre(178, 162);  // on the face's bottom edge
constexpr double kHubRadius = 20;

constexpr int kPlatePixels = 7;
constexpr double kPlateFirstRow = 142;
constexpr double kPlateLineStep = 9;
constexpr double kScrewRadius = 4.5;
const QPointF kLeftScrew(44, 150);
const QPointF kRightScrew(309, 150);

}  // namespace

// Sized in pixels, so the print does not follow the screen's DPI. Without hinting the glyphs keep
// their shapes at any scale, and grey antialiasing puts no colour fringes into the picture.
QFont PrintFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  return font;
}

// Places the visible ink, not the font's line box. The ink rectangle is relative to the baseline,
// so its top is normally negative: with ink from -7 and top 142 the baseline lands at 149. Any
// alignment other than left or right centres the ink on x.
void DrawInkedText(QPainter& p, const QString& text, const QColor& colour, double x, double top,
                   Qt::AlignmentFlag align) {
  const QRectF ink = QFontMetricsF(p.font(), p.device()).tightBoundingRect(text);
  double left = x - ink.center().x();
  if (align == Qt::AlignLeft) left = x - ink.left();
  if (align == Qt::AlignRight) left = x - ink.right();
  p.setPen(colour);
  p.drawText(QPointF(left, top - ink.top()), text);
}

void PaintCase(QPainter& p, const QPainterPath& face) {
  // The face sits a little sunk into the case: a darker rim just outside it.
  p.save();
  // The strokes are 6, 4 and 2 wide and centred on the outline, so they reach 3, 2 and 1 pixels
  // outwards; their overlap is darkest next to the face.
  for (int i = 3; i >= 1; --i) {
    p.setPen(QPen(QColor(0, 0, 0, 40), 2.0 * i));
    p.drawPath(face);
  }
  // A faint sheen along the case's top edge.
  QLinearGradient sheen(0, 0, 0, 6);
  sheen.setColorAt(0, QColor(255, 255, 255, 18));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(QRectF(0, 0, kWindowWidth, 6), sheen);
  p.restore();
}

void PaintHub(QPainter& p) {
  QPainterPath half;
  const QRectF disc(kHubCentre.x() - kHubRadius, kHubCentre.y() - kHubRadius, 2 * kHubRadius, 2 * kHubRadius);
  half.moveTo(kHubCentre.x() - kHubRadius, kHubCentre.y());
  // Qt counts angles counter-clockwise from three o'clock, so this runs from the left end over the
  // top to the right; closing the path adds the flat bottom edge.
  half.arcTo(disc, 180, -180);
  half.closeSubpath();
  QRadialGradient metal(kHubCentre + QPointF(-6, -12), 26);
  metal.setColorAt(0, QColor(78, 76, 72));
  metal.setColorAt(1, QColor(22, 22, 22));
  p.save();
  p.setPen(QPen(QColor(10, 10, 10), 1.0));
  p.setBrush(metal);
  p.drawPath(half);
  p.restore();
}

void PaintScrewHead(QPainter& p, QPointF centre, double radius, double slotDegrees) {
  p.save();
  QRadialGradient metal(centre + QPointF(-radius / 3, -radius / 3), radius * 1.4);
  metal.setColorAt(0, QColor(206, 204, 196));
  metal.setColorAt(1, QColor(96, 94, 88));
  p.setPen(QPen(QColor(40, 38, 34), 0.8));
  p.setBrush(metal);
  p.drawEllipse(centre, radius, radius);
  // With the origin at the centre the slot is a plain horizontal line, turned by the rotation;
  // positive degrees turn clockwise, as y grows downwards.
  p.translate(centre);
  p.rotate(slotDegrees);
  p.setPen(QPen(QColor(36, 34, 30), 1.3, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(-radius + 1, 0), QPointF(radius - 1, 0));
  p.restore();
}

void PaintTypePlates(QPainter& p, const QColor& ink) {
  PaintScrewHead(p, kLeftScrew, kScrewRadius, 35);
  PaintScrewHead(p, kRightScrew, kScrewRadius, -20);
  p.save();
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans Condensed"), kPlatePixels, true));
  // The text keeps 5 pixels clear of the screw heads: left is 44 + 4.5 + 5 = 53.5, right is 309 -
  // 4.5 - 5 = 299.5.
  const double left = kLeftScrew.x() + kScrewRadius + 5;
  const double right = kRightScrew.x() - kScrewRadius - 5;
  DrawInkedText(p, QStringLiteral("TYPE NB-1"), ink, left, kPlateFirstRow, Qt::AlignLeft);
  DrawInkedText(p, QStringLiteral("CLASS 2.5"), ink, left, kPlateFirstRow + kPlateLineStep, Qt::AlignLeft);
  DrawInkedText(p, QStringLiteral("SIGNAL LEVEL"), ink, right, kPlateFirstRow, Qt::AlignRight);
  DrawInkedText(p, QStringLiteral("200 \u00B5A  DC"), ink, right, kPlateFirstRow + kPlateLineStep,
                Qt::AlignRight);
  p.restore();
}

void PaintNameBar(QPainter& p) {
  p.save();
  p.setPen(Qt::NoPen);
  QLinearGradient bar(0, kBarTop, 0, kWindowHeight);
  bar.setColorAt(0, QColor(58, 58, 58));
  bar.setColorAt(1, QColor(34, 34, 34));
  p.fillRect(QRectF(0, kBarTop, kWindowWidth, kWindowHeight - kBarTop), bar);
  p.fillRect(QRectF(0, kBarTop, kWindowWidth, 1), QColor(16, 16, 16));  // under the face's edge

  // The band is let into the bar: shadow above it, a lit edge below.
  QLinearGradient band(0, kBandTop, 0, kBandTop + kBandHeight);
  band.setColorAt(0, QColor(98, 98, 98));
  band.setColorAt(1, QColor(76, 76, 76));
  p.fillRect(QRectF(0, kBandTop, kWindowWidth, kBandHeight), band);
  p.fillRect(QRectF(0, kBandTop - 1, kWindowWidth, 1), QColor(24, 24, 24));
  p.fillRect(QRectF(0, kBandTop + kBandHeight, kWindowWidth, 1), QColor(110, 110, 110));

  QFont name = PrintFont(QStringLiteral("DejaVu Sans"), 11, true);
  name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(name);
  const double top = kBandTop + 1.5;
  const double centre = kWindowWidth / 2;
  // The order makes the raised look: a dark copy shifted down and right, a light one up and left,
  // then the mid grey on top, leaving only their edges to show.
  DrawInkedText(p, QStringLiteral("Nimbrel"), QColor(34, 34, 34), centre + 0.8, top + 0.8);
  DrawInkedText(p, QStringLiteral("Nimbrel"), QColor(236, 236, 236), centre - 0.6, top - 0.6);
  DrawInkedText(p, QStringLiteral("Nimbrel"), QColor(184, 184, 184), centre, top);
  p.restore();
}

}  // namespace artwork
