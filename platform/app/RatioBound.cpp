#include "platform/app/RatioBound.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Set for the program started again, so that a ratio Qt still does not bring
// within the bound never makes a loop of starts.
constexpr char kBoundedMark[] = "NIMBREL_RATIO_BOUNDED";

}  // namespace

void BoundDrawingRatio(char** argv) {
  const double ratio = qApp->devicePixelRatio();  // the highest of the screens
  if (ratio <= kMostDrawingRatio * 1.001 || qEnvironmentVariableIsSet(kBoundedMark)) {
    qunsetenv(kBoundedMark);
    return;
  }
  bool ok = false;
  double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  if (!ok || factor <= 0) factor = 1.0;
  const QString app = QCoreApplication::applicationName().toLower();
  std::fprintf(stderr, "%s: the desktop's scale asks for a drawing ratio of %g; drawing at %g\n", qPrintable(app), ratio,
               kMostDrawingRatio);
  std::fflush(stderr);
  qputenv("QT_SCALE_FACTOR", QByteArray::number(factor * kMostDrawingRatio / ratio, 'g', 17));
  qputenv(kBoundedMark, "1");
  ::execv("/proc/self/exe", argv);
  // Not started again: the ratio as it is, rather than no meter.
  std::perror("nimbrel: cannot start again with the bounded ratio");
  qunsetenv(kBoundedMark);
}

double BoundedMeterScale(double wanted, double ratio, double windowWidth, double windowHeight, double screenWidth,
                         double screenHeight) {
  double most = ratio > 0 ? kMostDrawingRatio / ratio : wanted;
  if (windowWidth > 0 && screenWidth > 0) most = std::min(most, screenWidth / windowWidth);
  if (windowHeight > 0 && screenHeight > 0) most = std::min(most, screenHeight / windowHeight);
  return std::max(1.0, std::min(wanted, most));
}

}  // namespace platform
