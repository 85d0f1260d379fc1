// The nine button faces: a dark rounded key carrying a glyph, lit when up and
// sunk and dimmed when pressed. The buttons key out pure white, so no pixel
// here may be pure white: the "white" ink stops short of it, and the corners
// outside the key take the colour of the bar the buttons sit on.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "artwork/Artwork.h"

namespace artwork {

namespace {

struct KeyColours {
  QColor Top;
  QColor Bottom;
  QColor Edge;
  QColor Light;  // the one-pixel line just inside the top edge
  QColor White;
  QColor Orange;
};

KeyColours ColoursOf(FaceKind kind) {
  if (kind == FaceKind::Up)
    return {QColor(92, 94, 99), QColor(52, 53, 57), QColor(16, 16, 18), QColor(140, 142, 148, 150),
            QColor(238, 238, 236), QColor(255, 150, 30)};
  return {QColor(40, 41, 44), QColor(30, 31, 33), QColor(10, 10, 12), QColor(0, 0, 0, 110),
          QColor(150, 150, 148), QColor(176, 100, 18)};
}

// The bar under the meter face at the rows where the buttons sit.
const QColor kBarTop(49, 49, 49);
const QColor kBarBottom(36, 36, 36);

constexpr double kCorner = 4.0;
const QRectF kKey(0.5, 0.5, kButtonWidth - 1.0, kButtonHeight - 1.0);
constexpr double kInk = 2.0;  // stroke width of the glyphs

void PaintKey(QPainter& p, const KeyColours& c) {
  QLinearGradient bar(0, 0, 0, kButtonHeight);
  bar.setColorAt(0, kBarTop);
  bar.setColorAt(1, kBarBottom);
  p.fillRect(QRectF(0, 0, kButtonWidth, kButtonHeight), bar);

  QLinearGradient body(0, 0, 0, kButtonHeight);
  body.setColorAt(0, c.Top);
  body.setColorAt(1, c.Bottom);
  p.setPen(QPen(c.Edge, 1.0));
  p.setBrush(body);
  p.drawRoundedRect(kKey, kCorner, kCorner);

  p.setPen(QPen(c.Light, 1.0));
  p.drawLine(QPointF(kCorner, 1.5), QPointF(kButtonWidth - kCorner, 1.5));
}

QPen InkPen(const QColor& colour) { return QPen(colour, kInk, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void PaintCross(QPainter& p, const QColor& ink) {
  p.setPen(InkPen(ink));
  p.drawLine(QPointF(7, 6), QPointF(15, 14));
  p.drawLine(QPointF(15, 6), QPointF(7, 14));
}

void PaintMinimize(QPainter& p, const QColor& ink) { p.fillRect(QRectF(7, 13, 8, 2), ink); }

// An open lock has its shackle lifted and its left leg clear of the body.
void PaintPadlock(QPainter& p, const QColor& ink, bool open) {
  const QRectF body(6, 9.5, 10, 7);
  QPainterPath shackle;
  const double lift = open ? 2.0 : 0.0;
  shackle.moveTo(13.5, body.top());
  shackle.lineTo(13.5, 7.0 - lift);
  shackle.arcTo(QRectF(8.5, 4.5 - lift, 5, 5), 0, 180);
  shackle.lineTo(8.5, open ? 6.5 - lift : body.top());
  p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shackle);

  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawRoundedRect(body, 1.2, 1.2);
  p.setBrush(QColor(30, 30, 32));
  p.drawEllipse(QPointF(11, 12.5), 1.1, 1.1);
  p.fillRect(QRectF(10.5, 12.5, 1, 2.5), QColor(30, 30, 32));
}

void PaintTriangle(QPainter& p, const QColor& ink, bool up) {
  const QPointF tip = up ? QPointF(11, 5.5) : QPointF(11, 14.5);
  const double base = up ? 14.0 : 6.0;
  const QPointF corners[] = {tip, QPointF(16, base), QPointF(6, base)};
  p.setPen(QPen(ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(ink);
  p.drawPolygon(corners, 3);
}

void PaintWindow(QPainter& p, const QColor& ink) {
  const QRectF frame(5.5, 5.5, 11, 9);
  p.setPen(QPen(ink, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(frame);
  p.fillRect(QRectF(6, 6, 10, 2), ink);  // title bar
}

void PaintStripes(QPainter& p, const QColor& ink) {
  p.save();
  p.setClipRect(QRectF(4, 4, 14, 12));
  p.setPen(QPen(ink, kInk, Qt::SolidLine, Qt::FlatCap));
  constexpr double kPitch = 5.0;
  for (double x = -8; x <= 18; x += kPitch) p.drawLine(QPointF(x, 17), QPointF(x + 13, 4));
  p.restore();
}

void PaintGlyph(QPainter& p, Glyph glyph, const KeyColours& c) {
  switch (glyph) {
    case Glyph::Close:
      return PaintCross(p, c.White);
    case Glyph::Minimize:
      return PaintMinimize(p, c.White);
    case Glyph::Lock:
      return PaintPadlock(p, c.Orange, true);
    case Glyph::LockOn:
      return PaintPadlock(p, c.White, false);
    case Glyph::Scroll:
      return PaintTriangle(p, c.White, true);
    case Glyph::ScrollOn:
      return PaintTriangle(p, c.Orange, false);
    case Glyph::Setup:
      return PaintWindow(p, c.White);
    case Glyph::Synch:
      return PaintStripes(p, c.White);
    case Glyph::SynchOn:
      return PaintStripes(p, c.Orange);
  }
}

}  // namespace

QImage ButtonFace(Glyph glyph, FaceKind kind, qreal ratio) {
  // Where a button has a disabled face it is the pressed one.
  const KeyColours colours = ColoursOf(kind == FaceKind::Up ? FaceKind::Up : FaceKind::Down);
  QImage face = Canvas(QSize(kButtonWidth, kButtonHeight), ratio);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing);
  PaintKey(p, colours);
  PaintGlyph(p, glyph, colours);
  return face;
}

bool HasDisabledFace(Glyph glyph) {
  return glyph == Glyph::Minimize || glyph == Glyph::Lock || glyph == Glyph::Scroll || glyph == Glyph::Setup ||
         glyph == Glyph::ScrollOn;
}

}  // namespace artwork
