// The needle: a level becomes an angle, and the angle is drawn as two strokes
// over the meter face.
#include <QPainter>

#include "needle/NeedleMath.h"
#include "app/UnitSmeter.h"

namespace {
// A needle point names a pixel; a smoothed stroke is laid through the pixel's
// middle, so that the named pixels are the ones fully covered, the tip's
// among them, at any device pixel ratio.
constexpr qreal kPixelMiddle = 0.5;
}  // namespace

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (OnPaint) OnPaint(canvas);
}

void TFormSmeter::SetNeedle(int level) {
  const double before = FState.FNeedleAngle;
  FState.FNeedleAngle = needle::AngleForLevel(level);
  // Repainted at once, but only the rectangle spanning where the needle was
  // and now is: the face beneath is redrawn there, then the needle. The rest
  // of the box would come out the same, pixel for pixel; so would all of it
  // when the angle stays. One rectangle, not the union of the two: painting
  // under a clip of several rectangles costs more than the pixels saved.
  if (FState.FNeedleAngle == before) return;
  PaintBoxSmeter->repaint(needle::Bounds(before) | needle::Bounds(FState.FNeedleAngle));
}

void TFormSmeter::PaintBoxSmeterPaint(QPainter& canvas) {
  // The paint box lies at the window's origin, so its coordinates are the
  // window's. The needle is clipped to the paint box: the few pixels the
  // strokes reach below row 161 at the upper stop would otherwise stay behind.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.translate(kPixelMiddle, kPixelMiddle);
  const auto stroke = [&](const QColor& colour, int width, int from) {
    canvas.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawLine(needle::PointAt(FState.FNeedleAngle, from), needle::PointAt(FState.FNeedleAngle, needle::kTip));
  };
  stroke(FState.FNeedleColour, 3, needle::kOuterFrom);
  stroke(QColor(32, 32, 32), 2, needle::kInnerFrom);
  canvas.restore();
}
