// The reading printed on the face, below the legend and above the hub, where
// no mark of the scale lies: the S-units left of the middle, the dBm right of
// it, in the face's own print.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "artwork/Artwork.h"

namespace artwork {

// Every pixel the readout may ink, in the window's logical pixels.
QRect ReadoutRect();
// Over S9 the S-units are in the face's red, as the scale's print is.
void PaintReadout(QPainter& p, const QString& units, const QString& dbm, const FaceColours& colours);
// The same print on a transparent picture of ReadoutRect's size at a ratio,
// for the window to keep while the reading stays: laying out the text again
// at every frame of a moving needle would cost more than the frame.
QImage ReadoutPicture(const QString& units, const QString& dbm, const FaceColours& colours, qreal ratio);

}  // namespace artwork
