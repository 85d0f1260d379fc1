#include "platform/comm/PosixComm.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/major.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/comm/PosixLineState.h"
#include "platform/comm/PosixPortKind.h"

namespace platform {

namespace {

// Descriptors 0, 1 and 2 would read as "no port yet" or be the standard streams.
constexpr int kLowestPortDescriptor = 3;

// A descriptor that is closed when it goes out of scope, unless released.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : FFd(fd) {}
  ~OwnedFd() {
    if (FFd >= 0) ::close(FFd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

// Moves a descriptor to kLowestPortDescriptor or above; -1 when it cannot.
int AboveStandardStreams(OwnedFd& fd) {
  if (fd.Get() >= kLowestPortDescriptor) return fd.Release();
  return fcntl(fd.Get(), F_DUPFD_CLOEXEC, kLowestPortDescriptor);  // fd closes the low one
}

// The kind of failure a system call's error stands for.
OpenFailure FailureOf(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: case ENXIO: case ENODEV: case EIO: return OpenFailure::NoSuchPort;  // EIO: no UART
    case EACCES: case EPERM: case EROFS: return OpenFailure::Permission;
    case EBUSY: case EWOULDBLOCK: return OpenFailure::Busy;
    default: return OpenFailure::Other;
  }
}

// A hung-up or vanished device: nothing will ever be queued on it again.
bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// Exclusive use must end with the process however it ends. The flock does:
// the kernel drops it with the last descriptor. TIOCEXCL is the terminal's
// own flag and lasts as long as the kernel's terminal object. A device
// terminal's object goes at its last close, so there the flag keeps out
// programs that never flock and still ends with us. Either side of a pty pair
// lives until both sides are closed, and the other side stays open in socat
// or the receiver's bridge: a flag left by a killed meter would refuse every
// later open by the same user. So TIOCEXCL only on a terminal the kernel
// names (TIOCGDEV) as no pty; a pty, or a terminal it cannot name, has the
// flock alone.
bool FlagEndsAtLastClose(int fd) {
  unsigned int device = 0;
  if (ioctl(fd, TIOCGDEV, &device) != 0) return false;
  const unsigned int kind = major(device);
  const bool unix98 = kind >= UNIX98_PTY_MASTER_MAJOR && kind < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
  const bool legacy = kind == PTY_MASTER_MAJOR || kind == PTY_SLAVE_MAJOR;
  return !unix98 && !legacy;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// A read or write of the descriptor, made again when a signal cut into it:
// the bytes moved, 0 when the line has none ready, or -1 with errno set.
template <typename Call>
long Retried(Call call) {
  for (;;) {
    const ssize_t moved = call();
    if (moved >= 0) return static_cast<long>(moved);
    if (errno == EINTR) continue;
    return WouldBlock(errno) ? 0 : -1;
  }
}

}  // namespace

struct PosixComm::OpenPort {
  int fd = -1;
  termios original{};  // put back on close
  bool exclusiveFlag = false;  // TIOCEXCL set by us, cleared on close
};

PosixComm::PosixComm(QString devRoot, QString sysRoot, QString runtimeDir, LinkNames links)
    : FDevRoot(std::move(devRoot)),
      FSysRoot(std::move(sysRoot)),
      FRuntimeDir(std::move(runtimeDir)),
      FLinks(std::move(links)) {}

PosixComm::~PosixComm() {
  while (!FOpen.empty()) Close(FOpen.begin()->first);
}

QString PosixComm::DevicePath(const QString& name, const QString& devRoot) {
  if (name.isEmpty() || name.contains(QChar(u'\0'))) return {};
  if (name.split(u'/').contains(QStringLiteral(".."))) return {};
  static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,3})$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch com = comName.match(name); com.hasMatch())
    return devRoot + QStringLiteral("/ttyS") + QString::number(com.captured(1).toInt() - 1);
  if (name.contains(u'/')) return name;
  if (name == QStringLiteral(".")) return {};
  return devRoot + u'/' + name;
}

PortHandle PosixComm::Refused(OpenFailure reason, int error) {
  FLastError.reason = reason;
  if (error != 0) FLastError.error = SystemError::FromErrno(error);
  return kInvalidPort;
}

PortHandle PosixComm::Open(const QString& name) {
  const QString path = DevicePath(name, FDevRoot);
  FLastError = {OpenFailure::None, path.isEmpty() ? name : path};
  if (path.isEmpty()) return Refused(OpenFailure::NoSuchPort);
  // Refused before opening: opening some other kind of file, or some other
  // kind of device, can have effects of its own.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Refused(FailureOf(errno), errno);
  if (!S_ISCHR(st.st_mode) || !posix::IsPortDevice(st.st_rdev)) return Refused(OpenFailure::NotATerminal);
  if (posix::IsControllingTerminal(st.st_rdev)) return Refused(OpenFailure::Busy);
  return OpenDevice(path);
}

