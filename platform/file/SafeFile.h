// Reading and replacing a file on disk safely. A save must never leave the
// folder without the file, nor a half-written one: the program refuses to
// start without its settings file, so a failed save would otherwise cost the
// user every setting at the next start.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The whole content of a regular file, or nothing when it is missing, is no
// regular file (a FIFO or a device would block or never end), cannot be read,
// or is a symbolic link of another user than us or root: in a folder others
// may write, a link planted there must not lead us to a file of ours, to be
// rewritten at the next save (the kernel's protected_symlinks rule for sticky
// folders). A file over kReadLimit bytes is refused too: no settings file is
// that big, and reading one whole would cost memory and time without bound.
inline constexpr qint64 kReadLimit = 1 << 20;
std::optional<QByteArray> ReadRegularFile(const QString& path);

// What tells one state of a file from another without reading it: its inode,
// size and change times (all zero when there is no file).
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified = 0, changed = 0;  // the times in nanoseconds
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const QString& path);

// The steps of a save, in their order.
enum class SaveStep {
  WriteNew,     // the bytes into <file>.new beside the file, synced to disk
  StageBackup,  // the current file as <backup>.new: a second name, or a copy
  PlaceBackup,  // <backup>.new renamed over the backup
  PlaceNew,     // <file>.new renamed over the file
  SyncFolder,   // the folders synced, so that the renames survive a power cut
};
// Tests: asked before each step; false makes the step fail as its system call
// would.
using StepCheck = std::function<bool(SaveStep)>;

// Replaces the file at path with bytes and keeps the file it held as backup.
// A symbolic link of ours stays a link: its target is replaced. Only a regular
// file (or a link to one), or a missing one, is replaced: a FIFO, a device or
// a folder there fails the save. On failure
// the file is left exactly as it was (or, when only the folder sync failed,
// holds the bytes). Failures to make the backup are ignored. No name of the
// save is left behind, and one left by a save that was cut off (the process
// killed) goes at the next.
bool ReplaceKeepingBackup(const QString& path, const QString& backup, const QByteArray& bytes,
                          const StepCheck& check = {});

// A file that only grows: opened for appending, never truncated, written
// straight to the system (no buffer of ours, so a process killed loses only
// what it had not yet handed over). Opened under the rules of the read: a
// symbolic link of another user than us or root is refused, and so is
// anything that is not a regular file (a FIFO would block, a device is not a
// log); a missing file is made with the umask's permissions.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { Close(); }

  // Empty on success, else why not ("not a regular file", the system's word).
  QString Open(const QString& path);
  bool IsOpen() const { return FFd >= 0; }
  // The file's size when it was opened: 0 for a new or empty file.
  qint64 SizeAtOpen() const { return FSizeAtOpen; }
  // All of bytes, or the system's reason why not.
  QString Write(const QByteArray& bytes);
  void Close();

 private:
  int FFd = -1;
  qint64 FSizeAtOpen = 0;
};

}  // namespace platform
