// Notices when the settings file changes on disk while the meter runs, so
// that an edit made meanwhile is taken up instead of being undone by the next
// save. The folder is watched as well as the file: an editor that saves by
// writing a new file and renaming it over the old one replaces the file that
// was watched. A change is reported once things have settled for a moment, and
// only when the file no longer holds what the meter last read or wrote there:
// its own saves, and touches that change nothing, are no edits. The file is
// read again only when its size, times or inode changed, so that the traffic
// of other files in the folder costs no reads. A folder removed or renamed
// is watched again once a folder of its name is back.
#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/file/SafeFile.h"

class TSettingsWatch : public QObject {
  Q_OBJECT

 public:
  // The content the meter itself last read or wrote there: no change to report.
  using Known = std::function<std::optional<QByteArray>()>;
  // What the file now holds, or nothing when it cannot be read. The receiver
  // makes it the known content.
  using Changed = std::function<void(const std::optional<QByteArray>& content)>;

  TSettingsWatch(const QString& path, Known known, Changed changed, QObject* parent = nullptr);

  // How many times the file was looked at after a notice, and read (for tests).
  int Looks() const { return FLooks; }
  int Reads() const { return FReads; }

  static constexpr int kSettleMs = 200;
  // How often a folder that went away is looked for.
  static constexpr int kRearmMs = 500;

 private:
  void Noticed(const QString& path);
  void Look();
  // Watches the folder, its parent and the file where they are there; true
  // when the folder is watched now and was not before (or was another one).
  bool Arm();
  QString Parent() const;
  void Rearm();

  QString FPath;
  Known FKnown;
  Changed FChanged;
  QFileSystemWatcher FWatcher;
  QTimer FSettle;
  QTimer FRearm;
  platform::FileStamp FStamp;   // the file when it was last read
  platform::FileStamp FFolder;  // the folder being watched
  int FLooks = 0;
  int FReads = 0;
};
