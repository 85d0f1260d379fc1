/*
 * Drives one non-blocking TCP socket through the states Closed, Connecting and Connected. After
 * Connect, the caller repeats Poll until the state leaves Connecting, because Write and Read do
 * nothing unless connected. Errors end in Fail, which closes the socket and records the reason;
 * Connect may then be called again on the same object.
 */
#include "platform/comm/TcpLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

TcpLine::~TcpLine() { Close(); }

// May be repeated, as FFd is -1 after the first time. FError is left alone, so the reason for a
// failure survives until the next Connect.
void TcpLine::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FState = State::Closed;
}

// Callers build the text from errno as the argument, before Close runs and could change errno.
void TcpLine::Fail(const QString& why) {
  Close();
  FError = why;
}

void TcpLine::Connect(const QString& address, std::uint16_t port) {
  Close();
  FError.clear();
  sockaddr_storage where{};
  socklen_t size = 0;
  const QByteArray text = address.toLatin1();
  auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
  // inet_pton accepts numeric addresses only and looks no name up, so "localhost" ends in Fail.
  // Both pointers view the same storage, and the family is set by whichever parse succeeds.
  if (::inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    size = sizeof *v4;
  } else if (::inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    size = sizeof *v6;
  } else {
    Fail(QStringLiteral("%1 is no address").arg(address));
    return;
  }
  FFd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (FFd < 0) {
    Fail(ErrnoText(errno));
    return;
  }
  // A query is one small write that waits for its answer: never held back.
  const int on = 1;
  ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int status = 0;
  do status = ::connect(FFd, reinterpret_cast<const sockaddr*>(&where), size);
  while (status < 0 && errno == EINTR);
  if (status == 0) FState = State::Connected;
  else if (errno == EINPROGRESS) FState = State::Connecting;
  else Fail(ErrnoText(errno));
}

TcpLine::State TcpLine::Poll() {
  if (FState != State::Connecting) return FState;
  pollfd watched{FFd, POLLOUT, 0};
  // A timeout of 0 makes this a mere look. The socket turns writable when the attempt fails as
  // well as when it succeeds, so SO_ERROR has to tell the two apart.
  if (::poll(&watched, 1, 0) <= 0) return FState;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
  if (error != 0) Fail(ErrnoText(error));
  else FState = State::Connected;
  return FState;
}

void TcpLine::Write(const QByteArray& bytes) {
  if (FState != State::Connected) return;
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    // send may take only part: if 60 of 100 bytes go, the next round sends 40 from offset 60.
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(FFd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += n;
    } else if (errno != EINTR) {
      // A server that does not read even one short query is as good as gone.
      Fail(errno == EAGAIN ? QStringLiteral("the server takes no more") : ErrnoText(errno));
      return;
    }
  }
}

QByteArray TcpLine::Read(int limit) {
  if (FState != State::Connected) return {};
  // limit must be above 0, because a recv of 0 bytes returns 0, which is taken below as the peer's
  // close.
  QByteArray bytes(limit, Qt::Uninitialized);
  ssize_t n = 0;
  do n = ::recv(FFd, bytes.data(), size_t(limit), MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n > 0) {
    bytes.truncate(n);
    return bytes;
  }
  if (n == 0) Fail(QStringLiteral("the server closed the connection"));
  else if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(ErrnoText(errno));
  return {};
}

}  // namespace platform
