// The meter window's pictures made at build time, so that the meter starts
// without loading a font: the faces and button faces at ratios 1 and 2, and
// the icon. The build writes them with the drawing code into image files that
// are compiled into the program; at run time a picture comes from its file
// where the program carries one and is drawn otherwise (other ratios, or a
// program built without the files).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "artwork/Artwork.h"

namespace artwork {

struct PrebuiltPicture {
  QString File;  // a file name, without folder
  std::function<QImage()> Draw;
};
// Every picture that is made at build time.
std::vector<PrebuiltPicture> PrebuiltPictures();

// A picture as its file holds it.
QByteArray RawImage(const QImage& image);
// The built picture of that file name, or a null image when there is none.
QImage Prebuilt(const QString& file, qreal ratio = 1.0);

// The meter window's pictures, built or drawn: the same pixels either way.
QImage ShownMeterFace(bool amber, qreal ratio);
QImage ShownButtonFace(Glyph glyph, FaceKind kind, qreal ratio);

}  // namespace artwork
