// The meter as the program puts it together, on the screen it is given, fed
// by a server that answers its first query with a flood: level lines without
// pause ("60", "-54", in turn), as a hostile or runaway rigctld might. For
// SECONDS after the first second it measures how late a 1 ms precise timer
// of the window's own thread fires (how long the user interface is kept from
// answering), the needle's paints a second, and the levels read.
//   nimbrel-bench-flood SECONDS   (in a folder holding ConfigSmeter.txt with
//                                  LevelSource=rigctld:127.0.0.1:PORT, PORT
//                                  given as NIMBREL_FLOOD_PORT)
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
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
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

// Accepts one client and writes level lines to it until told to stop.
void Flood(int port, const std::atomic<bool>& stop) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
    std::perror("flood server");
    return;
  }
  const int client = ::accept(listener, nullptr, nullptr);
  static const char kLines[] = "60\n-54\n60\n-54\n60\n-54\n60\n-54\n";
  while (!stop && ::write(client, kLines, sizeof kLines - 1) > 0) {
  }
  ::close(client);
  ::close(listener);
}

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
  int Paints = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int port = qEnvironmentVariableIntValue("NIMBREL_FLOOD_PORT");
  std::atomic<bool> stop{false};
  std::thread server(Flood, port, std::cref(stop));
  QApplication qt(argc, argv);
  platform::TApplication application;
  application.Initialize();
  platform::PosixComm comm;
  platform::X11Desktop desktop;
  TFormSmeter formSmeter({application, comm, desktop}, QDir::currentPath());
  TFormSetup formSetup(formSmeter, application, &formSmeter);
  formSmeter.SetSetupForm(&formSetup);
  PaintCounter paints;
  formSmeter.PaintBoxSmeter->installEventFilter(&paints);

  QElapsedTimer clock;
  std::vector<double> late;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  qint64 due = -1;
  int paintsAtStart = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (due >= 0 && clock.elapsed() > 1000) late.push_back(double(now - due) / 1e6);
    if (due >= 0 && paintsAtStart == 0 && clock.elapsed() > 1000) paintsAtStart = paints.Paints + 1;
    due = now + 1'000'000;
  });
  QTimer::singleShot(int(1000 + seconds * 1000), &formSmeter, [&] {
    std::printf("stall_p50_ms=%.3f stall_p95_ms=%.3f stall_max_ms=%.3f paints_per_s=%.1f\n", Percentile(late, 0.5),
                Percentile(late, 0.95), late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()),
                (paints.Paints - (paintsAtStart - 1)) / seconds);
    std::fflush(stdout);
    stop = true;
    formSmeter.Close();
  });
  const int status = application.Run([&] {
    formSmeter.ShowMainForm();
    clock.start();
    probe.start(1);
    QTimer::singleShot(0, &formSmeter, [&] { formSmeter.KelButtonSynchClick(); });
  });
  server.join();
  return status;
}
