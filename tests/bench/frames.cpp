// The meter as the program puts it together (termios ports, the X11 desktop),
// on the screen it is given, its link started right after the show, with the
// needle's frames timed where they reach the screen: for SECONDS after the
// first second it records each Damage event the X server reports on the
// meter's window (one per batch of drawing: the damage is cleared after each
// event, so what is drawn before that merges into it) and each tick of the
// needle's frame timer, with whether the tick had a change to show (the
// needle's or the peak mark's angle moved since the tick before). It prints:
// - frame_p50/p95: the intervals from one Damage event to the next while the
//   needle moves. A frame that would move the tip by less than a quarter
//   pixel is not painted, so near the end of a travel these lie further
//   apart than the animation's ticks, by design;
// - shown_p50/p95: for two ticks in a row that each had a change to show,
//   the interval between the Damage events that followed each: the frame
//   rate as the eye sees it while there is motion to see;
// - late_p50/p95: from such a tick to the Damage event after it;
// - paint_p50/p95: the paints' own durations.
//   nimbrel-bench-frames SECONDS   (in a folder holding ConfigSmeter.txt)
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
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

// The Damage events of one window, read on a connection and a thread of
// their own, so that the meter's event loop is not what times them.
class DamageWatch {
 public:
  // Interval from each event to the next, kept when the needle was moving at
  // the first of them and `measuring` says so.
  DamageWatch(const QElapsedTimer& clock, std::atomic<bool>& moving, std::atomic<bool>& measuring)
      : FClock(clock), FMoving(moving), FMeasuring(measuring) {}
  ~DamageWatch() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FConnection) xcb_disconnect(FConnection);
  }

  bool Start(xcb_window_t window) {
    FConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(FConnection)) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(FConnection, &xcb_damage_id);
    if (!ext || !ext->present) return false;
    std::free(xcb_damage_query_version_reply(
        FConnection, xcb_damage_query_version(FConnection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    FNotify = static_cast<uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
    FDamage = xcb_generate_id(FConnection);
    xcb_damage_create(FConnection, FDamage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(FConnection);
    FThread = std::thread([this] { Run(); });
    return true;
  }

  std::vector<double> Intervals() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FIntervals;
  }
  std::vector<qint64> Times() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FTimes;
  }

 private:
  void Run() {
    pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
    qint64 last = -1;
    bool movingAtLast = false;
    while (!FStop && !xcb_connection_has_error(FConnection)) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
        if ((event->response_type & 0x7F) == FNotify) {
          const qint64 now = FClock.nsecsElapsed();
          // Cleared at once: the next event is the next drawing after this.
          xcb_damage_subtract(FConnection, FDamage, XCB_NONE, XCB_NONE);
          xcb_flush(FConnection);
          if (FMeasuring) {
            std::lock_guard<std::mutex> lock(FMutex);
            FTimes.push_back(now);
            if (last >= 0 && movingAtLast) FIntervals.push_back(double(now - last) / 1e6);
          }
          last = now;
          movingAtLast = FMoving;
        }
        std::free(event);
      }
      poll(&p, 1, 100);
    }
  }

  const QElapsedTimer& FClock;
  std::atomic<bool>& FMoving;
  std::atomic<bool>& FMeasuring;
  std::atomic<bool> FStop{false};
  xcb_connection_t* FConnection = nullptr;
  xcb_damage_damage_t FDamage = 0;
  uint8_t FNotify = 0;
  std::mutex FMutex;
  std::vector<double> FIntervals;
  std::vector<qint64> FTimes;  // of every event while measuring
  std::thread FThread;
};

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

// A tick of the needle's frame timer: when, and whether it had a change to show.
struct Tick {
  qint64 at;
  bool changed;
};

struct Shown {
  std::vector<double> intervals, late;
};

// For each tick with a change, the first Damage event at or after it; the
// intervals between those of two such ticks in a row, and each one's delay.
Shown ShownFrames(const std::vector<Tick>& ticks, const std::vector<qint64>& damage) {
  Shown shown;
  qint64 previous = -1;
  for (const Tick& tick : ticks) {
    const auto event = std::lower_bound(damage.begin(), damage.end(), tick.at);
    if (!tick.changed || event == damage.end()) {
      previous = -1;
      continue;
    }
    shown.late.push_back(double(*event - tick.at) / 1e6);
    if (previous >= 0) shown.intervals.push_back(double(*event - previous) / 1e6);
    previous = *event;
  }
  return shown;
}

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
  std::atomic<bool> moving{false}, measuring{false};
  QTimer::singleShot(1000, &formSmeter, [&] { measuring = true; });
  std::vector<double> durations;
  // Each paint of the needle, timed: the widget's own paint, run in its stead.
  PaintTimer paints(*formSmeter.PaintBoxSmeter, [&](double ms) {
    if (measuring) durations.push_back(ms);
  });
  auto* frames = formSmeter.findChild<QTimer*>(QStringLiteral("NeedleFrames"));
  if (!frames) return 1;
  // Connected after the meter's own handler, so the frame has run: whether
  // another follows is known.
  std::vector<Tick> ticks;
  double angleBefore = -1.0, peakBefore = -1.0;
  QObject::connect(frames, &QTimer::timeout, &formSmeter, [&] {
    const needle::NeedleWidget& shown = *formSmeter.PaintBoxSmeter;
    moving = shown.Animating();
    const bool changed = shown.Angle() != angleBefore || shown.PeakAngle() != peakBefore;
    angleBefore = shown.Angle();
    peakBefore = shown.PeakAngle();
    if (measuring) ticks.push_back({clock.nsecsElapsed(), changed});
  });
  DamageWatch damage(clock, moving, measuring);
  QTimer::singleShot(int(1000 + seconds * 1000), &formSmeter, [&] {
    const std::vector<double> intervals = damage.Intervals();
    const std::vector<qint64> events = damage.Times();
    const Shown seen = ShownFrames(ticks, events);
    std::printf(
        "damage_events=%zu frames=%zu frame_p50=%.3f frame_p95=%.3f shown=%zu shown_p50=%.3f shown_p95=%.3f "
        "late_p50=%.3f late_p95=%.3f paint_p50=%.3f paint_p95=%.3f\n",
        events.size(), intervals.size(), Percentile(intervals, 0.5), Percentile(intervals, 0.95),
        seen.intervals.size(), Percentile(seen.intervals, 0.5), Percentile(seen.intervals, 0.95),
        Percentile(seen.late, 0.5), Percentile(seen.late, 0.95), Percentile(durations, 0.5),
        Percentile(durations, 0.95));
    std::fflush(stdout);
    formSmeter.Close();
  });
  return application.Run([&] {
    formSmeter.ShowMainForm();
    if (!damage.Start(static_cast<xcb_window_t>(formSmeter.winId()))) {
      std::fprintf(stderr, "nimbrel-bench-frames: no X Damage extension on this display\n");
      std::exit(1);
    }
    QTimer::singleShot(0, &formSmeter, [&] { formSmeter.KelButtonSynchClick(); });
  });
}
