/*
 * Fills a button-sized image with one flat grey, lighter for Up than for the other kinds, and
 * tells which glyphs have a disabled face.
 */
#include "app/artwork/Artwork.h"

namespace artwork {

QImage ButtonFace(Glyph, FaceKind kind) {
  QImage face(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
  face.fill(kind == FaceKind::Up ? QColor(60, 60, 60) : QColor(30, 30, 30));
  return face;
}

bool HasDisabledFace(Glyph glyph) {
  return glyph == Glyph::Minimize || glyph == Glyph::Lock || glyph == Glyph::Scroll || glyph == Glyph::Setup ||
         glyph == Glyph::ScrollOn;
}

}  // namespace artwork
