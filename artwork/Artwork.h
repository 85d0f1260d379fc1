// The program's pictures, drawn in code so that they are made in the repo and
// come out the same on every build: the two meter faces, the button faces,
// the icon and the setup dialog's pictures. Sizes are logical pixels; a
// picture is drawn at a device pixel ratio (the screen's), so that a scaled
// desktop gets artwork drawn for its pixels, never an enlarged bitmap. The
// image then has ratio times as many pixels and carries the ratio.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace artwork {

constexpr int kFaceWidth = 353;
constexpr int kFaceHeight = 196;
constexpr int kButtonWidth = 22;
constexpr int kButtonHeight = 20;

// 353 x 196, opaque: the amber or the off-white face.
QImage MeterFace(bool amber, qreal ratio = 1.0);
// The same face in dim grey with light print, for the night.
QImage DarkMeterFace(qreal ratio = 1.0);

// A face's colours: its shading from top to bottom, the print over S9, the
// other print, the colour the S-unit digits shade towards, the type plates'.
struct FaceColours {
  QColor Top;
  QColor Bottom;
  QColor Red;
  QColor Ink;
  QColor LastDigit;
  QColor PlateInk;
};
FaceColours FaceColoursOf(bool amber);
FaceColours DarkFaceColours();

enum class Glyph { Close, Minimize, Lock, LockOn, Scroll, ScrollOn, Setup, Synch, SynchOn };
enum class FaceKind { Up, Down, Disabled };
// 22 x 20, opaque, without a pure white pixel. Disabled equals Down.
QImage ButtonFace(Glyph glyph, FaceKind kind, qreal ratio = 1.0);
// Which buttons carry a disabled face.
bool HasDisabledFace(Glyph glyph);

QImage IconImage(int size);  // 16, 32, 48, 256
QIcon AppIcon();

QImage InfoPicture(qreal ratio = 1.0);   // 177 x 98 miniature of the meter with the amber face
QImage SponsorStrip(qreal ratio = 1.0);  // 412 x 40

// An opaque canvas of a logical size at a ratio, to be painted in logical pixels.
QImage Canvas(QSize logical, qreal ratio);

}  // namespace artwork
