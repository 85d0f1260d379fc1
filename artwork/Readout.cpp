#include "artwork/Readout.h"

#include <QtMath>

#include "artwork/FaceTrim.h"

namespace artwork {

namespace {
constexpr int kLargePixels = 13;  // the reading
constexpr int kSmallPixels = 10;  // the peak
constexpr int kMargin = 2;        // between a line's place and its ink
// Out of the needle's reach (145 px from the pivot, and its stroke): each
// line's corner nearest the pivot lies more than 150 px from it, and the
// peak's line sits between the +40 and +60 labels.
const std::array<QRect, 3> kLines{{QRect(40, 18, 72, 15), QRect(232, 18, 78, 15), QRect(268, 34, 42, 11)}};
}  // namespace

std::array<QRect, 3> ReadoutLines() { return kLines; }

QRect ReadoutRect() { return kLines[0] | kLines[1] | kLines[2]; }

void PaintReadout(QPainter& p, const ReadoutTexts& texts, const FaceColours& colours, const QColor& peak) {
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const auto line = [&](const QString& text, int pixels, const QColor& ink, const QRect& place, bool left) {
    p.setFont(PrintFont(QStringLiteral("DejaVu Sans"), pixels, true));
    const double x = left ? place.left() + kMargin : place.right() - kMargin;
    DrawInkedText(p, text, ink, x, place.top() + kMargin, left ? Qt::AlignLeft : Qt::AlignRight);
  };
  line(texts.Units, kLargePixels, texts.Units.contains(u'+') ? colours.Red : colours.Ink, kLines[0], true);
  line(texts.Dbm, kLargePixels, colours.Ink, kLines[1], false);
  if (!texts.Peak.isEmpty()) line(texts.Peak, kSmallPixels, peak, kLines[2], false);
  p.restore();
}

QImage ReadoutPicture(const ReadoutTexts& texts, const FaceColours& colours, const QColor& peak, qreal ratio) {
  const QRect area = ReadoutRect();
  QImage picture(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(-area.topLeft());
  PaintReadout(p, texts, colours, peak);
  return picture;
}

}  // namespace artwork
