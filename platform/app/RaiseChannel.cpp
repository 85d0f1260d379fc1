#include "platform/app/RaiseChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// The address of path, or none when it is too long for one.
std::optional<sockaddr_un> Address(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (native.isEmpty() || static_cast<std::size_t>(native.size()) >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  return address;
}

const sockaddr* AsSockaddr(const sockaddr_un& address) { return reinterpret_cast<const sockaddr*>(&address); }

}  // namespace

RaiseChannel::RaiseChannel(const QString& path, std::function<char()> onRaise)
    : FPath(path), FOnRaise(std::move(onRaise)) {
  const std::optional<sockaddr_un> address = Address(path);
  if (!address) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Whatever is at the name was left by a meter that is gone: the caller holds the lock.
  ::unlink(address->sun_path);
  if (::bind(fd, AsSockaddr(*address), sizeof *address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return;
  }
  FSocket = fd;
  FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { Accept(); });
}

RaiseChannel::~RaiseChannel() {
  if (FSocket < 0) return;
  ::close(FSocket);
  ::unlink(QFile::encodeName(FPath).constData());
}

void RaiseChannel::Accept() {
  for (;;) {
    const int peer = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;  // none waiting (or a failed one): the notifier comes again
    ucred who{};
    socklen_t size = sizeof who;
    const bool ours = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &who, &size) == 0 && who.uid == ::geteuid();
    // The folder is the user's alone; the check is for a folder shared by mistake.
    if (ours && FOnRaise) {
      const char answer = FOnRaise();
      // One byte into a fresh socket's empty buffer never waits; a peer gone
      // already is no matter.
      (void)::send(peer, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(peer);
  }
}

bool RaiseChannel::Ask(const QString& path, char* answer) {
  if (answer) *answer = 0;
  const std::optional<sockaddr_un> address = Address(path);
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Never a wait: a unix socket's connect is queued or refused at once, and
  // a full queue (a meter that does not take them) still means one listens.
  const bool taken = ::connect(fd, AsSockaddr(*address), sizeof *address) == 0 || errno == EAGAIN;
  if (taken && answer) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, kAnswerWaitMs) == 1 && ::recv(fd, answer, 1, 0) != 1) *answer = 0;
  }
  ::close(fd);
  return taken;
}

}  // namespace platform
