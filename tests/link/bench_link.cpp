// Benchmark of the polling link over a real pty: queries per second at a
// poll interval, the time from a reply's last byte written to the needle
// repainted, and the meter thread's CPU time per second of polling. The
// receiver's side runs in a thread of its own, answering every meter query at
// once, so that the meter's thread does nothing but the meter's work.
//
//   nimbrel-bench-link [seconds per interval] [interval ms ...]
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/comm/PosixComm.h"
#include "serial/CivFrame.h"
#include "tests/support/MeterFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The stand-in's side: reads the master end, answers each meter query with a
// level that changes every time (so that every reply moves the needle).
class Responder {
 public:
  explicit Responder(int master) : FMaster(master), FThread([this] { Run(); }) {}
  ~Responder() {
    FStop = true;
    FThread.join();
  }
  long Queries() const { return FQueries; }
  Clock::time_point LastWrite() const { return Clock::time_point(Clock::duration(FLastWrite.load())); }

 private:
  void Run() {
    QByteArray frame;
    int level = 0;
    while (!FStop) {
      pollfd p{FMaster, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      const ssize_t n = read(FMaster, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) {
        frame.append(buf[i]);
        if (static_cast<std::uint8_t>(buf[i]) != civ::kEndOfMessage) continue;
        if (frame.size() >= 7 && static_cast<std::uint8_t>(frame[4]) == civ::kCmdReadMeter) {
          ++FQueries;
          level = (level + 37) % 230 + 22;
          const QByteArray reply = QByteArray("\xFE\xFE\xE1\xE0\x15\x02") + civ::EncodeLevel(level) + "\xFD";
          if (write(FMaster, reply.constData(), static_cast<size_t>(reply.size())) == reply.size())
            FLastWrite = Clock::now().time_since_epoch().count();
        }
        frame.clear();
      }
    }
  }

  int FMaster;
  std::atomic<bool> FStop{false};
  std::atomic<long> FQueries{0};
  std::atomic<Clock::rep> FLastWrite{0};
  std::thread FThread;
};

// Notes the time of every paint of the needle that follows a new reply.
class PaintClock : public QObject {
 public:
  PaintClock(const Responder& responder) : FResponder(responder) {}
  std::vector<double> LatenciesUs;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const Clock::time_point written = FResponder.LastWrite();
      if (written != FSeen && written.time_since_epoch().count() != 0) {
        FSeen = written;
        LatenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - written).count());
      }
    }
    return false;
  }

 private:
  const Responder& FResponder;
  Clock::time_point FSeen{};
};

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void RunOne(int intervalMs, int seconds) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return;
  }
  QByteArray settings = testing::TemplateSettings();
  settings.replace("COM11", name).replace("TimerInterval=20", "TimerInterval=" + QByteArray::number(intervalMs));
  platform::PosixComm comm;  // outlives the meter that uses it
  testing::MeterFixture f(settings, false);
  f.Ports = &comm;
  f.Create();
  f.Meter->ShowMainForm();
  {
    Responder responder(master);
    PaintClock clock(responder);
    f.Meter->PaintBoxSmeter->installEventFilter(&clock);
    f.Meter->KelButtonSynchClick();
    const double cpu0 = ThreadCpuSeconds();
    const long q0 = responder.Queries();
    const Clock::time_point t0 = Clock::now();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = ThreadCpuSeconds() - cpu0;
    const long queries = responder.Queries() - q0;
    f.Meter->KelButtonSynchOnClick();
    f.Meter->PaintBoxSmeter->removeEventFilter(&clock);
    std::printf("interval %3d ms: %7.1f queries/s, reply-to-repaint p50 %7.0f us p99 %7.0f us max %7.0f us (%zu), "
                "meter CPU %6.2f ms/s, errors %lld\n",
                intervalMs, static_cast<double>(queries) / wall, Percentile(clock.LatenciesUs, 0.5),
                Percentile(clock.LatenciesUs, 0.99), Percentile(clock.LatenciesUs, 1.0), clock.LatenciesUs.size(),
                1000.0 * cpu / wall, static_cast<long long>(f.Errors.size()));
  }
  close(slave);
  close(master);
}

}  // namespace

int main(int argc, char* argv[]) {
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  std::vector<int> intervals;
  for (int i = 2; i < argc; ++i) intervals.push_back(std::clamp(atoi(argv[i]), 5, 500));
  if (intervals.empty()) intervals = {5, 20};
  // One process per interval, as a user runs one meter per process.
  for (int ms : intervals) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      QApplication app(argc, argv);
      RunOne(ms, seconds);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}
