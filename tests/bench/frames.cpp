// The meter as the program puts it together (termios ports, the X11 desktop),
// on the screen it is given, its link started right after the show, with the
// needle's frames timed: for SECONDS after the first second it records each
// tick of the animation's frame timer and each paint of the needle, and
// prints the intervals from one tick to the next while the needle moves (the
// animation's frame times; a frame that would move the tip by less than a
// quarter pixel is not painted, so paints may lie further apart) and the
// paints' own durations, p50 and p95.
//   nimbrel-bench-frames SECONDS   (in a folder holding ConfigSmeter.txt)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/comm/PosixComm.h"
#include "platform/desktop/X11Desktop.h"
#include "setup/UnitSetup.h"

namespace {

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// Runs the needle's paint in place of its paint event and tells how long it took.
class PaintTimer : public QObject {
 public:
  PaintTimer(needle::NeedleWidget& needle, std::function<void(double)> took) : FNeedle(needle), FTook(std::move(took)) {
    needle.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    FClock.start();
    {
      QPainter canvas(&FNeedle);
      FNeedle.Paint(canvas);
    }
    FTook(double(FClock.nsecsElapsed()) / 1e6);
    return true;
  }

 private:
  needle::NeedleWidget& FNeedle;
  std::function<void(double)> FTook;
  QElapsedTimer FClock;
};

}  // namespace

int main(int argc, char* argv[]) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  QApplication qt(argc, argv);
  platform::TApplication application;
  application.Initialize();
  platform::PosixComm comm;
  platform::X11Desktop desktop;
  TFormSmeter formSmeter({application, comm, desktop}, QDir::currentPath());
  TFormSetup formSetup(formSmeter, application, &formSmeter);
  formSmeter.SetSetupForm(&formSetup);

  QElapsedTimer clock;
  clock.start();
  std::vector<double> intervals, durations;
  const auto measuring = [&] { return clock.elapsed() > 1000; };
  // Each paint of the needle, timed: the widget's own paint, run in its stead.
  PaintTimer paints(*formSmeter.PaintBoxSmeter, [&](double ms) {
    if (measuring()) durations.push_back(ms);
  });
  auto* frames = formSmeter.findChild<QTimer*>(QStringLiteral("NeedleFrames"));
  if (!frames) return 1;
  qint64 lastTick = -1;
  QObject::connect(frames, &QTimer::timeout, &formSmeter, [&] {
    // Connected after the meter's own handler, so the frame has run: whether
    // another follows within a refresh is known.
    const qint64 tick = clock.nsecsElapsed();
    if (measuring() && lastTick >= 0) intervals.push_back(double(tick - lastTick) / 1e6);
    lastTick = formSmeter.PaintBoxSmeter->Animating() ? tick : -1;
  });
  QTimer::singleShot(int(1000 + seconds * 1000), &formSmeter, [&] {
    std::printf("frames=%zu frame_p50=%.3f frame_p95=%.3f paint_p50=%.3f paint_p95=%.3f\n", intervals.size(),
                Percentile(intervals, 0.5), Percentile(intervals, 0.95), Percentile(durations, 0.5),
                Percentile(durations, 0.95));
    std::fflush(stdout);
    formSmeter.Close();
  });
  return application.Run([&] {
    formSmeter.ShowMainForm();
    QTimer::singleShot(0, &formSmeter, [&] { formSmeter.KelButtonSynchClick(); });
  });
}
