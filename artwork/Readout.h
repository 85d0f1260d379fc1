// The reading printed on the face, in its two upper corners, beyond the reach
// of the needle's tip at every angle and clear of the scale's print: the
// S-units at the left, the dBm at the right and under them the peak's
// S-units when there is a peak mark; in the face's own print.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>

#include "artwork/Artwork.h"

namespace artwork {

// What the readout prints; an empty peak prints none.
struct ReadoutTexts {
  QString Units;
  QString Dbm;
  QString Peak;
  friend bool operator==(const ReadoutTexts&, const ReadoutTexts&) = default;
};

// The three lines' places, in the window's logical pixels: the S-units, the
// dBm, the peak. No needle ever crosses them.
std::array<QRect, 3> ReadoutLines();
// Every pixel the readout may ink: the span of its lines.
QRect ReadoutRect();
// Over S9 the S-units are in the face's red, as the scale's print is; the
// peak's in the peak mark's colour.
void PaintReadout(QPainter& p, const ReadoutTexts& texts, const FaceColours& colours, const QColor& peak);
// The same print on a transparent picture of ReadoutRect's size at a ratio,
// for the window to keep while the reading stays: laying out the text again
// at every frame of a moving needle would cost more than the frame.
QImage ReadoutPicture(const ReadoutTexts& texts, const FaceColours& colours, const QColor& peak, qreal ratio);

}  // namespace artwork