PortHandle PosixComm::OpenDevice(const QString& path) {
  OwnedFd opened(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (opened.Get() < 0) return Refused(FailureOf(errno), errno);
  if (!isatty(opened.Get())) return Refused(OpenFailure::NotATerminal);
  OwnedFd fd(AboveStandardStreams(opened));
  if (fd.Get() < 0) return Refused(OpenFailure::Other, errno);

  // The lock first: TIOCEXCL is the device's own flag and must not be set on
  // a port that someone else holds.
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return Refused(FailureOf(errno), errno);
  auto port = std::make_unique<OpenPort>();
  if (tcgetattr(fd.Get(), &port->original) != 0) return Refused(OpenFailure::NotATerminal);
  termios raw = port->original;
  posix::MakeRaw(raw);
  port->exclusiveFlag = FlagEndsAtLastClose(fd.Get());
  if ((port->exclusiveFlag && ioctl(fd.Get(), TIOCEXCL) != 0) || tcsetattr(fd.Get(), TCSANOW, &raw) != 0) {
    const int error = errno;
    if (port->exclusiveFlag) ioctl(fd.Get(), TIOCNXCL);
    return Refused(OpenFailure::Other, error);
  }

  port->fd = fd.Release();
  const PortHandle handle = port->fd;
  FOpen[handle] = std::move(port);
  return handle;
}

void PosixComm::Close(PortHandle h) {
  const auto it = FOpen.find(h);
  if (it == FOpen.end()) return;
  const int fd = it->second->fd;
  // TCSANOW: putting the settings back must not wait for the line.
  tcsetattr(fd, TCSANOW, &it->second->original);
  if (it->second->exclusiveFlag) ioctl(fd, TIOCNXCL);
  ::close(fd);
  FOpen.erase(it);
}

int PosixComm::Descriptor(PortHandle h) const {
  const auto it = FOpen.find(h);
  return it == FOpen.end() ? -1 : it->second->fd;
}

bool PosixComm::GetState(PortHandle h, LineState& state) {
  const auto it = FOpen.find(h);
  if (it == FOpen.end()) return false;
  termios t{};
  if (tcgetattr(it->second->fd, &t) != 0) return false;
  state = posix::Extract(t);
  return true;
}

bool PosixComm::SetState(PortHandle h, const LineState& state) {
  const auto it = FOpen.find(h);
  if (it == FOpen.end()) return false;
  const int fd = it->second->fd;
  termios asked{};
  if (tcgetattr(fd, &asked) != 0 || !posix::Apply(state, asked)) return false;
  // tcsetattr succeeds when any part was taken; what was taken shows on reading back.
  termios got{};
  return tcsetattr(fd, TCSANOW, &asked) == 0 && tcgetattr(fd, &got) == 0 && posix::SameLine(asked, got);
}

bool PosixComm::SetupQueues(PortHandle h, std::uint32_t, std::uint32_t) {
  // The tty layer sizes its own queues.
  return Descriptor(h) >= 0;
}

bool PosixComm::PurgeTx(PortHandle h) {
  const int fd = Descriptor(h);
  return fd >= 0 && tcflush(fd, TCOFLUSH) == 0;
}

bool PosixComm::ClearError(PortHandle h, std::uint32_t& errors, std::uint32_t& inQueue) {
  errors = 0;  // a tty keeps no error state to clear
  inQueue = 0;
  const int fd = Descriptor(h);
  if (fd < 0) return false;
  int queued = 0;
  if (ioctl(fd, FIONREAD, &queued) != 0) return DeviceGone(errno);
  inQueue = queued > 0 ? static_cast<std::uint32_t>(queued) : 0;
  return true;
}

template <typename Call>
long PosixComm::Moved(PortHandle h, Call call) {
  const int fd = Descriptor(h);
  if (fd < 0) {
    FLastIoError = SystemError::FromErrno(EBADF);
    return -1;
  }
  const long moved = Retried([&] { return call(fd); });
  if (moved < 0) FLastIoError = SystemError::FromErrno(errno);
  return moved;
}

long PosixComm::Read(PortHandle h, std::uint8_t* buffer, std::size_t size) {
  return Moved(h, [buffer, size](int fd) { return ::read(fd, buffer, size); });
}


bool PosixComm::HungUp(PortHandle h) {
  const int fd = Descriptor(h);
  if (fd < 0) return false;
  // A look without waiting: a pty whose other side closed reports a hang-up
  // (and reads EIO); the line set up with CLOCAL, a serial port reports none
  // for its modem lines.
  pollfd look{fd, POLLIN, 0};
  if (::poll(&look, 1, 0) != 1) return false;
  return (look.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

long PosixComm::Write(PortHandle h, const std::uint8_t* buffer, std::size_t size) {
  return Moved(h, [buffer, size](int fd) { return ::write(fd, buffer, size); });
}

}  // namespace platform
