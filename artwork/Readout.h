// The reading printed on the face, below the legend and above the hub, where
// no mark of the scale lies: the S-units left of the middle, the dBm right of
// it, in the face's own print.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>

#include "artwork/Artwork.h"

namespace artwork {

// Every pixel the readout may ink, in the window's logical pixels.
QRect ReadoutRect();
// Over S9 the S-units are in the face's red, as the scale's print is.
void PaintReadout(QPainter& p, const QString& units, const QString& dbm, const FaceColours& colours);

}  // namespace artwork
