/*
 * Compares a face's pixels with a key colour, once for a hit-test mask and once for the image to
 * draw, and prepares caption text. Both image paths convert to RGB32 and use the same comparison,
 * so for one face and key the two agree pixel by pixel. Failed image work comes back as an empty
 * optional or a null image.
 */
#include "controls/KeyColour.h"

#include <QtMath>
#include <cmath>
#include <new>

namespace controls {
namespace {

constexpr QRgb kRgbBits = 0x00FFFFFF;

bool SameRgb(QRgb a, QRgb b) { return (a & kRgbBits) == (b & kRgbBits); }

}  // namespace

bool TKeyMask::Transparent(int x, int y) const {
  // The face pixel under the logical pixel's top-left corner.
  const int px = static_cast<int>(std::floor(x * FRatio));
  const int py = static_cast<int>(std::floor(y * FRatio));
  if (px < 0 || py < 0 || px >= FSize.width() || py >= FSize.height()) return true;
  return FKeyed[static_cast<std::size_t>(py) * FSize.width() + px];
}

std::optional<TKeyMask> MakeMask(const QImage& face, QRgb key) {
  // A null face gives a zero-sized mask, transparent everywhere; the empty optional below means
  // the opposite to callers.
  if (face.isNull()) return TKeyMask(QSize(0, 0), {});
  const QImage rgb = face.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) return std::nullopt;
  try {
    std::vector<bool> keyed(static_cast<std::size_t>(rgb.width()) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      for (int x = 0; x < rgb.width(); ++x)
        keyed[static_cast<std::size_t>(y) * rgb.width() + x] = SameRgb(line[x], key);
    }
    return TKeyMask(rgb.size(), std::move(keyed), face.devicePixelRatio());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

QImage KeyedFace(const QImage& face, QRgb key, QSize area) {
  const qreal ratio = face.isNull() ? 1.0 : face.devicePixelRatio();
  // Rounded up to cover a fractional edge: 25 logical pixels at ratio 1.5 need 38, not 37.
  QImage out(QSize(qCeil(area.width() * ratio), qCeil(area.height() * ratio)), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.setDevicePixelRatio(ratio);
  // New image memory is uninitialised, and the loop below skips key-coloured pixels and never
  // reaches those beyond the face.
  out.fill(Qt::transparent);
  if (face.isNull()) return out;
  const QImage rgb = face.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) return QImage();
  const int width = qMin(rgb.width(), out.width());
  const int height = qMin(rgb.height(), out.height());
  for (int y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x)
      if (!SameRgb(from[x], key)) to[x] = from[x] | ~kRgbBits;
  }
  return out;
}

QChar AcceleratorOf(const QString& caption) {
  // In "a&&b&c" the pair is skipped and c is returned; a single "&" at the very end has no letter
  // and is ignored.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption.at(i) != u'&') continue;
    if (caption.at(i + 1) != u'&') return caption.at(i + 1);
    ++i;  // "&&" stands for one "&"
  }
  return QChar();
}

bool MatchesAccelerator(const QString& caption, QChar typed) {
  const QChar accel = AcceleratorOf(caption);
  // Without the null test, a typed null character would match a caption that has no accelerator.
  return !accel.isNull() && accel.toCaseFolded() == typed.toCaseFolded();
}

QString CaptionForDrawing(const QString& caption) {
  if (caption.size() <= kMaxCaptionLength) return caption;
  qsizetype cut = kMaxCaptionLength;
  // A high surrogate at index 254 would lose its partner, so the cut moves back to 254.
  if (caption.at(cut - 1).isHighSurrogate()) --cut;
  return caption.left(cut);
}

}  // namespace controls
