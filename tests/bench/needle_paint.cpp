// The needle's paint alone, as the window paints it at each update: over the
// face, at levels of a fading signal, into a picture of the screen's format.
// Two arms: "lines", the needle widget's own paint (two smoothed flat-ended
// lines with a disc on each end), and "strokes", the two round-capped
// smoothed pens the needle was first drawn with. Prints the mean time of one paint; under callgrind, the
// instructions of the arm alone are the figure to read.
//   nimbrel-bench-needle-paint lines|strokes [PAINTS]
#include <QApplication>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "artwork/Artwork.h"
#include "needle/NeedleMath.h"
#include "needle/NeedleWidget.h"

namespace {

constexpr int kNeedleHeight = 162;

void Strokes(QPainter& p, double angle, const QColor& outer) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(0.5, 0.5);
  p.setPen(QPen(outer, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(needle::PointAt(angle, needle::kOuterFrom), needle::PointAt(angle, needle::kTip));
  p.setPen(QPen(QColor(32, 32, 32), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(needle::PointAt(angle, needle::kInnerFrom), needle::PointAt(angle, needle::kTip));
  p.restore();
}

// A fading signal about S9+10: a few dozen levels, again and again.
int FadingLevel(int i) { return 116 + int(std::lround(20.0 * std::sin(i * 0.37) + 6.0 * std::sin(i * 1.9))); }

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  const bool strokes = argc > 1 && std::strcmp(argv[1], "strokes") == 0;
  const int paints = argc > 2 ? std::atoi(argv[2]) : 20000;
  const QImage face =
      artwork::MeterFace(false).copy(0, 0, 353, kNeedleHeight).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage screen = face.copy();
  needle::NeedleWidget widget;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < paints; ++i) {
    const int level = FadingLevel(i);
    QPainter p(&screen);
    if (strokes) {
      Strokes(p, needle::AngleForLevel(level), QColor(128, 128, 128));
    } else {
      widget.SetLevel(level);
      widget.Paint(p);
    }
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d paints, %.2f us a paint\n", strokes ? "strokes" : "lines", paints, us / paints);
  return 0;
}
