#include "platform/app/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The write end is all a signal handler may touch; it lives as long as the
// QuitSignals object that set it.
int gWakeWrite = -1;
int gWakeRead = -1;
std::array<struct sigaction, kSignals.size()> gPrevious{};
std::array<bool, kSignals.size()> gTaken{};
volatile sig_atomic_t gReceived = 0;

void OnSignal(int signal) {
  // A second signal ends the program at once: the close the first one started
  // may be stuck (a save to a file system that hangs), and whoever sends it
  // again wants the program gone.
  if (gReceived != 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  gReceived = 1;
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (gWakeWrite >= 0) return;
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
    gTaken[i] = gPrevious[i].sa_handler != SIG_IGN;
    if (gTaken[i]) ::sigaction(kSignals[i], &action, nullptr);
  }
  FNotifier = std::make_unique<QSocketNotifier>(gWakeRead, QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, &QuitSignals::Drain);
}

QuitSignals::~QuitSignals() {
  if (!FNotifier) return;
  FNotifier.reset();
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (gTaken[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  ::close(gWakeRead);
  ::close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
}

void QuitSignals::Drain() {
  char byte = 0;
  while (::read(gWakeRead, &byte, 1) == 1) emit Received(static_cast<unsigned char>(byte));
}

}  // namespace platform
