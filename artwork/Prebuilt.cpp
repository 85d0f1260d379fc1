#include "artwork/Prebuilt.h"

#include <QResource>
#include <array>
#include <cstring>

namespace artwork {

namespace {

constexpr std::array<int, 2> kBuiltRatios = {1, 2};
constexpr std::array<int, 4> kIconSizes = {16, 32, 48, 256};
constexpr std::array<Glyph, 9> kGlyphs = {Glyph::Close,  Glyph::Minimize, Glyph::Lock,
                                          Glyph::LockOn, Glyph::Scroll,   Glyph::ScrollOn,
                                          Glyph::Setup,  Glyph::Synch,    Glyph::SynchOn};

// The ratio as a whole number when it is one of those built, else 0.
int BuiltRatio(qreal ratio) {
  // Exact comparison: 2.0 gives 2, while 1.5 gives 0, which sends the callers to the drawing code.
  for (int built : kBuiltRatios)
    if (ratio == built) return built;
  return 0;
}

QString FaceFile(bool amber, int ratio) {
  return QStringLiteral("face-%1@%2x.raw").arg(amber ? QStringLiteral("amber") : QStringLiteral("white")).arg(ratio);
}

// Disabled faces are the pressed ones, so only up and down are built.
QString ButtonFile(Glyph glyph, FaceKind kind, int ratio) {
  // The glyph enters the name as its enum number, so renumbering Glyph renames the files.
  return QStringLiteral("button-%1-%2@%3x.raw")
      .arg(int(glyph))
      .arg(kind == FaceKind::Up ? QStringLiteral("up") : QStringLiteral("down"))
      .arg(ratio);
}

QString IconFile(int size) { return QStringLiteral("icon-%1.raw").arg(size); }

}  // namespace

std::vector<PrebuiltPicture> PrebuiltPictures() {
  std::vector<PrebuiltPicture> pictures;
  for (int ratio : kBuiltRatios) {
    // The drawing calls run after these loops have ended, so they capture their loop variables by
    // copy.
    for (bool amber : {false, true})
      pictures.push_back({FaceFile(amber, ratio), [=] { return MeterFace(amber, ratio); }});
    for (Glyph glyph : kGlyphs)
      for (FaceKind kind : {FaceKind::Up, FaceKind::Down})
        pictures.push_back({ButtonFile(glyph, kind, ratio), [=] { return ButtonFace(glyph, kind, ratio); }});
  }
  for (int size : kIconSizes) pictures.push_back({IconFile(size), [=] { return IconImage(size); }});
  return pictures;
}

// Width, height and format, then the rows as they lie in memory.
struct RawHeader {
  qint32 Width;
  qint32 Height;
  qint32 Format;
};

QByteArray RawImage(const QImage& image) {
  const RawHeader header{image.width(), image.height(), qint32(image.format())};
  QByteArray raw(reinterpret_cast<const char*>(&header), sizeof header);
  // The byte count includes any padding at the row ends. The device pixel ratio is not stored,
  // which is why Prebuilt takes it as an argument.
  raw.append(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  return raw;
}

// Raw rows rather than a compressed format: reading those would load Qt's
// image plugins, which costs the start more than the pictures' bytes do. The
// resources are stored uncompressed, so the image is made over the bytes in
// the program itself (copied only when they do not lie on a 4-byte boundary,
// as an image's rows must).
QImage Prebuilt(const QString& file, qreal ratio) {
  const QResource source(QStringLiteral(":/artwork/") + file);
  if (!source.isValid() || source.compressionAlgorithm() != QResource::NoCompression) return {};
  const uchar* raw = source.data();
  const qint64 size = source.size();
  RawHeader header{};
  if (raw == nullptr || size < qint64(sizeof header)) return {};
  std::memcpy(&header, raw, sizeof header);
  if (header.Format <= QImage::Format_Invalid || header.Format >= QImage::NImageFormats) return {};
  const uchar* rows = raw + sizeof header;
  QImage image(rows, header.Width, header.Height, QImage::Format(header.Format));
  if (image.isNull() || size != qint64(sizeof header) + image.sizeInBytes()) return {};
  if (reinterpret_cast<quintptr>(rows) % alignof(quint32) != 0) image = image.copy();
  image.setDevicePixelRatio(ratio);
  return image;
}

QImage ShownMeterFace(bool amber, qreal ratio) {
  const int built = BuiltRatio(ratio);
  QImage image = built ? Prebuilt(FaceFile(amber, built), built) : QImage();
  return image.isNull() ? MeterFace(amber, ratio) : image;
}

QImage ShownButtonFace(Glyph glyph, FaceKind kind, qreal ratio) {
  const int built = BuiltRatio(ratio);
  QImage image = built ? Prebuilt(ButtonFile(glyph, kind, built), built) : QImage();
  return image.isNull() ? ButtonFace(glyph, kind, ratio) : image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : kIconSizes) {
    // Loaded at ratio 1, so each icon counts with its full pixel size.
    QImage image = Prebuilt(IconFile(size));
    icon.addPixmap(QPixmap::fromImage(image.isNull() ? IconImage(size) : image));
  }
  return icon;
}

}  // namespace artwork
