/*
 * Prints the two texts of a reading on either side of a fixed column, in window coordinates.
 * ReadoutPicture shifts its painter and calls PaintReadout, so the kept picture and direct
 * painting share one layout.
 */
#include "artwork/Readout.h"

#include <QtMath>

#include "artwork/FaceTrim.h"

namespace artwork {

namespace {
constexpr int kTop = 117;        // a gap below "dB over S9", well above the hub
constexpr int kMiddle = 178;     // the pivot's column
constexpr int kHalfGap = 7;      // between the two texts
constexpr int kPixelSize = 13;
const QRect kRect(96, 112, 165, 24);
}  // namespace

QRect ReadoutRect() { return kRect; }

void PaintReadout(QPainter& p, const QString& units, const QString& dbm, const FaceColours& colours) {
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), kPixelSize, true));
  // A plus sign in the text alone decides the red.
  const QColor unitsInk = units.contains(u'+') ? colours.Red : colours.Ink;
  // The texts end at column 171 and start at 185, so the gap stays put whatever their widths.
  DrawInkedText(p, units, unitsInk, kMiddle - kHalfGap, kTop, Qt::AlignRight);
  DrawInkedText(p, dbm, colours.Ink, kMiddle + kHalfGap, kTop, Qt::AlignLeft);
  p.restore();
}

QImage ReadoutPicture(const QString& units, const QString& dbm, const FaceColours& colours, qreal ratio) {
  // Rounded up: at ratio 1.25 the width 206.25 becomes 207.
  QImage picture(qCeil(kRect.width() * ratio), qCeil(kRect.height() * ratio), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(-kRect.topLeft());
  PaintReadout(p, units, dbm, colours);
  return picture;
}

}  // namespace artwork
