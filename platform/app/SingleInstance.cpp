#include "platform/app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

namespace platform {

QString SingleInstance::LockPath(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QString::fromLocal8Bit(runtime) + QLatin1Char('/') + name + QStringLiteral(".lock");
  return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(getuid());
}

bool SingleInstance::AlreadyRunning(const QString& name) {
  const QByteArray path = QFile::encodeName(LockPath(name));
  // O_NOFOLLOW: in a shared /tmp a planted link must not redirect the open.
  const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;  // cannot tell: let this one run
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return false;  // ours until the process ends
  const bool held = (errno == EWOULDBLOCK);
  close(fd);
  return held;
}

}  // namespace platform
