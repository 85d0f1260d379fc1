// nimbrel-artwork: draws the pictures the meter window starts with and writes
// them as raw image files, with the resource list that compiles them into the
// program. Run at build time:
//   nimbrel-artwork OUTDIR     writes OUTDIR/*.raw and OUTDIR/artwork.qrc
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "artwork/Prebuilt.h"

namespace {

bool WriteList(const QDir& root, const QStringList& files) {
  QString list = QStringLiteral("<RCC>\n<qresource prefix=\"/artwork\">\n");
  for (const QString& file : files) list += QStringLiteral("<file>%1</file>\n").arg(file);
  list += QStringLiteral("</qresource>\n</RCC>\n");
  QFile qrc(root.filePath(QStringLiteral("artwork.qrc")));
  return qrc.open(QIODevice::WriteOnly | QIODevice::Truncate) && qrc.write(list.toUtf8()) == list.toUtf8().size() &&
         qrc.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A build machine has no display; the pictures need fonts, not a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: nimbrel-artwork OUTDIR\n");
    return 2;
  }
  const QDir root(args.at(1));
  if (!root.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "nimbrel-artwork: cannot create %s\n", qPrintable(root.path()));
    return 1;
  }
  QStringList files;
  for (const artwork::PrebuiltPicture& picture : artwork::PrebuiltPictures()) {
    QFile out(root.filePath(picture.File));
    const QByteArray raw = artwork::RawImage(picture.Draw());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(raw) != raw.size() || !out.flush()) {
      std::fprintf(stderr, "nimbrel-artwork: cannot write %s\n", qPrintable(root.filePath(picture.File)));
      return 1;
    }
    files << picture.File;
  }
  if (!WriteList(root, files)) {
    std::fprintf(stderr, "nimbrel-artwork: cannot write the resource list in %s\n", qPrintable(root.path()));
    return 1;
  }
  return 0;
}
