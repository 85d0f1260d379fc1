#include "platform/app/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A folder of uid's that no one else may write into. The runtime and cache
// folders may be links (the user's own choice); the folder under /tmp must
// not be, since anyone may create names there.
bool PrivateFolder(const QString& dir, unsigned int uid, bool followLink) {
  struct stat st {};
  const QByteArray path = Native(dir);
  if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<QString> LockFolder(const SingleInstance::Places& places) {
  if (!places.runtime.isEmpty() && PrivateFolder(places.runtime, places.uid, true)) return places.runtime;
  if (!places.tmp.isEmpty()) {
    const QString own = places.tmp + QStringLiteral("/nimbrel-") + QString::number(places.uid);
    ::mkdir(Native(own).constData(), 0700);  // or there already, to be checked
    if (PrivateFolder(own, places.uid, false)) return own;
  }
  if (!places.cache.isEmpty()) {
    QDir().mkpath(places.cache);
    if (PrivateFolder(places.cache, places.uid, true)) return places.cache;
  }
  return std::nullopt;
}

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

std::optional<QString> SingleInstance::Folder(const Places& places) { return LockFolder(places); }

std::optional<QString> SingleInstance::RuntimeFallback() {
  Places places = ForUser();
  places.cache.clear();  // a bridge never looks there
  return Folder(places);
}

SingleInstance::Places SingleInstance::ForUser() {
  Places places;
  places.uid = ::geteuid();
  // From the uid alone: a meter started with another XDG_RUNTIME_DIR or HOME
  // (cron, su, ssh, a shell of its own) must find the lock the others took.
  places.runtime = QStringLiteral("/run/user/%1").arg(places.uid);
  places.tmp = QStringLiteral("/tmp");
  if (const passwd* user = ::getpwuid(places.uid); user && user->pw_dir && *user->pw_dir)
    places.cache = QFile::decodeName(user->pw_dir) + QStringLiteral("/.cache");
  return places;
}

SingleInstance::Result SingleInstance::Take(const QString& name, const Places& places, QString* why) {
  const std::optional<QString> folder = Folder(places);
  if (!folder) {
    *why = QStringLiteral("no private folder for the single-instance lock (%1, %2/nimbrel-%3, %4)")
               .arg(places.runtime, places.tmp)
               .arg(places.uid)
               .arg(places.cache);
    return Result::Untrusted;
  }
  const QString path = *folder + u'/' + name + QStringLiteral(".lock");
  const auto untrusted = [&](const QString& reason) {
    *why = QStringLiteral("the single-instance lock %1 cannot be trusted: %2").arg(path, reason);
    return Result::Untrusted;
  };
  // O_NOFOLLOW: a link there is refused, never followed.
  const int fd = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return untrusted(errno == ELOOP ? QStringLiteral("it is a symbolic link") : SystemReason());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != places.uid) {
    ::close(fd);
    return untrusted(QStringLiteral("it is no file of ours"));
  }
  // Held, and the descriptor kept, until the process ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Result::First;
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return Result::AlreadyRunning;
  errno = error;
  return untrusted(SystemReason());
}

}  // namespace platform
