// The pure side of the bitmap button: the key-colour mask that serves as its
// hit test, the face with its key-colour pixels made see-through, and the
// caption's accelerator. Kept apart from the widget so that tests can call it
// with plain images and strings.
#pragma once

#include <QChar>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace controls {

// Where a face has the key colour. A point beyond the face counts as
// transparent, so an empty face gives a mask through which everything falls.
// The mask has the face's pixels; points are asked in logical pixels, which
// the face's device pixel ratio maps onto them.
class TKeyMask {
 public:
  TKeyMask(QSize size, std::vector<bool> keyed, qreal ratio = 1.0)
      : FSize(size), FKeyed(std::move(keyed)), FRatio(ratio) {}
  QSize Size() const { return FSize; }
  bool Transparent(int x, int y) const;

 private:
  QSize FSize;
  std::vector<bool> FKeyed;  // row by row, true where the face has the key colour
  qreal FRatio;
};

// The mask of face for key (only its RGB counts). Empty when the mask could
// not be made, which callers read as "no mask": everything is inside.
std::optional<TKeyMask> MakeMask(const QImage& face, QRgb key);

// face laid at the top-left of an area (logical pixels), opaque where it
// differs from key and fully transparent where it has the key colour or does
// not reach. The result has the face's device pixel ratio.
QImage KeyedFace(const QImage& face, QRgb key, QSize area);

// The letter after the first "&" that is not part of "&&"; null if none.
QChar AcceleratorOf(const QString& caption);
bool MatchesAccelerator(const QString& caption, QChar typed);

// Captions are drawn from a buffer of 256 characters with its terminator;
// longer ones are cut, never in the middle of a surrogate pair.
constexpr int kMaxCaptionLength = 255;
QString CaptionForDrawing(const QString& caption);

}  // namespace controls
