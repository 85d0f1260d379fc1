/*
 * Fills a face-sized image with one flat colour, amber or off-white.
 */
#include "app/artwork/Artwork.h"

namespace artwork {

QImage MeterFace(bool amber) {
  QImage face(kFaceWidth, kFaceHeight, QImage::Format_RGB32);
  face.fill(amber ? QColor(221, 149, 42) : QColor(221, 214, 196));
  return face;
}

}  // namespace artwork
