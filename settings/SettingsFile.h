// The settings file on disk: its lines, read and saved through the safe
// read and replace of platform/file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "settings/MeterSettings.h"

namespace settings {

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
  // What the file holds when it can be read and holds something else than
  // the content this object knows: an edit not yet taken up.
  std::optional<QByteArray> UnseenEdit() const;
  TakeUpResult TakeUp(const std::optional<QByteArray>& content);
  void Clear() { FConfig.clear(); }
  const QStringList& Lines() const { return FConfig; }
  bool Complete() const { return FConfig.size() >= kMinLines; }

  // The settings the lines hold over values; nothing when not Complete.
  void Load(MeterSettings& values) const;
  // The settings the content on disk reads as, over the defaults (the
  // defaults alone when it could not be read).
  MeterSettings OnDiskSettings() const;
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
