#include "platform/file/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstring>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

const QString kNewSuffix = QStringLiteral(".new");

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Anything but a symbolic link may be opened by its name; a link only when it
// is ours or root's.
bool MayFollow(const QString& path) {
  struct stat st {};
  if (::lstat(Native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

bool IsSymlink(const QString& path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Missing, or a regular file: what a save may put in place. A FIFO, a device
// or a folder there is something else that the read would refuse, and a save
// must not turn it into a file.
bool MissingOrRegular(const QString& path) {
  struct stat st {};
  if (::stat(Native(path).constData(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// The file a save replaces: path itself, or the target of a link of ours.
std::optional<QString> Target(const QString& path) {
  if (!MayFollow(path)) return std::nullopt;
  if (!IsSymlink(path)) return MissingOrRegular(path) ? std::optional<QString>(path) : std::nullopt;
  const QString target = QFileInfo(path).canonicalFilePath();  // empty when it dangles
  if (target.isEmpty() || !MissingOrRegular(target)) return std::nullopt;
  return target;
}

// A new file holding bytes, on the disk when this returns true, with the
// permissions of the file it is to replace.
bool WriteSynced(const QString& name, const QByteArray& bytes, const QString& replaced) {
  const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old {};
  if (::stat(Native(replaced).constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = true;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) done += n;
    ok = n > 0 || (n < 0 && errno == EINTR);
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool SyncFolderOf(const QString& file) {
  const int fd = ::open(Native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot sync a folder (EINVAL) has nothing more to give.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

// A second name for the current file, then renamed over the backup: the old
// backup is replaced in one step, and the current file stays where it is. A
// symbolic link is copied instead, since the save rewrites what it points to;
// so is a file the system will not link (another user's, or a file system
// without hard links).
void MakeBackup(const QString& path, const QString& backup, const StepCheck& check) {
  const QString staged = backup + kNewSuffix;
  bool ok = check(SaveStep::StageBackup);
  if (ok && (IsSymlink(path) || ::link(Native(path).constData(), Native(staged).constData()) != 0)) {
    std::error_code error;
    namespace fs = std::filesystem;
    ok = fs::copy_file(fs::path(Native(path).toStdString()), fs::path(Native(staged).toStdString()), error);
  }
  ok = ok && check(SaveStep::PlaceBackup) && ::rename(Native(staged).constData(), Native(backup).constData()) == 0;
  // Left by a failure, or by a rename onto the same file (when the file and
  // the backup are two names of one file), which does nothing.
  ::unlink(Native(staged).constData());
}

}  // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path) {
  if (!MayFollow(path) || !QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kReadLimit) return std::nullopt;
  // Bounded also when the file grows between the size and the read.
  QByteArray bytes = file.read(kReadLimit + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kReadLimit) return std::nullopt;
  return bytes;
}

FileStamp StampOf(const QString& path) {
  struct stat st {};
  if (::stat(Native(path).constData(), &st) != 0) return {};
  constexpr long long kNs = 1000000000LL;
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<long long>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

bool ReplaceKeepingBackup(const QString& path, const QString& backup, const QByteArray& bytes,
                          const StepCheck& check) {
  const StepCheck step = check ? check : [](SaveStep) { return true; };
  const std::optional<QString> target = Target(path);
  if (!target) return false;
  const QString fresh = *target + kNewSuffix;
  // What a save that was cut off left behind.
  ::unlink(Native(fresh).constData());
  ::unlink(Native(backup + kNewSuffix).constData());

  if (!step(SaveStep::WriteNew) || !WriteSynced(fresh, bytes, *target)) {
    ::unlink(Native(fresh).constData());
    return false;
  }
  MakeBackup(path, backup, step);
  if (!step(SaveStep::PlaceNew) || ::rename(Native(fresh).constData(), Native(*target).constData()) != 0) {
    ::unlink(Native(fresh).constData());
    return false;
  }
  // The backup's folder is the best it can be; the file's must be synced.
  if (QFileInfo(backup).absolutePath() != QFileInfo(*target).absolutePath()) SyncFolderOf(backup);
  return step(SaveStep::SyncFolder) && SyncFolderOf(*target);
}

QString AppendFile::Open(const QString& path) {
  Close();
  if (!MayFollow(path)) return QStringLiteral("a symbolic link of another user");
  if (!MissingOrRegular(path)) return QStringLiteral("not a regular file");
  // A link to nothing would have the file made wherever it points.
  if (IsSymlink(path) && !QFileInfo::exists(path)) return QStringLiteral("a symbolic link to nothing");
  // O_NONBLOCK so that a FIFO put there since the check cannot hold us; the
  // descriptor's own kind is what counts.
  const int fd = ::open(Native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return QStringLiteral("not a regular file");
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  FFd = fd;
  FSizeAtOpen = st.st_size;
  return {};
}

QString AppendFile::Write(const QByteArray& bytes) {
  if (FFd < 0) return QStringLiteral("not open");
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(FFd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) done += n;
    else if (n < 0 && errno == EINTR) continue;
    else return n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing written");
  }
  return {};
}

void AppendFile::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

}  // namespace platform
