// nimbrel-icons: writes the program's icon as PNG files in the icon theme's
// layout, so that an installation can hand the desktop the same picture that
// the running meter shows on its task-bar button. Run at build time:
//   nimbrel-icons OUTDIR SIZE...   writes OUTDIR/<SIZE>x<SIZE>/apps/nimbrel.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "artwork/Artwork.h"

namespace {

constexpr int kSmallestSize = 1;
constexpr int kLargestSize = 1024;

bool WriteIcon(const QDir& root, int size) {
  const QString folder = QStringLiteral("%1x%1/apps").arg(size);
  if (!root.mkpath(folder)) {
    std::fprintf(stderr, "nimbrel-icons: cannot create %s\n", qPrintable(root.filePath(folder)));
    return false;
  }
  const QImage icon = artwork::IconImage(size);
  if (icon.width() != size || icon.height() != size) {
    std::fprintf(stderr, "nimbrel-icons: the icon drawn for %d pixels is %d x %d\n", size, icon.width(), icon.height());
    return false;
  }
  const QString file = root.filePath(folder + QStringLiteral("/nimbrel.png"));
  if (!icon.save(file, "PNG")) {
    std::fprintf(stderr, "nimbrel-icons: cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A build machine has no display; the pictures need fonts, not a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: nimbrel-icons OUTDIR SIZE...\n");
    return 2;
  }
  const QDir root(args.at(1));
  for (qsizetype i = 2; i < args.size(); ++i) {
    bool isNumber = false;
    const int size = args.at(i).toInt(&isNumber);
    if (!isNumber || size < kSmallestSize || size > kLargestSize) {
      std::fprintf(stderr, "nimbrel-icons: not an icon size: %s\n", qPrintable(args.at(i)));
      return 2;
    }
    if (!WriteIcon(root, size)) return 1;
  }
  return 0;
}
