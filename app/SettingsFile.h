// Reading and replacing the settings file on disk. A save must never leave
// the folder without a settings file, nor a half-written one: the program
// refuses to start without it, so a failed save would otherwise cost the user
// every setting at the next start.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "settings/MeterSettings.h"

namespace settings {

// The whole content of a regular file, or nothing when it is missing, is no
// regular file (a FIFO or a device would block or never end), cannot be read,
// or is a symbolic link of another user than us or root: in a folder others
// may write, a link planted there must not lead us to a file of ours, to be
// rewritten at the next save (the kernel's protected_symlinks rule for sticky
// folders).
std::optional<QByteArray> ReadRegularFile(const QString& path);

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
// A symbolic link of ours stays a link: its target is replaced. On failure
// the file is left exactly as it was (or, when only the folder sync failed,
// holds the bytes). Failures to make the backup are ignored. No name of the
// save is left behind, and one left by a save that was cut off (the process
// killed) goes at the next.
bool ReplaceKeepingBackup(const QString& path, const QString& backup, const QByteArray& bytes,
                          const StepCheck& check = {});

// The settings file ConfigSmeter.txt in the folder it is given: its lines
// (FConfig), read once, changed only in the values of the keys they hold,
// and written back with the previous file kept as ConfigSmeter.bak.
class SettingsFile {
 public:
  static inline const QString kFileName = QStringLiteral("ConfigSmeter.txt");
  static inline const QString kBackupName = QStringLiteral("ConfigSmeter.bak");
  // Fewer lines than this cannot be the template: the program ends at show
  // and never writes such a file.
  static constexpr qsizetype kMinLines = 12;

  explicit SettingsFile(const QString& folder);

  // Reads the lines; false, and no lines, when there is no readable file.
  bool Read();
  const QString& Path() const { return FPath; }
  // What the file held when this object last read, wrote or took it up;
  // nothing when it could not be read.
  const std::optional<QByteArray>& OnDisk() const { return FOnDisk; }
  // What the file holds now that someone else changed it: the lines are
  // replaced when it is a complete settings file and stay as they are
  // otherwise. Either way the content is then the one on disk.
  enum class TakeUpResult { Taken, Unreadable, TooShort };
  TakeUpResult TakeUp(const std::optional<QByteArray>& content);
  void Clear() { FConfig.clear(); }
  const QStringList& Lines() const { return FConfig; }
  bool Complete() const { return FConfig.size() >= kMinLines; }

  // The settings the lines hold over values; nothing when not Complete.
  void Load(MeterSettings& values) const;
  // The values into the lines, no file touched.
  void Store(const MeterSettings& values);
  // Store, then the file replaced; false when not Complete (nothing written)
  // or when the file could not be written (it is left as it was).
  bool Save(const MeterSettings& values);

 private:
  QString FPath;
  QString FBackupPath;
  QStringList FConfig;
  std::optional<QByteArray> FOnDisk;
};

}  // namespace settings
