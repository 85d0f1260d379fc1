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

// The folder of our own under /tmp, made when make is set and it is missing.
bool OwnTmpFolder(const SingleInstance::Places& places, bool make, QString* own) {
  if (places.tmp.isEmpty()) return false;
  *own = places.tmp + QStringLiteral("/nimbrel-") + QString::number(places.uid);
  if (make) ::mkdir(Native(*own).constData(), 0700);  // or there already, to be checked
  return PrivateFolder(*own, places.uid, false);
}

// The home's cache folder, made when missing (the home itself never is).
bool CacheFolder(const SingleInstance::Places& places) {
  if (places.cache.isEmpty()) return false;
  ::mkdir(Native(places.cache).constData(), 0700);
  return PrivateFolder(places.cache, places.uid, true);
}

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The descriptors of the locks held, kept until the process ends.
enum class Lock { Held, Busy, Untrusted };
Lock TakeOne(const QString& path, unsigned int uid, QString* reason) {
  // O_NOFOLLOW: a link there is refused, never followed.
  const int fd = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *reason = errno == ELOOP ? QStringLiteral("it is a symbolic link") : SystemReason();
    return Lock::Untrusted;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid) {
    ::close(fd);
    *reason = QStringLiteral("it is no file of ours");
    return Lock::Untrusted;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;  // the descriptor stays open
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return Lock::Busy;
  errno = error;
  *reason = SystemReason();
  return Lock::Untrusted;
}

}  // namespace

QStringList SingleInstance::Folders(const Places& places) {
  QStringList folders;
  if (!places.runtime.isEmpty() && PrivateFolder(places.runtime, places.uid, true)) folders << places.runtime;
  if (CacheFolder(places)) folders << places.cache;
  // Made only when nothing else is there, but locked whenever it is, since a
  // meter that had nothing else locked it there.
  if (QString own; OwnTmpFolder(places, folders.isEmpty(), &own)) folders << own;
  return folders;
}

std::optional<QString> SingleInstance::RuntimeFallback() {
  const Places places = ForUser();
  if (PrivateFolder(places.runtime, places.uid, true)) return places.runtime;
  if (CacheFolder(places)) return places.cache;
  return std::nullopt;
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
  const QStringList folders = Folders(places);
  if (folders.isEmpty()) {
    *why = QStringLiteral("no private folder for the single-instance lock (%1, %2/nimbrel-%3, %4)")
               .arg(places.runtime, places.tmp)
               .arg(places.uid)
               .arg(places.cache);
    return Result::Untrusted;
  }
  // Every folder in turn, in the same order at every start: one held by
  // another process is enough, since that process took it at its start.
  for (const QString& folder : folders) {
    const QString path = folder + u'/' + name + QStringLiteral(".lock");
    QString reason;
    switch (TakeOne(path, places.uid, &reason)) {
      case Lock::Held:
        break;
      case Lock::Busy:
        return Result::AlreadyRunning;
      case Lock::Untrusted:
        *why = QStringLiteral("the single-instance lock %1 cannot be trusted: %2").arg(path, reason);
        return Result::Untrusted;
    }
  }
  return Result::First;
}

}  // namespace platform
