/*
 * Fills flat orange squares for the application icon at four sizes, shrinks the amber meter face
 * into the info picture, and fills a plain dark strip.
 */
#include "app/artwork/Artwork.h"

namespace artwork {

QImage IconImage(int size) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(QColor(221, 149, 42));
  return icon;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addPixmap(QPixmap::fromImage(IconImage(size)));
  return icon;
}

QImage InfoPicture() { return MeterFace(true).scaled(177, 98, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }

QImage SponsorStrip() {
  QImage strip(412, 40, QImage::Format_RGB32);
  strip.fill(QColor(40, 40, 40));
  return strip;
}

}  // namespace artwork
