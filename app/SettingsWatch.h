// Notices when the settings file changes on disk while the meter runs, so
// that an edit made meanwhile is taken up instead of being undone by the next
// save. The folder is watched as well as the file: an editor that saves by
// writing a new file and renaming it over the old one replaces the file that
// was watched. A change is reported once things have settled for a moment, and
// only when the file no longer holds what the meter last read or wrote there:
// its own saves, and touches that change nothing, are no edits.
#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class TSettingsWatch : public QObject {
  Q_OBJECT

 public:
  // The content the meter itself last read or wrote there: no change to report.
  using Known = std::function<std::optional<QByteArray>()>;
  // What the file now holds, or nothing when it cannot be read. The receiver
  // makes it the known content.
  using Changed = std::function<void(const std::optional<QByteArray>& content)>;

  TSettingsWatch(const QString& path, Known known, Changed changed, QObject* parent = nullptr);

  // How many times the file was looked at after a notice (for tests).
  int Looks() const { return FLooks; }

  static constexpr int kSettleMs = 200;

 private:
  void Noticed();
  void Look();

  QString FPath;
  Known FKnown;
  Changed FChanged;
  QFileSystemWatcher FWatcher;
  QTimer FSettle;
  int FLooks = 0;
};
