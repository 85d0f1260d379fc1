#include "sim/PtyPort.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>

namespace sim {

namespace {

constexpr int kNameSize = 128;
constexpr std::size_t kReadChunk = 512;
const QString kPtsPrefix = QStringLiteral("/dev/pts/");

// Sets the one-line reason, with the system's word for errno, and fails.
bool Fail(QString* error, const QString& what) {
  *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
  return false;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// The target of the link at path, or empty when it is no link.
QString LinkTarget(const QString& path) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t n = ::readlink(Native(path).constData(), buffer.data(), buffer.size() - 1);
  if (n < 0) return {};
  return QFile::decodeName(QByteArray(buffer.data(), n));
}

bool IsPtsName(const QString& target) {
  if (!target.startsWith(kPtsPrefix) || target.size() == kPtsPrefix.size()) return false;
  for (qsizetype i = kPtsPrefix.size(); i < target.size(); ++i)
    if (!target.at(i).isDigit()) return false;
  return true;
}

bool SetRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&tio, B19200);
  ::cfsetospeed(&tio, B19200);
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

ExistingLink InspectLink(const QString& path) {
  struct stat st {};
  if (::lstat(Native(path).constData(), &st) != 0) return errno == ENOENT ? ExistingLink::None : ExistingLink::Foreign;
  if (!S_ISLNK(st.st_mode)) return ExistingLink::Foreign;
  const QString target = LinkTarget(path);
  if (!IsPtsName(target)) return ExistingLink::Foreign;
  struct stat targetStat {};
  return ::stat(Native(target).constData(), &targetStat) == 0 ? ExistingLink::InUse : ExistingLink::Stale;
}

std::unique_ptr<PtyPort> PtyPort::Open(const QString& linkPath, QString* error) {
  std::unique_ptr<PtyPort> port(new PtyPort);
  if (!port->OpenPair(error) || !port->PlaceLink(linkPath, error)) return nullptr;
  return port;
}

PtyPort::~PtyPort() {
  // Only our own link goes: another run may have put its own there since.
  if (!FLinkPath.isEmpty() && LinkTarget(FLinkPath) == FTerminalPath) ::unlink(Native(FLinkPath).constData());
  if (FTerminal >= 0) ::close(FTerminal);
  if (FMaster >= 0) ::close(FMaster);
}

bool PtyPort::OpenPair(QString* error) {
  FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMaster < 0) return Fail(error, QStringLiteral("cannot open a pseudo-terminal"));
  std::array<char, kNameSize> name{};
  if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0 || ::ptsname_r(FMaster, name.data(), name.size()) != 0)
    return Fail(error, QStringLiteral("cannot unlock the pseudo-terminal"));
  FTerminalPath = QFile::decodeName(name.data());
  FTerminal = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FTerminal < 0) return Fail(error, QStringLiteral("cannot open the terminal side"));
  // Raw from the first byte on: a cooked line would eat 03, 11 and 13,
  // which are levels 3, 111 and 113.
  if (!SetRaw(FTerminal)) return Fail(error, QStringLiteral("cannot set the terminal to raw mode"));
  const int flags = ::fcntl(FMaster, F_GETFL);
  if (flags < 0 || ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0)
    return Fail(error, QStringLiteral("cannot make the pseudo-terminal non-blocking"));
  return true;
}

bool PtyPort::PlaceLink(const QString& linkPath, QString* error) {
  ExistingLink standing = InspectLink(linkPath);
  // The kernel hands out the lowest free terminal number, which is often the
  // one of a sim that was killed and left its link behind: a link to the
  // terminal just made for us cannot be anyone else's.
  if (standing == ExistingLink::InUse && LinkTarget(linkPath) == FTerminalPath) standing = ExistingLink::Stale;
  switch (standing) {
    case ExistingLink::None:
      break;
    case ExistingLink::Stale:
      if (::unlink(Native(linkPath).constData()) != 0 && errno != ENOENT)
        return Fail(error, QStringLiteral("cannot remove the old link %1").arg(linkPath));
      break;
    case ExistingLink::InUse:
      *error = QStringLiteral("%1 is a link to %2, which is still open (is another nimbrel-sim running?); "
                              "stop that one, remove the link or choose another --link")
                   .arg(linkPath, LinkTarget(linkPath));
      return false;
    case ExistingLink::Foreign:
      *error = QStringLiteral("%1 exists and is not a link left by nimbrel-sim; choose another --link").arg(linkPath);
      return false;
  }
  // symlink never replaces: whatever appeared meanwhile stays untouched.
  if (::symlink(Native(FTerminalPath).constData(), Native(linkPath).constData()) != 0)
    return Fail(error, QStringLiteral("cannot make the link %1").arg(linkPath));
  FLinkPath = linkPath;
  return true;
}

PtyPort::ReadResult PtyPort::ReadAvailable() {
  ReadResult result;
  std::array<char, kReadChunk> chunk{};
  for (;;) {
    const ssize_t n = ::read(FMaster, chunk.data(), chunk.size());
    if (n > 0) {
      result.bytes.append(chunk.data(), n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) result.hungUp = true;
    return result;
  }
}

long PtyPort::Write(QByteArrayView bytes) {
  long written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(FMaster, bytes.data() + written, static_cast<std::size_t>(bytes.size() - written));
    if (n > 0) written += n;
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  return written;
}

}  // namespace sim
